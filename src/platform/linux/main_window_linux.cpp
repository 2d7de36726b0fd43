#include "platform/main_window.h"

namespace vq {
namespace {

// No window of the program or of the suite exists on this build.
class NoWindows final : public WindowMessenger {
 public:
  bool PostToMainWindow(TextView, std::uint32_t, std::uintptr_t, std::intptr_t) override { return false; }
  bool SendToWindowClass(TextView, std::uint32_t, std::uintptr_t, std::intptr_t) override { return false; }
};

}  // namespace

WindowMessenger& NativeWindowMessenger() {
  static NoWindows messenger;
  return messenger;
}

}  // namespace vq
