// Window messages for tests: every post and send is recorded; the windows named in `present`
// exist (by title for posts, by class for sends), all others do not.
#pragma once

#include <mutex>
#include <set>
#include <vector>

#include "platform/main_window.h"

namespace vq {

struct WindowMessageRecord {
  bool posted = false;  // true: PostToMainWindow; false: SendToWindowClass
  Text window;          // the title or the class
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

class FakeWindowMessenger final : public WindowMessenger {
 public:
  bool PostToMainWindow(TextView title, std::uint32_t message, std::uintptr_t wParam,
                        std::intptr_t lParam) override {
    return Record({true, Text(title), message, wParam, lParam});
  }
  bool SendToWindowClass(TextView windowClass, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) override {
    return Record({false, Text(windowClass), message, wParam, lParam});
  }

  void AddWindow(TextView titleOrClass) {
    std::lock_guard lock(mutex_);
    present_.insert(Text(titleOrClass));
  }
  std::vector<WindowMessageRecord> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  bool Record(WindowMessageRecord record) {
    std::lock_guard lock(mutex_);
    const bool exists = present_.count(record.window) != 0;
    messages_.push_back(std::move(record));
    return exists;
  }

  mutable std::mutex mutex_;
  std::set<Text> present_;
  std::vector<WindowMessageRecord> messages_;
};

}  // namespace vq
