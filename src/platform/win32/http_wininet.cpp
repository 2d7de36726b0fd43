// HTTP through the system's internet functions, with the proxy settings the user configured
// for the system (or, under Wine, its http_proxy variable).
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "base/url.h"
#include "base/utf.h"
#include "platform/native_http.h"
#include "platform/win32/connection_guard_win32.h"

namespace vq {
namespace {

using Clock = std::chrono::steady_clock;

class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_) InternetCloseHandle(handle_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

void SetTimeout(HINTERNET handle, DWORD option, long long ms) {
  DWORD value = static_cast<DWORD>(ms < 1 ? 1 : ms);
  InternetSetOptionW(handle, option, &value, sizeof value);
}

// The parts of an address the connection needs; false when it is no http or https address.
struct Target {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring object;  // path and query, without a fragment
  bool secure = false;
};

bool Crack(const std::string& url, Target& target) {
  const Text text = Utf8ToUtf16(url);
  if (!IsWebAddress(text)) return false;
  const std::wstring wide(text.begin(), text.end());
  std::wstring host(wide.size() + 1, L'\0'), path(wide.size() + 1, L'\0'), extra(wide.size() + 1, L'\0');
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = static_cast<DWORD>(host.size());
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (!InternetCrackUrlW(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  if (target.host.empty()) return false;
  target.port = parts.nPort;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  target.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  std::wstring query(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  query = query.substr(0, query.find(L'#'));
  if (target.object.empty()) target.object = L"/";
  target.object += query;
  return true;
}

// The announced body length; none when the answer does not say (chunked, or read to the close).
bool ContentLength(HINTERNET request, unsigned long long& length) {
  wchar_t buffer[32] = {};
  DWORD size = sizeof buffer;
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, buffer, &size, nullptr)) return false;
  wchar_t* end = nullptr;
  length = std::wcstoull(buffer, &end, 10);
  return end != buffer;
}

// The status of the answer; none when there was no status line (a connection closed before
// answering, or an HTTP/0.9 answer), which is no answer at all.
bool StatusOf(HINTERNET request, DWORD& status) {
  wchar_t version[16] = {};
  DWORD size = sizeof version;
  if (!HttpQueryInfoW(request, HTTP_QUERY_VERSION, version, &size, nullptr) || std::wcsncmp(version, L"HTTP/1.", 7) != 0)
    return false;
  size = sizeof status;
  return HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
         status >= 100 && status <= 999;
}

class WinInetHttp final : public Http {
 public:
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
    Target target;
    if (!Crack(url, target)) return response;
    // The whole exchange ends after connecting plus transferring, or at the caller's own limit,
    // as on the other builds. No single wait is longer than that limit either.
    HttpOptions bounded = options;
    auto total = std::chrono::milliseconds(options.connectTimeoutMs) + std::chrono::milliseconds(options.transferTimeoutMs);
    if (options.totalTimeoutMs > 0) {
      total = std::min(total, std::chrono::milliseconds(options.totalTimeoutMs));
      bounded.connectTimeoutMs = std::min(options.connectTimeoutMs, options.totalTimeoutMs);
      bounded.transferTimeoutMs = std::min(options.transferTimeoutMs, options.totalTimeoutMs);
    }
    const auto deadline = Clock::now() + total;

    InternetHandle session(InternetOpenW(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return response;
    SetTimeout(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, bounded.connectTimeoutMs);
    SetTimeout(session.get(), INTERNET_OPTION_SEND_TIMEOUT, bounded.transferTimeoutMs);
    SetTimeout(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, bounded.transferTimeoutMs);
    // One attempt: a failed connection is not tried again behind the caller's back.
    DWORD retries = 1;
    InternetSetOptionW(session.get(), INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries);

    InternetHandle connection(InternetConnectW(session.get(), target.host.c_str(), target.port, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return response;
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                  INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH;
    if (target.secure) flags |= INTERNET_FLAG_SECURE;
    if (form) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    InternetHandle request(HttpOpenRequestW(connection.get(), form ? L"POST" : L"GET", target.object.c_str(),
                                            nullptr, nullptr, nullptr, flags, 0));
    if (!request) return response;
    SetTimeout(request.get(), INTERNET_OPTION_CONNECT_TIMEOUT, bounded.connectTimeoutMs);
    SetTimeout(request.get(), INTERNET_OPTION_SEND_TIMEOUT, bounded.transferTimeoutMs);
    SetTimeout(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, bounded.transferTimeoutMs);
    // Goes before the handles do: an answer given up on is never read on when they close.
    std::vector<Server> servers = ProxiesOf(session.get());
    servers.push_back({target.host, target.port});
    ConnectionGuard guard(std::move(servers), deadline);

    static const wchar_t kFormHeader[] = L"Content-Type: application/x-www-form-urlencoded\r\n";
    const BOOL sent =
        form ? HttpSendRequestW(request.get(), kFormHeader, static_cast<DWORD>(-1L),
                                const_cast<char*>(form->data()), static_cast<DWORD>(form->size()))
             : HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0);
    if (!sent) return response;

    DWORD status = 0;
    if (!StatusOf(request.get(), status)) return response;
    unsigned long long announced = 0;
    const bool hasLength = ContentLength(request.get(), announced);
    if (hasLength && announced > options.maxBodyBytes) return response;

    std::string body;  // unless `stream` takes it
    std::size_t received = 0;
    char buffer[16384];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return response;
      // No single read may wait past the end of the exchange.
      SetTimeout(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT,
                 left < bounded.transferTimeoutMs ? left : bounded.transferTimeoutMs);
      DWORD read = 0;
      if (!InternetReadFile(request.get(), buffer, sizeof buffer, &read)) return response;
      if (read == 0) break;
      if (read > options.maxBodyBytes - received) return response;
      received += read;
      if (stream) (*stream)(std::string_view(buffer, read));
      else body.append(buffer, read);
    }
    guard.Completed();
    // An answer that ended before its announced length broke off.
    if (hasLength && received != announced) return response;
    response.transportOk = true;
    response.status = static_cast<int>(status);
    response.body = std::move(body);
    return response;
  }
};

}  // namespace

Http& NativeHttp() {
  static WinInetHttp http;
  return http;
}

}  // namespace vq
