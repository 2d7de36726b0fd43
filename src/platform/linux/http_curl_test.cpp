/*
 * Drives the curl client against real HTTP servers inside the test process. LoopbackServer runs
 * its accept loop on a thread of its own, and each test registers handlers on it before sending
 * the request that needs them. The handlers write into locals of the test, which reads them after
 * the blocking client call has returned. ScopedEnv puts changed variables back, since curl reads
 * its proxy settings from the process environment.
 */
#include <httplib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/native_http.h"

namespace vq {
namespace {

// An HTTP server on a free loopback port for the length of one test.
class LoopbackServer {
 public:
  LoopbackServer() {
    // Binding happens before the thread starts, so port_ is fixed by the time Url is used, and
    // parallel test runs do not compete for a fixed port.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs would be lost.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    server_.stop();
    // Destroying a thread that is still joinable would terminate the process, and the loop uses
    // server_ until it ends.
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
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (saved_) setenv(name_, saved_->c_str(), 1); else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; a string literal does.
  const char* name_;
  // Empty when the variable was not set before, in which case it is removed again rather than left
  // blank.
  std::optional<std::string> saved_;
};

TEST(CurlHttp, GetReturnsStatusAndBody) {
  LoopbackServer loopback;
  loopback.server().Get("/sf.php", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("q=" + req.get_param_value("pv"), "text/plain");
  });
  loopback.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("gone", "text/plain");
  });
  const HttpResponse ok = NativeHttp().Get(loopback.Url("/sf.php?pv=6.1.0.1"));
  EXPECT_TRUE(ok.Ok());
  EXPECT_EQ(ok.body, "q=6.1.0.1");
  // A 404 is an answer from the server: the transport succeeded and only Ok() is false.
  const HttpResponse missing = NativeHttp().Get(loopback.Url("/missing"));
  EXPECT_TRUE(missing.transportOk);
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(missing.Ok());
}

TEST(CurlHttp, PostSendsFormAndDoesNotFollowRedirects) {
  LoopbackServer loopback;
  std::string contentType, body;
  int followed = 0;
  loopback.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
    contentType = req.get_header_value("Content-Type");
    body = req.body;
    res.set_redirect("/elsewhere");
  });
  loopback.server().Get("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
    ++followed;
    res.set_content("moved", "text/plain");
  });
  // Counted for POST as well as GET, because a client that follows a 302 may keep the method or
  // change it.
  loopback.server().Post("/elsewhere", [&](const httplib::Request&, httplib::Response& res) { ++followed; });
  const HttpResponse posted = NativeHttp().PostForm(loopback.Url("/form"), "a=1&b=%20");
  EXPECT_TRUE(posted.transportOk);
  EXPECT_EQ(posted.status, 302);
  EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
  // The form arrives byte for byte; the "%20" is not encoded a second time.
  EXPECT_EQ(body, "a=1&b=%20");
  EXPECT_EQ(followed, 0);

  // A GET does follow it.
  loopback.server().Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/elsewhere"); });
  // This raises followed as well, so the check for zero has to come before it.
  const HttpResponse got = NativeHttp().Get(loopback.Url("/old"));
  EXPECT_TRUE(got.Ok());
  EXPECT_EQ(got.body, "moved");
}

// The 5000-byte body exceeds the cap of 4096 on both routes: one announces its length, the other
// only shows it as the pieces arrive.
TEST(CurlHttp, AnswerLargerThanTheCapFails) {
  LoopbackServer loopback;
  const std::string big(5000, 'x');
  loopback.server().Get("/sized", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
  // Without a length announced the cap still holds.
  loopback.server().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
      // The provider is called with offsets 0, 1000 and so on up to 4000, and ends the body at
      // 5000.
      if (offset >= big.size()) {
        sink.done();
        return true;
      }
      sink.write(big.data() + offset, 1000);
      return true;
    });
  });
  HttpOptions options;
  options.maxBodyBytes = 4096;
  for (const char* path : {"/sized", "/chunked"}) {
    const HttpResponse response = NativeHttp().Get(loopback.Url(path), options);
    EXPECT_FALSE(response.transportOk) << path;
    EXPECT_TRUE(response.body.empty()) << path;
  }
  // A body exactly as large as the cap is still accepted.
  options.maxBodyBytes = 5000;
  EXPECT_EQ(NativeHttp().Get(loopback.Url("/chunked"), options).body, big);
}

TEST(CurlHttp, RefusedConnectionAndTimeOutFail) {
  int freePort = 0;
  {
    // The server lives just long enough to learn a port number; once it is gone, nothing should
    // listen there and the connection is refused.
    LoopbackServer closed;
    freePort = std::stoi(closed.Url("").substr(std::string("http://127.0.0.1:").size()));
  }
  EXPECT_FALSE(NativeHttp().Get("http://127.0.0.1:" + std::to_string(freePort) + "/").transportOk);

  LoopbackServer loopback;
  loopback.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    res.set_content("late", "text/plain");
  });
  HttpOptions options;
  options.connectTimeoutMs = 200;
  options.transferTimeoutMs = 200;
  const auto start = std::chrono::steady_clock::now();
  const HttpResponse response = NativeHttp().Get(loopback.Url("/slow"), options);
  EXPECT_FALSE(response.transportOk);
  // The limit is 200 + 200 = 400 ms in total. Staying under 1400 ms shows that the client gave up
  // before the handler's 1500 ms were over.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
}

TEST(CurlHttp, ProxyComesFromTheEnvironment) {
  LoopbackServer proxy;
  std::string target, host;
  proxy.server().set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    target = req.target;
    host = req.get_header_value("Host");
    res.set_content("via proxy", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  // Both spellings are overridden, so an inherited exemption list cannot steer the request past
  // the proxy.
  ScopedEnv noProxy("no_proxy", "");
  ScopedEnv noProxyUpper("NO_PROXY", "");
  // curl reads this variable in lower case only. Declared after the proxy, it is restored before
  // the server stops.
  ScopedEnv env("http_proxy", proxy.Url(""));
  const HttpResponse response = NativeHttp().Get("http://updates.example/sf.php?pv=6.1.0.1");
  EXPECT_TRUE(response.Ok());
  EXPECT_EQ(response.body, "via proxy");
  // A proxy receives the full URL in the request line, so the host name is never looked up here.
  EXPECT_EQ(target, "http://updates.example/sf.php?pv=6.1.0.1");
  EXPECT_EQ(host, "updates.example");
}

}  // namespace
}  // namespace vq
