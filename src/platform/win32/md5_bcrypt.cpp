/*
 * Computes an MD5 digest in one pass through the system's CNG provider, releasing the hash before
 * the provider that it came from.
 */
#include <windows.h>
#include <bcrypt.h>

#include "platform/md5.h"

namespace vq {

Md5Digest Md5(std::string_view bytes) {
  Md5Digest digest{};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) < 0) return digest;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0) {
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    // A failure in either step clears the digest, so callers get all zeros and no partial result.
    if (BCryptHashData(hash, data, static_cast<ULONG>(bytes.size()), 0) < 0 ||
        BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) < 0)
      digest.fill(0);
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

}  // namespace vq
