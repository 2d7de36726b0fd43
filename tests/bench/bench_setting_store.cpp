// Goal: a query of the file setting store costs no file read while the file is unchanged, so
// "velquist status" (14 queries) answers at once even beside a value of the largest size.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/linux/setting_store_file.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

void BM_QueryBesideAHugeValue(benchmark::State& state) {
  testing::TempDir dir;
  auto store = OpenFileSettingStore(dir.path() / "SettingStore.reg");
  store->CreateKey(u"Velquist", nullptr);
  store->SetValue(u"Velquist", u"VelquistURL", reg::kSz,
                  std::string(static_cast<std::size_t>(state.range(0)), 'u') + std::string(2, '\0'));
  for (int i = 0; i < 20; ++i) store->SetValue(u"Velquist", u"Value" + ToText(i), reg::kDword, std::string(4, '\1'));
  RegValue value;
  for (auto _ : state) {
    for (int i = 0; i < 14; ++i) benchmark::DoNotOptimize(store->QueryValue(u"Velquist", u"Value3", value));
  }
  state.SetLabel("14 queries, one value of " + std::to_string(state.range(0)) + " bytes");
}
BENCHMARK(BM_QueryBesideAHugeValue)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vq

BENCHMARK_MAIN();
