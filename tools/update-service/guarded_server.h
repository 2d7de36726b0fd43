// The HTTP server of the reference service: the HTTP library's server with the limits that keep
// it answering under clients that are slow, greedy or hostile.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Server;
class ContentReader;
struct Response;
}  // namespace httplib

namespace vq::service {

struct ServerLimits {
  std::size_t maxBodyBytes = 4u << 20;  // a longer request body is refused before it is read
  int readTimeoutSeconds = 5;           // one read or write waits at most this long
  int requestTimeoutSeconds = 10;       // a whole request must arrive, and its answer leave, in this time
  int maxConnections = 64;              // served at once; one more is answered 503 and closed
  std::size_t maxHeaderBytes = 64u << 10;  // the request line and its header lines, in all
  int maxHeaderLines = 100;                // header lines after the request line
};

// A server that binds its port exclusively (a port in use is an error, not a shared port),
// answers a declared body longer than the limit with 413 without reading it, reads no request
// past the limit even without a declared length, answers a header past its limits with 431,
// drops a connection whose request or answer takes longer than the request time-out, and
// serves at most `maxConnections` at once. A body that could not be read whole is answered
// with the reason (408 too late, 413 too large, 400 otherwise), and a connection whose body was
// refused is closed after the answer: what is left of the body is never read as a request.
std::unique_ptr<httplib::Server> MakeGuardedServer(const ServerLimits& limits);

// Reads a form body of at most `limit` bytes into `body` through a handler's content reader. When
// it cannot, answers `res` with the reason and returns false. Only on a server made above.
bool ReadFormBody(const httplib::ContentReader& reader, std::size_t limit, std::string& body, httplib::Response& res);

// Binds a server made by MakeGuardedServer to `host`:`port` (0: any free port), with a backlog
// wide enough for a burst of connections. The bound port, or -1 with a reason in `error`.
int BindGuardedServer(httplib::Server& server, const std::string& host, int port, std::string& error);

}  // namespace vq::service
