// A browser for tests: records every address it is asked to open and opens what the real ones
// would (http and https only).
#pragma once

#include <mutex>
#include <vector>

#include "base/url.h"
#include "platform/browser.h"

namespace vq {

class FakeBrowser final : public Browser {
 public:
  bool OpenUrl(TextView address) override {
    std::lock_guard lock(mutex_);
    asked_.emplace_back(address);
    if (!IsWebAddress(address)) return false;
    opened_.emplace_back(address);
    return true;
  }

  std::vector<Text> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  std::vector<Text> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Text> asked_;
  std::vector<Text> opened_;
};

}  // namespace vq
