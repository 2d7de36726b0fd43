// An HTTP server on 127.0.0.1 for tests, one connection at a time, that answers every request
// with exactly the bytes its handler gives (or hangs up), so tests can see the request on the
// wire and feed the client malformed, delayed or broken answers. Works on both builds.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vq::testing {

class LoopbackServer {
 public:
  struct Reply {
    std::string bytes;  // written as they are; empty: the connection is closed without an answer
    int delayMs = 0;    // waited before answering
    int trickleMs = 0;  // waited before each byte of the answer: a service that answers slowly
    // Sent again and again after `bytes` while the client takes it: an answer that never ends.
    // The server gives up after kEndlessLimitBytes or kEndlessLimitSeconds, so that a client
    // that never stops taking it still ends.
    std::string endlessPiece;
    int endlessPauseMs = 0;  // waited before each piece
  };
  static constexpr std::size_t kEndlessLimitBytes = 256u << 20;
  static constexpr int kEndlessLimitSeconds = 20;
  // Gets the request as received: request line, headers and the Content-Length body.
  using Handler = std::function<Reply(const std::string& request)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string Url(std::string_view path) const;
  std::vector<std::string> Requests() const;
  // Each answer written, in order: its bytes sent, and whether the client stopped taking it
  // before it ended (or before the server gave up on an endless one).
  struct Answered {
    std::size_t bytes = 0;
    bool refused = false;
  };
  std::vector<Answered> Answers() const;

  // A whole HTTP/1.1 answer with a Content-Length and "Connection: close".
  static std::string HttpAnswer(int status, std::string_view body,
                                std::string_view contentType = "text/xml; charset=utf-8");
  // The body of a request as received (after the blank line).
  static std::string BodyOf(const std::string& request);

 private:
  void Serve();
  void Answer(std::intptr_t client);

  Handler handler_;
  std::intptr_t listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<Answered> answers_;
  std::thread thread_;
};

}  // namespace vq::testing
