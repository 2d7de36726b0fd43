#include "background_detector.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include "base/utf.h"
#include "check_command.h"
#include "command.h"
#include "outside/string_catalog.h"
#include "platform/platform.h"
#include "shell/check_outcome.h"

namespace vq::cli {
namespace {

// A freedesktop notification through notify-send, run directly (no shell), so the texts are
// only ever arguments. False when there is no notification service to take it.
bool ShowDesktopNotice(const std::string& title, const std::string& text) {
#ifdef _WIN32
  return false;
#else
  std::vector<std::string> args = {"notify-send", "--app-name=Vel Quist", title, text};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "notify-send", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

}  // namespace

bool HasAutorunArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-autorun") == 0) return true;
  return false;
}

int RunBackgroundDetector() {
  const StoredOutcome stored = ReadStoredOutcome(CurrentPlatform().clock->NowSeconds());
  if (!stored.Stale && !stored.IsFirst) return kExitOk;  // the last outcome is still fresh
  UpdateReport report;
  if (const int code = RunWholeCheck({}, true, report); code != kExitOk) return code;
  if (report.stable + report.beta == 0) return kExitOk;
  const std::string title = Utf16ToUtf8(GetText(u"4000006"));
  const std::string text = Utf16ToUtf8(report.summary);
  if (!ShowDesktopNotice(title, text)) std::cout << title << ": " << text << "\n";
  return kExitOk;
}

}  // namespace vq::cli
