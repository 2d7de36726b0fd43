/*
 * Changes the process environment and expects the shared AppPaths instance to follow at once,
 * which holds only while the paths are not cached.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/app_paths.h"

namespace vq {
namespace {

TEST(LinuxAppPaths, DataFolderFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards old only
  // tells whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(NativeAppPaths().DataFolder(), std::filesystem::path("/tmp/cfg/Tessevant/Velquist"));
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as XDG says
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(NativeAppPaths().DataFolder(), std::filesystem::path("/home/u/.config/Tessevant/Velquist"));
  EXPECT_EQ(NativeAppPaths().RuleFolder(), NativeAppPaths().DataFolder());
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  EXPECT_FALSE(NativeAppPaths().ExecutablePath().empty());
}

}  // namespace
}  // namespace vq
