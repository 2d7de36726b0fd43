// Shortcut files of the scanned machine are outside input: the reader must give a target or
// nothing, never read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vq::ReadShortcutTarget(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
