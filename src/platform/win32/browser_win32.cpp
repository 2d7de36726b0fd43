#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/url.h"
#include "platform/browser.h"
#include "platform/win32/com_ptr.h"

namespace vq {
namespace {

class ShellBrowser final : public Browser {
 public:
  bool OpenUrl(TextView address) override {
    if (!IsWebAddress(address)) return false;
    const std::wstring url(address.begin(), address.end());
    // The shell may hand the address on through its extensions, which need COM on this thread.
    const ComScope com;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // Done before returning, so a program that ends right afterwards still opens the page.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = url.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
  }
};

}  // namespace

Browser& NativeBrowser() {
  static ShellBrowser browser;
  return browser;
}

}  // namespace vq
