/*
 * Runs a tabbed settings dialog whose pages fill their controls from the settings store and, for
 * the most part, write a choice back as it is clicked. Opening creates the three pages first,
 * which fills in missing defaults, and then records the values that Cancel writes back. The
 * language passes between page 1 and the dialog through two process-wide texts, the selected and
 * the saved one. OK applies what was left pending: the beta choice, by way of a hidden results
 * window, and then the language switch.
 */
#include "settings/setting_dlg.h"

#include "outside/string_catalog.h"
#include "pipeline/update_records.h"
#include "results/results_window.h"
#include "settings/settings_keys.h"
#include "shell/first_run.h"
#include "ui/window_state.h"

namespace vq {
namespace {

namespace ids = setting_ids;
using settings::kCheckUpdate;
using settings::kIsExit;

constexpr TextView kAuto = u"Auto";
constexpr TextView kNotifyChoice = u"Notify";
constexpr TextView kNoSet = u"NoSet";
constexpr TextView kEnglish = u"English";
constexpr std::uint32_t kCurrentUserRoot = 0x80000001;

void SetTexts(ui::UiHost& host, std::initializer_list<std::pair<ui::ControlId, TextView>> texts) {
  for (const auto& [id, textId] : texts) host.SetText(id, GetText(textId));
}

// The fields of `list` between `separator`s, empty ones included.
std::vector<Text> Fields(TextView list, char16_t separator) {
  // "a,,b" gives three fields, the middle one empty, and an empty list gives one empty field, so
  // callers have to skip the empties themselves.
  std::vector<Text> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = list.find(separator, start);
    fields.emplace_back(list.substr(start, end == TextView::npos ? TextView::npos : end - start));
    if (end == TextView::npos) return fields;
    start = end + 1;
  }
}

}  // namespace

Text& SelectedLanguage() {
  static Text language;
  return language;
}

Text& SavedLanguage() {
  static Text language;
  return language;
}

void RunSettingsDialog(ui::UiHost& owner) {
  SettingDlg dialog;
  owner.RunModal(kSettingDlgTemplate, dialog);
}

// --- page 1 ---

void SettingTab1::OnInit() {
  ui::UiHost& host = Host();
  host.SetBackgroundColor(ui::kWhite);
  SetTexts(host, {{ids::kSelfUpdateGroup, u"4001053"}, {ids::kLanguageGroup, u"4001054"},
                  {ids::kLanguageLabel, u"10822"}, {ids::kNotify, u"4001056"}, {ids::kAutoUpdate, u"4001057"}});
  SelectedLanguage() = SavedLanguage() = settings::ReadText(settings::kLanguag).value_or(Text());

  const std::optional<Text> checkUpdate = settings::ReadText(kCheckUpdate);
  // Only a missing value gets the default. A stored text that is neither of the two, such as
  // "NoSet", leaves both boxes unchecked.
  if (!checkUpdate) {
    settings::WriteText(kCheckUpdate, kAuto);
    host.SetChecked(ids::kAutoUpdate, true);
  } else if (*checkUpdate == kAuto) {
    host.SetChecked(ids::kAutoUpdate, true);
  } else if (*checkUpdate == kNotifyChoice) {
    host.SetChecked(ids::kNotify, true);
  }

  // The default also goes into the saved text, otherwise Cancel would write an empty language back
  // and OK would see English as a change.
  if (SelectedLanguage().empty()) {
    SelectedLanguage() = Text(kEnglish);
    settings::WriteText(settings::kLanguag, SelectedLanguage());
    SavedLanguage() = SelectedLanguage();
  }
  const std::vector<Text> names = Fields(GetLanguageList(u","), u',');
  const int shown = GetLanguageCount() - 1;  // the count is one more than the languages offered
  for (int i = 0; i < shown && i < static_cast<int>(names.size()); ++i) {
    if (names[i].empty()) continue;
    // The list's own index is used for the selection, because a skipped empty name makes it differ
    // from i.
    const int item = host.AddItem(ids::kLanguageList, names[i]);
    if (EqualsNoCase(names[i], SelectedLanguage())) host.SelectItem(ids::kLanguageList, item);
  }
}

bool SettingTab1::OnCommand(ui::ControlId id, ui::Notification what) {
  ui::UiHost& host = Host();
  if (id == ids::kAutoUpdate && what == ui::Notification::Clicked) {
    host.SetChecked(ids::kNotify, false);
    // The box's state is read after the click: still checked stores "Auto", just cleared stores
    // "NoSet", as the other box has been cleared above.
    settings::WriteText(kCheckUpdate, host.IsChecked(ids::kAutoUpdate) ? kAuto : kNoSet);
    return true;
  }
  if (id == ids::kNotify && what == ui::Notification::Clicked) {
    host.SetChecked(ids::kAutoUpdate, false);
    settings::WriteText(kCheckUpdate, host.IsChecked(ids::kNotify) ? kNotifyChoice : kNoSet);
    return true;
  }
  if (id == ids::kLanguageList && what == ui::Notification::SelectionChanged) {
    const int item = host.SelectedItem(ids::kLanguageList);
    if (item < 0) return true;
    SelectedLanguage() = host.ItemText(ids::kLanguageList, item);
    settings::WriteText(settings::kLanguag, SelectedLanguage());
    return true;
  }
  return false;
}

// --- page 2 ---

void CSettingTab2::OnInit() {
  ui::UiHost& host = Host();
  host.SetBackgroundColor(ui::kWhite);
  SetTexts(host, {{ids::kBetaGroup, u"4001058"}, {ids::kBetaHidden, u"4001059"}, {ids::kResultsGroup, u"4000002"},
                  {ids::kOpenResults, u"4000002"}});
  initiallyChecked_ = IsBetaHiddenStored();
  host.SetChecked(ids::kBetaHidden, initiallyChecked_);
  host.Enable(ids::kOpenResults, !ResultList().Empty() && !CatalogueList().Empty());
}

bool CSettingTab2::OnCommand(ui::ControlId id, ui::Notification what) {
  // A click on the beta box counts as handled but stores nothing; its state is read when the
  // results window is opened or in Ok().
  if (id != ids::kOpenResults || what != ui::Notification::Clicked) return id == ids::kBetaHidden;
  VelquistResults results;
  results.betaPreset = Host().IsChecked(ids::kBetaHidden) ? 1 : 0;
  ui::UiHost& owner = dialog_ ? *dialog_ : Host();
  ui::ResultsWindowIdle() = 0;
  owner.RunModal(kResultsTemplateId, results);
  owner.BringToFront();
  return true;
}

// --- page 3 ---

void SettingTab3::OnInit() {
  ui::UiHost& host = Host();
  host.SetBackgroundColor(ui::kWhite);
  SetTexts(host, {{ids::kStartGroup, u"4001060"}, {ids::kCloseGroup, u"4001061"}, {ids::kAutostart, u"4001062"},
                  {ids::kExitProgram, u"4001063"}, {ids::kMinimize, u"4001064"}});
  const std::optional<Text> isExit = settings::ReadText(kIsExit);
  if (!isExit) {
    settings::WriteText(kIsExit, settings::kIsExitMinimize);
    host.SetChecked(ids::kMinimize, true);
  } else if (*isExit == settings::kIsExitMinimize) {
    host.SetChecked(ids::kMinimize, true);
  } else if (*isExit == settings::kIsExitProgram) {
    host.SetChecked(ids::kExitProgram, true);
  }
  holder_ = std::make_unique<TaskHolder>();
  host.SetChecked(ids::kAutostart, IsAutostartOn(*holder_));
}

bool SettingTab3::OnCommand(ui::ControlId id, ui::Notification what) {
  if (what != ui::Notification::Clicked) return false;
  switch (id) {
    case ids::kAutostart:
      if (holder_) SetAutostart(*holder_, Host().IsChecked(ids::kAutostart));
      return true;
    case ids::kExitProgram:
      settings::WriteText(kIsExit, settings::kIsExitProgram);
      return true;
    case ids::kMinimize:
      settings::WriteText(kIsExit, settings::kIsExitMinimize);
      return true;
    default:
      return false;
  }
}

// --- the dialog ---

SettingDlg::SettingDlg() = default;
SettingDlg::~SettingDlg() = default;

void SettingDlg::OnInit() {
  ui::UiHost& host = Host();
  SetTexts(host, {{ui::kWindow, u"4001065"}, {ui::kIdOk, u"4000005"}, {ui::kIdCancel, u"4001002"}});
  for (const TextView tab : {u"4001050", u"4001051", u"4001052"}) host.AddItem(ids::kTabs, GetText(tab));

  tab2_.SetDialog(&host);
  pages_[0] = host.CreateChild(kSettingTab1Template, ids::kTabs, tab1_);
  pages_[1] = host.CreateChild(kSettingTab2Template, ids::kTabs, tab2_);
  pages_[2] = host.CreateChild(kSettingTab3Template, ids::kTabs, tab3_);
  const ui::Rect tabs = host.GetBounds(ids::kTabs);
  const ui::Rect place{3, 21, tabs.width() - 5, tabs.height() - 5};
  for (auto& page : pages_)
    if (page) page->SetBounds(ui::kWindow, place);
  host.SelectItem(ids::kTabs, 0);
  ShowPage(0);

  // Read after the pages have opened, so a default they have just stored, such as "Auto", is what
  // Cancel finds and writes back.
  checkUpdate_ = settings::ReadText(kCheckUpdate);
  detectorBetaHidden_ = settings::IsPresent(settings::kDetectorIsShowBeta);
  TaskHolder holder;
  autostartOn_ = IsAutostartOn(holder);
  isExit_ = settings::ReadText(kIsExit);
}

void SettingDlg::ShowPage(int index) {
  for (int i = 0; i < 3; ++i)
    if (pages_[i]) pages_[i]->ShowWindow(i == index ? ui::ShowMode::NoActivate : ui::ShowMode::Hide);
}

bool SettingDlg::OnCommand(ui::ControlId id, ui::Notification what) {
  if (id == ids::kTabs && what == ui::Notification::SelectionChanged) {
    const int index = Host().SelectedItem(ids::kTabs);
    if (index >= 0 && index < 3) ShowPage(index);
    return true;
  }
  if (what != ui::Notification::Clicked) return false;
  if (id == ui::kIdOk) {
    Ok();
    return true;
  }
  if (id == ui::kIdCancel) {
    Cancel();
    return true;
  }
  return false;
}

bool SettingDlg::OnClose() {
  Cancel();
  return true;
}

void SettingDlg::Ok() {
  ui::UiHost& host = Host();
  host.ShowWindow(ui::ShowMode::Hide);
  const bool betaHidden = pages_[1] ? pages_[1]->IsChecked(ids::kBetaHidden) : tab2_.initiallyChecked();
  // Only a box that was clear at opening and is still clear skips the results step. Checked at
  // opening and now cleared runs it with preset 0; checked and left checked runs it again with
  // preset 1.
  if (betaHidden != tab2_.initiallyChecked() || betaHidden) {
    // The results window's OK on a hidden window: both lists, files, counts and the service
    // follow its rows. The window opens first, so its rows and box come from the stored
    // setting; the preset, set after the opening, is overwritten by the OK step with the box.
    VelquistResults results;
    // If the host makes no window, the results step is skipped and only the setting below is
    // stored.
    if (auto window = host.CreateChild(kResultsTemplateId, ui::kWindow, results)) {
      results.betaPreset = betaHidden ? 1 : 0;
      results.RunOkStep();
      results.OnDestroy();
    }
    betaHidden ? StoreBetaHidden() : ClearBetaHidden();
  } else {
    ClearBetaHidden();
  }
  host.EndDialog(ui::kIdOk);

  const Text mainTitle = GetText(ui::kMainWindowTitleId);  // in the language still current
  // Page 1 has already stored the new name, so only the catalogue and the main window are left to
  // do. The comparison ignores case: "DEUTSCH" against "Deutsch" switches nothing.
  if (!EqualsNoCase(SelectedLanguage(), SavedLanguage())) {
    // The catalogue is switched before the message goes out, so that a main window that reloads
    // its texts on it gets the new language.
    SetLanguage(SelectedLanguage(), kCurrentUserRoot, settings::kTopKey);
    host.SendToWindow(mainTitle, ui::kLanguageChangedMessage, 0, 0);
  }
}

void SettingDlg::Cancel() {
  // This setting counts by being present, so putting it back means writing or deleting it, not
  // restoring a value.
  detectorBetaHidden_ ? settings::WritePresence(settings::kDetectorIsShowBeta)
                      : settings::Remove(settings::kDetectorIsShowBeta);
  {
    TaskHolder holder;
    // Set without comparing first: the state found at opening is asked for again even when page 3
    // was not touched.
    SetAutostart(holder, autostartOn_);
  }
  // An empty optional means no value was read at opening; nothing is written then and the store
  // keeps what it has.
  if (isExit_) settings::WriteText(kIsExit, *isExit_);
  if (checkUpdate_) settings::WriteText(kCheckUpdate, *checkUpdate_);
  // No SetLanguage here: page 1 only stored its choice, so the catalogue was not switched and
  // needs no switching back.
  settings::WriteText(settings::kLanguag, SavedLanguage());
  Host().EndDialog(ui::kIdCancel);
}

}  // namespace vq
