/*
 * Delivers messages to top-level windows of this or another process, found afresh on each call by
 * exact title or by window class. A missing window gives false.
 */
#include <windows.h>

#include <string>

#include "platform/main_window.h"

namespace vq {
namespace {

std::wstring Wide(TextView text) { return std::wstring(text.begin(), text.end()); }

class Win32Windows final : public WindowMessenger {
 public:
  bool PostToMainWindow(TextView title, std::uint32_t message, std::uintptr_t wParam,
                        std::intptr_t lParam) override {
    HWND window = FindWindowW(nullptr, Wide(title).c_str());
    // Posting only queues the message, so true does not mean that the window has handled it.
    return window && PostMessageW(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }
  bool SendToWindowClass(TextView windowClass, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) override {
    HWND window = FindWindowW(Wide(windowClass).c_str(), nullptr);
    if (!window) return false;
    // Sending blocks until the window procedure returns; its result is dropped, so true means only
    // that the window was found.
    SendMessageW(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return true;
  }
};

}  // namespace

WindowMessenger& NativeWindowMessenger() {
  static Win32Windows messenger;
  return messenger;
}

}  // namespace vq
