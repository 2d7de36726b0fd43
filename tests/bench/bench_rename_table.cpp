// The rename table over files of growing size: time and peak memory grow linearly with the
// file, also for the hostile table whose long name every later empty entry carries over (each
// entry once copied the whole working record).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "allocation_counter.h"
#include "base/files.h"
#include "matching/rename_table.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

std::string CarriedOverName(std::int64_t entries) {
  std::string file = "<t><e><Type>1</Type><Name>" + std::string(kMaxRenameFieldChars, 'n') + "</Name></e>";
  for (std::int64_t i = 1; i < entries; ++i) file += "<e/>";
  return file + "</t>";
}

std::string DistinctEntries(std::int64_t entries) {
  std::string file = "<Velquist>";
  for (std::int64_t i = 0; i < entries; ++i)
    file += "<x><Type>3</Type><Name>Program " + std::to_string(i) + "</Name><Version>1.0 build " +
            std::to_string(i) + "</Version><Rversion>1.0." + std::to_string(i) + "</Rversion></x>";
  return file + "</Velquist>";
}

// The table once reported as taking 789 MB to load: one name of 100 000 characters, then 2 000
// empty entries that carry it over (108 KB). Its name is now past the field limit.
std::string ReportedTable(std::int64_t entries) {
  std::string file = "<t><e><Type>1</Type><Name>" + std::string(100000, 'n') + "</Name></e>";
  for (std::int64_t i = 1; i <= entries; ++i) file += "<e/>";
  return file + "</t>";
}

template <std::string (*Make)(std::int64_t)>
void BM_LoadRenameTable(benchmark::State& state) {
  testing::TempDir dir;
  FakePlatform platform;
  platform.paths.SetResourceFolder(dir.path());
  const std::string file = Make(state.range(0));
  if (!WriteFileAtomically(RenameTablePath(), file)) state.SkipWithError("cannot write the table");
  std::size_t peak = 0;
  for (auto _ : state) {
    bench::ResetPeak();
    RenameTable table;
    LoadRenameTable(table);
    benchmark::DoNotOptimize(table.Entries.size());
    peak = bench::PeakBytes();
  }
  state.SetComplexityN(state.range(0));
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

BENCHMARK_TEMPLATE(BM_LoadRenameTable, CarriedOverName)
    ->RangeMultiplier(4)->Range(64, static_cast<std::int64_t>(kMaxRenameEntries))->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_LoadRenameTable, DistinctEntries)
    ->RangeMultiplier(4)->Range(64, static_cast<std::int64_t>(kMaxRenameEntries))->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_LoadRenameTable, ReportedTable)->Arg(2000);

}  // namespace
}  // namespace vq

BENCHMARK_MAIN();
