// CVelquistApp: the start of Vel Quist.exe. It prepares the platform, takes the single-instance
// mutex, hands the command line's request to an instance that already runs, and otherwise runs
// the main window until it closes.
#pragma once

#include "base/text.h"

namespace vq::app {

class CVelquistApp {
 public:
  explicit CVelquistApp(Text commandLine) : commandLine_(std::move(commandLine)) {}
  // Runs the whole program; the process's exit status.
  int InitInstance();

 private:
  // True when a running instance took the request, so this one ends.
  bool HandOver();
  int RunMainWindow();

  Text commandLine_;
};

}  // namespace vq::app
