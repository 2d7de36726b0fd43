// Whole checks of fixture machines against the reference update service on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "base/files.h"
#include "fixture_machine.h"
#include "pipeline/check_problems.h"
#include "pipeline/check_run.h"
#include "platform/fake/fake_adapters.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_setting_store.h"
#include "platform/linux/wine_machine.h"
#include "platform/memory_setting_store.h"
#include "platform/native_http.h"
#include "service/customisation.h"
#include "service/result_files.h"
#include "service/service_address.h"
#include "settings/settings_keys.h"
#include "shell/check_outcome.h"
#include "shell/check_engine.h"
#include "platform/machine.h"
#include "support/catalogue_forms.h"
#include "support/temp_dir.h"
#include "update_service.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Chosen against the programs installed in the fixture below: 7-Zip 23.01 and PuTTY 0.80 are older
// than 24.08 and 0.81, while VLC 3.0.21 and Wireshark 4.4.1 are current. VLC alone has a beta,
// 4.0.0; a beta field of 0 yields no beta result. That gives the 2 stable updates and 1 beta the
// tests count on, so changing a version here changes their expected numbers.
const char kCatalogue[] = R"(<WebUpdate version="4">
  <soft><srid>1001</srid><sname>7-Zip</sname><shsv>24.08</shsv><shbv>0</shbv><platform>x64</platform></soft>
  <soft><srid>1003</srid><sname>VLC media player</sname><shsv>3.0.21</shsv><shbv>4.0.0</shbv><platform>x64</platform></soft>
  <soft><srid>1015</srid><sname>PuTTY</sname><shsv>0.81</shsv><shbv>0</shbv><platform>x64</platform></soft>
  <soft><srid>1020</srid><sname>Wireshark</sname><shsv>4.4.1</shsv><shbv>0</shbv><platform>x64</platform></soft>
</WebUpdate>
)";

class CheckEndToEnd : public ::testing::Test {
 protected:
  CheckEndToEnd() : machineFixture_(dir_ / "prefix") {
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);  // where the autostart entry goes
    fs::create_directories(dir_ / "service");
    WriteFileAtomically(dir_ / "service" / "WebUpdate.xml", kCatalogue);
    WriteFileAtomically(dir_ / "service" / "rule.ini", "[-SelfInfo-]\nver=1\n");
    machineFixture_.Uninstall(u"7-Zip", {u"7-Zip 23.01 (x64)", u"23.01", u"Igor Pavlov", u"C:\\P\\7z.exe"});
    machineFixture_.Uninstall(u"VLC", {u"VLC media player", u"3.0.21", u"VideoLAN", u"C:\\P\\vlc.exe"});
    machineFixture_.Uninstall(u"PuTTY", {u"PuTTY release 0.80 (64-bit)", u"0.80.0.0", u"S", u"C:\\P\\putty.exe"});
    machineFixture_.Uninstall(u"Wireshark", {u"Wireshark 4.4.1 x64", u"4.4.1", u"W", u"C:\\P\\ws.exe"});
    machineFixture_.Write();
    paths_.SetRoot(dir_.path());
  }
  // The environment belongs to the whole process, so the variable is removed lest later tests
  // write into this test's folder.
  ~CheckEndToEnd() override { unsetenv("XDG_CONFIG_HOME"); }

  bool StartService() {
    // Port 0 lets the system pick a free port, so the address is known only after Start and is
    // passed to the client from there.
    service_ = std::make_unique<service::UpdateService>(
        service::ServiceOptions{"127.0.0.1", 0, dir_ / "service", (dir_ / "service.sqlite").string()});
    std::string error;
    if (!service_->Start(error)) return false;
    SetServiceAddress(service_->BaseUrl());
    return true;
  }

  // One check as the front ends run it: through the check engine, with its bookkeeping.
  CheckOutcome Check() {
    std::string error;
    bool usage = false;
    auto machine = OpenMachine(machineFixture_.prefix().string(), error, usage);
    EXPECT_TRUE(machine) << error;
    Platform base;
    base.clock = &clock_;
    base.paths = &paths_;
    base.settingStore = storeInUse_;
    base.logonTasks = &NativeLogonTasks();
    base.adapters = &adapters_;
    base.http = &NativeHttp();
    CheckEngine engine(machine->Services(base));
    CheckEvents events;
    engine.Start(events);
    engine.Wait();
    last_ = *engine.LastOutcome();
    return last_.stored;
  }

  template <typename Fn>
  auto WithStore(Fn fn) {
    Platform p;
    p.settingStore = storeInUse_;
    p.paths = &paths_;
    ScopedPlatform scope(p);
    return fn();
  }

  fs::path DataFile(const char* name) { return paths_.DataFolder() / name; }

  testing::TempDir dir_;
  testing::FixtureMachine machineFixture_;
  FakeClock clock_;
  FakeAppPaths paths_;
  MemorySettingStore store_;
  SettingStore* storeInUse_ = &store_;
  FakeAdapters adapters_;
  std::unique_ptr<service::UpdateService> service_;
  CheckEngineOutcome last_;
};

TEST_F(CheckEndToEnd, FirstCheckSetsUpAndFindsTheUpdates) {
  ASSERT_TRUE(StartService());
  const CheckOutcome o = Check();
  EXPECT_EQ(o.StableCountText, u"2");  // 7-Zip and PuTTY
  EXPECT_EQ(o.BetaCountText, u"1");    // VLC's beta
  EXPECT_NE(o.ResultsUrl.find(u"/results/"), Text::npos);
  EXPECT_TRUE(fs::exists(DataFile("XMLTESTAll.xml")));
  EXPECT_TRUE(fs::exists(DataFile("XMLTEST.xml")));
  EXPECT_TRUE(fs::exists(DataFile("LocalSoftwareInfo.xml")));
  EXPECT_TRUE(fs::exists(dir_ / "config" / "autostart" / "Vel Quist.desktop"));
  WithStore([] {
    EXPECT_EQ(settings::ReadText(settings::kFirstRun), Text(u"FirstRun"));
    EXPECT_EQ(settings::ReadText(settings::kIsExit), Text(u"minimize"));
    return 0;
  });

  // The identifier the service assigned is stored and sent with the next check.
  const Text id = WithStore([] { return settings::ReadText(settings::kUserFlagId).value_or(Text()); });
  EXPECT_EQ(IdentifierFromResultsUrl(o.ResultsUrl), id);
  // Removed by hand so that a second set-up would be visible as the file coming back.
  fs::remove(dir_ / "config" / "autostart" / "Vel Quist.desktop");
  Check();
  service::Report latest;
  // The identifier is narrowed one UTF-16 unit at a time, which keeps it intact only as long as it
  // is ASCII.
  ASSERT_TRUE(service_->store().LatestReport(std::string(id.begin(), id.end()), latest));
  EXPECT_EQ(service_->store().ReportCount(), 2);
  // A second check leaves the first-run set-up alone: the removed entry is not made again.
  EXPECT_FALSE(fs::exists(dir_ / "config" / "autostart" / "Vel Quist.desktop"));
}

// A store that takes no change (a full disk, a store folder without write access): the check
// says its outcome was not saved, and the identifier the service assigned is still used by this
// process and stored once the store takes changes again.
TEST_F(CheckEndToEnd, AnOutcomeTheStoreRefusesIsToldAndTheIdentifierIsKept) {
  ASSERT_TRUE(StartService());
  RefusingSettingStore refusing;
  storeInUse_ = &refusing;
  const CheckOutcome o = Check();
  EXPECT_EQ(o.StableCountText, u"2");
  EXPECT_FALSE(last_.OutcomeStored());
  std::string notStored;
  for (const CheckProblem& p : last_.problems)
    if (p.what == kStoredOutcomeProblem) notStored += p.detail + ";";
  // No "CheckProblem" was stored before, so none had to be removed.
  EXPECT_EQ(notStored, "UserFlagId;IsFirst, NeedUpdateCount/NeedUpdateBetaCount, VelquistURL, NeedUpdateTime;");
  EXPECT_FALSE(last_.ServiceFailed());
  EXPECT_TRUE(refusing.tree.root().children.empty()) << "nothing was stored";
  const Text assigned = IdentifierFromResultsUrl(o.ResultsUrl);
  ASSERT_FALSE(assigned.empty());
  EXPECT_EQ(WithStore([] { return ReadUserFlagId(); }), assigned);

  // The next check sends it (a check without an identifier would be given a new one).
  EXPECT_EQ(IdentifierFromResultsUrl(Check().ResultsUrl), assigned);
  refusing.refuse = false;
  EXPECT_EQ(WithStore([] { return ReadUserFlagId(); }), assigned);
  EXPECT_EQ(WithStore([] { return settings::ReadText(settings::kUserFlagId); }), assigned) << "stored at last";
  Check();
  EXPECT_TRUE(last_.OutcomeStored());
  storeInUse_ = &store_;
}

TEST_F(CheckEndToEnd, TwoChecksOfAnUnchangedMachineWriteTheSameFiles) {
  ASSERT_TRUE(StartService());
  Check();
  // Held in memory because the next check uses the same paths.
  const auto results = ReadFileBytes(DataFile("XMLTESTAll.xml"));
  const auto hidden = ReadFileBytes(DataFile("XMLTEST.xml"));
  const auto inventory = ReadFileBytes(DataFile("LocalSoftwareInfo.xml"));
  Check();
  EXPECT_EQ(ReadFileBytes(DataFile("XMLTESTAll.xml")), results);
  EXPECT_EQ(ReadFileBytes(DataFile("XMLTEST.xml")), hidden);
  EXPECT_EQ(ReadFileBytes(DataFile("LocalSoftwareInfo.xml")), inventory);
}

TEST_F(CheckEndToEnd, AHiddenVersionStaysHiddenInTheNextCheck) {
  ASSERT_TRUE(StartService());
  Check();
  // The user hides every PuTTY update.
  WithStore([] {
    // The list is filled from the stored file, changed in memory and then saved whole, so entries
    // other than PuTTY's keep their state. Names in this list are lower case, unlike the
    // catalogue's "PuTTY".
    LoadHiddenVersions();
    HideList().Modify([](HiddenVersionEntry& e) {
      if (e.Name == u"putty") e.StabSet = HideAllVersions;
    });
    return SaveHiddenVersions(HideList().Snapshot());
  });
  const CheckOutcome o = Check();
  EXPECT_EQ(o.StableCountText, u"1");  // 7-Zip alone is shown
  // Stays false when there is no such entry, so the test requires the entry to survive as well as
  // its state.
  bool found = false;
  HideList().ForEach([&](const HiddenVersionEntry& e) {
    if (e.Name == u"putty") found = e.StabSet == HideAllVersions;
  });
  EXPECT_TRUE(found);
}

TEST_F(CheckEndToEnd, ServiceDownEndsWithZeroCountsAndKeepsTheFiles) {
  ASSERT_TRUE(StartService());
  Check();
  const auto results = ReadFileBytes(DataFile("XMLTESTAll.xml"));
  service::Fault fault;
  ASSERT_TRUE(service::ParseFault("http500", fault));
  service_->SetFault("server.php", fault);
  const CheckOutcome o = Check();
  EXPECT_EQ(o.StableCountText, u"0");
  EXPECT_EQ(o.BetaCountText, u"0");
  EXPECT_TRUE(o.ResultsUrl.empty());
  EXPECT_EQ(ReadFileBytes(DataFile("XMLTESTAll.xml")), results);
  ASSERT_TRUE(last_.ServiceFailed());  // and the user is told so
  EXPECT_EQ(last_.FirstServiceProblem()->kind, CheckProblemKind::ServiceStatus);
  EXPECT_EQ(last_.FirstServiceProblem()->httpStatus, 500);
  EXPECT_EQ(last_.FirstServiceProblem()->what, "results query");

  // An answer that never comes ends at the time-out, named as a service that cannot be reached.
  ASSERT_TRUE(service::ParseFault("delay:4000", fault));
  service_->SetFault("server.php", fault);
  const ServiceTimeouts saved = CurrentServiceTimeouts();
  ServiceTimeouts shortWaits = saved;
  shortWaits.soapReceiveSeconds = 1;
  SetServiceTimeouts(shortWaits);
  Check();
  SetServiceTimeouts(saved);
  ASSERT_TRUE(last_.ServiceFailed());
  EXPECT_EQ(last_.ProblemTextId(), u"4001170");

  service_->Stop();  // nothing answers at all now; the stored catalogue is still read
  const CheckOutcome down = Check();
  EXPECT_EQ(down.TotalCount, u"0");
  EXPECT_TRUE(down.ResultsUrl.empty());
  EXPECT_EQ(ReadFileBytes(DataFile("XMLTESTAll.xml")), results);
  ASSERT_TRUE(last_.ServiceFailed());
  EXPECT_EQ(last_.FirstServiceProblem()->kind, CheckProblemKind::ServiceUnreachable);
}

// A service that hangs ends the check's network work at its deadline, and the check says why:
// whether every endpoint hangs, or only the results query after the rest answered.
TEST_F(CheckEndToEnd, HangingEndpointsEndTheCheckAtItsDeadline) {
  ASSERT_TRUE(StartService());
  Check();  // the catalogue is on disk from now on, so the results query is asked
  ASSERT_FALSE(last_.ServiceFailed());
  service::Fault hang;
  ASSERT_TRUE(service::ParseFault("delay:60000", hang));
  const service::Fault none;
  const struct {
    const char* what;
    bool everyEndpoint;
    const char* firstProblem;  // nullptr: not checked
  } cases[] = {
      {"every endpoint", true, nullptr},
      {"the results query", false, "results query"},
  };
  SetCheckNetworkDeadlineMs(2000);
  for (const auto& c : cases) {
    for (const char* endpoint : service::kEndpoints)
      service_->SetFault(endpoint, c.everyEndpoint || endpoint == std::string("server.php") ? hang : none);
    const auto start = std::chrono::steady_clock::now();
    const CheckOutcome o = Check();
    // Far less than any one request's own time-outs (30 s and more) would allow.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
    EXPECT_TRUE(o.ResultsUrl.empty()) << c.what;
    ASSERT_TRUE(last_.ServiceFailed()) << c.what;
    EXPECT_EQ(last_.FirstServiceProblem()->kind, CheckProblemKind::DeadlinePassed) << c.what;
    if (c.firstProblem) {
      EXPECT_EQ(last_.FirstServiceProblem()->what, c.firstProblem) << c.what;
    }
    for (const CheckProblem& p : last_.problems)
      EXPECT_EQ(p.kind, CheckProblemKind::DeadlinePassed) << c.what << ": " << p.what;
    EXPECT_EQ(last_.ProblemTextId(), u"4001170") << c.what;
  }
  SetCheckNetworkDeadlineMs(kCheckNetworkDeadlineMs);
}

// The offered updates of the last check, one line each.
std::string DescribeResults() {
  std::string out;
  ResultList().ForEach([&](const UpdateResult& r) {
    out += Utf16ToUtf8(r.ID + u" " + r.Name + u" " + r.Version + u" -> [" + r.UpVersion + u"]") +
           (r.IsBeta ? " beta" : " stable") + " platform " + std::to_string(r.nPlatform) + "\n";
  });
  return out;
}

// Each form of the same catalogue, downloaded anew, gives the same check: the same entries
// and the same offered updates (the x32 Wireshark entry is passed over for the 64-bit program).
TEST_F(CheckEndToEnd, EveryFormOfTheCatalogueGivesTheSameCheck) {
  ASSERT_TRUE(StartService());
  const std::string offered =
      "1001 7-Zip 23.1 -> [24.08] stable platform 1\n"
      "1015 PuTTY 0.80.0.0 -> [0.81] stable platform 1\n"
      "1003 VLC media player 3.0.21 -> [4.0.0] beta platform 1\n";
  for (const testing::CatalogueForm& form : testing::CatalogueForms(10)) {
    fs::remove(paths_.DataFolder() / "WebUpdate" / "WebUpdate.xml");  // so each form is downloaded
    ASSERT_TRUE(WriteFileAtomically(dir_ / "service" / "WebUpdate.xml", form.bytes));
    const CheckOutcome o = Check();
    EXPECT_EQ(testing::DescribeCatalogueEntries(CatalogueList().Snapshot()), testing::ExpectedCatalogueFormEntries())
        << form.what;
    EXPECT_EQ(DescribeResults(), offered) << form.what;
    EXPECT_EQ(o.StableCountText, u"2") << form.what;  // 7-Zip and PuTTY
    EXPECT_EQ(o.BetaCountText, u"1") << form.what;
  }
}

TEST_F(CheckEndToEnd, EmptyCatalogueOrNoMatchAsksNoService) {
  // Replaces the fixture's catalogue before the service starts, so even the first check sees no
  // entries.
  WriteFileAtomically(dir_ / "service" / "WebUpdate.xml", "<WebUpdate version=\"9\"></WebUpdate>");
  ASSERT_TRUE(StartService());
  CheckOutcome o = Check();
  EXPECT_EQ(o.TotalCount, u"0");
  EXPECT_EQ(o.StableCountText, u"0");
  EXPECT_TRUE(o.ResultsUrl.empty());
  EXPECT_EQ(service_->store().ReportCount(), 0);

  // Now the catalogue has an entry, but its name matches none of the four installed programs.
  WriteFileAtomically(dir_ / "service" / "WebUpdate.xml",
                      "<WebUpdate version=\"10\"><soft><srid>9</srid><sname>Nothing Here</sname><shsv>1</shsv>"
                      "<shbv>0</shbv><platform>x64</platform></soft></WebUpdate>");
  o = Check();
  EXPECT_EQ(o.TotalCount, u"0");
  EXPECT_TRUE(o.ResultsUrl.empty());
  // The count covers both checks: neither the empty catalogue nor the one without a match led to a
  // report.
  EXPECT_EQ(service_->store().ReportCount(), 0);
}

}  // namespace
}  // namespace vq
