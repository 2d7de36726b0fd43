// The INI reader over rule files of growing size: time and peak memory grow linearly with the
// file, also for the hostile file that repeats one section thousands of times (each of its
// key lookups once scanned every section).
#include <benchmark/benchmark.h>

#include <string>

#include "allocation_counter.h"
#include "matching/ini_file.h"
#include "matching/rule_file.h"

namespace vq {
namespace {

constexpr const char* kKeys =
    "alias=Foo|Foo Pro|\nexclude=Lite\nname=Foo\ndelVerAfter=0\nspecialDelWith=a|b\nspecialKeep=Pro\n"
    "findVerOrder=4321\nformatNameRenameFrom=x\nformatNameRenameTo=y\n";

std::string RepeatedSection(std::int64_t count) {
  std::string file;
  for (std::int64_t i = 0; i < count; ++i) file += std::string("[Foo]\n") + kKeys;
  return file;
}

std::string DistinctSections(std::int64_t count) {
  std::string file = "[-SelfInfo-]\nver=42\n";
  for (std::int64_t i = 0; i < count; ++i) file += "[Program " + std::to_string(i) + "]\n" + kKeys;
  return file;
}

// The file once reported as taking over a minute and a half: one section 4 000 times, 816 KB.
std::string ReportedFile(std::int64_t count) {
  std::string section = std::string("[Foo]\n") + kKeys;
  section += ";" + std::string(204 - section.size() - 2, 'x') + "\n";
  std::string file;
  for (std::int64_t i = 0; i < count; ++i) file += section;
  return file;
}

template <std::string (*Make)(std::int64_t)>
void BM_ReadRuleFile(benchmark::State& state) {
  const std::string file = Make(state.range(0));
  std::size_t peak = 0;
  for (auto _ : state) {
    bench::ResetPeak();
    const RuleSet rules = ReadRuleSet(IniFile::Parse(file));
    benchmark::DoNotOptimize(rules.size());
    peak = bench::PeakBytes();
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

BENCHMARK_TEMPLATE(BM_ReadRuleFile, RepeatedSection)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_ReadRuleFile, DistinctSections)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_ReadRuleFile, ReportedFile)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq

BENCHMARK_MAIN();
