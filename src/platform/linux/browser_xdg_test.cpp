#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/utf.h"
#include "platform/browser.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// An xdg-open of our own first on PATH that writes down the arguments it was given.
class RecordingOpener {
 public:
  RecordingOpener() : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const fs::path script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"" << (dir_ / "args.tmp").string()
                          << "\"\nmv \"" << (dir_ / "args.tmp").string() << "\" \"" << (dir_ / "args").string() << "\"\n";
    chmod(script.c_str(), 0755);
    setenv("PATH", (dir_.path().string() + ":" + oldPath_).c_str(), 1);
  }
  ~RecordingOpener() { setenv("PATH", oldPath_.c_str(), 1); }

  // The arguments of the one start, once it has written them; empty after a wait of 10 s.
  std::string Arguments() {
    for (int i = 0; i < 1000 && !fs::exists(dir_ / "args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir_ / "args");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Started() const { return fs::exists(dir_ / "args") || fs::exists(dir_ / "args.tmp"); }

 private:
  testing::TempDir dir_;
  std::string oldPath_;
};

TEST(XdgBrowser, HandsTheAddressOverAsItsOnlyArgumentWithNoShell) {
  RecordingOpener opener;
  const std::string url = "http://127.0.0.1:8660/results/ab$(id)`id`;x=1&y='2'/";
  ASSERT_TRUE(NativeBrowser().OpenUrl(Utf8ToUtf16(url)));
  EXPECT_EQ(opener.Arguments(), url + "\n");
}

TEST(XdgBrowser, RefusesEverythingButWebAddresses) {
  RecordingOpener opener;
  for (const char* address : {"", "file:///etc/passwd", "javascript:alert(1)", "--help", "-e http://x/",
                              "ftp://host/x", "http://host/a b", "http://user:pw@host/", "C:\\Windows\\notepad.exe",
                              "smb://host/share"})
    EXPECT_FALSE(NativeBrowser().OpenUrl(Utf8ToUtf16(address))) << address;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(opener.Started());
}

}  // namespace
}  // namespace vq
