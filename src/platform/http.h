// HTTP as the system uses it: one GET, or one form POST, answered with a status and a body.
#pragma once

#include <cstddef>
#include <string>

namespace vq {

struct HttpOptions {
  int connectTimeoutMs = 30000;
  int transferTimeoutMs = 30000;
  // Above 0: the whole exchange ends within this many milliseconds, even when neither time-out
  // above is reached (a caller's own deadline). Otherwise it ends within both time-outs together.
  int totalTimeoutMs = 0;
  // A larger answer fails, so a broken or hostile service cannot exhaust memory.
  std::size_t maxBodyBytes = 64u << 20;
};

struct HttpResponse {
  bool transportOk = false;  // false: no answer at all (refused, time-out, broken off, too large)
  int status = 0;
  std::string body;
  bool Ok() const { return transportOk && status == 200; }
};

class Http {
 public:
  virtual ~Http() = default;
  virtual HttpResponse Get(const std::string& url, const HttpOptions& options = {}) = 0;
  // Body is sent as application/x-www-form-urlencoded; redirects are not followed.
  virtual HttpResponse PostForm(const std::string& url, const std::string& body,
                                const HttpOptions& options = {}) = 0;
};

}  // namespace vq
