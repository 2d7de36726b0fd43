// The inventory scan against what it cannot go below, and its growth with the machine.
//
// BM_ScanInstalledPrograms: one scan of a machine with 1 000 uninstall entries and 4 000 files
// (two executables and two shortcuts per program), written as a Wine prefix and scanned as a
// check scans it (a fresh machine each time, so nothing is remembered between scans).
// BM_ReadFloor: only opening and reading the same files once each, the registry files
// included. Goal: the scan costs at most twice its floor; the scan reports the ratio it measured
// against the floor in the same run as "x_floor", and against BM_ReadAndListFloor (the reads
// and one listing of each folder the shortcut search must list) as "x_list_floor".
//
// BM_EnumerateUninstallEntries and BM_ScanPrefixEntries: stage 1 over 5 000, 20 000 and 40 000
// entries, in memory and from the prefix's registry file. Goal: linear (the same time per
// entry at every size).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "base/utf.h"
#include "fixture_machine.h"
#include "inventory/inventory_scan.h"
#include "platform/linux/wine_machine.h"
#include "platform/memory_registry.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

constexpr int kPrograms = 1000;
constexpr TextView kUninstall = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

Text Name(int i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "Product-%05d", i);
  return Utf8ToUtf16(buffer);
}

const fs::path& Machine() {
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

// Every file the scan reads: the registry files and everything below drive_c.
const std::vector<std::string>& MachineFiles() {
  static std::vector<std::string> files;
  if (!files.empty()) return files;
  const fs::path& prefix = Machine();
  files = {(prefix / "system.reg").string(), (prefix / "user.reg").string()};
  for (const auto& entry : fs::recursive_directory_iterator(prefix / "drive_c"))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  return files;
}

// Every folder below the shortcut roots, which the scan must list.
const std::vector<std::string>& ShortcutFolders() {
  static std::vector<std::string> folders;
  if (!folders.empty()) return folders;
  const fs::path users = Machine() / "drive_c" / "users";
  for (const fs::path& root : {users / "tester" / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu",
                               users / "tester" / "Desktop", users / "Public" / "Desktop",
                               Machine() / "drive_c" / "ProgramData" / "Microsoft" / "Windows" / "Start Menu"}) {
    folders.push_back(root.string());
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_directory()) folders.push_back(entry.path().string());
  }
  return folders;
}

std::size_t ListEveryFolderOnce() {
  std::size_t entries = 0;
  for (const std::string& folder : ShortcutFolders()) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    alignas(8) char buffer[16 * 1024];
    for (long n; (n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) entries += static_cast<std::size_t>(n);
    ::close(fd);
  }
  return entries;
}

std::size_t ReadEveryFileOnce() {
  std::size_t bytes = 0;
  std::vector<char> buffer(1 << 16);
  for (const std::string& file : MachineFiles()) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += static_cast<std::size_t>(n);
    ::close(fd);
  }
  return bytes;
}

std::size_t ScanOnce(const fs::path& prefix) {
  std::string error;
  auto machine = WineMachine::Open(prefix, error);

  ScopedPlatform scope(machine->Services({}));
  InventoryScan scan;
  std::vector<LocalProgram> programs;
  ScanInstalledPrograms(scan, programs);
  benchmark::DoNotOptimize(programs.data());
  return programs.size();
}

template <typename F>
double MedianSeconds(F&& f, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_ReadFloor(benchmark::State& state) {
  MachineFiles();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = ReadEveryFileOnce();
  state.counters["files"] = static_cast<double>(MachineFiles().size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same reads and a listing of every folder the shortcut search must list: the least any
// scan that finds the shortcuts can do.
void BM_ReadAndListFloor(benchmark::State& state) {
  MachineFiles();
  ShortcutFolders();
  for (auto _ : state) benchmark::DoNotOptimize(ReadEveryFileOnce() + ListEveryFolderOnce());
  state.counters["folders"] = static_cast<double>(ShortcutFolders().size());
}
BENCHMARK(BM_ReadAndListFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScanInstalledPrograms(benchmark::State& state) {
  const auto& prefix = Machine();
  MachineFiles();
  std::size_t found = 0;
  for (auto _ : state) found = ScanOnce(prefix);
  ShortcutFolders();
  const double floor = MedianSeconds(ReadEveryFileOnce, 5);
  const double listFloor = MedianSeconds([] { ReadEveryFileOnce(); ListEveryFolderOnce(); }, 5);
  const double scan = MedianSeconds([&] { ScanOnce(prefix); }, 5);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["programs"] = static_cast<double>(found);
  state.counters["x_floor"] = scan / floor;
  state.counters["x_list_floor"] = scan / listFloor;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ScanInstalledPrograms)->Unit(benchmark::kMillisecond)->Iterations(5);

// N uninstall entries in memory, read by stage 1.
void BM_EnumerateUninstallEntries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  MemoryRegistry registry;
  for (int i = 0; i < n; ++i) {
    const Text key = Text(kUninstall) + u"\\" + Name(i);
    registry.PutText(RegRoot::LocalMachine, key, u"DisplayName", Name(i) + u" Suite");
    registry.PutText(RegRoot::LocalMachine, key, u"DisplayVersion", u"1." + ToText(i));
    registry.PutText(RegRoot::LocalMachine, key, u"UninstallString", u"C:\\u.exe");
  }
  Platform services;
  services.registry = &registry;
  ScopedPlatform scope(services);
  for (auto _ : state) {
    InventoryScan scan;
    ReadUninstallEntries(scan, u"64bit");
    benchmark::DoNotOptimize(scan.entries.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EnumerateUninstallEntries)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// N uninstall entries in a prefix's system.reg: the whole scan, registry file included.
void BM_ScanPrefixEntries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  static std::map<int, std::unique_ptr<vq::testing::TempDir>> prefixes;
  auto& dir = prefixes[n];
  if (!dir) {
    dir = std::make_unique<vq::testing::TempDir>();
    testing::FixtureMachine m(dir->path());
    for (int i = 0; i < n; ++i) m.Uninstall(Name(i), {Name(i) + u" Suite", u"1." + ToText(i), u"Vendor", Text()});
    m.Write();
  }
  for (auto _ : state) benchmark::DoNotOptimize(ScanOnce(dir->path()));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScanPrefixEntries)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq

BENCHMARK_MAIN();
