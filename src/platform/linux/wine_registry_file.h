// Reader of Wine's registry files ("system.reg" is HKEY_LOCAL_MACHINE, "user.reg" is
// HKEY_CURRENT_USER): the header line, "#arch=", "[key] timestamp" sections, quoted names with
// backslash escapes, "@" for the default value, and the "dword:", "hex:", "hex(N):" and
// "str(N):" forms. The input is treated as hostile: anything malformed is skipped line by line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/memory_registry.h"

namespace vq {

// Adds the keys and values of `text` below `root`. False (and nothing added) when the text does
// not start with the registry file header.
bool ReadWineRegistryFile(std::string_view text, RegRoot root, MemoryRegistry& registry);

// The same with a limit on the keys and values taken: no real registry comes near it, and a file
// of tiny lines could otherwise need many times its size in memory.
enum class RegistryFileRead { kRead, kNotARegistryFile, kTooManyItems };
constexpr std::size_t kMaxRegistryFileItems = 4'000'000;
RegistryFileRead ReadWineRegistryFile(std::string_view text, RegRoot root, MemoryRegistry& registry,
                                      std::size_t maxItems);

// The value of the "#arch=" line ("win64", "win32"); empty when there is none.
std::string WineRegistryArch(std::string_view text);

}  // namespace vq
