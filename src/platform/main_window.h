// Window messages to other top-level windows of the session: the main window, which others find
// by its title, and the suite's integrator window, found by its class.
//
// Windows: FindWindowW with PostMessageW or SendMessageW. Linux: there are no such windows, so
// nothing is delivered. The fake records every message.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace vq {

class WindowMessenger {
 public:
  virtual ~WindowMessenger() = default;
  // Posts the message to the top-level window whose title is `title` and returns at once.
  // False when there is no such window or the post failed.
  virtual bool PostToMainWindow(TextView title, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) = 0;
  // Sends the message to the top-level window of class `windowClass` and returns when that
  // window has handled it. False when there is no such window.
  virtual bool SendToWindowClass(TextView windowClass, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) = 0;
};

// The backend of this build.
WindowMessenger& NativeWindowMessenger();

}  // namespace vq
