/*
 * Lists the running processes and tells the current one's id, image name and command line. Image
 * names are cut down to the bare file name by the same helper, so the current name can be compared
 * with those in a snapshot. A snapshot that cannot be taken gives an empty list.
 */
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "platform/processes.h"

namespace vq {
namespace {

Text FileNameOf(const wchar_t* path) {
  const std::wstring text(path);
  const std::size_t slash = text.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? text : text.substr(slash + 1);
  return Text(name.begin(), name.end());
}

class Win32Processes final : public Processes {
 public:
  std::vector<ProcessEntry> Snapshot() override {
    std::vector<ProcessEntry> entries;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return entries;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
      entries.push_back({entry.th32ProcessID, FileNameOf(entry.szExeFile)});
    CloseHandle(snapshot);
    return entries;
  }
  std::uint32_t CurrentProcessId() override { return GetCurrentProcessId(); }
  Text CurrentImageName() override {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) return {};
      // A path that does not fit fills the whole buffer, so a length equal to its size means cut
      // off: 260 of 260 tries again with 520.
      if (length < path.size()) {
        path.resize(length);
        return FileNameOf(path.c_str());
      }
      path.resize(path.size() * 2);
    }
  }
  Text CommandLine() override {
    const wchar_t* line = GetCommandLineW();
    return line ? Text(line, line + wcslen(line)) : Text();
  }
  void TerminateCurrentProcess(std::uint32_t exitCode) override { ExitProcess(exitCode); }
};

}  // namespace

Processes& NativeProcesses() {
  static Win32Processes processes;
  return processes;
}

}  // namespace vq
