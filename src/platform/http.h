// HTTP as the system uses it: one GET, or one form POST, answered with a status and a body.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

// Takes an answer's body piece by piece, as it arrives.
using HttpBodySink = std::function<void(std::string_view piece)>;

class Http {
 public:
  virtual ~Http() = default;
  virtual HttpResponse Get(const std::string& url, const HttpOptions& options = {}) = 0;
  // Get with the body handed to `sink` as it arrives instead of kept in the answer (whose body
  // stays empty), so a large answer is never held whole. The pieces are the body only of an
  // answer that came whole; one that failed may have given some first. By default the body
  // arrives whole and is handed over at once.
  virtual HttpResponse GetStreamed(const std::string& url, const HttpBodySink& sink, const HttpOptions& options = {}) {
    HttpResponse response = Get(url, options);
    if (!response.body.empty()) sink(response.body);
    response.body = {};
    return response;
  }
  // Body is sent as application/x-www-form-urlencoded; redirects are not followed.
  virtual HttpResponse PostForm(const std::string& url, const std::string& body,
                                const HttpOptions& options = {}) = 0;
};

}  // namespace vq
