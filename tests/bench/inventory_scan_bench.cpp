// One inventory scan of a large machine: 1 000 uninstall entries, 2 000 shortcuts and their
// executables, written as a Wine prefix and scanned as a check scans it (a fresh machine each
// time, so nothing is remembered between scans). Goal: under 1 second, dominated by file
// reads. The counters report the programs found and the peak memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

#include "base/utf.h"
#include "fixture_machine.h"
#include "inventory/inventory_scan.h"
#include "platform/linux/wine_machine.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

constexpr int kPrograms = 1000;

Text Name(int i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "Product-%04d", i);
  return Utf8ToUtf16(buffer);
}

const std::filesystem::path& Machine() {
  static vq::testing::TempDir dir;
  static bool written = false;
  if (written) return dir.path();
  testing::FixtureMachine m(dir.path());
  for (int i = 0; i < kPrograms; ++i) {
    const Text name = Name(i);
    const Text folder = u"C:\\Program Files\\" + name;
    const Text app = folder + u"\\" + name + u".exe";
    const Text tool = folder + u"\\tool.exe";
    const bool is64 = i % 3 != 0;
    m.Uninstall(name, {name + u" Suite", u"1." + ToText(i), u"Vendor " + ToText(i % 50), i % 2 ? app : Text()},
                RegRoot::LocalMachine, !is64);
    m.Exe(app, is64, testing::Version(1, 0, 0, static_cast<std::uint16_t>(i), {{u"ProductName", name}}));
    m.Exe(tool, is64, testing::Version(2, 0, 0, static_cast<std::uint16_t>(i), {{u"ProductName", name + u" Tool"}}));
    m.Shortcut(m.StartMenu() + u"\\Programs\\" + name + u"\\" + name + u".lnk", app);
    m.Shortcut(m.CommonDesktop() + u"\\" + name + u" Tool.lnk", tool);
  }
  m.Write();
  written = true;
  return dir.path();
}

void BM_ScanInstalledPrograms(benchmark::State& state) {
  const auto& prefix = Machine();
  std::size_t found = 0;
  for (auto _ : state) {
    std::string error;
    auto machine = WineMachine::Open(prefix, error);
    ScopedPlatform scope(machine->Services({}));
    InventoryScan scan;
    std::vector<LocalProgram> programs;
    ScanInstalledPrograms(scan, programs);
    found = programs.size();
    benchmark::DoNotOptimize(programs.data());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["programs"] = static_cast<double>(found);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ScanInstalledPrograms)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vq

BENCHMARK_MAIN();
