#include "shell/check_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "base/files.h"
#include "pipeline/check_gate.h"
#include "service/customisation_poller.h"
#include "platform/fake/fake_platform.h"
#include "service/result_files.h"
#include "settings/settings_keys.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

constexpr char kAnnouncement[] = "http://svc/sf.php";

// A check that asks the fake service for its catalogue and answers with one offered update.
class ServiceStages final : public CheckStages {
 public:
  void RefreshCatalogue() override {
    if (CurrentPlatform().http->Get(kAnnouncement).Ok()) CatalogueList().Append(CatalogueEntry{u"10", u"Foo", u"2.0"});
  }
  void MatchCandidates(ServiceQueryContext& context) override {
    context.SoftList = {SoftListItem{u"10", u"1.0", u"1", u"1"}};
    ResultList().Append(UpdateResult{u"10", u"Foo"});
  }
  void QueryService(ServiceQueryContext& context, const Text&) override {
    ReportProgress(65);
    ReportProgress(85);
    context.AnswerTexts = {u"0", u"http://svc/r/abc/"};
    ReportProgress(99);
  }
};

// Records the events; lets a test wait for a percent or the end.
class Events final : public CheckEvents {
 public:
  void OnWaitingForLock() override { waited = true; }
  void OnProgress(int percent, const char16_t* infoTextId) override {
    std::lock_guard lock(mutex_);
    reported.push_back(percent);
    infoTextIds.push_back(infoTextId ? infoTextId : u"");
    if (onProgress) onProgress(percent);
  }
  void OnFinished(const CheckEngineOutcome& outcome) override {
    std::lock_guard lock(mutex_);
    finished.push_back(outcome);
  }
  std::vector<int> Reported() {
    std::lock_guard lock(mutex_);
    return reported;
  }

  std::atomic<bool> waited{false};
  std::function<void(int)> onProgress;
  std::vector<int> reported;
  std::vector<Text> infoTextIds;  // "" where the info line keeps its text
  std::vector<CheckEngineOutcome> finished;

 private:
  std::mutex mutex_;
};

class CheckEngineTest : public ::testing::Test {
 protected:
  CheckEngineTest() {
    platform.paths.SetRoot(dir.path());
    platform.http.SetHandler([this](const HttpRequestRecord&) {
      return answer == 0 ? HttpResponse{} : HttpResponse{true, answer.load(), "ok"};
    });
  }
  ~CheckEngineTest() override { SetCheckNetworkDeadlineMs(kCheckNetworkDeadlineMs); }

  std::unique_ptr<CheckEngine> MakeEngine() {
    return std::make_unique<CheckEngine>(CurrentPlatform(), [] { return std::make_unique<ServiceStages>(); });
  }
  bool Stored() { return settings::ReadNumber64(settings::kNeedUpdateTime).has_value(); }

  testing::TempDir dir;
  FakePlatform platform;
  std::atomic<int> answer{200};  // the service's HTTP status; 0: no connection
  Events events;
};

TEST_F(CheckEngineTest, ACheckEndsWithItsOutcomeStored) {
  auto engine = MakeEngine();
  ASSERT_EQ(engine->Start(events), CheckEngine::StartResult::Started);
  ASSERT_TRUE(engine->Wait());
  ASSERT_EQ(events.finished.size(), 1u);
  const CheckEngineOutcome& o = events.finished[0];
  EXPECT_FALSE(o.cancelled);
  EXPECT_FALSE(o.ServiceFailed());
  EXPECT_EQ(o.stored.Stable, 1);
  EXPECT_EQ(o.stored.ResultsUrl, u"http://svc/r/abc/");
  EXPECT_EQ(events.reported, (std::vector<int>{30, 50, 65, 85, 99}));
  EXPECT_EQ(events.infoTextIds, (std::vector<Text>{u"4001011", u"4001012", u"4001012", u"4001013", u"4001013"}));
  EXPECT_TRUE(Stored());
  EXPECT_EQ(platform.clock.sleeps(), std::vector<int>{1000});  // a window shows 99 % for a second
  EXPECT_FALSE(engine->Running());
}

// Every front end shows the text the event carries, so the ranges are decided here once.
TEST(ProgressInfoTextId, RangesChooseTheInfoText) {
  struct Case {
    int percent;
    const char16_t* info;  // null: the line keeps its text
  } cases[] = {{0, u"4001011"}, {30, u"4001011"}, {31, nullptr}, {34, nullptr}, {35, u"4001012"}, {69, u"4001012"},
               {70, nullptr}, {76, nullptr}, {77, u"4001013"}, {99, u"4001013"}};
  for (const auto& c : cases) {
    const char16_t* id = ProgressInfoTextId(c.percent);
    EXPECT_EQ(id ? Text(id) : Text(u"none"), c.info ? Text(c.info) : Text(u"none")) << c.percent;
  }
}

TEST_F(CheckEngineTest, OneCheckAtATime) {
  auto engine = MakeEngine();
  std::promise<void> atThirty;
  events.onProgress = [&](int p) {
    if (p == 30) {
      engine->Pause();
      atThirty.set_value();
    }
  };
  ASSERT_EQ(engine->Start(events), CheckEngine::StartResult::Started);
  atThirty.get_future().wait();
  EXPECT_EQ(engine->Start(events), CheckEngine::StartResult::AlreadyRunning);
  while (!Gate().parked()) std::this_thread::yield();
  EXPECT_TRUE(engine->Paused());
  EXPECT_FALSE(engine->Wait(20));  // paused: it does not end
  engine->Resume();
  ASSERT_TRUE(engine->Wait());
  EXPECT_EQ(events.finished.size(), 1u);
}

// A pause that arrives after the last report still holds the end, and the next check starts
// with the gate cleared.
TEST_F(CheckEngineTest, APauseAfterTheLastReportHoldsTheEndAndTheNextCheckRunsFreely) {
  auto engine = MakeEngine();
  events.onProgress = [&](int p) {
    if (p == 99) engine->Pause();
  };
  engine->Start(events);
  while (!Gate().parked()) std::this_thread::yield();
  EXPECT_FALSE(engine->Wait(20));
  EXPECT_FALSE(Stored());
  engine->Cancel();  // too late to undo anything: the check completes and is stored
  ASSERT_TRUE(engine->Wait());
  EXPECT_FALSE(events.finished.at(0).cancelled);
  EXPECT_TRUE(Stored());

  events.onProgress = nullptr;
  Gate().Pause();  // left over from elsewhere: a start clears it
  engine->Start(events);
  ASSERT_TRUE(engine->Wait(5000));
  EXPECT_EQ(events.finished.size(), 2u);
}

TEST_F(CheckEngineTest, ACancelledCheckKeepsThePreviousOutcome) {
  auto engine = MakeEngine();
  events.onProgress = [&](int p) {
    if (p == 50) engine->Cancel();
  };
  ResultList().Assign({UpdateResult{u"1", u"previous"}});
  engine->Start(events);
  ASSERT_TRUE(engine->Wait());
  EXPECT_TRUE(events.finished.at(0).cancelled);
  EXPECT_FALSE(Stored());
  EXPECT_EQ(ResultList().Snapshot().at(0).Name, u"previous");
  EXPECT_TRUE(settings::ReadText(settings::kVelquistUrl) == std::nullopt);
}

// The counts stay zero as before, but the outcome says what failed, the store keeps the reason
// until a check reaches the service again.
TEST_F(CheckEngineTest, AServiceFailureIsToldNotReportedAsNoUpdates) {
  struct Case {
    int status;  // 0: no connection
    CheckProblemKind kind;
    const char16_t* textId;
  };
  for (const Case c : {Case{500, CheckProblemKind::ServiceStatus, u"4001171"},
                       Case{0, CheckProblemKind::ServiceUnreachable, u"4001170"}}) {
    answer = c.status;
    auto engine = MakeEngine();
    engine->Start(events);
    ASSERT_TRUE(engine->Wait());
    const CheckEngineOutcome o = *engine->LastOutcome();
    EXPECT_EQ(o.stored.StableCountText, u"0");
    EXPECT_TRUE(o.stored.ResultsUrl.empty());
    ASSERT_TRUE(o.ServiceFailed()) << c.status;
    EXPECT_EQ(o.FirstServiceProblem()->kind, c.kind);
    EXPECT_EQ(o.FirstServiceProblem()->what, "catalogue announcement");
    EXPECT_EQ(o.ProblemTextId(), c.textId);
    EXPECT_EQ(StoredProblemTextId(), c.textId);
    EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateCount), 0u);
  }
  answer = 200;
  auto engine = MakeEngine();
  engine->Start(events);
  engine->Wait();
  EXPECT_FALSE(engine->LastOutcome()->ServiceFailed());
  EXPECT_EQ(StoredProblemTextId(), u"");
}

TEST_F(CheckEngineTest, NoRequestRunsPastTheCheckDeadline) {
  SetCheckNetworkDeadlineMs(0);
  auto engine = MakeEngine();
  engine->Start(events);
  engine->Wait();
  EXPECT_TRUE(platform.http.requests().empty());
  EXPECT_EQ(engine->LastOutcome()->FirstServiceProblem()->kind, CheckProblemKind::DeadlinePassed);
  EXPECT_EQ(engine->LastOutcome()->ProblemTextId(), u"4001170");
}

TEST_F(CheckEngineTest, ACheckWaitsForTheDataFolderLockAndCanBeCancelledThere) {
  std::string error;
  auto held = LockFile(DataFolderLockPath(platform.paths.DataFolder()), LockWait::No, error);
  ASSERT_TRUE(held) << error;
  auto engine = MakeEngine();
  engine->Start(events);
  while (!events.waited) std::this_thread::yield();
  EXPECT_FALSE(engine->Wait(150));
  EXPECT_TRUE(events.Reported().empty());
  held.reset();
  ASSERT_TRUE(engine->Wait(5000));
  EXPECT_TRUE(Stored());

  held = LockFile(DataFolderLockPath(platform.paths.DataFolder()), LockWait::No, error);
  events.waited = false;
  engine->Start(events);
  while (!events.waited) std::this_thread::yield();
  engine->Cancel();
  ASSERT_TRUE(engine->Wait(5000));
  EXPECT_TRUE(engine->LastOutcome()->cancelled);
}

// A lock that cannot be taken at all (not one that another check holds) stops the check before
// it starts: unlocked, two checks could run at once. As root too, neither a folder in the lock
// file's place nor a data folder below a file can be locked.
TEST_F(CheckEngineTest, ALockThatCannotBeTakenStopsTheCheckBeforeItStarts) {
  const auto folder = platform.paths.DataFolder();
  struct Case {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"a folder in the lock file's place", [&] { std::filesystem::create_directories(DataFolderLockPath(folder)); }},
      {"a data folder below a file",
       [&] {
         std::filesystem::create_directories(dir.path() / "file");
         WriteFileAtomically(dir.path() / "file" / "plain", "x");
         platform.paths.SetRoot(dir.path() / "file" / "plain");
       }},
  };
  for (const auto& c : cases) {
    c.spoil();
    auto engine = MakeEngine();
    ASSERT_EQ(engine->Start(events), CheckEngine::StartResult::Started);
    ASSERT_TRUE(engine->Wait(5000)) << c.what;
    const CheckEngineOutcome o = *engine->LastOutcome();
    EXPECT_FALSE(o.Ran()) << c.what;
    EXPECT_NE(o.lockFailure.find("Velquist.lock"), std::string::npos) << c.what << ": " << o.lockFailure;
    EXPECT_FALSE(o.cancelled);
    EXPECT_TRUE(o.OutcomeStored()) << "nothing was to be stored";
    EXPECT_TRUE(events.Reported().empty()) << c.what;
    EXPECT_TRUE(platform.http.requests().empty()) << c.what;
    EXPECT_FALSE(Stored()) << c.what;
  }
}

// A result file that cannot be written means the next start would show the previous results:
// the outcome says it was not stored, though the configuration values took it.
TEST_F(CheckEngineTest, AResultFileNotWrittenMeansTheOutcomeWasNotStored) {
  class Unsaved final : public CheckStages {
   public:
    void RefreshCatalogue() override { inner_.RefreshCatalogue(); }
    void MatchCandidates(ServiceQueryContext& context) override { inner_.MatchCandidates(context); }
    bool SaveHiddenVersions(const std::vector<HiddenVersionEntry>&) override { return false; }
    void QueryService(ServiceQueryContext& context, const Text& id) override { inner_.QueryService(context, id); }

   private:
    ServiceStages inner_;
  };
  CheckEngine engine(CurrentPlatform(), [] { return std::make_unique<Unsaved>(); });
  engine.Start(events);
  ASSERT_TRUE(engine.Wait(5000));
  EXPECT_FALSE(engine.LastOutcome()->OutcomeStored());
  EXPECT_TRUE(Stored());

  auto fine = MakeEngine();
  fine->Start(events);
  ASSERT_TRUE(fine->Wait(5000));
  EXPECT_TRUE(fine->LastOutcome()->OutcomeStored());
}

// The service stages with the real result files: a cancel before them leaves both files as they
// were; one after the last point where a cancel is taken lets them be written whole.
class FileStages final : public CheckStages {
 public:
  void LoadHiddenVersions() override { vq::LoadHiddenVersions(); }
  void RefreshCatalogue() override { inner_.RefreshCatalogue(); }
  void MatchCandidates(ServiceQueryContext& context) override { inner_.MatchCandidates(context); }
  bool SaveUpdateResults(const std::vector<UpdateResult>& results) override { return vq::SaveUpdateResults(results); }
  bool SaveHiddenVersions(const std::vector<HiddenVersionEntry>& entries) override {
    return vq::SaveHiddenVersions(entries);
  }
  void QueryService(ServiceQueryContext& context, const Text& id) override { inner_.QueryService(context, id); }

 private:
  ServiceStages inner_;
};

TEST_F(CheckEngineTest, ACancelLeavesTheResultFilesAsBeforeOrComplete) {
  const auto folder = platform.paths.DataFolder();
  ASSERT_TRUE(SaveUpdateResults({UpdateResult{u"1", u"previous"}}));
  ASSERT_TRUE(SaveHiddenVersions({HiddenVersionEntry{u"1", u"previous"}}));
  const auto results = ReadFileBytes(folder / "XMLTESTAll.xml");
  const auto hidden = ReadFileBytes(folder / "XMLTEST.xml");
  ASSERT_TRUE(results && hidden);
  for (const int cancelAt : {30, 50, 65}) {
    SaveUpdateResults({UpdateResult{u"1", u"previous"}});
    SaveHiddenVersions({HiddenVersionEntry{u"1", u"previous"}});
    CheckEngine engine(CurrentPlatform(), [] { return std::make_unique<FileStages>(); });
    events.onProgress = [&](int p) {
      if (p == cancelAt) engine.Cancel();
    };
    engine.Start(events);
    ASSERT_TRUE(engine.Wait(5000));
    const bool cancelled = engine.LastOutcome()->cancelled;
    EXPECT_EQ(cancelled, cancelAt != 65) << cancelAt;
    if (cancelled) {
      EXPECT_EQ(ReadFileBytes(folder / "XMLTESTAll.xml"), results) << cancelAt;
      EXPECT_EQ(ReadFileBytes(folder / "XMLTEST.xml"), hidden) << cancelAt;
    } else {
      // Read back as a whole file: the new result, and the hidden version loaded at 50.
      LoadUpdateResults();
      ASSERT_EQ(ResultList().Size(), 1u);
      EXPECT_EQ(ResultList().Snapshot()[0].Name, u"Foo");
      LoadHiddenVersions();
      ASSERT_EQ(HideList().Size(), 1u);
      EXPECT_EQ(HideList().Snapshot()[0].Name, u"previous");
    }
  }
}

// A timer whose periods pass at once, until it is cancelled.
class QuickTimer final : public PollerTimer {
 public:
  bool Wait(int) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !cancelled_;
  }
  void Cancel() override { cancelled_ = true; }

 private:
  std::atomic<bool> cancelled_{false};
};

// The customisation poller changes the results and hidden versions from its own thread while
// checks run and between them (the thread sanitizer build runs this).
TEST_F(CheckEngineTest, ThePollerChangesTheListsDuringAndBetweenChecks) {
  std::atomic<int> polls{0};
  CustomisationPoller poller([] { return std::make_unique<QuickTimer>(); },
                             [&polls](bool&) {
                               HideList().Modify([](HiddenVersionEntry& e) { e.StabSet = HideThisVersion; });
                               ResultList().Modify([](UpdateResult& r) { r.State = HideThisVersion; });
                               ++polls;
                             });
  poller.Start();
  auto engine = MakeEngine();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(engine->Start(events), CheckEngine::StartResult::Started);
    ASSERT_TRUE(engine->Wait(5000));
  }
  while (polls < 3) std::this_thread::yield();
  EXPECT_TRUE(poller.Stop(-1));
  EXPECT_EQ(events.finished.size(), 3u);
  EXPECT_EQ(ResultList().Size(), 1u);
}

TEST(RequestPurpose, NamesTheEndpoint) {
  EXPECT_EQ(RequestPurpose("http://h/svc/sf.php?pv=6.1.0.1"), "catalogue announcement");
  EXPECT_EQ(RequestPurpose("http://h/ini_request.php"), "rule file offer");
  EXPECT_EQ(RequestPurpose("http://h/customize_results.php"), "customisation sync");
  EXPECT_EQ(RequestPurpose("http://h/files/WebUpdate.xml"), "download");
}

}  // namespace
}  // namespace vq
