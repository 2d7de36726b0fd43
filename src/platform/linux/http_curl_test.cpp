/*
 * Checks the native HTTP client against servers on the loopback interface, so no request leaves
 * the machine. The proxy test lets a LoopbackServer play the proxy, points the environment at it
 * through ScopedEnv, and then looks at what the server was asked for.
 */
#include <httplib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/http_conformance.h"
#include "platform/native_http.h"

namespace vq {
namespace {

// An HTTP server on a free loopback port for the length of one test.
class LoopbackServer {
 public:
  LoopbackServer() {
    // Binding comes before the thread starts, so the port is known and fixed once the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs would be lost.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  httplib::Server& server() { return server_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer getenv returned; an empty
    // optional means the variable was not set.
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (saved_) setenv(name_, saved_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

VQ_HTTP_CONFORMANCE_TESTS(CurlHttp, NativeHttp())

TEST(CurlHttp, ProxyComesFromTheEnvironment) {
  LoopbackServer proxy;
  std::string target, host;
  proxy.server().set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    target = req.target;
    host = req.get_header_value("Host");
    res.set_content("via proxy", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  ScopedEnv noProxy("no_proxy", "");
  ScopedEnv noProxyUpper("NO_PROXY", "");
  ScopedEnv env("http_proxy", proxy.Url(""));
  const HttpResponse response = NativeHttp().Get("http://updates.example/sf.php?pv=6.1.0.1");
  EXPECT_TRUE(response.Ok());
  EXPECT_EQ(response.body, "via proxy");
  EXPECT_EQ(target, "http://updates.example/sf.php?pv=6.1.0.1");
  EXPECT_EQ(host, "updates.example");
}

}  // namespace
}  // namespace vq
