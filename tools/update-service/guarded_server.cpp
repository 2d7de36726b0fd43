#include "guarded_server.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vq::service {
namespace {

using Clock = std::chrono::steady_clock;

// Waits are cut into slices so that a stopping server is noticed at once.
constexpr auto kSlice = std::chrono::milliseconds(100);
// Room for what a client sends after its header, read together with it.
constexpr std::size_t kReadBytes = 4096;

// Why the request being read could not be read on: it came too slowly, or it is longer than
// its budget.
enum class ReadFailure { None, TimedOut, TooLong };

// Set on the thread that runs a connection: refuse it at once (too many open), or close it
// once its answer is written (its body was refused, perhaps unread); why a read failed.
thread_local bool t_refuseConnection = false;
thread_local bool t_closeAfterAnswer = false;
thread_local ReadFailure t_readFailure = ReadFailure::None;

// Runs each connection on a thread of its own, at most `limit` at once; a connection past the
// limit is run on the accepting thread, marked to be refused.
class ConnectionQueue final : public httplib::TaskQueue {
 public:
  explicit ConnectionQueue(int limit) : limit_(static_cast<std::size_t>(std::max(limit, 1))) {}

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      if (busy_ < limit_) {
        ++busy_;
        jobs_.push_back(std::move(fn));
        if (jobs_.size() > idle_) threads_.emplace_back([this] { Work(); });
        cond_.notify_one();
        return;
      }
    }
    t_refuseConnection = true;
    fn();
    t_refuseConnection = false;
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cond_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      cond_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopping, and nothing left to serve
      std::function<void()> fn = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      fn();
      lock.lock();
      --busy_;
    }
  }

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t busy_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

bool AddressOf(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(sock, raw, &length) : getsockname(sock, raw, &length)) != 0) return false;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  } else {
    return false;
  }
  ip = text;
  return true;
}

// One connection's stream: every wait is bounded by the read time-out and by the deadline of
// the request being read or answered, and no request reads more than its budget.
class GuardedStream final : public httplib::Stream {
 public:
  GuardedStream(int sock, const ServerLimits& limits, const std::atomic<socket_t>& listener)
      : sock_(sock), limits_(limits), listener_(listener), buffer_(limits.maxHeaderBytes + kReadBytes) {}

  // Before each request of the connection.
  void BeginRequest() {
    readDeadline_ = Clock::now() + std::chrono::seconds(limits_.requestTimeoutSeconds);
    answering_ = false;
    budget_ = limits_.maxBodyBytes + limits_.maxHeaderBytes;
    t_readFailure = ReadFailure::None;
  }

  // Waits for a next request on a kept-alive connection.
  bool AwaitRequest(int seconds) {
    return pos_ < length_ || Wait(POLLIN, Clock::now() + std::chrono::seconds(seconds));
  }

  // Reads ahead until the request's header has ended; false when it is longer or has more lines
  // than the limits allow. A header cut short by the client or by a time-out is left for the
  // request's own reading to fail on.
  bool HeaderFits() {
    std::size_t scanned = 0;  // of the bytes at pos_, those searched for line ends
    int lines = 0;
    for (;;) {
      for (; pos_ + scanned < length_; ++scanned) {
        if (buffer_[pos_ + scanned] != '\n') continue;
        // The request line and the blank line that ends the header are no header lines.
        if (scanned >= 3 && std::memcmp(&buffer_[pos_ + scanned - 3], "\r\n\r\n", 4) == 0) return true;
        if (++lines > limits_.maxHeaderLines + 1) return false;
      }
      if (scanned >= limits_.maxHeaderBytes) return false;
      if (pos_ > 0) {  // the header is read into one piece of the buffer
        std::memmove(buffer_.data(), buffer_.data() + pos_, length_ - pos_);
        length_ -= pos_;
        pos_ = 0;
      }
      if (Fill(buffer_.size() - length_) <= 0) return true;
    }
  }

  bool is_readable() const override { return pos_ < length_ || Wait(POLLIN, readDeadline_); }
  bool is_writable() const override { return Wait(POLLOUT, answering_ ? writeDeadline_ : WriteDeadline()); }

  ssize_t read(char* ptr, std::size_t size) override {
    if (pos_ == length_) {
      pos_ = length_ = 0;
      const ssize_t n = Fill(kReadBytes);
      if (n <= 0) return n;
    }
    const std::size_t n = std::min(size, length_ - pos_);
    std::memcpy(ptr, buffer_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    if (!answering_) {
      writeDeadline_ = WriteDeadline();
      answering_ = true;
    }
    if (!Wait(POLLOUT, writeDeadline_)) return -1;
    const ssize_t n = send(sock_, ptr, size, MSG_NOSIGNAL);
    return n < 0 ? -1 : n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock_, false, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  Clock::time_point WriteDeadline() const { return Clock::now() + std::chrono::seconds(limits_.requestTimeoutSeconds); }

  // Receives at most `room` bytes after those held, within the request's budget: the count, 0
  // when the client closed, -1 on a failure (noted in t_readFailure).
  ssize_t Fill(std::size_t room) {
    if (budget_ == 0) {
      t_readFailure = ReadFailure::TooLong;
      return -1;
    }
    if (!Wait(POLLIN, readDeadline_)) return -1;
    const ssize_t n = recv(sock_, buffer_.data() + length_, std::min(room, budget_), 0);
    if (n <= 0) return n < 0 ? -1 : 0;
    budget_ -= static_cast<std::size_t>(n);
    length_ += static_cast<std::size_t>(n);
    return n;
  }

  // Until the socket is ready, the read time-out passes, the deadline passes or the server stops.
  bool Wait(short events, Clock::time_point deadline) const {
    const auto end = std::min(deadline, Clock::now() + std::chrono::seconds(limits_.readTimeoutSeconds));
    while (listener_ != INVALID_SOCKET) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) {
        t_readFailure = ReadFailure::TimedOut;
        return false;
      }
      pollfd p{sock_, events, 0};
      const int ready = poll(&p, 1, static_cast<int>(std::min(left, std::chrono::milliseconds(kSlice)).count()));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
    return false;
  }

  const int sock_;
  const ServerLimits& limits_;
  const std::atomic<socket_t>& listener_;
  Clock::time_point readDeadline_{};
  Clock::time_point writeDeadline_{};
  bool answering_ = false;
  std::size_t budget_ = 0;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
};

// After an answer that leaves part of the request unread: stop sending, take in (and drop) a
// little of what the client still sends, so that closing does not reset the connection before
// the client has read the answer.
void CloseGently(int sock) {
  shutdown(sock, SHUT_WR);
  char sink[4096];
  std::size_t drained = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(250);
  while (drained < (1u << 20) && Clock::now() < end) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = recv(sock, sink, sizeof sink, 0);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
}

void Refuse(int sock) {
  static constexpr char kBusy[] =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
      "Retry-After: 1\r\nConnection: close\r\n\r\nbusy\n";
  [[maybe_unused]] const ssize_t sent = send(sock, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void RefuseHeader(int sock) {
  static constexpr char kTooLarge[] =
      "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain\r\nContent-Length: 24\r\n"
      "Connection: close\r\n\r\nthe header is too large\n";
  [[maybe_unused]] const ssize_t sent = send(sock, kTooLarge, sizeof kTooLarge - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool CarriesBody(const httplib::Request& req) {
  const std::string length = req.get_header_value("Content-Length");
  return req.has_header("Transfer-Encoding") || (!length.empty() && length.find_first_not_of('0') != std::string::npos);
}

// The answer to a body that could not be read whole, by why not: too large, too late, or as the
// library judged it (malformed, cut short, in a broken coding).
void AnswerBodyFailure(bool tooLarge, httplib::Response& res) {
  if (tooLarge || t_readFailure == ReadFailure::TooLong) {
    res.status = 413;
    res.set_content("the request is too large\n", "text/plain");
  } else if (t_readFailure == ReadFailure::TimedOut) {
    res.status = 408;
    res.set_content("the request did not arrive in time\n", "text/plain");
  } else {
    if (res.status < 400) res.status = 400;
    res.set_content("the request body cannot be read\n", "text/plain");
  }
}

// A declared body over the limit is answered at once, before a byte of it is read.
httplib::Server::HandlerResponse RefuseLongBodies(std::size_t limit, const httplib::Request& req,
                                                  httplib::Response& res) {
  const std::string declared = req.get_header_value("Content-Length");
  if (declared.empty() || declared.find_first_not_of("0123456789") != std::string::npos) {
    return httplib::Server::HandlerResponse::Unhandled;
  }
  if (declared.size() <= 19 && std::stoull(declared) <= limit) return httplib::Server::HandlerResponse::Unhandled;
  res.status = 413;
  res.set_header("Connection", "close");
  res.set_content("the request body is longer than " + std::to_string(limit) + " bytes\n", "text/plain");
  t_closeAfterAnswer = true;
  return httplib::Server::HandlerResponse::Handled;
}

class GuardedServer final : public httplib::Server {
 public:
  // The library listens with a backlog of 5: a burst of connections would wait for SYN retries.
  void WidenBacklog() { ::listen(svr_sock_, 256); }

  explicit GuardedServer(const ServerLimits& limits) : limits_(limits) {
    // SO_REUSEADDR alone: a restart need not wait for old connections, but a second listener
    // on the same port is refused (the library's default, SO_REUSEPORT, would share it).
    set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_read_timeout(limits_.readTimeoutSeconds, 0);
    set_write_timeout(limits_.readTimeoutSeconds, 0);
    set_payload_max_length(limits_.maxBodyBytes);
    const std::size_t limit = limits_.maxBodyBytes;
    set_pre_routing_handler([limit](const httplib::Request& req, httplib::Response& res) {
      return RefuseLongBodies(limit, req, res);
    });
    // A client that waits for "100 Continue" is told at once, before it sends the body.
    set_expect_100_continue_handler([limit](const httplib::Request& req, httplib::Response& res) {
      return RefuseLongBodies(limit, req, res) == HandlerResponse::Handled ? 413 : 100;
    });
    // A body the library could not read (the handlers' own reading answers for itself) is
    // answered with the reason; after any refusal of a body the connection ends, since what is
    // left of the body would otherwise be read as the next request.
    set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
      if (res.status == 400 && t_readFailure != ReadFailure::None) AnswerBodyFailure(false, res);
      if (res.status >= 400 && CarriesBody(req)) {
        res.set_header("Connection", "close");
        t_closeAfterAnswer = true;
      }
    });
    const int connections = limits_.maxConnections;
    new_task_queue = [connections] { return new ConnectionQueue(connections); };
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    bool ok = false;
    bool gently = false;
    if (t_refuseConnection) {
      Refuse(sock);
    } else {
      GuardedStream stream(sock, limits_, svr_sock_);
      for (std::size_t count = keep_alive_max_count_; count > 0; --count) {
        if (svr_sock_ == INVALID_SOCKET || !stream.AwaitRequest(static_cast<int>(keep_alive_timeout_sec_))) break;
        stream.BeginRequest();
        t_closeAfterAnswer = false;
        if (!stream.HeaderFits()) {
          RefuseHeader(sock);
          gently = true;
          break;
        }
        bool closed = false;
        ok = process_request(stream, count == 1, closed, nullptr);
        if (t_closeAfterAnswer) gently = true;
        if (!ok || closed || gently) break;
      }
    }
    if (gently) {
      CloseGently(sock);
    } else {
      shutdown(sock, SHUT_RDWR);
    }
    close(sock);
    return ok;
  }

  const ServerLimits limits_;
};

}  // namespace

bool ReadFormBody(const httplib::ContentReader& reader, std::size_t limit, std::string& body, httplib::Response& res) {
  bool tooLarge = false;
  const bool whole = reader([&](const char* data, std::size_t length) {
    tooLarge = body.size() + length > limit;
    if (tooLarge) return false;
    body.append(data, length);
    return true;
  });
  if (!whole) AnswerBodyFailure(tooLarge, res);
  return whole;
}

std::unique_ptr<httplib::Server> MakeGuardedServer(const ServerLimits& limits) {
  return std::make_unique<GuardedServer>(limits);
}

int BindGuardedServer(httplib::Server& server, const std::string& host, int port, std::string& error) {
  errno = 0;
  const int bound = port == 0 ? server.bind_to_any_port(host) : server.bind_to_port(host, port) ? port : -1;
  if (bound <= 0) {
    const int why = errno;
    error = "cannot listen on " + host + ":" + std::to_string(port);
    if (why == EADDRINUSE) {
      error += ": the port is in use";
    } else if (why != 0) {
      error += std::string(": ") + std::strerror(why);
    }
    return -1;
  }
  if (auto* guarded = dynamic_cast<GuardedServer*>(&server)) guarded->WidenBacklog();
  return bound;
}

}  // namespace vq::service
