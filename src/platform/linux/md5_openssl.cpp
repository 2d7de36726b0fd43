/*
 * Computes an MD5 digest with OpenSSL's one-call EVP interface, which needs no context object.
 */
#include <openssl/evp.h>

#include "platform/md5.h"

namespace vq {

Md5Digest Md5(std::string_view bytes) {
  Md5Digest digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

}  // namespace vq
