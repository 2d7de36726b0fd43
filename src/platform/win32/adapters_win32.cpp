/*
 * Lists the network adapters with their names and hardware addresses through GetAdaptersInfo,
 * called once for the size and once for the data. winsock2.h has to come before windows.h, which
 * can otherwise pull in the older, conflicting winsock.h.
 */
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "platform/adapters.h"

namespace vq {
namespace {

class Win32Adapters final : public NetworkAdapters {
 public:
  bool List(std::vector<NetworkAdapter>& adapters) override {
    adapters.clear();
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return false;
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(info, &size) != ERROR_SUCCESS) return false;
    for (const IP_ADAPTER_INFO* a = info; a; a = a->Next) {
      // AddressLength is held to the array's size, so the copy stays inside Address.
      const std::size_t length = a->AddressLength <= sizeof(a->Address) ? a->AddressLength : sizeof(a->Address);
      adapters.push_back({a->AdapterName, std::vector<std::uint8_t>(a->Address, a->Address + length)});
    }
    return true;
  }
};

}  // namespace

NetworkAdapters& NativeNetworkAdapters() {
  static Win32Adapters adapters;
  return adapters;
}

}  // namespace vq
