// An HTTP service for tests: answers from a handler, records every request.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/http.h"

namespace vq {

struct HttpRequestRecord {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::string body;
  HttpOptions options;  // as the caller gave them
};

class FakeHttp final : public Http {
 public:
  using Handler = std::function<HttpResponse(const HttpRequestRecord&)>;

  // Answers every request to exactly this URL (and method) with status 200 and `body`.
  void Serve(const std::string& url, std::string body, int status = 200);
  // Asked for URLs that Serve() does not know; the default answers "no connection". An answer
  // over the request's maxBodyBytes fails, as it does on the wire.
  void SetHandler(Handler handler);

  HttpResponse Get(const std::string& url, const HttpOptions& options = {}) override;
  HttpResponse PostForm(const std::string& url, const std::string& body, const HttpOptions& options = {}) override;

  std::vector<HttpRequestRecord> requests() const;

 private:
  HttpResponse Answer(HttpRequestRecord request);

  mutable std::mutex mutex_;
  std::map<std::string, HttpResponse> routes_;
  Handler handler_;
  std::vector<HttpRequestRecord> requests_;
};

}  // namespace vq
