// Inputs made to exhaust, each inside the size caps of its file or answer, with the peak memory
// of the work they cost (the resident peak of the process, reset before each case):
//
// BM_HostileRegistry/N: a Wine prefix whose system.reg holds N uninstall keys (600 000 in 110 MiB,
// inside the 128 MiB file cap and the 4 M-item cap): the prefix read, the scan and
// LocalSoftwareInfo.xml written, as a check does. Goal: memory of the scan and the file in
// proportion to the uninstall entries kept (kMaxUninstallSubkeys), not to those in the file.
// BM_HostileCatalogue/N: a catalogue file of N entries (1.1 M in 62 MiB, inside the 64 MiB cap)
// read as a check reads it.
// BM_HostileSoapItem/MB: a results-query answer whose one item is MB megabytes, through the real
// exchange on loopback. Goal: refused without holding the item.
//
//   bench_hostile_inputs            the full sizes
//   bench_hostile_inputs --smoke    small sizes, one iteration each (the test command)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/files.h"
#include "inventory/inventory_scan.h"
#include "inventory/local_inventory_file.h"
#include "loopback_server.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/linux/wine_machine.h"
#include "service/catalogue_reader.h"
#include "service/soap/comp3_client.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

bool g_smoke = false;

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return 0;
}

// A new resident peak from the present size (Linux 4.0 and later); gives that size.
double ResetPeakMb() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return static_cast<double>(StatusKb("VmRSS")) / 1024.0;
}
double PeakMb() { return static_cast<double>(StatusKb("VmHWM")) / 1024.0; }

// ---- the registry ------------------------------------------------------------------------

const fs::path& HostilePrefix(int keys) {
  static testing::TempDir dir;
  static int written = -1;
  const fs::path& prefix = dir.path();
  if (written == keys) return prefix;
  fs::create_directories(prefix / "drive_c" / "users" / "tester");
  std::ofstream system(prefix / "system.reg", std::ios::binary);
  system << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
  char buffer[512];
  for (int i = 0; i < keys; ++i) {
    std::snprintf(buffer, sizeof buffer,
                  "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Prog%07d] 1700000000\n"
                  "\"DisplayName\"=\"Program number %07d\"\n\"DisplayVersion\"=\"1.%d.0\"\n"
                  "\"UninstallString\"=\"C:\\\\P%07d\\\\u.exe\"\n\n",
                  i, i, i, i);
    system << buffer;
  }
  std::ofstream(prefix / "user.reg", std::ios::binary) << "WINE REGISTRY Version 2\n\n";
  written = keys;
  return prefix;
}

void BM_HostileRegistry(benchmark::State& state) {
  const int keys = static_cast<int>(g_smoke ? 2000 : state.range(0));
  const fs::path& prefix = HostilePrefix(keys);
  testing::TempDir data;
  FakeAppPaths paths;
  paths.SetRoot(data.path());
  std::size_t kept = 0;
  double base = 0, peak = 0;
  for (auto _ : state) {
    base = ResetPeakMb();
    std::string error;
    auto machine = WineMachine::Open(prefix, error);
    if (!machine) {
      state.SkipWithError(error.c_str());
      return;
    }
    Platform services = machine->Services({});
    services.paths = &paths;
    ScopedPlatform scope(services);
    InventoryScan scan;
    std::vector<LocalProgram> programs;
    ScanInstalledPrograms(scan, programs);
    SaveLocalInventory(programs);
    kept = programs.size();
    peak = PeakMb();
  }
  std::error_code ec;
  state.counters["file_mb"] = static_cast<double>(fs::file_size(prefix / "system.reg", ec)) / (1 << 20);
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["inventory_file_mb"] =
      static_cast<double>(fs::file_size(paths.DataFolder() / "LocalSoftwareInfo.xml", ec)) / (1 << 20);
  state.counters["peak_mb"] = peak - base;
}
BENCHMARK(BM_HostileRegistry)->Arg(130'000)->Arg(600'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the catalogue -----------------------------------------------------------------------

fs::path HostileCatalogue(int entries) {
  static testing::TempDir dir;
  const fs::path file = dir.path() / ("WebUpdate-" + std::to_string(entries) + ".xml");
  if (fs::exists(file)) return file;
  std::ofstream out(file, std::ios::binary);
  out << "<WebUpdate version=\"9\">";
  char buffer[128];
  for (int k = 0; k < entries; ++k) {
    std::snprintf(buffer, sizeof buffer, "<s><srid>%d</srid><sname>%d</sname><shsv>1</shsv></s>", k, k);
    out << buffer;
  }
  out << "</WebUpdate>\n";
  return file;
}

void BM_HostileCatalogue(benchmark::State& state) {
  const int entries = static_cast<int>(g_smoke ? 20'000 : state.range(0));
  const fs::path file = HostileCatalogue(entries);
  std::size_t read = 0;
  double base = 0, peak = 0;
  for (auto _ : state) {
    base = ResetPeakMb();
    CatalogueFileRead result = ReadCatalogueFile(file, kDataFileReadLimit);
    read = result.read ? result.read->entries.size() : 0;
    peak = PeakMb();
  }
  std::error_code ec;
  state.counters["file_mb"] = static_cast<double>(fs::file_size(file, ec)) / (1 << 20);
  state.counters["entries"] = static_cast<double>(read);
  state.counters["peak_mb"] = peak - base;
}
BENCHMARK(BM_HostileCatalogue)->Arg(1'100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the results query's answer ----------------------------------------------------------

void BM_HostileSoapItem(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(g_smoke ? 1 : state.range(0)) << 20;
  const std::string answer = testing::LoopbackServer::HttpAnswer(
      200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:ns1=\"http://127.0.0.1/Multual/\"><SOAP-ENV:Body "
           "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><ns1:comp3Response><comp3Response xsi:type=\"SOAP-ENC:Array\" "
           "SOAP-ENC:arrayType=\"xsd:string[2]\"><item>0</item><item>" +
               std::string(bytes, 'u') + "</item></comp3Response></ns1:comp3Response></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  // The server's copy is made before the peak is reset and handed over whole.
  std::string pending;
  testing::LoopbackServer server([&](const std::string&) { return testing::LoopbackServer::Reply{std::move(pending)}; });
  Comp3Call call;
  call.endpoint = server.Url("/server.php");
  call.ns = server.Url("/Multual/");
  call.action = call.ns + "NewOperation";
  bool ok = true;
  double base = 0, peak = 0;
  for (auto _ : state) {
    pending = answer;
    base = ResetPeakMb();
    const Comp3Answer result = CallComp3(call, {{"1", "2", "3", "4"}}, "{}");
    ok = result.ok;
    if (!ok) state.SetLabel(result.error.substr(0, 120));
    peak = PeakMb();
  }
  state.counters["item_mb"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["taken"] = ok ? 1 : 0;
  state.counters["peak_mb"] = peak - base;
}
BENCHMARK(BM_HostileSoapItem)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vq

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0)
      vq::g_smoke = true;
    else
      args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
