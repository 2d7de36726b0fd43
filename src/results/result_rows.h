// The rows of the results list as the visibility operations read them: one row per group
// header and per listed result, in list order. The results window's list control supplies
// them; the command line builds them with ResultRowList.
#pragma once

#include <cstddef>
#include <vector>

#include "base/text.h"
#include "pipeline/update_records.h"

namespace vq {

struct ResultRowView {
  bool header = false;  // a group header row: every visibility operation skips it
  Text name;            // UpdateResult.Name
  Text available;       // UpdateResult.UpVersion
  int beta = 0;         // UpdateResult.IsBeta
  int visibility = 0;   // VersionVisibility, 1 to 3
};

// The results as the results window lists them: per track (stable first, then beta) that has
// any result, the group's count (all results of the track) and the indexes of the listed ones:
// State 1, then 2, then 3, each in list order. Results with any other State are not listed.
struct ListedGroup {
  bool beta = false;
  int count = 0;
  std::vector<std::size_t> members;
};
std::vector<ListedGroup> ListedGroups(const std::vector<UpdateResult>& results);

class ResultRowSource {
 public:
  virtual ~ResultRowSource() = default;
  virtual std::size_t RowCount() const = 0;
  virtual ResultRowView RowAt(std::size_t index) const = 0;
};

// Rows held in memory, filled the way the results window fills its list: a "stable" header,
// the stable results with State 1, then 2, then 3, in list order; then the same for "beta".
// Results with any other State get no row.
class ResultRowList final : public ResultRowSource {
 public:
  ResultRowList() = default;
  explicit ResultRowList(std::vector<ResultRowView> rows) : rows_(std::move(rows)) {}
  static ResultRowList FromResults(const std::vector<UpdateResult>& results);

  std::size_t RowCount() const override { return rows_.size(); }
  ResultRowView RowAt(std::size_t index) const override { return rows_.at(index); }
  std::vector<ResultRowView>& rows() { return rows_; }
  const std::vector<ResultRowView>& rows() const { return rows_; }

 private:
  std::vector<ResultRowView> rows_;
};

}  // namespace vq
