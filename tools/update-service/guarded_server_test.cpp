// The reference service under hostile clients: a port in use, slow and idle connections, bodies
// too long to take in, headers too long or too many, bodies that are malformed or stop coming.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/native_http.h"
#include "support/temp_dir.h"
#include "update_service.h"

namespace vq::service {
namespace {

// A raw TCP connection to the service, for clients no HTTP library would be.
class RawClient {
 public:
  explicit RawClient(int port, int receiveTimeoutMs = 5000) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The time-out is split into whole seconds and microseconds: 5000 ms becomes 5 s and 0 µs, 200
    // ms becomes 0 s and 200000 µs.
    timeval tv{receiveTimeoutMs / 1000, (receiveTimeoutMs % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Success means only that the TCP handshake is done. The kernel completes it from the listen
    // backlog, so the server may not have taken up the connection yet.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { close(fd_); }
  // The destructor closes the descriptor, so a copy would close the same one twice. Without a move
  // constructor either, lists of clients have to hold them by pointer.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a closed connection into a failed send; otherwise SIGPIPE would
  // end the whole test run. A partial send counts as failure too.
  bool Send(const std::string& bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
  // Everything until the server closes or the receive time-out passes.
  std::string ReceiveAll() {
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    // Recomputed on every call. An orderly end (0) and a reset both count as closed, as a server
    // that closes with input still unread may cause a reset. A receive time-out leaves the flag
    // false.
    closedByServer_ = n == 0 || (n < 0 && errno == ECONNRESET);
    return answer;
  }
  bool closedByServer() const { return closedByServer_; }
  // Stops sending: the server sees the end of the request.
  void EndSending() { shutdown(fd_, SHUT_WR); }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closedByServer_ = false;
};

class GuardedServiceTest : public ::testing::Test {
 protected:
  // Port 0 lets parallel or repeated runs avoid each other, so tests must take the real port from
  // the service. A failed start is recorded without ending the test, and the service is returned
  // all the same.
  std::unique_ptr<UpdateService> Start(const ServerLimits& limits, int port = 0) {
    ServiceOptions options{"127.0.0.1", port, VELQUIST_SERVICE_DATA, ":memory:"};
    options.limits = limits;
    auto service = std::make_unique<UpdateService>(options);
    std::string error;
    EXPECT_TRUE(service->Start(error)) << error;
    return service;
  }
  static HttpResponse Get(const UpdateService& service, const std::string& path) {
    // The path is appended as it stands, so callers leave out the leading slash.
    return NativeHttp().Get(service.BaseUrl() + path, HttpOptions{2000, 2000});
  }
};

TEST_F(GuardedServiceTest, ASecondServiceOnAPortInUseDoesNotStart) {
  const auto first = Start({});
  ServiceOptions options{"127.0.0.1", first->port(), VELQUIST_SERVICE_DATA, ":memory:"};
  UpdateService second(options);
  std::string error;
  EXPECT_FALSE(second.Start(error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  EXPECT_TRUE(Get(*first, "sf.php?pv=6.1.0.1").Ok());

  // Once the port is free again, a new service takes it at once.
  const int port = first->port();
  // The port has to be released here before the next Start asks for the same number.
  first->Stop();
  EXPECT_TRUE(Start({}, port)->port() == port);
}

TEST_F(GuardedServiceTest, ASlowLorisClientDoesNotStopOtherRequests) {
  const auto service = Start({});
  std::vector<std::unique_ptr<RawClient>> slow;
  // 32 held connections are half of the default limit of 64, so ordinary requests still find room
  // and must not be turned away with 503.
  for (int i = 0; i < 32; ++i) {
    slow.push_back(std::make_unique<RawClient>(service->port()));
    ASSERT_TRUE(slow.back()->connected());
    // The blank line that would end the header is left out, so the request stays incomplete.
    slow.back()->Send("GET /sf.php HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& client : slow) client->Send("X");  // one byte of a header that never ends
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  // These are EXPECTs on purpose of control flow: an ASSERT would return while the thread is still
  // joinable, and destroying it then terminates the program.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(Get(*service, "sf.php?pv=6.1.0.1").Ok()) << i;
    EXPECT_TRUE(Get(*service, "WebUpdate.xml").Ok()) << i;
  }
  // Must come before the join, which would otherwise wait forever on the thread's loop.
  done = true;
  trickle.join();
}

TEST_F(GuardedServiceTest, ARequestThatTakesTooLongToArriveIsDropped) {
  ServerLimits limits;
  // Well below the default read time-out of 5 s, which the steady bytes never reach, so only the
  // limit on the whole request can end this connection.
  limits.requestTimeoutSeconds = 1;
  const auto service = Start(limits);
  // The short receive time-out also paces the loop below: each ReceiveAll waits about 200 ms when
  // nothing comes, so 40 rounds give the server up to about 8 s to drop the client.
  RawClient client(service->port(), 200);
  ASSERT_TRUE(client.connected());
  client.Send("GET /sf.php HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  // The client keeps sending well within each read time-out; the whole request is still late.
  bool dropped = false;
  for (int i = 0; i < 40 && !dropped; ++i) {
    client.Send("X");
    client.ReceiveAll();
    dropped = client.closedByServer();
  }
  EXPECT_TRUE(dropped);
}

TEST_F(GuardedServiceTest, ConnectionsPastTheLimitAreTurnedAwayUntilOthersEnd) {
  ServerLimits limits;
  limits.maxConnections = 2;
  const auto service = Start(limits);
  {
    // Both clients send nothing and merely hold the two places. The end of this block closes them,
    // which is what frees the places for the requests after it.
    RawClient idle1(service->port()), idle2(service->port());
    ASSERT_TRUE(idle1.connected() && idle2.connected());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both taken up by the server
    RawClient third(service->port());
    third.Send("GET /sf.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string answer = third.ReceiveAll();
    // An empty answer passes as well, because a reset can discard the 503 before the client has
    // read it.
    EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 503", 0) == 0) << answer;
  }
  bool served = false;
  // The server needs a moment to notice that the idle clients are gone, so the request is retried
  // for 50 rounds with pauses of 100 ms.
  for (int i = 0; i < 50 && !served; ++i) {
    served = Get(*service, "sf.php?pv=6.1.0.1").Ok();
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(served);
}

TEST_F(GuardedServiceTest, ABodyPastTheLimitIsRefusedBeforeItIsRead) {
  const auto service = Start({});
  // The body is announced but never sent: only an answer given before reading it can arrive.
  for (const char* path : {"/server.php", "/customize_results.php", "/results/0123abcd/choices", "/fault",
                           "/sf.php", "/nothing"}) {
    // With the Expect header, an interim "100 Continue" would stand first in the answer and fail
    // the check for 413 at its very start.
    for (const char* expect : {"", "Expect: 100-continue\r\n"}) {
      RawClient client(service->port());
      ASSERT_TRUE(client.connected());
      // The declared length is 1 GiB, 256 times the default limit of 4 MiB.
      client.Send(std::string("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1073741824\r\n" +
                  expect + "Content-Type: text/xml\r\n\r\n");
      const std::string answer = client.ReceiveAll();
      EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << path << " " << expect << answer;
      EXPECT_TRUE(client.closedByServer()) << path;
    }
  }
  EXPECT_TRUE(Get(*service, "sf.php?pv=6.1.0.1").Ok());
}

// The caller supplies the chunks already framed: a size in hex, a line end, the data, a line end,
// and a zero chunk if the body is to end.
std::string Chunked(const std::string& path, const std::string& chunks) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Transfer-Encoding: chunked\r\n\r\n" + chunks;
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Each hostile request gets one answer, with a status that says what was wrong, and the server
// ends the connection: nothing after the refused part is read as a request of its own.
TEST_F(GuardedServiceTest, HostileRequestsAreAnsweredByWhatIsWrongAndTheConnectionEnds) {
  ServerLimits limits;
  limits.maxBodyBytes = 16u << 10;
  limits.requestTimeoutSeconds = 1;
  const auto service = Start(limits);
  // Ends without the blank line, so each case can add header lines before closing the header
  // itself.
  const std::string get = "GET /sf.php?pv=6.1.0.1 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  std::string manyLines, longLines, fewLines;
  // With the Host line this makes 102 header lines, over the limit of 100, yet in bytes it stays
  // far below 64 KiB.
  for (int i = 0; i < 101; ++i) manyLines += "X-Line-" + std::to_string(i) + ": b\r\n";
  // The reverse case: only 10 header lines with Host, but over 72000 bytes against a limit of
  // 65536.
  for (int i = 0; i < 9; ++i) longLines += "X-Long-" + std::to_string(i) + ": " + std::string(8000, 'a') + "\r\n";
  for (int i = 0; i < 98; ++i) fewLines += "X-Line-" + std::to_string(i) + ": b\r\n";
  std::string pastTheBudget;  // past the body limit, then what would read as a request
  // Hex 400 is 1024, so these chunks carry 102400 bytes and pass the 16384-byte limit after the
  // sixteenth.
  for (int i = 0; i < 100; ++i) pastTheBudget += "400\r\n" + std::string(1024, 'x') + "\r\n";
  // The padding makes request, blank line and filler exactly 1024 bytes, so the framing stays
  // valid. A server that took the rest of the body for new input would answer this GET too, and
  // the count of status lines would show it.
  pastTheBudget += "400\r\n" + get + "\r\n" + std::string(1024 - get.size() - 2, 'y') + "\r\n0\r\n\r\n";
  const std::string form = "POST /customize_results.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string soap = "POST /server.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n";
  const struct {
    const char* what;
    std::string request;
    bool endSending;  // the client sends nothing more but still reads the answer
    const char* status;
  } cases[] = {
      {"too many header lines", get + manyLines + "\r\n", false, "431"},
      {"a header too long in all", get + longLines + "\r\n", false, "431"},
      {"a header that never ends", get + manyLines, false, "431"},
      {"a form body past the limit", Chunked("/customize_results.php", pastTheBudget), false, "413"},
      {"a body past the limit", Chunked("/server.php", pastTheBudget), false, "413"},
      {"a malformed chunked form body", Chunked("/customize_results.php", "zz\r\nid=1\r\n0\r\n\r\n") + get + "\r\n",
       false, "400"},
      {"a form body cut short", form + "Content-Length: 100\r\n\r\ntype=pull", true, "400"},
      {"a form body that stops coming", form + "Content-Length: 100\r\n\r\ntype=pull", false, "408"},
      {"a body that stops coming", soap + "Content-Length: 100\r\n\r\n<x/>", false, "408"},
      {"a form body in a broken coding", form + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\n" + get + "\r\n",
       false, "400"},
  };
  for (const auto& c : cases) {
    RawClient client(service->port());
    ASSERT_TRUE(client.connected()) << c.what;
    EXPECT_TRUE(client.Send(c.request)) << c.what;
    // This alone separates two cases with the same bytes: 9 of 100 announced bytes followed by an
    // end of input give 400, while the same 9 on an open connection give 408.
    if (c.endSending) client.EndSending();
    const std::string answer = client.ReceiveAll();
    EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.what << ": " << answer.substr(0, 200);
    EXPECT_EQ(CountOf(answer, "HTTP/1.1 "), 1u) << c.what << ": " << answer.substr(0, 400);
    EXPECT_TRUE(client.closedByServer()) << c.what;
  }
  // Within the limits, the same service answers.
  RawClient client(service->port());
  ASSERT_TRUE(client.connected());
  // 98 lines plus Host and Connection make exactly 100, the most allowed. "Connection: close"
  // makes the server end the connection, so ReceiveAll need not wait for its time-out.
  client.Send(get + fewLines + "Connection: close\r\n\r\n");
  EXPECT_EQ(client.ReceiveAll().rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_TRUE(Get(*service, "sf.php?pv=6.1.0.1").Ok());
}

TEST_F(GuardedServiceTest, ABodyWithoutADeclaredLengthIsCutAtTheLimit) {
  ServerLimits limits;
  limits.maxBodyBytes = 4096;
  const auto service = Start(limits);
  RawClient client(service->port());
  ASSERT_TRUE(client.connected());
  client.Send("POST /server.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
  const std::string chunk = "400\r\n" + std::string(1024, 'x') + "\r\n";
  bool refused = false;
  // Four chunks fill the 4096-byte limit, and up to 256 are offered with no closing zero chunk, so
  // the body never ends by itself. The loop stops at the first send that fails.
  for (int i = 0; i < 256 && !refused; ++i) refused = !client.Send(chunk);
  const std::string answer = client.ReceiveAll();
  EXPECT_TRUE(refused || client.closedByServer()) << answer;
  EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer;
}

}  // namespace
}  // namespace vq::service
