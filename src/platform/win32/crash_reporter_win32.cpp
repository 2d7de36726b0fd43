#include <windows.h>
#include <dbghelp.h>

#include <string>

#include "platform/app_paths.h"
#include "platform/crash_reporter.h"

namespace vq {
namespace {

// Everything the filter needs is prepared at installation: after a crash the heap may be
// broken, so the filter allocates nothing.
constexpr std::size_t kMaxPath = 32768;
wchar_t g_folders[2][kMaxPath];  // the data folder's parent, then the data folder
wchar_t g_dumpFile[kMaxPath];
char g_message[2 * kMaxPath];
volatile LONG g_entered = 0;

bool Copy(wchar_t* out, const std::wstring& text) {
  if (text.size() >= kMaxPath) return false;
  text.copy(out, text.size());
  out[text.size()] = L'\0';
  return true;
}

LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* exception) {
  // A crash inside the filter itself, or on a second thread meanwhile, goes to the system.
  if (InterlockedExchange(&g_entered, 1) != 0) return EXCEPTION_CONTINUE_SEARCH;
  for (const wchar_t* folder : g_folders) CreateDirectoryW(folder, nullptr);
  HANDLE file = CreateFileW(g_dumpFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = exception;
    info.ClientPointers = FALSE;
    const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info,
                                           nullptr, nullptr);
    CloseHandle(file);
    if (written) {
      DWORD out = 0;
      WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_message, static_cast<DWORD>(strlen(g_message)), &out, nullptr);
    }
  }
  // Ends the process with the exception's code.
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallCrashReporter(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  const std::wstring dump = (folder / (L"crash-" + std::to_wstring(GetCurrentProcessId()) + L".dmp")).wstring();
  if (!Copy(g_folders[0], folder.parent_path().wstring()) || !Copy(g_folders[1], folder.wstring()) ||
      !Copy(g_dumpFile, dump))
    return;
  const std::u8string utf8 = std::filesystem::path(dump).u8string();
  const std::string message =
      "\r\nThe program crashed; a crash report was written to " + std::string(utf8.begin(), utf8.end()) + "\r\n";
  message.copy(g_message, sizeof g_message - 1);
  g_message[message.size() < sizeof g_message ? message.size() : sizeof g_message - 1] = '\0';
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(&WriteCrashDump);
}

void InstallCrashReporter() { InstallCrashReporter(NativeAppPaths().DataFolder()); }

}  // namespace vq
