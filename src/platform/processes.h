// The running processes of the session, as the results window's customise-mode exit needs them:
// a snapshot of every process with its executable's file name, this process's own id, file name
// and command line, and ending this process.
//
// Windows: the Toolhelp snapshot (its first entry is the idle process), GetCommandLineW and
// ExitProcess. Linux: /proc in ascending id order; ending the process is std::exit.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"

namespace vq {

struct ProcessEntry {
  std::uint32_t id = 0;
  Text imageName;  // the executable's file name without folder: "Vel Quist.exe"
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Every process of the session in snapshot order; empty when no snapshot could be taken.
  virtual std::vector<ProcessEntry> Snapshot() = 0;
  virtual std::uint32_t CurrentProcessId() = 0;
  // The file name of this process's executable.
  virtual Text CurrentImageName() = 0;
  // This process's whole command line.
  virtual Text CommandLine() = 0;
  // Ends this process at once with `exitCode`; does not return on a real backend.
  virtual void TerminateCurrentProcess(std::uint32_t exitCode) = 0;
};

Processes& NativeProcesses();

}  // namespace vq
