// The machine a command scans, as platform services: on Windows this machine; on Linux a Wine
// prefix (--machine DIR, else $WINEPREFIX, else ~/.wine).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vq::cli {

class Machine {
 public:
  // Null, with one clear message in `error`, when the machine cannot be read; `usage` tells
  // whether the command line was at fault (a prefix named where there are none).
  static std::unique_ptr<Machine> Open(const std::string& prefix, std::string& error, bool& usage);
  ~Machine();

  // `base` with the machine's registry, files, executables and OS facts.
  Platform Services(const Platform& base);

  struct Impl;

 private:
  explicit Machine(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq::cli
