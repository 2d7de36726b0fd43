// Wine's registry files are read from the scanned prefix: any text must leave a consistent
// registry behind, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/linux/wine_registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vq::MemoryRegistry registry(vq::WineRegistryArch(text) == "win64");
  if (!vq::ReadWineRegistryFile(text, vq::RegRoot::LocalMachine, registry)) return 0;
  // Walk what was read, as the scan does: subkeys by index, values into a small buffer.
  auto root = registry.OpenKey(vq::RegRoot::LocalMachine, u"", vq::reg::kRead);
  vq::Text name;
  for (std::uint32_t i = 0; root && root->EnumSubkey(i, 254, name) != vq::reg::kNoMoreItems && i < 64; ++i) {
    auto key = registry.OpenKey(vq::RegRoot::LocalMachine, name, vq::reg::kRead | vq::reg::kWow64_32Key);
    if (key) vq::ReadRegText(*key, u"DisplayName", 255);
  }
  return 0;
}
