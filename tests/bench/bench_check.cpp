// One whole check as a user waits for it: a machine of 1 000 programs (uninstall entries,
// executables with version resources, shortcuts) against a catalogue of 100 000 entries and a
// rule file of 2 000 sections, served by the reference update service on loopback, run in
// process through RunCheck with the system's stages. Every iteration is a first check (a fresh
// data folder), so the rule file and the catalogue are downloaded.
//
// In the same run, the floors the check cannot go below: reading the machine's files once, a
// bare pugixml parse of the catalogue, and the HTTP transfer of the catalogue and rule file.
// Goals: the check at most twice the sum of its floors with a peak memory under 64 MB; the
// catalogue load at most 1.5 times the bare parse. The table at the end sets them side by side.
//
//   bench_check                    the full run
//   bench_check --smoke            a small machine and catalogue, one iteration each (the test command)
//   bench_check --write-world DIR  writes the machine (DIR/prefix) and the service's data
//                                  (DIR/service) and ends, to time `velquist check` by hand
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/utf.h"
#include "bench_data.h"
#include "fixture_machine.h"
#include "matching/catalogue_index.h"
#include "pipeline/check_run.h"
#include "pipeline/update_records.h"
#include "platform/clock.h"
#include "platform/fake/fake_adapters.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_logon_tasks.h"
#include "platform/linux/wine_machine.h"
#include "platform/memory_setting_store.h"
#include "platform/native_http.h"
#include "service/catalogue.h"
#include "service/service_address.h"
#include "settings/settings_keys.h"
#include "shell/check_stages.h"
#include "support/temp_dir.h"
#include "update_service.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

struct Size {
  int programs = 1000;
  int entries = 100'000;
  int sections = 2000;
  int iterations = 5;
};
Size g_size;

// ---- memory ----------------------------------------------------------------------------

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return 0;
}

// Starts a new peak at the present resident size (Linux 4.0 and later).
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// ---- the generated world -----------------------------------------------------------------

std::vector<std::string> RealNames() {
  std::vector<std::string> names = bench::DataLines(fs::path(VELQUIST_BENCH_DATA_DIR) / "winget-InputNames.txt");
  if (names.empty())
    for (int i = 0; i < 1200; ++i) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "Product-%04d", i);
      names.emplace_back(buffer);
    }
  return names;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Entry k is a real name, made distinct by an edition word once the real names run out; the
// machine's programs are the first real names, so most of them are known, some with updates.
std::string Catalogue(const std::vector<std::string>& names, int entries) {
  std::string xml = "<WebUpdate version=\"9\">\n";
  xml.reserve(static_cast<std::size_t>(entries) * 140);
  static const char* kPlatforms[] = {"x32", "x64", "any"};
  for (int k = 0; k < entries; ++k) {
    std::string name = names[static_cast<std::size_t>(k) % names.size()];
    if (static_cast<std::size_t>(k) >= names.size()) name += " Edition " + std::to_string(k / names.size());
    xml += "<soft><srid>" + std::to_string(100000 + k) + "</srid><sname>" + Escaped(name) + "</sname><shsv>" +
           std::to_string(1 + k % 3) + "." + std::to_string(k % 10) + "</shsv><shbv>" +
           (k % 4 ? std::string("0") : std::to_string(2 + k % 3) + ".0 beta") + "</shbv><platform>" +
           kPlatforms[k % 3 == 2 ? 2 : 1] + "</platform></soft>\n";
  }
  return xml + "</WebUpdate>\n";
}

// Sections as a real rule file has them: mostly product names that no program here carries,
// some that match (a vendor word, a product), each with a few keys.
std::string RuleFile(const std::vector<std::string>& names, int sections) {
  std::string ini = "[-SelfInfo-]\nver=7\n";
  for (int k = 0; k < sections; ++k) {
    std::string section;
    if (k % 40 == 0) {
      const std::string& real = names[static_cast<std::size_t>(k * 7) % names.size()];
      section = real.substr(0, real.find(' '));
    } else {
      section = "rule product " + std::to_string(k);
    }
    ini += "[" + section + "]\nalias=" + section + "|\nspecialDelWith= Suite\nspecialKeep=Demo\ndelVerAfter=1\n";
  }
  return ini;
}

void WriteMachine(const fs::path& prefix, const std::vector<std::string>& names, int programs) {
  testing::FixtureMachine m(prefix);
  for (int i = 0; i < programs; ++i) {
    const Text name = Utf8ToUtf16(names[static_cast<std::size_t>(i) % names.size()]);
    const Text key = u"Program" + ToText(i);
    const Text folder = u"C:\\Program Files\\" + key;
    const Text app = folder + u"\\app.exe";
    const Text tool = folder + u"\\tool.exe";
    const bool is64 = i % 3 != 0;
    const Text version = u"1." + ToText(i % 10) + u"." + ToText(i);
    m.Uninstall(key, {name, version, u"Vendor " + ToText(i % 50), i % 2 ? app : Text()}, RegRoot::LocalMachine, !is64);
    m.Exe(app, is64, testing::Version(1, static_cast<std::uint16_t>(i % 10), static_cast<std::uint16_t>(i), 0,
                                      {{u"ProductName", name}}));
    m.Exe(tool, is64, testing::Version(2, 0, 0, static_cast<std::uint16_t>(i), {{u"ProductName", name + u" Tool"}}));
    m.Shortcut(m.StartMenu() + u"\\Programs\\" + key + u"\\" + key + u".lnk", app);
    m.Shortcut(m.CommonDesktop() + u"\\" + key + u" Tool.lnk", tool);
  }
  m.Write();
}

// The machine as a Wine prefix in `folder`/prefix, the service's data in `folder`/service.
void WriteWorld(const fs::path& folder) {
  const auto names = RealNames();
  fs::create_directories(folder / "service");
  WriteMachine(folder / "prefix", names, g_size.programs);
  WriteFileAtomically(folder / "service" / "WebUpdate.xml", Catalogue(names, g_size.entries));
  WriteFileAtomically(folder / "service" / "rule.ini", RuleFile(names, g_size.sections));
}

// The machine, the service's data and the service itself, in a process of its own so that
// the check's memory is the check's alone.
class World {
 public:
  static World& Get() {
    static World world;
    return world;
  }
  ~World() {
    if (service_ > 0) {
      kill(service_, SIGTERM);
      waitpid(service_, nullptr, 0);
    }
  }

  const fs::path& prefix() const { return prefix_; }
  const fs::path& catalogue() const { return catalogue_; }
  const std::string& baseUrl() const { return baseUrl_; }
  fs::path NewRunFolder() { return dir_ / ("run" + std::to_string(runs_++)); }

 private:
  World() : prefix_(dir_ / "prefix"), data_(dir_ / "service"), catalogue_(data_ / "WebUpdate.xml") {
    WriteWorld(dir_.path());
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    StartService();
    malloc_trim(0);
  }

  void StartService() {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    service_ = fork();
    if (service_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      service::UpdateService service(service::ServiceOptions{"127.0.0.1", 0, data_, ":memory:"});
      std::string error;
      int port = service.Start(error) ? service.port() : 0;
      if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
      for (;;) pause();
    }
    close(fds[1]);
    int port = 0;
    if (read(fds[0], &port, sizeof port) != sizeof port || port == 0) {
      std::fprintf(stderr, "bench_check: the update service did not start\n");
      std::exit(1);
    }
    close(fds[0]);
    baseUrl_ = "http://127.0.0.1:" + std::to_string(port) + "/";
    SetServiceAddress(baseUrl_);
    // The service parses its catalogue for the version at its first announcement and keeps
    // it; that is the service starting, which no check of a running service waits for.
    NativeHttp().Get(baseUrl_ + "sf.php?pv=6.1.0.1", {});
  }

  testing::TempDir dir_;
  fs::path prefix_, data_, catalogue_;
  std::string baseUrl_;
  pid_t service_ = -1;
  int runs_ = 0;
};

// ---- the check -------------------------------------------------------------------------

// The lists as a new process has them: empty and without their room (a cleared list keeps
// it), so the memory a check left behind is handed back before the next one is measured.
void ClearLists() {
  CatalogueList().Take();
  IndexCatalogueList();  // and its index
  HideList().Take();
  ResultList().Take();
  MatchedList().Take();
  malloc_trim(0);
}

// Where a check's time and memory go: the system's stages, each timed, with the peak resident
// size while it ran.
struct StageCost {
  double ms = 0;
  double peakMb = 0;
  int runs = 0;
};
std::vector<std::pair<std::string, StageCost>> g_stages;

class TimedStages final : public CheckStages {
 public:
  explicit TimedStages(std::unique_ptr<CheckStages> inner) : inner_(std::move(inner)) {}

  void ScanInventory() override { Time("2 inventory", [&] { inner_->ScanInventory(); }); }
  void WriteInventoryFile() override { Time("3 inventory file", [&] { inner_->WriteInventoryFile(); }); }
  void LoadRules() override { Time("5 rules", [&] { inner_->LoadRules(); }); }
  void BuildMatchingInput() override { Time("6 matching input", [&] { inner_->BuildMatchingInput(); }); }
  void LoadHiddenVersions() override { Time("9 hidden versions", [&] { inner_->LoadHiddenVersions(); }); }
  void RefreshCatalogue() override { Time("10 catalogue", [&] { inner_->RefreshCatalogue(); }); }
  Text ReadUserFlagId() override { return inner_->ReadUserFlagId(); }
  bool PullCustomisations(const Text& id, bool& merged) override { return inner_->PullCustomisations(id, merged); }
  void FirstRunSetup() override { Time("13 first run", [&] { inner_->FirstRunSetup(); }); }
  void ApplyRenameTable() override { Time("14 rename table", [&] { inner_->ApplyRenameTable(); }); }
  void MatchCandidates(ServiceQueryContext& c) override { Time("15 matching", [&] { inner_->MatchCandidates(c); }); }
  bool SaveUpdateResults(const std::vector<UpdateResult>& r) override {
    bool saved = false;
    Time("16 results file", [&] { saved = inner_->SaveUpdateResults(r); });
    return saved;
  }
  bool SaveHiddenVersions(const std::vector<HiddenVersionEntry>& e) override {
    bool saved = false;
    Time("16 hide file", [&] { saved = inner_->SaveHiddenVersions(e); });
    return saved;
  }
  void QueryService(ServiceQueryContext& c, const Text& id) override {
    Time("17 service query", [&] { inner_->QueryService(c, id); });
  }
  bool IsBetaHiddenStored() override { return inner_->IsBetaHiddenStored(); }
  void WriteUserFlagId(const Text& id) override { inner_->WriteUserFlagId(id); }

 private:
  template <typename Fn>
  void Time(const char* stage, Fn fn) {
    g_checkPeakKb = std::max(g_checkPeakKb, StatusKb("VmHWM"));  // the kernel's peak can only be reset
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    fn();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double peakMb = static_cast<double>(StatusKb("VmHWM")) / 1024.0;
    auto it = std::find_if(g_stages.begin(), g_stages.end(), [&](const auto& s) { return s.first == stage; });
    if (it == g_stages.end()) it = g_stages.insert(g_stages.end(), {stage, {}});
    it->second.ms += ms;
    it->second.peakMb = std::max(it->second.peakMb, peakMb);
    ++it->second.runs;
    g_checkPeakKb = std::max(g_checkPeakKb, StatusKb("VmHWM"));
  }

 public:
  static long g_checkPeakKb;  // the whole check's peak, over the stages' resets

 private:
  std::unique_ptr<CheckStages> inner_;
};
long TimedStages::g_checkPeakKb = 0;

// The programs and settings a check of the world runs with.
struct CheckSetting {
  explicit CheckSetting(World& world) : root(world.NewRunFolder()), paths(root) {
    adapters.adapters.push_back({"eth0", {0x02, 0x11, 0x22, 0x33, 0x44, 0x55}});
    Platform settingsOnly;  // the rule file is fetched from the stored service address
    settingsOnly.settingStore = &store;
    ScopedPlatform scope(settingsOnly);
    settings::WriteText(settings::kServiceUrl, Utf8ToUtf16(world.baseUrl()));
  }
  fs::path root;
  FakeAppPaths paths;
  MemorySettingStore store;
  FakeLogonTasks tasks;
  FakeAdapters adapters;
};

// One check as the command line runs it (`wait`: as a window does, holding 99 % for a second).
void RunOneCheck(World& world, CheckSetting& setting, bool wait, bool timeStages) {
  std::string error;
  auto machine = WineMachine::Open(world.prefix(), error);
  Platform base;
  base.clock = &SystemClock();
  base.paths = &setting.paths;
  base.settingStore = &setting.store;
  base.logonTasks = &setting.tasks;
  base.adapters = &setting.adapters;
  base.http = &NativeHttp();
  ScopedPlatform scope(machine->Services(base));
  CheckRunOptions options;
  options.holdFullProgress = wait;
  if (timeStages)
    RunCheck([] { return std::make_unique<TimedStages>(SystemCheckStagesFactory()()); }, options);
  else
    RunCheck(SystemCheckStagesFactory(), options);
}

// A first check (a fresh data folder: the rule file and the catalogue are downloaded), or with
// `again` a later one: the catalogue of the same version is on disk and only read. `wait` keeps
// the one-second hold at 99 %.
void BM_Check(benchmark::State& state) {
  World& world = World::Get();
  const bool wait = state.range(0) != 0;
  const bool again = state.range(1) != 0;
  double peakMb = 0, beforeMb = 0, filesMb = 0;
  Text total, stable, beta;
  for (auto _ : state) {
    state.PauseTiming();
    CheckSetting setting(world);
    if (again) RunOneCheck(world, setting, false, false);
    ClearLists();  // as a new process has them
    beforeMb = static_cast<double>(StatusKb("VmRSS")) / 1024.0;
    filesMb = static_cast<double>(StatusKb("RssFile")) / 1024.0;
    TimedStages::g_checkPeakKb = 0;
    ResetPeak();
    state.ResumeTiming();

    RunOneCheck(world, setting, wait, !wait && !again);

    state.PauseTiming();
    peakMb = std::max(peakMb, static_cast<double>(std::max(StatusKb("VmHWM"), TimedStages::g_checkPeakKb)) / 1024.0);
    const auto summary = Summary().Get();
    total = summary.TotalCount;
    stable = summary.StableCount;
    beta = summary.BetaCount;
    if (summary.ResultsUrl.empty()) state.SkipWithError("the check ended without a results address");
    std::error_code ec;
    fs::remove_all(setting.root, ec);
    state.ResumeTiming();
  }
  ClearLists();
  state.counters["peak_mb"] = peakMb;
  state.counters["rss_before_mb"] = beforeMb;
  state.counters["rss_files_mb"] = filesMb;
  state.counters["updates"] = static_cast<double>(ParseLeadingInt(total));
  state.counters["stable"] = static_cast<double>(ParseLeadingInt(stable));
  state.counters["beta"] = static_cast<double>(ParseLeadingInt(beta));
}

// Our catalogue load of the same file, as the check's stage 10 does after a download.
void BM_CatalogueLoad(benchmark::State& state) {
  World& world = World::Get();
  const fs::path run = world.NewRunFolder();
  FakeAppPaths paths(run);
  Platform base;
  base.paths = &paths;
  ScopedPlatform scope(base);
  fs::create_directories(CatalogueFile().parent_path());
  fs::copy_file(world.catalogue(), CatalogueFile());
  std::size_t entries = 0;
  double peakMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearLists();
    ResetPeak();
    state.ResumeTiming();
    LoadCatalogue();
    state.PauseTiming();
    peakMb = std::max(peakMb, static_cast<double>(StatusKb("VmHWM")) / 1024.0);
    entries = CatalogueList().Size();
    state.ResumeTiming();
  }
  ClearLists();
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["peak_mb"] = peakMb;
  std::error_code ec;
  fs::remove_all(run, ec);
}

// ---- the floors ----------------------------------------------------------------------------

// Every regular file of the machine read once (the drive mapping's link is not followed).
void BM_FloorReadMachine(benchmark::State& state) {
  World& world = World::Get();
  std::vector<char> buffer(1 << 16);
  std::size_t bytes = 0, files = 0;
  for (auto _ : state) {
    bytes = files = 0;
    for (const auto& item : fs::recursive_directory_iterator(world.prefix())) {
      if (!item.is_regular_file() || item.is_symlink()) continue;
      std::FILE* f = std::fopen(item.path().c_str(), "rb");
      if (!f) continue;
      for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) bytes += n;
      std::fclose(f);
      ++files;
    }
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["mb"] = static_cast<double>(bytes) / 1e6;
}

// pugixml with its defaults, on the file as the check has it on disk.
void BM_FloorParseCatalogue(benchmark::State& state) {
  World& world = World::Get();
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);  // fresh memory, as the check's load has it
    state.ResumeTiming();
    pugi::xml_document doc;
    if (!doc.load_file(world.catalogue().c_str())) state.SkipWithError("the catalogue does not parse");
    benchmark::DoNotOptimize(doc.document_element());
  }
}

// The two downloads of a first check over the same HTTP client.
void BM_FloorTransfer(benchmark::State& state) {
  World& world = World::Get();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const char* file : {"WebUpdate.xml", "rule.ini"}) {
      const HttpResponse response = NativeHttp().Get(world.baseUrl() + file, {});
      if (!response.Ok()) state.SkipWithError("a download failed");
      bytes += response.body.size();
    }
  }
  state.counters["mb"] = static_cast<double>(bytes) / 1e6;
}

// ---- the table -------------------------------------------------------------------------------

// Keeps each run's real time per iteration (ms) for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const std::string key = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      ms_[key] = run.real_accumulated_time * 1e3 / static_cast<double>(run.iterations);
      for (const auto& [name, counter] : run.counters) counters_[key + " " + name] = counter.value;
    }
  }

  void PrintTable() const {
    const double check = Ms("BM_Check/wait:0/again:0"), later = Ms("BM_Check/wait:0/again:1"),
                 withWait = Ms("BM_Check/wait:1/again:0"), machine = Ms("BM_FloorReadMachine"),
                 parse = Ms("BM_FloorParseCatalogue"), transfer = Ms("BM_FloorTransfer"), load = Ms("BM_CatalogueLoad");
    const double floors = machine + parse + transfer;
    std::printf("\n%-40s %10s %10s %7s\n", "piece", "ours (ms)", "floor (ms)", "ratio");
    Row("first check (no wait at 99 %)", check, floors);
    if (withWait > 0) Row("first check (1000 ms wait at 99 %)", withWait, floors);
    Row("later check, catalogue on disk", later, machine + parse);
    Row("catalogue load vs bare pugixml parse", load, parse);
    std::printf("floors: read machine %.1f ms, parse catalogue %.1f ms, transfer %.1f ms\n", machine, parse, transfer);
    std::printf("peak memory: first check %.1f MB (resident before %.1f MB, of which %.1f MB the program's mapped "
                "files), later check %.1f MB, catalogue load %.1f MB\n",
                Counter("BM_Check/wait:0/again:0 peak_mb"), Counter("BM_Check/wait:0/again:0 rss_before_mb"),
                Counter("BM_Check/wait:0/again:0 rss_files_mb"), Counter("BM_Check/wait:0/again:1 peak_mb"),
                Counter("BM_CatalogueLoad peak_mb"));
    std::printf("\n%-22s %10s %10s\n", "stage (first check)", "ms/check", "peak MB");
    for (const auto& [stage, cost] : g_stages)
      std::printf("%-22s %10.1f %10.1f\n", stage.c_str(), cost.ms / (cost.runs ? cost.runs : 1), cost.peakMb);
  }

 private:
  double Ms(const std::string& name) const {
    const auto it = ms_.find(name);
    return it == ms_.end() ? 0 : it->second;
  }
  double Counter(const std::string& name) const {
    const auto it = counters_.find(name);
    return it == counters_.end() ? 0 : it->second;
  }
  static void Row(const char* piece, double ours, double floor) {
    std::printf("%-40s %10.1f %10.1f %7.2f\n", piece, ours, floor, floor > 0 ? ours / floor : 0.0);
  }

  std::map<std::string, double> ms_;
  std::map<std::string, double> counters_;
};

}  // namespace
}  // namespace vq

int main(int argc, char** argv) {
  using namespace vq;
  std::vector<char*> args;
  bool smoke = false;
  const char* world = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
    else if (std::strcmp(argv[i], "--write-world") == 0 && i + 1 < argc) world = argv[++i];
    else args.push_back(argv[i]);
  }
  if (smoke) g_size = {40, 2000, 100, 1};
  if (world) {
    WriteWorld(world);
    return 0;
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  const int n = g_size.iterations;
  benchmark::RegisterBenchmark("BM_Check", BM_Check)->ArgNames({"wait", "again"})->Args({0, 0})->Args({0, 1})
      ->Iterations(n)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
  if (!smoke)
    benchmark::RegisterBenchmark("BM_Check", BM_Check)->ArgNames({"wait", "again"})->Args({1, 0})->Iterations(1)
        ->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CatalogueLoad", BM_CatalogueLoad)->Iterations(n * 2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FloorReadMachine", BM_FloorReadMachine)->Iterations(n)->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FloorParseCatalogue", BM_FloorParseCatalogue)->Iterations(n * 2)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FloorTransfer", BM_FloorTransfer)->Iterations(n)->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  World::Get();  // before any timing, and before the service's process is forked from a busy one
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
