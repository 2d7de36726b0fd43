#include "shell/check_http.h"

#include <algorithm>
#include <climits>

#include "pipeline/check_problems.h"

namespace vq {

std::string RequestPurpose(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == "sf.php") return "catalogue announcement";
  if (name == "ini_request.php") return "rule file offer";
  if (name == "customize_results.php") return "customisation sync";
  if (name == "server.php") return "results query";
  return "download";
}

template <typename Send>
HttpResponse CheckHttp::Request(const std::string& url, HttpOptions options, Send send) {
  const int left = RemainingNetworkMs();
  if (left <= 0) {
    RecordCheckProblem({CheckProblemKind::DeadlinePassed, RequestPurpose(url)});
    return {};
  }
  if (left != INT_MAX) {
    options.connectTimeoutMs = std::min(options.connectTimeoutMs, left);
    options.transferTimeoutMs = std::min(options.transferTimeoutMs, left);
    options.totalTimeoutMs = options.totalTimeoutMs > 0 ? std::min(options.totalTimeoutMs, left) : left;
  }
  HttpResponse response = send(options);
  if (!response.transportOk)
    // A request cut off by the deadline failed because the check ran out of time.
    RecordCheckProblem({NetworkDeadlineReached() ? CheckProblemKind::DeadlinePassed : CheckProblemKind::ServiceUnreachable,
                        RequestPurpose(url)});
  else if (response.status != 200)
    RecordCheckProblem({CheckProblemKind::ServiceStatus, RequestPurpose(url), response.status});
  return response;
}

HttpResponse CheckHttp::Get(const std::string& url, const HttpOptions& options) {
  if (!inner_) return {};
  return Request(url, options, [&](const HttpOptions& o) { return inner_->Get(url, o); });
}

HttpResponse CheckHttp::GetStreamed(const std::string& url, const HttpBodySink& sink, const HttpOptions& options) {
  if (!inner_) return {};
  return Request(url, options, [&](const HttpOptions& o) { return inner_->GetStreamed(url, sink, o); });
}

HttpResponse CheckHttp::PostForm(const std::string& url, const std::string& body, const HttpOptions& options) {
  if (!inner_) return {};
  return Request(url, options, [&](const HttpOptions& o) { return inner_->PostForm(url, body, o); });
}

}  // namespace vq
