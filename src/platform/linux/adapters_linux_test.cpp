/*
 * Runs against the real interfaces of the machine; where loopback is the only one, the loop has
 * nothing to check.
 */
#include <gtest/gtest.h>

#include "platform/adapters.h"

namespace vq {
namespace {

TEST(LinuxAdapters, ListsInterfacesWithoutLoopback) {
  std::vector<NetworkAdapter> adapters;
  ASSERT_TRUE(NativeNetworkAdapters().List(adapters));
  for (const NetworkAdapter& adapter : adapters) {
    EXPECT_NE(adapter.name, "lo");
    EXPECT_FALSE(adapter.name.empty());
    EXPECT_LE(adapter.hardwareAddress.size(), 8u);
  }
}

}  // namespace
}  // namespace vq
