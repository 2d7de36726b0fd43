// The check's customisation pull against hostile and large answers, with its peak memory: the
// answer reported as taking 1.41 GB (61.5 MiB, 4.1 million choices), at the largest catalogue
// its cap lets through and at an ordinary one, and a pull that chooses every one of 100 000
// programs of a hide list as large (once 2 min 14 s in the merge).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "platform/fake/fake_platform.h"
#include "service/customisation.h"
#include "service/service_address.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

constexpr char kBase[] = "http://service.test/";

std::vector<CatalogueEntry> MakeCatalogue(std::int64_t programs) {
  std::vector<CatalogueEntry> catalogue;
  catalogue.reserve(static_cast<std::size_t>(programs));
  for (std::int64_t i = 0; i < programs; ++i) {
    const Text n = ToText(i);
    catalogue.push_back({u"p" + n, u"Program " + n, u"1." + n, u"0", 2});
  }
  return catalogue;
}

// A pull answer whose "cr" text holds `choices` one-member objects: those of identifiers
// p0, p1, ... (the catalogue's) first, then 7-digit identifiers no catalogue has.
std::string PullAnswer(std::int64_t choices, std::int64_t known) {
  std::string cr;
  cr.reserve(static_cast<std::size_t>(choices) * 17);
  cr += '[';
  for (std::int64_t i = 0; i < choices; ++i) {
    if (i) cr += ',';
    cr += i < known ? "{\\\"p" + std::to_string(i) + "\\\":\\\"18\\\"}" : "{\\\"" + std::to_string(1000000 + i) + "\\\":1}";
  }
  cr += ']';
  return "{\"ot\":1,\"wc\":1,\"dy\":1,\"data\":{\"hbv\":\"1\",\"cr\":\"" + cr + "\"}}";
}

class PullBench {
 public:
  explicit PullBench(std::string answer) {
    platform_.paths.SetRoot(dir_.path());
    SetServiceAddress(kBase);
    platform_.http.Serve(std::string(kBase) + kCustomiseEndpoint, std::move(answer));
  }
  ~PullBench() {
    SetServiceAddress("");
    HideList().Clear();
  }

 private:
  testing::TempDir dir_;
  FakePlatform platform_;
};

// One pull of `choices` choices against a catalogue of `programs`, the first `known` choices
// for programs of the catalogue, into a hide list of `hidden` entries of its names.
void RunPull(benchmark::State& state, std::int64_t programs, std::int64_t choices, std::int64_t known,
             std::int64_t hidden) {
  const std::vector<CatalogueEntry> catalogue = MakeCatalogue(programs);
  const std::string answer = PullAnswer(choices, known);
  const std::size_t answerBytes = answer.size();
  PullBench bench(answer);
  std::vector<HiddenVersionEntry> entries;
  for (std::int64_t i = 0; i < hidden; ++i) {
    HiddenVersionEntry entry;
    entry.Name = u"program " + ToText(i);
    entry.StabVersion = u"1." + ToText(i);
    entry.StabSet = ShowAllVersions;
    entries.push_back(std::move(entry));
  }
  std::size_t peak = 0, merged = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HideList().Assign(entries);
    state.ResumeTiming();
    bench::ResetPeak();
    bool took = false;
    PullCustomisations(u"id", catalogue, took);
    peak = bench::PeakBytes();
    merged = took ? HideList().Size() : 0;
  }
  state.counters["answer_bytes"] = static_cast<double>(answerBytes);
  state.counters["cap_bytes"] = static_cast<double>(PullAnswerLimit(catalogue.size()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["hide_entries"] = static_cast<double>(merged);
}

constexpr std::int64_t kReportedChoices = 4100000;  // 62.6 MiB with the answer around them
// The smallest catalogue whose cap lets the reported answer through (64 MiB).
constexpr std::int64_t kCatalogueAtTheCap = 258048;

void BM_ReportedAnswerAtTheCap(benchmark::State& state) {
  RunPull(state, kCatalogueAtTheCap, kReportedChoices, 1000, 0);
}
void BM_ReportedAnswerOrdinaryCatalogue(benchmark::State& state) {
  RunPull(state, 20000, kReportedChoices, 1000, 0);
}
// Every one of 100 000 programs chosen, into a hide list of 100 000 entries of their names.
void BM_MergeHundredThousandPrograms(benchmark::State& state) {
  RunPull(state, 100000, 100000, 100000, 100000);
}

BENCHMARK(BM_ReportedAnswerAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportedAnswerOrdinaryCatalogue)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MergeHundredThousandPrograms)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vq

BENCHMARK_MAIN();
