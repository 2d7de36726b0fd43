#include <curl/curl.h>

#include <mutex>

#include "base/url.h"
#include "base/utf.h"
#include "platform/native_http.h"

namespace vq {
namespace {

// Redirects a GET may follow; the service's addresses have none, a proxy or a moved host may.
constexpr long kMaxRedirects = 5;

// Room beyond the announced length, so a caller that ends the body with a terminator of its
// own (the in-place XML parse) does not make a second copy of a large answer.
constexpr std::size_t kBodySlack = 16;

struct Sink {
  CURL* curl;
  std::string* body;
  std::size_t limit;
  const HttpBodySink* stream = nullptr;  // takes the body instead of `body`
  std::size_t received = 0;
  bool overflow = false;
  bool sized = false;
};

// Sizes the body once from the announced length, instead of growing it by doubling; an
// announced length above the limit is left to the limit check.
void Reserve(Sink& sink) {
  sink.sized = true;
  curl_off_t length = -1;
  if (curl_easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return;
  if (length > 0 && static_cast<std::size_t>(length) <= sink.limit)
    sink.body->reserve(static_cast<std::size_t>(length) + kBodySlack);
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (bytes > sink.limit - sink.received) {
    sink.overflow = true;
    return 0;  // curl ends the transfer with a write error
  }
  sink.received += bytes;
  if (sink.stream) {
    (*sink.stream)(std::string_view(data, bytes));
    return bytes;
  }
  if (!sink.sized) Reserve(sink);
  sink.body->append(data, bytes);
  return bytes;
}

class CurlHttp final : public Http {
 public:
  // The static in NativeHttp runs this once, before the first easy handle is made.
  CurlHttp() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  HttpResponse Get(const std::string& url, const HttpOptions& options) override {
    return Perform(url, nullptr, options);
  }

  HttpResponse GetStreamed(const std::string& url, const HttpBodySink& sink, const HttpOptions& options) override {
    return Perform(url, nullptr, options, &sink);
  }

  HttpResponse PostForm(const std::string& url, const std::string& body, const HttpOptions& options) override {
    return Perform(url, &body, options);
  }

 private:
  static HttpResponse Perform(const std::string& url, const std::string* form, const HttpOptions& options,
                              const HttpBodySink* stream = nullptr) {
    HttpResponse response;
    // Only plain http and https addresses: no other scheme, no user name or password, nothing
    // that could change the request.
    if (!IsWebAddress(Utf8ToUtf16(url))) return response;
    CURL* curl = curl_easy_init();
    if (!curl) return response;
    Sink sink{curl, &response.body, options.maxBodyBytes, stream};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    // The whole exchange ends after connecting plus transferring, so a trickling answer cannot
    // hold the caller longer than both time-outs together, nor past the caller's own limit.
    long total = static_cast<long>(options.connectTimeoutMs) + static_cast<long>(options.transferTimeoutMs);
    if (options.totalTimeoutMs > 0 && options.totalTimeoutMs < total) total = options.totalTimeoutMs;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (form) {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    } else {
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || sink.overflow) {
      response.body.clear();
      return response;
    }
    response.transportOk = true;
    response.status = static_cast<int>(status);
    return response;
  }
};

}  // namespace

Http& NativeHttp() {
  static CurlHttp http;
  return http;
}

}  // namespace vq
