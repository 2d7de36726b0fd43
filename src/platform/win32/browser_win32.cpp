#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/url.h"
#include "platform/browser.h"

namespace vq {
namespace {

class ShellBrowser final : public Browser {
 public:
  bool OpenUrl(TextView address) override {
    if (!IsWebAddress(address)) return false;
    const std::wstring url(address.begin(), address.end());
    // The shell hands an http(s) address to the user's default browser.
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr,
                                                               SW_SHOWNORMAL));
    return result > 32;
  }
};

}  // namespace

Browser& NativeBrowser() {
  static ShellBrowser browser;
  return browser;
}

}  // namespace vq
