/*
 * Answers HTTP requests from memory: Get and PostForm each build a record for Answer, which tries
 * the fixed routes by exact URL, whatever the method, and then the handler.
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

HttpResponse FakeHttp::Get(const std::string& url, const HttpOptions& options) {
  return Answer({"GET", url, {}, options});
}

HttpResponse FakeHttp::PostForm(const std::string& url, const std::string& body, const HttpOptions& options) {
  return Answer({"POST", url, body, options});
}

HttpResponse FakeHttp::Answer(HttpRequestRecord request) {
  const std::size_t cap = request.options.maxBodyBytes;
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so requests that get no answer are listed too.
    requests_.push_back(request);
    if (auto it = routes_.find(request.url); it != routes_.end())
      return it->second.body.size() > cap ? HttpResponse{} : it->second;
    // Copied to run unlocked: a handler may call Serve or requests(), which take this mutex.
    handler = handler_;
  }
  if (!handler) return {};
  HttpResponse response = handler(request);
  // With a cap of 10, a 10-byte body passes and an 11-byte one becomes a default response.
  return response.body.size() > cap ? HttpResponse{} : response;
}

std::vector<HttpRequestRecord> FakeHttp::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace vq
