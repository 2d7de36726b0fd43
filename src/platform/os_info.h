// Facts about the scanned machine's operating system, each as the system reports it. The
// Wine-prefix backend takes them from the prefix (its architecture and its registry).
#pragma once

#include <cstdint>
#include <optional>

namespace vq {

namespace processor_architecture {
constexpr int kIntel = 0;
constexpr int kIa64 = 6;
constexpr int kAmd64 = 9;
constexpr int kArm64 = 12;
}  // namespace processor_architecture

// From the extended version query (the 284-byte structure).
struct OsVersionInfo {
  std::uint32_t platformId = 0;  // 2 NT family, 1 Windows 9x family
  std::uint8_t productType = 0;  // 1 workstation; 2 domain controller and 3 server
};

struct NtVersionNumbers {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

class OsInfo {
 public:
  virtual ~OsInfo() = default;
  // Processor architecture of the native system information, also for a 32-bit process on a
  // 64-bit system.
  virtual int NativeProcessorArchitecture() = 0;
  // The extended version query (GetVersionExW); none when it fails.
  virtual std::optional<OsVersionInfo> QueryVersionEx() = 0;
  // The system's own version numbers ("RtlGetNtVersionNumbers" of "ntdll.dll"), which no
  // compatibility setting changes; none when the routine cannot be had.
  virtual std::optional<NtVersionNumbers> GetNtVersionNumbers() = 0;
  // The system metric 89 (server R2 build).
  virtual int ServerR2Metric() = 0;
};

}  // namespace vq
