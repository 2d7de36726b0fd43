// Goal: `velquist machines` on a home with 50 Wine prefixes (of every kind, 40 programs each)
// lists them, with each one's Windows version, bitness and program count, in under 1 s.
#include <benchmark/benchmark.h>

#include <fstream>

#include "fixture_machine.h"
#include "platform/linux/wine_prefixes.h"
#include "platform/platform.h"
#include "shell/machine_list.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Builds one prefix with 40 distinct uninstall entries; the executables they name are not created
// here. Making drive_c/windows also creates every missing parent folder, which the callers rely
// on.
void MakeMachine(const fs::path& prefix) {
  testing::FixtureMachine m(prefix);
  m.Version(u"10.0");
  for (int i = 0; i < 40; ++i) {
    const Text n = ToText(i);
    m.Uninstall(u"App" + n, {u"Application " + n, u"1." + n, u"Maker", u"C:\\Program Files\\App" + n + u"\\app.exe"});
  }
  m.Write();
  fs::create_directories(prefix / "drive_c" / "windows");
}

// Setup runs once, outside the timed loop; each pass then repeats the search and describes every
// prefix found.
void BM_Machines(benchmark::State& state) {
  testing::TempDir dir;
  PrefixSearch search;
  search.home = dir / "home";
  search.dataHome = search.home / ".local" / "share";
  search.configHome = search.home / ".config";
  const fs::path steam = search.dataHome / "Steam" / "steamapps";
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    // The remainder picks the layout, so 50 prefixes give ten of each of the five kinds.
    switch (i % 5) {
      case 0: MakeMachine(search.dataHome / "wineprefixes" / ("p" + n)); break;
      case 1:
        MakeMachine(steam / "compatdata" / n / "pfx");
        // Must follow MakeMachine, since ofstream creates no folders. The number ties the manifest
        // to its prefix: i = 6 pairs appmanifest_6.acf with compatdata/6/pfx.
        std::ofstream(steam / ("appmanifest_" + n + ".acf")) << "\"AppState\" { \"name\" \"Game " << n << "\" }";
        break;
      case 2: MakeMachine(search.dataHome / "bottles" / "bottles" / ("b" + n)); break;
      case 3: {
        // This prefix lies outside the search's home, so the yml file's prefix line is what points
        // to it.
        MakeMachine(dir / "games" / n);
        fs::create_directories(search.dataHome / "lutris" / "games");
        std::ofstream(search.dataHome / "lutris" / "games" / ("g" + n + ".yml"))
            << "game:\n  prefix: " << (dir / "games" / n).string() << "\nname: Game " << n << "\n";
        break;
      }
      default: MakeMachine(search.home / ".PlayOnLinux" / "wineprefix" / ("o" + n)); break;
    }
  }
  int programs = 0;
  for (auto _ : state) {
    // Reset on each pass so the label shows one pass's total, not a running sum.
    programs = 0;
    const auto found = FindWinePrefixes(search);
    for (const MachineLocation& where : found) programs += DescribeMachine(where, dir / "data").programs;
    // A search that misses prefixes would do less work and look faster, so a wrong count is
    // reported as an error.
    if (found.size() != 50) state.SkipWithError("not every prefix was found");
  }
  state.SetLabel("50 prefixes, " + std::to_string(programs) + " programs");
}
BENCHMARK(BM_Machines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq

BENCHMARK_MAIN();
