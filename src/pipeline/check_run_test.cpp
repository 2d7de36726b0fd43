/*
 * Runs whole checks through RunCheck with stages that do no real work but write what they were
 * asked to do into a log. The tests then compare that log, the reported progress, the lists and
 * the summary with what the order of stages must leave behind. The fixture owns the setup and the
 * log, and Run() makes a new stages object that refers to both, so they can be read after the
 * check has destroyed it. Gate, progress, lists and summary belong to the process and carry over
 * from one run to the next unless they are reset.
 */
#include "pipeline/check_run.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "pipeline/check_gate.h"
#include "platform/fake/fake_platform.h"

namespace vq {
namespace {

// Stages that record the order they run in and act as a test sets them up.
class RecordingStages : public CheckStages {
 public:
  struct Setup {
    std::vector<CatalogueEntry> catalogue;
    std::vector<SoftListItem> softList;
    std::vector<UpdateResult> results;
    std::vector<Text> answer;
    Text storedId;
    bool pullConfirms = true;
    bool pullMerges = false;
    bool cancelInPull = false;
    bool betaHidden = false;
    bool throwOnHideLoad = false;
    bool throwOnSave = false;
    bool answerReportsProgress = true;
  };
  RecordingStages(Setup& setup, std::vector<std::string>& log) : s_(setup), log_(log) {}

  void ScanInventory() override { log_.push_back("scan"); }
  void WriteInventoryFile() override { log_.push_back("inventory-file"); }
  // The percent at entry goes into the log, which shows that 30 was reported before this stage and
  // not after it.
  void LoadRules() override { log_.push_back("rules@" + std::to_string(Progress().percent())); }
  void BuildMatchingInput() override { log_.push_back("candidates"); }
  void LoadHiddenVersions() override {
    log_.push_back("hide-load@" + std::to_string(Progress().percent()));
    // Appended before the throw, so a failed load leaves one entry behind, as a file that breaks
    // off halfway would.
    HideList().Append(HiddenVersionEntry{u"1", u"kept", {}, {}, 0, 0});
    if (s_.throwOnHideLoad) throw std::runtime_error("broken hide file");
  }
  void RefreshCatalogue() override {
    log_.push_back("catalogue");
    for (const auto& e : s_.catalogue) CatalogueList().Append(e);
  }
  Text ReadUserFlagId() override {
    log_.push_back("read-id");
    return s_.storedId;
  }
  bool PullCustomisations(const Text& id, bool& merged) override {
    log_.push_back("pull");
    if (s_.cancelInPull) Gate().Cancel();  // Ctrl-C while the service is asked
    merged = s_.pullMerges;
    return s_.pullConfirms;
  }
  void FirstRunSetup() override { log_.push_back("first-run"); }
  void ApplyRenameTable() override { log_.push_back("rename"); }
  void MatchCandidates(ServiceQueryContext& context) override {
    log_.push_back("match");
    context.SoftList = s_.softList;
    for (const auto& r : s_.results) ResultList().Append(r);
  }
  bool SaveUpdateResults(const std::vector<UpdateResult>& results) override {
    std::string names;
    for (const auto& r : results) names += std::string(r.Name.begin(), r.Name.end()) + ",";
    // Logged before the throw, so a test can see that the save was tried even when it fails.
    log_.push_back("save-results:" + names);
    if (s_.throwOnSave) throw std::runtime_error("disk full");
    return true;
  }
  bool SaveHiddenVersions(const std::vector<HiddenVersionEntry>&) override {
    log_.push_back("save-hide");
    if (s_.throwOnSave) throw std::runtime_error("disk full");
    return true;
  }
  void QueryService(ServiceQueryContext& context, const Text& id) override {
    log_.push_back("query:" + std::string(id.begin(), id.end()));
    if (s_.answerReportsProgress) {
      ReportProgress(65);
      ReportProgress(85);
    }
    context.AnswerTexts = s_.answer;
    // RunCheck holds full progress only when the percent is exactly 99, so a run without an answer
    // stays at 85 and never sleeps.
    if (s_.answerReportsProgress && !s_.answer.empty()) ReportProgress(99);
  }
  bool IsBetaHiddenStored() override { return s_.betaHidden; }
  void WriteUserFlagId(const Text& id) override { log_.push_back("store-id:" + std::string(id.begin(), id.end())); }

 private:
  Setup& s_;
  std::vector<std::string>& log_;
};

class CheckRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Progress().set_percent(0);
    Progress().SetCallback([this](int p) { reported_.push_back(p); });
    Summary().Reset();
    // At least one catalogue entry is needed to get past stage 11, where an empty list ends the
    // check.
    setup_.catalogue = {CatalogueEntry{u"10", u"Foo", u"2.0", u"0", 0}};
    setup_.softList = {SoftListItem{u"10", u"1.0", u"1", u"9"}};
    setup_.answer = {u"0", u"http://svc/r/abc123/"};
  }
  void TearDown() override {
    // The callback set in SetUp captures the fixture, so it must be gone before the fixture is
    // destroyed.
    Progress().SetCallback(nullptr);
    // RunCheck does not reset the gate itself. A cancel left set here would end the next test's
    // check at its first boundary.
    Gate().Reset();
  }

  CheckRunEnd Run() {
    return RunCheck([this] { return std::make_unique<RecordingStages>(setup_, log_); });
  }

  FakePlatform platform_;
  RecordingStages::Setup setup_;
  // Grows across runs; a test that calls Run() several times clears it in between.
  std::vector<std::string> log_;
  std::vector<int> reported_;
};

TEST_F(CheckRunTest, StagesRunInOrderWithTheirProgressValues) {
  setup_.storedId = u"abc123";
  // The names sort by character code, so "B" (0x42) comes before "a" (0x61) and the input b, B, a
  // is saved as B, a, b. The stored id equals the one in the results address, which is why no
  // store-id entry follows the query.
  setup_.results = {UpdateResult{u"1", u"b"}, UpdateResult{u"1", u"B"}, UpdateResult{u"1", u"a"}};
  Run();
  const std::vector<std::string> expected = {
      "scan", "inventory-file", "rules@30", "candidates", "hide-load@50", "catalogue", "read-id", "pull",
      "first-run", "rename", "match", "save-results:B,a,b,", "save-hide", "query:abc123"};
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(reported_, (std::vector<int>{30, 50, 65, 85, 99}));
  EXPECT_EQ(platform_.clock.sleeps(), std::vector<int>{1000});  // the pause after 99

  const auto s = Summary().Get();
  EXPECT_EQ(s.TotalCount, u"1");
  EXPECT_EQ(s.StableCount, u"1");
  EXPECT_EQ(s.BetaCount, u"1");
  EXPECT_EQ(s.ResultsUrl, u"http://svc/r/abc123/");
}

TEST_F(CheckRunTest, EmptyCatalogueEndsTheCheckWithZeroCounts) {
  Summary().Set({u"5", u"3", u"2", u"http://old/"});  // an earlier check's outcome
  // The stale entry must not count as a catalogue: the check empties the list first, the refresh
  // adds nothing, and stage 11 then resets the summary and returns before the id is read.
  CatalogueList().Append(CatalogueEntry{u"stale"});
  setup_.catalogue.clear();
  Run();
  EXPECT_EQ(log_.back(), "catalogue");
  const auto s = Summary().Get();
  EXPECT_EQ(s.TotalCount, u"0");
  EXPECT_EQ(s.StableCount, u"0");
  EXPECT_EQ(s.BetaCount, u"0");
  EXPECT_TRUE(s.ResultsUrl.empty());
  EXPECT_TRUE(platform_.clock.sleeps().empty());
}

TEST_F(CheckRunTest, CountsSkipStatusZeroAndMinusOne) {
  // The first two rows drop out by status, which leaves a total of 4. The row with flags 9 counts
  // as both stable and beta, those with 8 and 1 add to one count each, and the row with 2 adds to
  // the total alone.
  setup_.softList = {
      {u"1", u"1", u"0", u"9"},  {u"2", u"1", u"-1", u"9"}, {u"3", u"1", u"1", u"9"},
      {u"4", u"1", u"2", u"8"},  {u"5", u"1", u"3", u"2"},  {u"6", u"1", u"1", u"1"},
  };
  setup_.answer.clear();  // no answer: the counts are reset afterwards, so read them first
  CountUpdates(setup_.softList);
  const auto s = Summary().Get();
  EXPECT_EQ(s.TotalCount, u"4");
  EXPECT_EQ(s.StableCount, u"2");
  EXPECT_EQ(s.BetaCount, u"2");
}

TEST_F(CheckRunTest, NoAnswerLeavesZeroCountsAndNoAddress) {
  // CountUpdates has already set the counts to 1 when the query returns. With fewer than two
  // answer texts TakeAnswer resets the whole summary, and the empty address then keeps
  // UpdateIdentity from storing an id.
  setup_.answer.clear();
  Run();
  const auto s = Summary().Get();
  EXPECT_EQ(s.TotalCount, u"0");
  EXPECT_EQ(s.BetaCount, u"0");
  EXPECT_TRUE(s.ResultsUrl.empty());
  EXPECT_TRUE(platform_.clock.sleeps().empty());  // 99 was never reached
  for (const auto& line : log_) EXPECT_EQ(line.rfind("store-id", 0), std::string::npos);
}

TEST_F(CheckRunTest, BetaCountIsForcedToZeroWhenOnlyStableIsShown) {
  // The beta count is first set to 1 from the soft list, then overwritten with 0 once the answer
  // is taken; the stable count is left alone.
  setup_.betaHidden = true;
  Run();
  EXPECT_EQ(Summary().Get().BetaCount, u"0");
  EXPECT_EQ(Summary().Get().StableCount, u"1");
}

TEST_F(CheckRunTest, IdentityFromTheResultsAddress) {
  struct Case {
    Text stored;
    Text url;
    const char* stored_after;  // nullptr: nothing stored
  };
  const Case cases[] = {
      {u"", u"http://svc/r/NewId/", "NewId"},
      {u"newid", u"http://svc/r/NewId/", nullptr},  // same id in another case
      {u"old", u"http://svc/r/NewIdX", "NewId"},    // no final "/": its last character is lost
      {u"old", u"http://svc/r/old/", nullptr},
  };
  for (const auto& c : cases) {
    log_.clear();
    setup_.storedId = c.stored;
    setup_.answer = {u"0", c.url};
    Run();
    // Storing the id comes after the query and is the last stage to log, so the final entry is
    // either the stored id or, when nothing was stored, the query.
    const std::string last = log_.back();
    if (c.stored_after)
      EXPECT_EQ(last, std::string("store-id:") + c.stored_after);
    else
      EXPECT_EQ(last.rfind("query:", 0), 0u) << last;
  }
}

TEST_F(CheckRunTest, UnconfirmedIdentityFallsBackToTheMachineIdentifier) {
  setup_.storedId = u"abc";
  setup_.pullConfirms = false;
  Run();
  // The search compares whole entries, so it finds a query sent with an empty id and would not
  // accept "query:abc".
  EXPECT_NE(std::find(log_.begin(), log_.end(), "query:"), log_.end());
}

TEST_F(CheckRunTest, FailuresOfTheHideFileAndResultFilesAreIgnored) {
  // The two saves are caught separately, so a results file that fails does not keep the hide file
  // from being tried, and the check still goes on to take the answer.
  setup_.throwOnHideLoad = true;
  setup_.throwOnSave = true;
  setup_.results = {UpdateResult{u"1", u"a"}};
  Run();
  EXPECT_EQ(HideList().Size(), 1u);  // what was read before the failure stays
  EXPECT_NE(std::find(log_.begin(), log_.end(), "save-hide"), log_.end());
  EXPECT_EQ(Summary().Get().ResultsUrl, u"http://svc/r/abc123/");
}

TEST_F(CheckRunTest, NoResultsWritesNoFiles) {
  Run();
  for (const auto& line : log_) EXPECT_EQ(line.rfind("save", 0), std::string::npos) << line;
}

// The choices a pull merged are written with the result files, also when there are no results.
TEST_F(CheckRunTest, APullThatMergedWritesTheHideFileAfterMatching) {
  // An id has to be stored, because the pull is skipped when it is empty.
  setup_.storedId = u"abc";
  setup_.pullMerges = true;
  Run();
  const auto pull = std::find(log_.begin(), log_.end(), "pull");
  const auto save = std::find(log_.begin(), log_.end(), "save-hide");
  // Stops the test when nothing was saved. Otherwise save would be end(), which compares greater
  // than the found positions, and both order checks below would pass.
  ASSERT_NE(save, log_.end());
  EXPECT_GT(save, std::find(log_.begin(), log_.end(), "match"));
  EXPECT_GT(save, pull);
  // The one save is the hide file; with no results the results file is not tried.
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const std::string& l) { return l.rfind("save", 0) == 0; }), 1);
}

TEST_F(CheckRunTest, ListsAreResetAtTheStart) {
  ResultList().Append(UpdateResult{u"1", u"old"});
  MatchedList().Append(MatchedProgram{});
  // Ends the check at stage 11, before matching could fill the lists again, so what is empty below
  // was emptied by the reset.
  setup_.catalogue.clear();
  Run();
  EXPECT_TRUE(ResultList().Empty());
  EXPECT_TRUE(MatchedList().Empty());
  EXPECT_TRUE(CatalogueList().Empty());
}

TEST_F(CheckRunTest, PausedCheckWaitsAtItsNextSafePoint) {
  std::promise<void> atThirty;
  bool signalled = false;
  Progress().SetCallback([&](int p) {
    reported_.push_back(p);
    // A promise can be set only once; a second set_value() would throw.
    if (p == 30 && !signalled) {
      signalled = true;
      Gate().Pause();
      atThirty.set_value();
    }
  });
  std::thread worker([this] { Run(); });
  atThirty.get_future().wait();
  // The worker stops at its next safe point and waits there; progress never reaches 50.
  while (!Gate().parked()) std::this_thread::yield();
  // The worker raised the waiter count under the gate's mutex and parked() read it under the same
  // one, so what the worker wrote to the log before it parked can be read here without a lock of
  // its own.
  EXPECT_EQ(Progress().percent(), 30);
  EXPECT_EQ(log_.back(), "inventory-file");
  Gate().Resume();
  worker.join();
  EXPECT_EQ(reported_, (std::vector<int>{30, 50, 65, 85, 99}));
}

// A cancel taken before the result files puts the previous outcome back and writes nothing; one
// that comes later lets the check complete, so its files and lists agree.
TEST_F(CheckRunTest, CancelBeforeTheResultFilesRestoresThePreviousOutcome) {
  struct Case {
    int cancelAt;  // the reported percent at which the cancel arrives; 0: in the pull
    CheckRunEnd end;
    bool saved;
  };
  setup_.storedId = u"abc123";
  setup_.pullMerges = true;
  // A cancel at 30 is taken before the rules are loaded. One at 50 is taken after the hide load,
  // whose new entry is thrown away again. One in the pull is taken at the boundary right after it.
  // At 65 the query is already running and the result files are written, so no boundary is left to
  // take it and the check completes.
  for (const Case c : {Case{30, CheckRunEnd::Cancelled, false}, Case{50, CheckRunEnd::Cancelled, false},
                       Case{0, CheckRunEnd::Cancelled, false}, Case{65, CheckRunEnd::Completed, true}}) {
    log_.clear();
    // The cancel of the case before is still set and would stop this run at its first boundary.
    Gate().Reset();
    setup_.cancelInPull = c.cancelAt == 0;
    Summary().Set({u"5", u"3", u"2", u"http://old/"});
    ResultList().Assign({UpdateResult{u"1", u"previous"}});
    HideList().Assign({HiddenVersionEntry{u"1", u"previous"}});
    setup_.results = {UpdateResult{u"1", u"new"}};
    Progress().SetCallback([&](int p) {
      if (p == c.cancelAt) Gate().Cancel();
    });
    EXPECT_EQ(Run(), c.end) << c.cancelAt;
    const bool saved = std::find(log_.begin(), log_.end(), "save-results:new,") != log_.end();
    EXPECT_EQ(saved, c.saved) << c.cancelAt;
    EXPECT_EQ(std::find(log_.begin(), log_.end(), "save-hide") != log_.end(), c.saved) << c.cancelAt;
    if (c.end == CheckRunEnd::Cancelled) {
      EXPECT_EQ(ResultList().Snapshot().at(0).Name, u"previous");
      // The hide load has appended "kept" in two of the cancelled cases, so finding "previous"
      // first shows that the list was put back.
      EXPECT_EQ(HideList().Snapshot().at(0).Name, u"previous");
      EXPECT_EQ(Summary().Get().ResultsUrl, u"http://old/");
      EXPECT_EQ(Summary().Get().StableCount, u"3");
    } else {
      EXPECT_EQ(ResultList().Snapshot().at(0).Name, u"new");
      EXPECT_EQ(Summary().Get().ResultsUrl, u"http://svc/r/abc123/");
    }
  }
}

TEST_F(CheckRunTest, CancelReleasesAPausedCheck) {
  Progress().SetCallback([](int p) {
    if (p == 30) Gate().Pause();
  });
  // The launch policy matters: a deferred task would not start until get(), and the loop below
  // would wait for ever.
  std::future<CheckRunEnd> end = std::async(std::launch::async, [this] { return Run(); });
  while (!Gate().parked()) std::this_thread::yield();
  // Cancel leaves the paused flag set. The waiting check goes on because its predicate also
  // accepts a cancel, and the next boundary does not wait again for the same reason.
  Gate().Cancel();
  EXPECT_EQ(end.get(), CheckRunEnd::Cancelled);
  EXPECT_EQ(log_.back(), "inventory-file");
}

TEST_F(CheckRunTest, PauseAfterTheLastReportHoldsTheEnd) {
  Progress().SetCallback([](int p) {
    if (p == 99) Gate().Pause();
  });
  std::future<CheckRunEnd> end = std::async(std::launch::async, [this] { return Run(); });
  // Parked at 99 itself, then at the safe point after the last stage: never ended while paused.
  while (!Gate().parked()) std::this_thread::yield();
  // A timeout is the wanted result here: the check is still held after 50 ms.
  EXPECT_EQ(end.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  Gate().Resume();
  EXPECT_EQ(end.get(), CheckRunEnd::Completed);
  // No id was stored before, so the one from the address differs and is written after the resume.
  EXPECT_EQ(log_.back(), "store-id:abc123");
}

TEST_F(CheckRunTest, TheCommandLineSkipsTheHoldAtFullProgress) {
  // The percent still reaches 99 in this run; the option alone leaves out the sleep, and the
  // answer is taken as usual.
  RunCheck([this] { return std::make_unique<RecordingStages>(setup_, log_); }, CheckRunOptions{false});
  EXPECT_TRUE(platform_.clock.sleeps().empty());
  EXPECT_EQ(Summary().Get().ResultsUrl, u"http://svc/r/abc123/");
}

TEST(IdentifierFromResultsUrl, DropsTheLastCharacterThenTakesTheLastSegment) {
  EXPECT_EQ(IdentifierFromResultsUrl(u"http://h/a/b/"), u"b");
  EXPECT_EQ(IdentifierFromResultsUrl(u"http://h/a/bc"), u"b");
  // Dropping the last character of "x" leaves nothing. "abc/" becomes "abc", which has no slash
  // left and is returned whole.
  EXPECT_EQ(IdentifierFromResultsUrl(u"x"), u"");
  EXPECT_EQ(IdentifierFromResultsUrl(u"abc/"), u"abc");
  EXPECT_EQ(IdentifierFromResultsUrl(u""), u"");
}

}  // namespace
}  // namespace vq
