// The HTTP of a running check: every request waits at most the time left of the check's network
// deadline, and every failed request is recorded as a check problem naming what was asked for.
// Requests of other threads (the customisation poller between checks) pass through unchanged.
#pragma once

#include "platform/http.h"

namespace vq {

class CheckHttp final : public Http {
 public:
  explicit CheckHttp(Http* inner) : inner_(inner) {}
  HttpResponse Get(const std::string& url, const HttpOptions& options = {}) override;
  HttpResponse GetStreamed(const std::string& url, const HttpBodySink& sink, const HttpOptions& options = {}) override;
  HttpResponse PostForm(const std::string& url, const std::string& body, const HttpOptions& options = {}) override;

 private:
  template <typename Send>
  HttpResponse Request(const std::string& url, HttpOptions options, Send send);
  Http* inner_;
};

// What a request to `url` was for, in the user's terms: "catalogue announcement", ...
std::string RequestPurpose(const std::string& url);

}  // namespace vq
