// The machine's network adapters, for the machine identifier.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

struct NetworkAdapter {
  std::string name;
  std::vector<std::uint8_t> hardwareAddress;  // as the adapter reports it; may be empty
};

class NetworkAdapters {
 public:
  virtual ~NetworkAdapters() = default;
  // The adapters in the platform's own order, loopback excluded (Windows' list has none).
  // False when the list cannot be read.
  virtual bool List(std::vector<NetworkAdapter>& adapters) = 0;
};

// The backend of this build. Linux: the interfaces in index order; Windows: the IP helper list.
NetworkAdapters& NativeNetworkAdapters();

}  // namespace vq
