// A small WinINet HTTP client for builds whose platform layer has none yet (see platform_seam.h):
// GET and form POST with the system's proxy settings, time-outs and a size limit.
#include "platform_seam.h"

#ifndef VELQUIST_HAS_WIN32_SERVICES
#include <windows.h>
#include <wininet.h>

#include <string>

namespace vq::app {
namespace {

// Closes its WinINet handle when it goes out of scope. In Send the request, connection and session
// are declared from outer to inner, so they close in the reverse order on every return. A copy
// would close the same handle twice.
struct InternetHandle {
  HINTERNET h = nullptr;
  ~InternetHandle() {
    if (h) InternetCloseHandle(h);
  }
};

// Widens byte by byte and decodes no UTF-8, so the URL has to be plain ASCII, with anything else
// percent-escaped.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class WinInetHttp final : public Http {
 public:
  HttpResponse Get(const std::string& url, const HttpOptions& options) override { return Send(url, nullptr, options); }
  HttpResponse PostForm(const std::string& url, const std::string& body, const HttpOptions& options) override {
    return Send(url, &body, options);
  }

 private:
  // A null body means GET, any other a form POST, even an empty one. Each early return leaves
  // transportOk unset; a failed read may also leave part of the body, so callers must look at
  // transportOk first.
  static HttpResponse Send(const std::string& url, const std::string* body, const HttpOptions& options) {
    HttpResponse response;
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    wchar_t host[256] = {}, path[2048] = {};
    parts.lpszHostName = host;
    // One less than the buffer, for the terminator. A longer host or path makes InternetCrackUrlW
    // fail, so the URL is refused and not cut short.
    parts.dwHostNameLength = 255;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2047;
    const std::wstring wideUrl = Wide(url);
    if (!InternetCrackUrlW(wideUrl.c_str(), 0, 0, &parts)) return response;
    InternetHandle session{InternetOpenW(L"Vel Quist", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
    if (!session.h) return response;
    DWORD connectMs = static_cast<DWORD>(options.connectTimeoutMs), transferMs = static_cast<DWORD>(options.transferTimeoutMs);
    InternetSetOptionW(session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof(connectMs));
    InternetSetOptionW(session.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &transferMs, sizeof(transferMs));
    InternetSetOptionW(session.h, INTERNET_OPTION_SEND_TIMEOUT, &transferMs, sizeof(transferMs));
    InternetHandle connection{InternetConnectW(session.h, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0)};
    if (!connection.h) return response;
    const bool https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    // A POST hands a redirect's status back to the caller, since following it could repeat the
    // request without its form; a GET follows redirects.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES |
                  (https ? INTERNET_FLAG_SECURE : 0) | (body ? INTERNET_FLAG_NO_AUTO_REDIRECT : 0);
    InternetHandle request{HttpOpenRequestW(connection.h, body ? L"POST" : L"GET", path, nullptr, nullptr, nullptr, flags, 0)};
    if (!request.h) return response;
    const wchar_t* headers = body ? L"Content-Type: application/x-www-form-urlencoded\r\n" : nullptr;
    // The length -1 tells WinINet to count the zero-terminated headers itself.
    if (!HttpSendRequestW(request.h, headers, headers ? static_cast<DWORD>(-1L) : 0,
                          body ? const_cast<char*>(body->data()) : nullptr, body ? static_cast<DWORD>(body->size()) : 0))
      return response;
    DWORD status = 0, size = sizeof(status);
    if (!HttpQueryInfoW(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return response;
    char buffer[16384];
    for (;;) {
      DWORD got = 0;
      if (!InternetReadFile(request.h, buffer, sizeof(buffer), &got)) return response;
      if (got == 0) break;
      // Checked before appending: with a limit of 20000, a second full block would make 32768, and
      // the whole body is dropped. A body of exactly the limit passes.
      if (response.body.size() + got > options.maxBodyBytes) {
        response.body.clear();
        return response;
      }
      response.body.append(buffer, got);
    }
    // Set for any HTTP status, 404 included: it says that an answer arrived whole, not that it was
    // a good one.
    response.transportOk = true;
    response.status = static_cast<int>(status);
    return response;
  }
};

}  // namespace

Http* SeamHttp() {
  static WinInetHttp http;
  return &http;
}

}  // namespace vq::app
#endif
