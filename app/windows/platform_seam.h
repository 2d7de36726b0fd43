// The platform services of the Windows build that the program needs beyond the core's: the
// browser, the crash reporter and HTTP. Builds that do not have them yet fall back to the
// shell's "open", to no crash reporter and to a small WinINet client of the program's own.
#pragma once

#include <functional>

#include "base/text.h"
#include "platform/platform.h"

#if __has_include("platform/browser.h")
#include "platform/browser.h"
#include "platform/crash_reporter.h"
#include "platform/native_http.h"
#define VELQUIST_HAS_WIN32_SERVICES 1
#endif

namespace vq::app {

inline void InstallCrashReporterIfAny() {
#ifdef VELQUIST_HAS_WIN32_SERVICES
  InstallCrashReporter();
#endif
}

#ifndef VELQUIST_HAS_WIN32_SERVICES
Http* SeamHttp();  // http_seam_wininet.cpp
#endif

inline Http* NativeHttpIfAny() {
#ifdef VELQUIST_HAS_WIN32_SERVICES
  return &NativeHttp();
#else
  return SeamHttp();
#endif
}

// Empty: the UI host keeps its own shell "open" for web addresses.
inline std::function<bool(TextView)> BrowserOpenerIfAny() {
#ifdef VELQUIST_HAS_WIN32_SERVICES
  return [](TextView url) { return NativeBrowser().OpenUrl(url); };
#else
  return {};
#endif
}

}  // namespace vq::app
