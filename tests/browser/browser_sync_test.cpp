// A person's choices on the results page, made in a real browser, reach the client through the
// customisation poller: the results' states, the hide list, both result files and the stored
// beta setting. The page itself is driven by results_page.mjs (chromium under playwright-core).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "customisation_sync_fixture.h"
#include "service/customisation_poller.h"
#include "service/result_files.h"
#include "settings/settings_keys.h"

namespace vq::service {
namespace {

using ::testing::ElementsAre;

// The timer of a poller that ticks once at once and then waits until it is stopped.
class OneTickTimer final : public PollerTimer {
 public:
  bool Wait(int) override {
    std::unique_lock lock(mutex_);
    if (!ticked_) return ticked_ = true;
    cancelled_.wait(lock, [&] { return cancel_; });
    return false;
  }
  void Cancel() override {
    std::lock_guard lock(mutex_);
    cancel_ = true;
    cancelled_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cancelled_;
  bool ticked_ = false;
  bool cancel_ = false;
};

class BrowserSyncTest : public CustomisationSyncTest {
 protected:
  // Runs the page script with `arguments`; its output goes to the test log.
  bool RunPage(const std::string& arguments) {
    const std::string log = (dir_.path() / "page.log").string();
    const std::string command = "'" VELQUIST_NODE "' '" VELQUIST_PAGE_SCRIPT "' '" + page_ + "' " + arguments +
                                " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    std::stringstream output;
    output << in.rdbuf();
    std::cout << output.str();
    return status == 0;
  }

  // One tick of a real poller; true when its poll has run.
  bool PollOnce() {
    std::mutex mutex;
    std::condition_variable done;
    bool polled = false;
    CustomisationPoller poller([] { return std::make_unique<OneTickTimer>(); }, [&](bool& slow) {
      PollCustomisations(slow);
      std::lock_guard lock(mutex);
      polled = true;
      done.notify_all();
    });
    poller.Start();
    std::unique_lock lock(mutex);
    const bool ran = done.wait_for(lock, std::chrono::seconds(30), [&] { return polled; });
    lock.unlock();
    poller.Stop(-1);
    return ran;
  }
};

TEST_F(BrowserSyncTest, ChoicesMadeInTheBrowserReachTheClientThroughThePoller) {
  // The client hid this beta version in its results window; the page shows it.
  UpdateResult vlcBeta = Result(u"VLC media player", u"1003", u"4.0.0", 1);
  vlcBeta.State = HideThisVersion;
  PushCustomisations(false, {vlcBeta});

  const char* screenshot = std::getenv("VELQUIST_PAGE_SCREENSHOT");
  ASSERT_TRUE(RunPage("--expect s-1003=1 --expect b-1003=2 --expect s-1005=1 --expect-beta on "
                      "--choose s-1003=2 --beta off" +
                      std::string(screenshot ? " --screenshot '" + std::string(screenshot) + "'" : "")))
      << "the page did not behave; its log is above";

  ASSERT_FALSE(IsBetaHiddenStored());
  ASSERT_TRUE(PollOnce());
  // GIMP shown; VLC's stable version hidden on the page; its beta version as the client pushed it.
  EXPECT_THAT(States(), ElementsAre(ShowAllVersions, HideThisVersion, HideThisVersion));
  const auto entries = HideList().Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].StabSet, HideThisVersion);
  EXPECT_EQ(entries[0].BetaSet, HideThisVersion);
  EXPECT_EQ(entries[1].StabSet, ShowAllVersions);
  EXPECT_TRUE(IsBetaHiddenStored()) << "\"Show beta versions\" switched off";
  ASSERT_EQ(platform_.windows.messages().size(), 1u);
  EXPECT_EQ(platform_.windows.messages()[0].message, 2224u);

  // Both files hold what the lists hold.
  LoadUpdateResults();
  ASSERT_EQ(ResultList().Size(), 3u);
  EXPECT_EQ(ResultList().Snapshot()[1].UpVersion, u"3.0.21");
  LoadHiddenVersions();
  ASSERT_EQ(HideList().Size(), 2u);
  EXPECT_EQ(HideList().Snapshot()[0].StabSet, HideThisVersion);
  EXPECT_EQ(HideList().Snapshot()[0].BetaSet, HideThisVersion);
}

}  // namespace
}  // namespace vq::service
