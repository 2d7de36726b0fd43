// What the program's windows share across the process: the separate-product flag, whether a
// results window may be opened, and the main window's messages that other windows send.
#pragma once

#include <atomic>
#include <cstdint>

namespace vq::ui {

// 1 when the program runs as a product of its own; the main window sets it to 1 for the rest of
// the run, so only the single-instance choice at start sees the store's answer.
std::atomic<int>& IsSeparate();
// 1 while no results window is open: the results window sets it whenever it closes, the main
// window clears it when it opens one.
std::atomic<int>& ResultsWindowIdle();

// Messages the main window receives. Others find it by its title, the catalog text "4000006".
inline constexpr std::uint32_t kRecountShownUpdatesMessage = 2224;  // lParam: the recount mode (2)
inline constexpr std::uint32_t kLanguageChangedMessage = 2274;
inline constexpr std::uint32_t kOpenResultsWindowMessage = 2324;
// WM_SYSCOMMAND with this wParam: show the window and bring it to the front.
inline constexpr std::uintptr_t kShowWindowCommand = 19;
inline constexpr std::uint32_t kTrayCallbackMessage = 513;
inline constexpr char16_t kMainWindowTitleId[] = u"4000006";

// Resources of the program.
inline constexpr int kMainDialogTemplate = 102;
inline constexpr int kMainIcon = 128;
inline constexpr int kSecondIcon = 145;
inline constexpr int kBetaTagPng = 148;

}  // namespace vq::ui
