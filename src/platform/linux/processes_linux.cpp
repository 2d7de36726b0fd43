#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/utf.h"
#include "platform/processes.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// The executable's file name of a process; empty when it cannot be read (another user's).
Text ImageNameOf(const fs::path& procEntry) {
  std::error_code error;
  const fs::path exe = fs::read_symlink(procEntry / "exe", error);
  return error ? Text() : Utf8ToUtf16(exe.filename().string());
}

class LinuxProcesses final : public Processes {
 public:
  std::vector<ProcessEntry> Snapshot() override {
    std::vector<ProcessEntry> entries;
    std::error_code error;
    for (const auto& item : fs::directory_iterator("/proc", error)) {
      const std::string name = item.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      entries.push_back({static_cast<std::uint32_t>(std::strtoul(name.c_str(), nullptr, 10)), ImageNameOf(item.path())});
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return entries;
  }
  std::uint32_t CurrentProcessId() override { return static_cast<std::uint32_t>(getpid()); }
  Text CurrentImageName() override { return ImageNameOf("/proc/self"); }
  Text CommandLine() override {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    return Utf8ToUtf16(bytes);
  }
  void TerminateCurrentProcess(std::uint32_t exitCode) override { std::exit(static_cast<int>(exitCode)); }
};

}  // namespace

Processes& NativeProcesses() {
  static LinuxProcesses processes;
  return processes;
}

}  // namespace vq
