/*
 * Builds the result rows by scanning the input for each track and state, which keeps the input
 * order within a state.
 */
#include "results/result_rows.h"

namespace vq {

ResultRowList ResultRowList::FromResults(const std::vector<UpdateResult>& results) {
  ResultRowList list;
  for (const bool beta : {false, true}) {
    bool any = false;
    for (const auto& result : results) any = any || ((result.IsBeta != 0) == beta);
    // A track without results gets no header; a result with an unlisted State still brings one.
    if (!any) continue;
    list.rows_.push_back({true, beta ? u"beta" : u"stable", {}, 0, 0});
    for (const int state : {ShowAllVersions, HideThisVersion, HideAllVersions})
      for (const auto& result : results)
        if ((result.IsBeta != 0) == beta && result.State == state)
          list.rows_.push_back({false, result.Name, result.UpVersion, result.IsBeta, result.State});
  }
  return list;
}

}  // namespace vq
