/*
 * Checks the defaults of new records, the locking of the shared list under four threads, and how a
 * progress report reaches its callback. The progress test reports once without a callback and then
 * twice with one, which separates the stored percent from the last value handed over.
 */
#include "pipeline/update_records.h"

#include <gtest/gtest.h>

#include <thread>

namespace vq {
namespace {

TEST(UpdateRecords, NewRecordsStartAsTheirDefaults) {
  const UpdateResult r;
  EXPECT_EQ(r.IsBeta, 0);
  EXPECT_EQ(r.State, ShowAllVersions);
  EXPECT_TRUE(r.Name.empty());
  const CatalogueEntry e;
  EXPECT_EQ(e.platform, 2);
  const CheckSummary::Fields f;
  EXPECT_EQ(f.TotalCount, u"0");
  EXPECT_TRUE(f.ResultsUrl.empty());
}

TEST(SharedList, OperationsFromSeveralThreadsNeverLoseAnElement) {
  SharedList<int> list;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        list.Append(i);
        // Adding 0 keeps the values but still writes every element under the lock, competing with
        // the appends and snapshots.
        list.Modify([](int& v) { v += 0; });
        (void)list.Snapshot().size();
      }
    });
  // The threads hold references to the list, so they must end before it is read and destroyed.
  for (auto& t : threads) t.join();
  // 4 threads times 2000 appends.
  EXPECT_EQ(list.Size(), 8000u);
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

TEST(CheckProgress, CallbackSeesEachReportOnTheCallingThread) {
  CheckProgress progress;
  progress.Report(30);  // no callback: only the percent changes
  EXPECT_EQ(progress.percent(), 30);
  EXPECT_EQ(progress.lastReported(), 0);

  std::vector<int> seen;
  const auto caller = std::this_thread::get_id();
  progress.SetCallback([&](int p) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    seen.push_back(p);
  });
  progress.Report(50);
  progress.Report(50);
  // A repeated percent is delivered again, not filtered out.
  EXPECT_EQ(seen, (std::vector<int>{50, 50}));
  EXPECT_EQ(progress.lastReported(), 50);
}

}  // namespace
}  // namespace vq
