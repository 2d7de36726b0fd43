/*
 * Serves HTTP answers from a thread of its own: the constructor opens a listening socket on
 * loopback and starts Serve, which accepts a client and hands it to Answer. Answer reads one
 * request, records it, calls the handler on the server's thread, sends the reply, records how that
 * went and closes the connection before the next client is accepted. The request and answer lists
 * are shared with the test's thread under `mutex_`. The waits check `stop_` between short steps,
 * which lets the destructor join the thread.
 */
#include "support/loopback_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketLength = int;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketLength = socklen_t;
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>

namespace vq::testing {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
struct WinsockUser {
  WinsockUser() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};
#else
using Socket = int;
void CloseSocket(Socket s) { close(s); }
#endif

Socket ToSocket(std::intptr_t s) { return static_cast<Socket>(s); }

// Waits up to `ms` for `s` to become readable.
bool Readable(Socket s, int ms) {
  // 1500 ms would become 1 s and 500000 µs. A timeout and a failed select both give false. A
  // connection closed by the client counts as readable, and recv then returns 0.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  return select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &wait) > 0;
}

bool Writable(Socket s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  return select(static_cast<int>(s) + 1, nullptr, &set, nullptr, &wait) > 0;
}

std::size_t ContentLength(const std::string& head) {
  // Header names ignore case, hence the lowered copy. The line break in the search text keeps
  // X-Content-Length from matching, and 17 is that text's length. A missing or non-numeric length
  // gives 0.
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return static_cast<std::size_t>(std::strtoul(lower.c_str() + at + 17, nullptr, 10));
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
#ifdef _WIN32
  static WinsockUser winsock;
#endif
  const Socket s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below, so servers can
  // run side by side.
  address.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(s, 16);
  SocketLength length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  listener_ = static_cast<std::intptr_t>(s);
  // Started last, because Serve uses `listener_`. The socket is listening by now, so a client may
  // connect as soon as the constructor returns.
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The order matters: the thread ends only once it sees the flag, and it uses the listener until
  // it has been joined.
  stop_ = true;
  thread_.join();
  CloseSocket(ToSocket(listener_));
}

std::string LoopbackServer::Url(std::string_view path) const {
  // `path` is appended as it is, so it must bring its own leading slash.
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<LoopbackServer::Answered> LoopbackServer::Answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

std::string LoopbackServer::HttpAnswer(int status, std::string_view body, std::string_view contentType) {
  std::string answer = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") + "\r\n";
  answer += "Content-Type: " + std::string(contentType) + "\r\n";
  answer += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  answer += body;
  return answer;
}

std::string LoopbackServer::BodyOf(const std::string& request) {
  // Cuts at the first blank line, so later ones stay in the body; a request without one gives an
  // empty body.
  const auto at = request.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : request.substr(at + 4);
}

void LoopbackServer::Serve() {
  const Socket listener = ToSocket(listener_);
  while (!stop_) {
    // Waits in short steps, since a blocking accept would not notice `stop_`.
    if (!Readable(listener, 20)) continue;
    const Socket client = accept(listener, nullptr, nullptr);
    Answer(static_cast<std::intptr_t>(client));
  }
}

void LoopbackServer::Answer(std::intptr_t handle) {
  const Socket client = ToSocket(handle);
  std::string request;
  char buffer[4096];
  // After ten seconds, or when the client hangs up, the handler still gets whatever has arrived,
  // perhaps an incomplete request.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::size_t headEnd = std::string::npos;
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    // With 100 bytes before the blank line and a Content-Length of 20, the request is whole at 124
    // bytes.
    if (headEnd != std::string::npos && request.size() >= headEnd + 4 + ContentLength(request.substr(0, headEnd)))
      break;
    if (!Readable(client, 20)) continue;
    const int n = static_cast<int>(recv(client, buffer, sizeof buffer, 0));
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
    // Searches all that has arrived, because the blank line may be split between two reads.
    if (headEnd == std::string::npos) headEnd = request.find("\r\n\r\n");
  }
  {
    // The lock ends before the handler runs, so a handler may call Requests() without a deadlock
    // and finds its own request there.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  const Reply reply = handler_(request);
  // A delay of 25 ms takes three steps, about 30 ms.
  for (int waited = 0; waited < reply.delayMs && !stop_; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
#ifdef MSG_NOSIGNAL
  const int flags = MSG_NOSIGNAL;  // a client that hung up must not end the test program
#else
  const int flags = 0;
#endif
  std::size_t sent = 0;
  bool refused = false;
  while (!stop_ && sent < reply.bytes.size()) {
    if (reply.trickleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.trickleMs));
    // send may take less than it is offered, so the rest is worked out anew on each pass.
    const std::size_t piece = reply.trickleMs > 0 ? 1 : reply.bytes.size() - sent;
    const int n = static_cast<int>(send(client, reply.bytes.data() + sent, static_cast<int>(piece), flags));
    if (n <= 0) {
      refused = true;
      break;
    }
    sent += static_cast<std::size_t>(n);
  }
  // Waits for room rather than blocking in send: a client that stopped reading but never
  // closes must not hold the server.
  const std::string& piece = reply.endlessPiece;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kEndlessLimitSeconds);
  // `sent` still holds the bytes of the plain answer, so they count towards the limit.
  for (std::size_t at = 0; !refused && !piece.empty() && !stop_ && sent < kEndlessLimitBytes &&
                           std::chrono::steady_clock::now() < giveUp;) {
    if (at == 0 && reply.endlessPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.endlessPauseMs));
    if (!Writable(client, 20)) continue;
    const int n = static_cast<int>(send(client, piece.data() + at, static_cast<int>(piece.size() - at), flags));
    if (n <= 0) {
      refused = true;
      break;
    }
    sent += static_cast<std::size_t>(n);
    // Goes on inside the piece after a partial send: at 4 of 10 bytes, taking 6 more wraps to 0,
    // and the next round starts with the pause.
    at = (at + static_cast<std::size_t>(n)) % piece.size();
  }
  {
    std::lock_guard lock(mutex_);
    // `refused` means that a send failed; reaching a limit or stopping leaves it false. Recording
    // comes before the close, so a client that reads until the connection ends finds its answer
    // listed.
    answers_.push_back({sent, refused});
  }
  CloseSocket(client);
}

}  // namespace vq::testing
