/*
 * Records each request and answers it from a fixed route for its URL, whatever the method, or else
 * from the handler. Without either, the caller gets a default response.
 */
#include "platform/fake/fake_http.h"

namespace vq {

void FakeHttp::Serve(const std::string& url, std::string body, int status) {
  std::lock_guard lock(mutex_);
  routes_[url] = HttpResponse{true, status, std::move(body)};
}

void FakeHttp::SetHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

HttpResponse FakeHttp::Get(const std::string& url, const HttpOptions&) { return Answer({"GET", url, {}}); }

HttpResponse FakeHttp::PostForm(const std::string& url, const std::string& body, const HttpOptions&) {
  return Answer({"POST", url, body});
}

HttpResponse FakeHttp::Answer(HttpRequestRecord request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so unanswered requests are listed too.
    requests_.push_back(request);
    if (auto it = routes_.find(request.url); it != routes_.end()) return it->second;
    // Copied so that it runs outside the lock and may call Serve() or requests() itself.
    handler = handler_;
  }
  return handler ? handler(request) : HttpResponse{};
}

std::vector<HttpRequestRecord> FakeHttp::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace vq
