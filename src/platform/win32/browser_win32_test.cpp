#include <gtest/gtest.h>

#include "base/utf.h"
#include "platform/browser.h"

namespace vq {
namespace {

// Only refusals: an accepted address would start the host's browser.
TEST(ShellBrowser, RefusesEverythingButWebAddresses) {
  for (const char* address : {"", "file:///C:/windows/win.ini", "C:\\windows\\notepad.exe", "notepad.exe",
                              "javascript:alert(1)", "ftp://host/x", "http://host/a b", "http://user:pw@host/",
                              "\\\\host\\share\\x.exe", "mailto:a@b"})
    EXPECT_FALSE(NativeBrowser().OpenUrl(Utf8ToUtf16(address))) << address;
}

}  // namespace
}  // namespace vq
