// A fixed adapter list for tests.
#pragma once

#include "platform/adapters.h"

namespace vq {

class FakeAdapters final : public NetworkAdapters {
 public:
  std::vector<NetworkAdapter> adapters;
  bool listable = true;

  bool List(std::vector<NetworkAdapter>& out) override {
    out = listable ? adapters : std::vector<NetworkAdapter>{};
    return listable;
  }
};

}  // namespace vq
