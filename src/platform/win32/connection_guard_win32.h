// Ends the connection of an HTTP exchange that is given up (its answer too large, too late or
// broken) before the exchange's handles are closed, and at the exchange's deadline while a call
// still waits on the connection.
//
// Closing a request handle is not enough by itself: Wine's internet functions first read the
// rest of the answer, to keep the connection for another request, and an answer that never ends
// is then read for ever. Nor does a receive time-out set on the request after it was sent reach
// the connection there. Ending the connection at the socket makes every pending or later read
// of it fail at once, and closing the handles then reads nothing. On Windows it makes sure the
// connection ends and is never kept for reuse, whatever closing the handles does with the rest.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vq {

// A server an exchange connects to: the one its address names, or a proxy.
struct Server {
  std::wstring host;  // a name or an address, IPv6 in brackets or not
  INTERNET_PORT port = 0;
};

// The proxies a session's settings name ("host:port", "http=host:port https=host:port", with
// or without "http://"); none when it connects directly.
std::vector<Server> ProxiesOf(HINTERNET session);

// Shuts down, for reading and writing, every TCP connection of this process to one of
// `servers` (the exchange's own, and any kept for reuse, which the system then opens anew).
// The sockets stay open: their owner closes them.
void EndConnectionsTo(const std::vector<Server>& servers);

// One exchange: from its construction (before the request is sent) until Completed() or its
// destruction (before the handles are closed). Unless the answer was read to its end, the
// connection is ended when the guard goes, or at `deadline` if that comes first.
class ConnectionGuard {
 public:
  ConnectionGuard(std::vector<Server> servers, std::chrono::steady_clock::time_point deadline);
  ~ConnectionGuard();
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  // The answer came whole: its connection may be kept.
  void Completed();

 private:
  void Watch(std::chrono::steady_clock::time_point deadline);

  const std::vector<Server> servers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool over_ = false;  // completed or given up: the watch ends
  bool completed_ = false;
  std::thread watch_;
};

}  // namespace vq
