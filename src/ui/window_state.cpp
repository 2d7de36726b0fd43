#include "ui/window_state.h"

namespace vq::ui {

std::atomic<int>& IsSeparate() {
  static std::atomic<int> value{0};
  return value;
}

std::atomic<int>& ResultsWindowIdle() {
  static std::atomic<int> value{1};
  return value;
}

}  // namespace vq::ui
