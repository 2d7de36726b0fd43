// NormalizeProgram over real "Add/Remove Programs" names. Goal: at least 200 000 programs per
// second on one core (items_per_second).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/utf.h"
#include "matching/find_rule.h"
#include "matching/ini_file.h"
#include "matching/normalize_program.h"
#include "matching/rule_file.h"
#include "bench_data.h"

namespace vq {
namespace {

using bench::DataLines;

std::vector<std::string> Fields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1)
    fields.push_back(line.substr(start, end - start));
  fields.push_back(line.substr(start));
  return fields;
}

// The names, with the display versions of the programs that come with one.
const std::vector<InputBlock>& Programs() {
  static const std::vector<InputBlock> programs = [] {
    const std::filesystem::path folder = VELQUIST_BENCH_DATA_DIR;
    std::vector<InputBlock> out;
    for (const auto& name : DataLines(folder / "winget-InputNames.txt")) out.push_back({U(name), {}, {}, {}});
    for (const auto& line : DataLines(folder / "winget-InputARPData.txt")) {
      const auto f = Fields(line, '|');
      if (f.size() > 4) out.push_back({U(f[3]), U(f[4]), {}, {}});
    }
    if (out.empty()) {  // no data folder: a few typical names
      for (const char* name : {"Foo 2019 (64-bit) Trial", "Foo Pro v12.1", "Java 8 Update 401 (64-bit)",
                               "7-Zip 19.00 (x64 edition)", "AeroZoom 4.0 beta 2", "Foo USB 3.0 Driver 2.1"})
        out.push_back({U(name), u"1.0.0", {}, {}});
    }
    return out;
  }();
  return programs;
}

void BM_NormalizeProgram(benchmark::State& state) {
  const auto& programs = Programs();
  std::size_t i = 0;
  NormalizedProgram out;
  for (auto _ : state) {
    InputBlock input = programs[i];
    NormalizeProgram(&input, nullptr, &out);
    benchmark::DoNotOptimize(out);
    if (++i == programs.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::to_string(programs.size()) + " names");
}
BENCHMARK(BM_NormalizeProgram);

// The same with a rule file of 2 000 sections: FindRule for every program, and the rule keys
// of the one that applies. Goal: at least 400 000 programs per second on one core.
void BM_FindRuleAndNormalize(benchmark::State& state) {
  std::string ini = "[-SelfInfo-]\nver=1\n";
  for (int k = 0; k < 2000; ++k)
    ini += "[Product" + std::to_string(k) + "]\nalias=Product" + std::to_string(k) +
           "|\nspecialDelWith= Suite\nspecialKeep=Demo\n";
  ini += "[adobe]\nspecialDelWith= - \n[7-zip]\nname=7-Zip\nalias=7-Zip\n";
  const RuleSet rules = ReadRuleSet(IniFile::Parse(ini));
  const auto& programs = Programs();
  std::size_t i = 0;
  NormalizedProgram out;
  for (auto _ : state) {
    InputBlock input = programs[i];
    const RuleSection* rule =
        FindRule(rules, input.displayName, input.displayVersion, input.fileVersion, input.productVersion);
    NormalizeProgram(&input, rule, &out);
    benchmark::DoNotOptimize(out);
    if (++i == programs.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindRuleAndNormalize);

}  // namespace
}  // namespace vq

BENCHMARK_MAIN();
