// MatchCandidates for 1 000 candidates against catalogues of 10 000 and 100 000 entries, with
// the catalogue index (built when the catalogue was loaded, as a check has it) and with the
// literal scan of every entry. Goals: at least 50 times faster than the literal scan, and flat:
// 100 000 entries at most 1.5 times the cost at 10 000.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/utf.h"
#include "matching/catalogue_index.h"
#include "matching/match_candidates.h"
#include "pipeline/update_records.h"
#include "bench_data.h"

namespace vq {
namespace {

constexpr int kCandidates = 1000;

// Real program names when the data folder is there, else a few typical ones.
std::vector<Text> BaseNames() {
  std::vector<Text> names;
  for (const auto& line : bench::DataLines(std::filesystem::path(VELQUIST_BENCH_DATA_DIR) / "winget-InputNames.txt"))
    names.push_back(U(line));
  if (names.empty())
    for (const char* n : {"7-Zip", "Foo Pro", "Bar Player", "Baz Studio", "Qux Reader", "Zed Editor"}) names.push_back(U(n));
  return names;
}

// Entry k is a real name, made distinct by an edition word once the real names run out, so
// the catalogue is full of shared prefixes as real catalogues are.
Text CatalogueName(const std::vector<Text>& base, std::size_t k) {
  Text name = base[k % base.size()];
  if (k >= base.size()) name += u" Edition" + ToText(static_cast<long long>(k / base.size()));
  return name;
}

std::vector<CatalogueEntry> MakeCatalogue(std::size_t size) {
  const auto base = BaseNames();
  std::vector<CatalogueEntry> catalogue;
  catalogue.reserve(size);
  for (std::size_t k = 0; k < size; ++k)
    catalogue.push_back({ToText(static_cast<long long>(k)), CatalogueName(base, k), u"2.0", k % 3 ? u"0" : u"2.1",
                         static_cast<int>(k % 3)});
  return catalogue;
}

// Half the candidates are in the catalogue, spread over it, named exactly or with a display
// name that holds the catalogue name; the other half are not in it.
MatchingState MakeCandidates(const std::vector<CatalogueEntry>& catalogue) {
  std::mt19937 rng(7);
  MatchingState state;
  for (int i = 0; i < kCandidates; ++i) {
    MatchCandidate c;
    if (i % 2 == 0) {
      const CatalogueEntry& e = catalogue[rng() % catalogue.size()];
      c.name = e.sname;
      c.displayName = i % 4 == 0 ? e.sname : e.sname + u" 1.5 (x64)";
    } else {
      c.name = u"Unlisted Tool " + ToText(i);
      c.displayName = c.name + u" 3.1 (64-bit)";
    }
    c.version = u"1.5";
    c.bitness = static_cast<int>(rng() % 2);
    c.iconPath = u"C:\\Program Files\\Tool\\tool.exe,0";
    c.uninstallText = u"\"C:\\Program Files\\Tool\\unins000.exe\"";
    state.candidates.push_back(std::move(c));
  }
  return state;
}

void RunMatching(benchmark::State& state, void (*match)(MatchingState&, ServiceQueryContext&)) {
  const auto catalogue = MakeCatalogue(static_cast<std::size_t>(state.range(0)));
  const MatchingState prepared = MakeCandidates(catalogue);
  CatalogueList().Assign(catalogue);
  IndexCatalogueList();  // as the catalogue's reader does
  std::size_t matched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HideList().Clear();
    ResultList().Clear();
    MatchedList().Clear();
    MatchingState working = prepared;
    ServiceQueryContext context;
    state.ResumeTiming();
    match(working, context);
    matched = context.SoftList.size();
    benchmark::DoNotOptimize(context);
  }
  state.counters["matched"] = static_cast<double>(matched);
  state.SetItemsProcessed(state.iterations() * kCandidates);
  CatalogueList().Clear();
  IndexCatalogueList();
}

void BM_MatchCandidates(benchmark::State& state) { RunMatching(state, &MatchCandidates); }
void BM_MatchCandidatesLiteral(benchmark::State& state) { RunMatching(state, &MatchCandidatesLiteral); }
BENCHMARK(BM_MatchCandidates)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchCandidatesLiteral)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Bytes allocated from the heap and still in use.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The two parts of the index's cost: building it (once per catalogue, with the load; grows
// with the catalogue) and the lookups of 1 000 candidates (should not).
// Also the heap the built index holds (index_mb).
void BM_BuildCatalogueIndex(benchmark::State& state) {
  const auto catalogue = MakeCatalogue(static_cast<std::size_t>(state.range(0)));
  double heldMb = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    CatalogueIndex index(catalogue);
    heldMb = static_cast<double>(HeapInUse() - before) / (1024.0 * 1024.0);
    benchmark::DoNotOptimize(index);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["index_mb"] = heldMb;
}
BENCHMARK(BM_BuildCatalogueIndex)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_CatalogueIndexLookups(benchmark::State& state) {
  const auto catalogue = MakeCatalogue(static_cast<std::size_t>(state.range(0)));
  const MatchingState candidates = MakeCandidates(catalogue);
  const CatalogueIndex index(catalogue);
  for (auto _ : state)
    for (const MatchCandidate& c : candidates.candidates) benchmark::DoNotOptimize(index.FirstMatch(c));
  state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_CatalogueIndexLookups)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vq

BENCHMARK_MAIN();
