/*
 * Drives the settings dialog through a recording UI host and checks what it leaves behind: stored
 * settings, the log-on task, the result lists and the messages sent to the main window. A test
 * typically prepares the store, opens the dialog, sets and clicks controls on the pages, and ends
 * with OK or Cancel. Preparation has to come before opening, because that is when the pages read
 * their values. Tests that need another start within one body build a new host and dialog.
 */
#include "settings/setting_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/memory_registry.h"
#include "results/results_test_support.h"
#include "results/results_window.h"
#include "settings/settings_keys.h"
#include "shell/first_run.h"
#include "ui/recording_ui_host.h"
#include "ui/window_state.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using testing::HiddenEntry;
namespace ids = setting_ids;
using settings::ReadText;

class SettingDlgTest : public testing::ResultsFixture {
 protected:
  SettingDlgTest() {
    // This is the English title of the main window, to which Ok() addresses its message; the tab
    // bounds give the pages their size.
    host_.windowTitles.push_back(u"Vel Quist Update Detector");
    host_.SetBounds(setting_ids::kTabs, ui::Rect::At(7, 7, 460, 260));
  }
  void Open() { host_.Init(dlg_); }
  // Valid only after Open(), since the page is null before that. The cast relies on the recording
  // host making children of its own type.
  ui::RecordingUiHost& Page(int index) { return *static_cast<ui::RecordingUiHost*>(dlg_.page(index)); }
  FakeTaskRecord& Task() { return platform_.logonTasks.tasks[u"Vel Quist"]; }
  std::vector<Text> LanguageItems() {
    std::vector<Text> items;
    for (const auto& [text, data] : Page(0).control(ids::kLanguageList).items) items.push_back(text);
    return items;
  }

  ui::RecordingUiHost host_;
  // Declared after the host so that it is destroyed first, together with the page hosts it owns.
  SettingDlg dlg_;
};

TEST_F(SettingDlgTest, OpeningAFreshStoreStoresTheDefaultsShowsPageOneAndCancelKeepsThem) {
  Open();
  EXPECT_EQ(host_.GetText(ui::kWindow), u"Settings");
  EXPECT_EQ(host_.GetText(ui::kIdOk), u"OK");
  EXPECT_EQ(host_.GetText(ui::kIdCancel), u"Cancel");
  const auto& tabs = host_.control(ids::kTabs).items;
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[2].first, u"Startup");
  EXPECT_EQ(host_.SelectedItem(ids::kTabs), 0);
  EXPECT_TRUE(Page(0).visible);
  EXPECT_FALSE(Page(1).visible);
  EXPECT_FALSE(Page(2).visible);
  // From tabs of 460 by 260: 3 and 21 are fixed, 460 - 5 gives 455 and 260 - 5 gives 255.
  EXPECT_EQ(Page(1).GetBounds(ui::kWindow), (ui::Rect{3, 21, 455, 255}));
  EXPECT_EQ(Page(0).background, ui::kWhite);

  EXPECT_EQ(Page(0).GetText(ids::kLanguageLabel), u"Language of the user interface:");
  EXPECT_EQ(Page(1).GetText(ids::kOpenResults), u"Manage Updates");
  EXPECT_EQ(Page(2).GetText(ids::kMinimize), u"Keep running in the notification area");
  EXPECT_EQ(ReadText(settings::kCheckUpdate), Text(u"Auto"));
  EXPECT_EQ(ReadText(settings::kIsExit), Text(u"minimize"));
  EXPECT_EQ(ReadText(settings::kLanguag), Text(u"English"));
  EXPECT_TRUE(Page(0).IsChecked(ids::kAutoUpdate));
  EXPECT_TRUE(Page(2).IsChecked(ids::kMinimize));
  EXPECT_FALSE(Page(2).IsChecked(ids::kAutostart));
  // The catalog offers three languages (its count is four): all three are listed.
  EXPECT_THAT(LanguageItems(), ElementsAre(u"English", u"Deutsch", u"简体中文"));
  EXPECT_EQ(Page(0).SelectedItem(ids::kLanguageList), 0);

  host_.Select(ids::kTabs, 2);
  EXPECT_FALSE(Page(0).visible);
  EXPECT_TRUE(Page(2).visible);

  host_.Click(ui::kIdCancel);
  EXPECT_EQ(host_.endResult, ui::kIdCancel);
  // The defaults survive Cancel because the dialog notes the values to put back after the pages
  // have stored them.
  EXPECT_EQ(ReadText(settings::kCheckUpdate), Text(u"Auto"));
  EXPECT_EQ(ReadText(settings::kIsExit), Text(u"minimize"));
  EXPECT_EQ(ReadText(settings::kLanguag), Text(u"English"));
  EXPECT_FALSE(settings::IsPresent(settings::kDetectorIsShowBeta));
}

TEST_F(SettingDlgTest, ChoicesAreStoredAsTheyAreMadeAndCancelPutsBackWhatWasFound) {
  settings::WriteText(settings::kCheckUpdate, u"Notify");
  settings::WriteText(settings::kIsExit, u"exit program");
  settings::WriteText(settings::kLanguag, u"Deutsch");
  settings::WritePresence(settings::kDetectorIsShowBeta);
  Open();
  ui::RecordingUiHost& p1 = Page(0);
  ui::RecordingUiHost& p3 = Page(2);
  EXPECT_TRUE(p1.IsChecked(ids::kNotify));
  EXPECT_FALSE(p1.IsChecked(ids::kAutoUpdate));
  EXPECT_TRUE(p3.IsChecked(ids::kExitProgram));
  EXPECT_EQ(p1.SelectedItem(ids::kLanguageList), 1);

  // Page 1: the two boxes exclude each other; clearing the checked one stores "NoSet".
  p1.SetChecked(ids::kAutoUpdate, true);
  // Click sends the notification without toggling the box, so each step sets the new state first.
  p1.Click(ids::kAutoUpdate);
  EXPECT_FALSE(p1.IsChecked(ids::kNotify));
  EXPECT_EQ(ReadText(settings::kCheckUpdate), Text(u"Auto"));
  p1.SetChecked(ids::kNotify, true);
  p1.Click(ids::kNotify);
  EXPECT_FALSE(p1.IsChecked(ids::kAutoUpdate));
  EXPECT_EQ(ReadText(settings::kCheckUpdate), Text(u"Notify"));
  p1.SetChecked(ids::kNotify, false);
  p1.Click(ids::kNotify);
  EXPECT_EQ(ReadText(settings::kCheckUpdate), Text(u"NoSet"));
  p1.Select(ids::kLanguageList, 2);
  EXPECT_EQ(ReadText(settings::kLanguag), Text(u"简体中文"));
  EXPECT_EQ(SelectedLanguage(), u"简体中文");

  // Page 3: the close action and the log-on task at once.
  p3.Click(ids::kMinimize);
  EXPECT_EQ(ReadText(settings::kIsExit), Text(u"minimize"));
  p3.SetChecked(ids::kAutostart, true);
  p3.Click(ids::kAutostart);
  EXPECT_TRUE(Task().exists);
  EXPECT_EQ(Task().recipe.arguments, u"-autorun");

  // Taken away while the dialog is open, so the check after Cancel proves that the value is
  // written again from the state found at opening.
  settings::Remove(settings::kDetectorIsShowBeta);
  host_.Click(ui::kIdCancel);
  EXPECT_EQ(ReadText(settings::kCheckUpdate), Text(u"Notify"));
  EXPECT_EQ(ReadText(settings::kIsExit), Text(u"exit program"));
  EXPECT_EQ(ReadText(settings::kLanguag), Text(u"Deutsch"));
  EXPECT_TRUE(settings::IsPresent(settings::kDetectorIsShowBeta));
  EXPECT_FALSE(Task().exists) << "autostart was off at opening";
  EXPECT_EQ(CurrentLanguage(), u"English") << "Cancel switches no language";
  EXPECT_TRUE(host_.sentMessages.empty());
}

TEST_F(SettingDlgTest, AutostartOffDeletesTheTaskOrElseTheOldRunEntry) {
  MemoryRegistry machine;
  machine.PutText(RegRoot::LocalMachine, settings::kMachineRunKey, u"Vel Quist", u"C:\\P\\Vel Quist.exe");
  // With the task service gone, the autostart state can come only from this registry's Run entry,
  // which makes the box start out checked.
  platform_.logonTasks.runRegistry = &machine;
  platform_.logonTasks.available = false;  // no task service: only the Run entry tells
  Open();
  ui::RecordingUiHost& p3 = Page(2);
  EXPECT_TRUE(p3.IsChecked(ids::kAutostart));
  p3.SetChecked(ids::kAutostart, false);
  p3.Click(ids::kAutostart);
  TaskHolder holder;
  EXPECT_FALSE(IsAutostartOn(holder));
  host_.Click(ui::kIdOk);
  EXPECT_FALSE(IsAutostartOn(holder)) << "OK keeps the change";
}

// OK creates the hidden results window, then sets its preset, then runs its OK step: the rows
// follow the setting stored when the window opened, and the new choice is stored after.
TEST_F(SettingDlgTest, OkWithTheBetaBoxCheckedRunsTheResultsOkStepAndStoresTheSetting) {
  struct Case {
    bool storedBefore;
    int betaState;  // of the beta result and the hidden entry's BetaSet after OK
    std::uint32_t betaCount;
  } cases[] = {{false, ShowAllVersions, 1u}, {true, HideAllVersions, 0u}};
  // Both cases end with the box checked, the first as a change and the second as left alone, and
  // either way Ok() runs the results step. The beta state and count follow the setting stored
  // before: not hidden gives a count of 1, hidden gives 0.
  for (const auto& c : cases) {
    // One program with a final and a beta result: the final one keeps the ordinary count at 1 in
    // both cases, so only the beta count moves.
    ResultList().Assign({Update(u"Editor", u"2.0", 0, 0, u"11"), Update(u"Editor", u"3.0 beta", 1, 0, u"11")});
    HideList().Assign({HiddenEntry(u"editor", u"2.0", 1, u"3.0 beta", 1)});
    c.storedBefore ? StoreBetaHidden() : ClearBetaHidden();
    ui::RecordingUiHost host;
    host.windowTitles.push_back(u"Vel Quist Update Detector");
    host.SetBounds(setting_ids::kTabs, ui::Rect::At(7, 7, 460, 260));
    SettingDlg dlg;
    host.Init(dlg);
    auto& page = *static_cast<ui::RecordingUiHost*>(dlg.page(1));
    page.SetChecked(ids::kBetaHidden, true);
    page.Click(ids::kBetaHidden);
    EXPECT_EQ(IsBetaHiddenStored(), c.storedBefore) << "nothing until OK";
    host.Click(ui::kIdOk);
    EXPECT_FALSE(host.visible);
    EXPECT_EQ(host.endResult, ui::kIdOk);
    EXPECT_TRUE(IsBetaHiddenStored());
    EXPECT_EQ(HideList().Snapshot()[0].BetaSet, c.betaState) << c.storedBefore;
    EXPECT_EQ(ResultList().Snapshot()[1].State, c.betaState) << c.storedBefore;
    EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateBetaCount), c.betaCount) << c.storedBefore;
    EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateCount), 1u);
    EXPECT_TRUE(std::filesystem::exists(platform_.paths.DataFolder() / "XMLTEST.xml"));
    // The language was not touched, so this one message comes from the results step and not from
    // the language switch, whose number is 2274.
    ASSERT_EQ(host.sentMessages.size(), 1u);
    EXPECT_EQ(host.sentMessages[0].message, 2224u);
    EXPECT_EQ(ui::ResultsWindowIdle(), 1);
  }
}

TEST_F(SettingDlgTest, OkWithTheBetaBoxClearedAndUnchangedOnlyDeletesTheSetting) {
  ResultList().Assign({Update(u"Editor", u"2.0", 0, 0, u"11")});
  Open();
  host_.Click(ui::kIdOk);
  EXPECT_FALSE(IsBetaHiddenStored());
  EXPECT_TRUE(host_.sentMessages.empty());
  // The count was not written, which shows that no results step ran, although there is a result in
  // the list.
  EXPECT_FALSE(settings::ReadNumber32(settings::kNeedUpdateCount).has_value());
  EXPECT_TRUE(platform_.http.requests().empty());
}

TEST_F(SettingDlgTest, OkWithAnotherLanguageSwitchesTheCatalogAndTellsTheMainWindowByItsOldTitle) {
  Open();
  Text textDuringSend;
  // The text is looked up at the moment of sending, so it shows that the catalogue had already
  // switched when the message went out.
  host_.onSend = [&](const ui::RecordingUiHost::SentMessage&) { textDuringSend = GetText(u"4000006"); };
  Page(0).Select(ids::kLanguageList, 1);  // Deutsch
  host_.Click(ui::kIdOk);
  EXPECT_EQ(CurrentLanguage(), u"Deutsch");
  ASSERT_EQ(host_.sentMessages.size(), 1u);
  EXPECT_EQ(host_.sentMessages[0].title, u"Vel Quist Update Detector");
  EXPECT_EQ(host_.sentMessages[0].message, 2274u);
  EXPECT_EQ(textDuringSend, u"Vel Quist Update-Finder") << "the main window reloads in the new language";

  // The same language in other letter case switches nothing.
  ui::RecordingUiHost host;
  host.windowTitles.push_back(u"Vel Quist Update-Finder");
  SettingDlg again;
  host.Init(again);
  // Set after opening, because page 1 overwrites it with the stored "Deutsch"; the name then
  // differs in case alone.
  SelectedLanguage() = u"DEUTSCH";
  host.Click(ui::kIdOk);
  EXPECT_TRUE(host.sentMessages.empty());
}

TEST_F(SettingDlgTest, PageTwoOpensTheResultsWindowWithItsBoxAsPresetOnlyWhenThereAreResults) {
  Open();
  EXPECT_FALSE(Page(1).IsEnabled(ids::kOpenResults));

  ResultList().Assign({Update(u"Editor", u"2.0", 0, 0, u"11")});
  CatalogueList().Assign({CatalogueEntry{u"11", u"Editor", u"2.0", u"0", 0}});
  ui::RecordingUiHost host;
  SettingDlg dlg;
  host.SetBounds(setting_ids::kTabs, ui::Rect::At(7, 7, 460, 260));
  host.Init(dlg);
  auto& page = *static_cast<ui::RecordingUiHost*>(dlg.page(1));
  EXPECT_TRUE(page.IsEnabled(ids::kOpenResults));
  // Neither 0 nor 1, so a results window that did not run cannot pass for a preset.
  std::int32_t preset = -5;
  // Takes the place of the modal run: it reads the preset the page gave the window and returns at
  // once.
  host.modal = [&](int templateId, ui::RecordingUiHost& window, ui::WindowHandler& handler) -> std::intptr_t {
    preset = static_cast<VelquistResults&>(handler).betaPreset;
    return 1;
  };
  page.SetChecked(ids::kBetaHidden, true);
  page.Click(ids::kOpenResults);
  EXPECT_THAT(host.modalTemplates, ElementsAre(136));
  EXPECT_EQ(preset, 1);
  // Logged on the dialog's host and not on the page's, since SetDialog made the dialog the owner.
  EXPECT_EQ(host.log.back(), "front");
  // The list is shared beyond this test; left filled, it could enable the button where a test
  // expects it disabled.
  CatalogueList().Clear();
}

}  // namespace
}  // namespace vq
