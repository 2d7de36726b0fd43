// The MD5 digest (RFC 1321). Linux: OpenSSL; Windows: the system's cryptography provider.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vq {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest Md5(std::string_view bytes);

}  // namespace vq
