/*
 * Lists network interfaces with their hardware addresses by walking the getifaddrs list and
 * keeping its packet-family entries. A single static instance without fields of its own answers
 * through NativeNetworkAdapters.
 */
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include "platform/adapters.h"

namespace vq {
namespace {

class LinuxAdapters final : public NetworkAdapters {
 public:
  // The link-layer entries of getifaddrs come in interface index order.
  bool List(std::vector<NetworkAdapter>& adapters) override {
    adapters.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
      // An interface has one entry per address family, and only the AF_PACKET one carries the
      // hardware address. ifa_addr may be null.
      if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
      if (entry->ifa_flags & IFF_LOOPBACK) continue;
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      // sll_halen can exceed the array's eight bytes, so the copy is cut there.
      const std::size_t length = link->sll_halen <= sizeof(link->sll_addr) ? link->sll_halen : sizeof(link->sll_addr);
      adapters.push_back({entry->ifa_name ? entry->ifa_name : "",
                          std::vector<std::uint8_t>(link->sll_addr, link->sll_addr + length)});
    }
    freeifaddrs(list);
    return true;
  }
};

}  // namespace

NetworkAdapters& NativeNetworkAdapters() {
  static LinuxAdapters adapters;
  return adapters;
}

}  // namespace vq
