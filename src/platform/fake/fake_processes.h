// Processes for tests: a snapshot as given; ending this process is only recorded.
#pragma once

#include <optional>

#include "platform/processes.h"

namespace vq {

class FakeProcesses final : public Processes {
 public:
  std::vector<ProcessEntry> Snapshot() override { return snapshot; }
  std::uint32_t CurrentProcessId() override { return currentId; }
  Text CurrentImageName() override { return imageName; }
  Text CommandLine() override { return commandLine; }
  void TerminateCurrentProcess(std::uint32_t exitCode) override { terminatedWith = exitCode; }

  std::vector<ProcessEntry> snapshot;
  std::uint32_t currentId = 100;
  Text imageName = u"Vel Quist.exe";
  Text commandLine = u"\"C:\\Program Files\\Vel Quist\\Vel Quist.exe\"";
  std::optional<std::uint32_t> terminatedWith;
};

}  // namespace vq
