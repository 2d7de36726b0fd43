#include "results/result_rows.h"

namespace vq {

std::vector<ListedGroup> ListedGroups(const std::vector<UpdateResult>& results) {
  std::vector<ListedGroup> groups;
  for (const bool beta : {false, true}) {
    ListedGroup group{beta, 0, {}};
    for (const auto& result : results) group.count += (result.IsBeta != 0) == beta ? 1 : 0;
    if (group.count == 0) continue;
    for (const int state : {ShowAllVersions, HideThisVersion, HideAllVersions})
      for (std::size_t i = 0; i < results.size(); ++i)
        if ((results[i].IsBeta != 0) == beta && results[i].State == state) group.members.push_back(i);
    groups.push_back(std::move(group));
  }
  return groups;
}

ResultRowList ResultRowList::FromResults(const std::vector<UpdateResult>& results) {
  ResultRowList list;
  for (const ListedGroup& group : ListedGroups(results)) {
    list.rows_.push_back({true, group.beta ? u"beta" : u"stable", {}, 0, 0});
    for (const std::size_t i : group.members) {
      const UpdateResult& result = results[i];
      list.rows_.push_back({false, result.Name, result.UpVersion, result.IsBeta, result.State});
    }
  }
  return list;
}

}  // namespace vq
