// The machine a check scans, as platform services. Windows: this machine (a prefix named is a
// usage error). Linux: a Wine prefix (`prefix`, else $WINEPREFIX, else ~/.wine).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vq {

class Machine {
 public:
  virtual ~Machine() = default;
  // `base` with the machine's registry, files, executables and OS facts.
  virtual Platform Services(const Platform& base) = 0;
};

// Null, with one clear message in `error`, when the machine cannot be read; `usage` tells
// whether the caller was at fault (a prefix named where there are none).
std::unique_ptr<Machine> OpenMachine(const std::string& prefix, std::string& error, bool& usage);

}  // namespace vq
