#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fixture_files.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// A process that crashes with the reporter installed ends with the crash's code and leaves a
// minidump in the folder, which it creates.
TEST(CrashReporter, AnUnhandledCrashLeavesAMinidump) {
  testing::TempDir dir;
  const fs::path folder = dir / "Tessevant" / "Velquist";
  const char* build = std::getenv("VELQUIST_BINARY_DIR");
  ASSERT_TRUE(build);
  const fs::path probe = fs::absolute(fs::path(build) / "tests" / "support" / "crash_probe.exe");
  std::wstring command = L"\"" + probe.wstring() + L"\" \"" + folder.wstring() + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  const fs::path dump = folder / ("crash-" + std::to_string(process.dwProcessId) + ".dmp");
  // Wine's dump writer first loads the symbols of every module in the process, its own DLLs with
  // their debug information: ten seconds of work on a busy machine, over a minute on a loaded
  // one. The wait is for the probe's end; the limit only keeps a hang from lasting for ever.
  constexpr DWORD kProbeEndMs = 5 * 60 * 1000;
  const DWORD waited = WaitForSingleObject(process.hProcess, kProbeEndMs);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::error_code ec;
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the crashing probe did not end within 5 minutes; its dump "
                                   << (fs::exists(dump, ec) ? "was there" : "was not there yet");
  EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));

  const auto bytes = testing::FixtureBytes(dump);
  ASSERT_TRUE(bytes) << dump.string();
  EXPECT_EQ(bytes->substr(0, 4), "MDMP");
  EXPECT_GT(bytes->size(), 1000u);
}

}  // namespace
}  // namespace vq
