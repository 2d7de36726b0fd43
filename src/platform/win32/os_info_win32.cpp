/*
 * Reads the facts that identify the running Windows system and assembles the native services into
 * a Platform. The two version queries are independent, and each returns nullopt when its source is
 * unavailable.
 */
#include <windows.h>

#include "platform/win32/win32_machine.h"

namespace vq {
namespace {

class Win32OsInfo final : public OsInfo {
 public:
  int NativeProcessorArchitecture() override {
    // The native call reports the machine's real architecture even to a 32-bit process running
    // under WOW64.
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture;
  }

  std::optional<OsVersionInfo> QueryVersionEx() override {
    OSVERSIONINFOEXW info = {};
    // The size must be set before the call: it tells the system that this is the extended
    // structure, the one with wProductType.
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return std::nullopt;
#pragma GCC diagnostic pop
    return OsVersionInfo{info.dwPlatformId, info.wProductType};
  }

  std::optional<NtVersionNumbers> GetNtVersionNumbers() override {
    using Routine = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    HMODULE ntdll = LoadLibraryW(L"ntdll.dll");
    if (!ntdll) return std::nullopt;
    auto routine = reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers")));
    std::optional<NtVersionNumbers> numbers;
    if (routine) {
      DWORD major = 0, minor = 0, build = 0;
      routine(&major, &minor, &build);
      // The numbers are copied out before the library is released, and the build number is
      // dropped.
      numbers = NtVersionNumbers{major, minor};
    }
    FreeLibrary(ntdll);
    return numbers;
  }

  int ServerR2Metric() override { return GetSystemMetrics(SM_SERVERR2); }
};

}  // namespace

OsInfo& NativeOsInfo() {
  static Win32OsInfo os;
  return os;
}

// Replaces four services in the copy and leaves the others as the caller set them.
Platform Win32MachineServices(Platform base) {
  base.registry = &NativeRegistry();
  base.files = &NativeMachineFiles();
  base.executables = &NativeExecutables();
  base.os = &NativeOsInfo();
  return base;
}

}  // namespace vq
