#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/url.h"
#include "base/utf.h"
#include "platform/browser.h"

extern char** environ;

namespace vq {
namespace {

class XdgBrowser final : public Browser {
 public:
  bool OpenUrl(TextView address) override {
    if (!IsWebAddress(address)) return false;
    const std::string url = Utf16ToUtf8(address);
    // Started directly with the address as its one argument: no shell sees it. The browser's
    // own output must not land in the terminal of a command-line run.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    // xdg-open may wait for the browser; reap it whenever it ends.
    std::thread([pid] {
      int status = 0;
      waitpid(pid, &status, 0);
    }).detach();
    return true;
  }
};

}  // namespace

Browser& NativeBrowser() {
  static XdgBrowser browser;
  return browser;
}

}  // namespace vq
