// The reference service under hostile clients: a port in use, slow and idle connections, bodies
// too long to take in.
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
    timeval tv{receiveTimeoutMs / 1000, (receiveTimeoutMs % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  bool Send(const std::string& bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
  // Everything until the server closes or the receive time-out passes.
  std::string ReceiveAll() {
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    closedByServer_ = n == 0 || (n < 0 && errno == ECONNRESET);
    return answer;
  }
  bool closedByServer() const { return closedByServer_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closedByServer_ = false;
};

class GuardedServiceTest : public ::testing::Test {
 protected:
  std::unique_ptr<UpdateService> Start(const ServerLimits& limits, int port = 0) {
    ServiceOptions options{"127.0.0.1", port, VELQUIST_SERVICE_DATA, ":memory:"};
    options.limits = limits;
    auto service = std::make_unique<UpdateService>(options);
    std::string error;
    EXPECT_TRUE(service->Start(error)) << error;
    return service;
  }
  static HttpResponse Get(const UpdateService& service, const std::string& path) {
    // Generous: a loaded machine may take seconds to answer; a blocked server never does.
    return NativeHttp().Get(service.BaseUrl() + path, HttpOptions{15000, 15000});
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
  first->Stop();
  EXPECT_TRUE(Start({}, port)->port() == port);
}

TEST_F(GuardedServiceTest, ASlowLorisClientDoesNotStopOtherRequests) {
  const auto service = Start({});
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 32; ++i) {
    slow.push_back(std::make_unique<RawClient>(service->port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->Send("GET /sf.php HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& client : slow) client->Send("X");  // one byte of a header that never ends
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(Get(*service, "sf.php?pv=6.1.0.1").Ok()) << i;
    EXPECT_TRUE(Get(*service, "WebUpdate.xml").Ok()) << i;
  }
  done = true;
  trickle.join();
}

TEST_F(GuardedServiceTest, ARequestThatTakesTooLongToArriveIsDropped) {
  ServerLimits limits;
  limits.requestTimeoutSeconds = 1;
  const auto service = Start(limits);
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
    RawClient idle1(service->port()), idle2(service->port());
    ASSERT_TRUE(idle1.connected() && idle2.connected());
    // A third is served only until the server has taken up both, which a loaded machine delays.
    std::string answer;
    for (int i = 0; i < 300; ++i) {
      RawClient third(service->port());
      third.Send("GET /sf.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      answer = third.ReceiveAll();
      if (answer.empty() || answer.rfind("HTTP/1.1 503", 0) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 503", 0) == 0) << "a third was still served after 300 tries: " << answer;
  }
  bool served = false;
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
    for (const char* expect : {"", "Expect: 100-continue\r\n"}) {
      RawClient client(service->port());
      ASSERT_TRUE(client.connected());
      client.Send(std::string("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1073741824\r\n" +
                  expect + "Content-Type: text/xml\r\n\r\n");
      const std::string answer = client.ReceiveAll();
      EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << path << " " << expect << answer;
      EXPECT_TRUE(client.closedByServer()) << path;
    }
  }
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
  for (int i = 0; i < 256 && !refused; ++i) refused = !client.Send(chunk);
  const std::string answer = client.ReceiveAll();
  EXPECT_TRUE(refused || client.closedByServer()) << answer;
  EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer;
}

}  // namespace
}  // namespace vq::service
