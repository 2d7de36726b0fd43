// The settings dialog (SettingDlg) and its three pages: the program's own update check and the
// language (SettingTab1), beta versions and the results window (CSettingTab2), start with
// Windows and what closing the main window does (SettingTab3). Pages 1 and 3 store each choice
// at once; Cancel puts back what was found at opening; OK applies the beta choice and the
// language. Portable window logic over the UI host; templates 132 to 135.
#pragma once

#include <memory>
#include <optional>

#include "base/text.h"
#include "shell/task_holder.h"
#include "ui/ui_host.h"

namespace vq {

inline constexpr int kSettingDlgTemplate = 132;
inline constexpr int kSettingTab2Template = 133;
inline constexpr int kSettingTab3Template = 134;
inline constexpr int kSettingTab1Template = 135;

namespace setting_ids {
inline constexpr ui::ControlId kTabs = 1015;
// SettingTab1
inline constexpr ui::ControlId kSelfUpdateGroup = 1030;
inline constexpr ui::ControlId kLanguageGroup = 1027;
inline constexpr ui::ControlId kLanguageLabel = 1026;
inline constexpr ui::ControlId kLanguageList = 1029;
inline constexpr ui::ControlId kNotify = 1028;
inline constexpr ui::ControlId kAutoUpdate = 1024;
// CSettingTab2
inline constexpr ui::ControlId kBetaGroup = 1031;
inline constexpr ui::ControlId kBetaHidden = 1002;
inline constexpr ui::ControlId kResultsGroup = 1040;
inline constexpr ui::ControlId kOpenResults = 1022;
// SettingTab3
inline constexpr ui::ControlId kStartGroup = 1034;
inline constexpr ui::ControlId kCloseGroup = 1035;
inline constexpr ui::ControlId kAutostart = 1002;
inline constexpr ui::ControlId kExitProgram = 1032;
inline constexpr ui::ControlId kMinimize = 1033;
}  // namespace setting_ids

// The language chosen in page 1's list, and the one stored when page 1 opened.
Text& SelectedLanguage();
Text& SavedLanguage();

// Runs the settings dialog modally, owned by `owner` (the main window's settings link).
void RunSettingsDialog(ui::UiHost& owner);

class SettingTab1 final : public ui::WindowHandler {
 public:
  void OnInit() override;
  bool OnCommand(ui::ControlId id, ui::Notification what) override;
};

class CSettingTab2 final : public ui::WindowHandler {
 public:
  // The settings dialog: it owns the results window and comes to the front after it.
  void SetDialog(ui::UiHost* dialog) { dialog_ = dialog; }
  void OnInit() override;
  bool OnCommand(ui::ControlId id, ui::Notification what) override;
  bool initiallyChecked() const { return initiallyChecked_; }

 private:
  ui::UiHost* dialog_ = nullptr;
  bool initiallyChecked_ = false;
};

class SettingTab3 final : public ui::WindowHandler {
 public:
  void OnInit() override;
  bool OnCommand(ui::ControlId id, ui::Notification what) override;

 private:
  std::unique_ptr<TaskHolder> holder_;
};

class SettingDlg final : public ui::WindowHandler {
 public:
  SettingDlg();
  ~SettingDlg() override;

  void OnInit() override;
  bool OnCommand(ui::ControlId id, ui::Notification what) override;
  bool OnClose() override;

  // The page hosts, in tab order (null before opening or where the host makes no children).
  ui::UiHost* page(int index) const { return pages_[index].get(); }

 private:
  void ShowPage(int index);
  void Ok();
  void Cancel();

  SettingTab1 tab1_;
  CSettingTab2 tab2_;
  SettingTab3 tab3_;
  std::unique_ptr<ui::UiHost> pages_[3];
  // Found at opening, for Cancel.
  std::optional<Text> checkUpdate_;
  bool detectorBetaHidden_ = false;
  bool autostartOn_ = false;
  std::optional<Text> isExit_;
};

}  // namespace vq
