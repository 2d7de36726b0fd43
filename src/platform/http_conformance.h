// What every HTTP backend must do, as GoogleTest checks over the raw loopback server (which
// runs on both builds): each backend's test calls ExpectHttpConformance with its own object.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "support/loopback_server.h"

namespace vq::testing {

// The request line's target ("GET /a?b HTTP/1.1" gives "/a?b").
inline std::string TargetOf(const std::string& request) {
  const auto first = request.find(' ');
  const auto second = request.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos) return {};
  return request.substr(first + 1, second - first - 1);
}

inline std::string HeaderOf(const std::string& request, std::string name) {
  std::string lower = request;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto head = lower.find("\r\n\r\n");
  const auto at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos || at > head) return {};
  const auto start = request.find_first_not_of(' ', at + name.size() + 3);
  return request.substr(start, request.find("\r\n", start) - start);
}

inline void ExpectGetAndStatus(Http& http) {
  const std::string bytes("caf\xC3\xA9\0x\r\n", 8);  // UTF-8, a NUL and a line end come back as sent
  LoopbackServer server([&](const std::string& request) {
    const std::string target = TargetOf(request);
    if (target == "/sf.php?pv=6.1.0.1") return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, bytes)};
    if (target == "/missing") return LoopbackServer::Reply{LoopbackServer::HttpAnswer(404, "gone")};
    return LoopbackServer::Reply{LoopbackServer::HttpAnswer(500, "broken")};
  });
  const HttpResponse ok = http.Get(server.Url("/sf.php?pv=6.1.0.1"));
  EXPECT_TRUE(ok.Ok());
  EXPECT_EQ(ok.body, bytes);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /sf.php?pv=6.1.0.1 HTTP/1.", 0), 0u) << server.Requests()[0];

  const HttpResponse missing = http.Get(server.Url("/missing"));
  EXPECT_TRUE(missing.transportOk);
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(missing.Ok());
  const HttpResponse broken = http.Get(server.Url("/error"));
  EXPECT_TRUE(broken.transportOk);
  EXPECT_EQ(broken.status, 500);
  EXPECT_FALSE(broken.Ok());
}

inline void ExpectFormPost(Http& http) {
  LoopbackServer server([](const std::string& request) {
    if (TargetOf(request) == "/form")
      return LoopbackServer::Reply{"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n"
                                   "Connection: close\r\n\r\n"};
    if (TargetOf(request) == "/old")
      return LoopbackServer::Reply{"HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n"
                                   "Connection: close\r\n\r\n"};
    return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, "moved")};
  });
  const std::string body = "ver=v2&type=pull&from=win&id=a%20b";
  const HttpResponse posted = http.PostForm(server.Url("/form"), body);
  EXPECT_TRUE(posted.transportOk);
  EXPECT_EQ(posted.status, 302);  // a POST never follows a redirect
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string request = server.Requests()[0];
  EXPECT_EQ(request.rfind("POST /form HTTP/1.", 0), 0u) << request;
  EXPECT_EQ(HeaderOf(request, "Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(HeaderOf(request, "Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(LoopbackServer::BodyOf(request), body);

  // A GET does follow one.
  const HttpResponse got = http.Get(server.Url("/old"));
  EXPECT_TRUE(got.Ok());
  EXPECT_EQ(got.body, "moved");
}

// Answers that break off, come too late, or are too large give no answer at all.
inline void ExpectBrokenAnswersFail(Http& http) {
  const std::string big(5000, 'x');
  std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (int i = 0; i < 5; ++i) chunked += "3e8\r\n" + std::string(1000, 'x') + "\r\n";
  chunked += "0\r\n\r\n";
  LoopbackServer server([&](const std::string& request) -> LoopbackServer::Reply {
    const std::string target = TargetOf(request);
    if (target == "/closed") return {""};
    if (target == "/truncated") return {LoopbackServer::HttpAnswer(200, big).substr(0, 200)};
    if (target == "/slow") return {LoopbackServer::HttpAnswer(200, "late"), 1500};
    if (target == "/trickle") return {LoopbackServer::HttpAnswer(200, std::string(1000, 't')), 0, 30};
    if (target == "/sized") return {LoopbackServer::HttpAnswer(200, big)};
    if (target == "/chunked") return {chunked};
    return {LoopbackServer::HttpAnswer(404, "")};
  });
  HttpOptions small;
  small.maxBodyBytes = 4096;
  for (const char* path : {"/closed", "/truncated", "/sized", "/chunked"}) {
    // The cap holds whether or not the answer announces its length.
    const bool capped = path == std::string("/sized") || path == std::string("/chunked");
    const HttpResponse response = http.Get(server.Url(path), capped ? small : HttpOptions{});
    EXPECT_FALSE(response.transportOk) << path;
    EXPECT_TRUE(response.body.empty()) << path;
  }
  EXPECT_FALSE(http.PostForm(server.Url("/closed"), "a=1").transportOk);
  HttpOptions exact;
  exact.maxBodyBytes = 5000;
  EXPECT_EQ(http.Get(server.Url("/chunked"), exact).body, big);
  EXPECT_EQ(http.Get(server.Url("/sized"), exact).body, big);

  HttpOptions quick;
  quick.connectTimeoutMs = 200;
  quick.transferTimeoutMs = 200;
  const auto start = std::chrono::steady_clock::now();
  const HttpResponse late = http.Get(server.Url("/slow"), quick);
  EXPECT_FALSE(late.transportOk);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));

  // An answer that never stalls long enough for a time-out still ends at the total limit
  // (all of it would take 30 s; the bound is generous).
  HttpOptions total;
  total.totalTimeoutMs = 1000;
  const auto trickleStart = std::chrono::steady_clock::now();
  EXPECT_FALSE(http.Get(server.Url("/trickle"), total).transportOk);
  EXPECT_LT(std::chrono::steady_clock::now() - trickleStart, std::chrono::seconds(10));
}

// Answers that never end, with a declared length past the cap or chunked for ever, are given
// up at the cap or at the total limit, and given up at once: the client hangs up rather than
// take the rest (the server gives up on its own only after far more than the cap).
inline void ExpectEndlessAnswersAreGivenUp(Http& http) {
  // Large pieces, sent faster than a client could take them one small read at a time.
  const std::string filler(1u << 18, ' ');
  const std::string chunk = "40000\r\n" + filler + "\r\n";
  const std::string slowChunk = "4000\r\n" + std::string(16384, ' ') + "\r\n";
  LoopbackServer server([&](const std::string& request) -> LoopbackServer::Reply {
    const std::string target = TargetOf(request);
    if (target == "/overlong")
      return {"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1000000000000\r\n\r\n<a>", 0, 0, filler};
    if (target == "/endless")
      return {"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n", 0, 0, chunk};
    if (target == "/endless-slowly")  // never stalls long enough for a time-out
      return {"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n", 0, 0, slowChunk, 2};
    return {LoopbackServer::HttpAnswer(404, "")};
  });
  HttpOptions capped;
  capped.maxBodyBytes = 1u << 20;
  HttpOptions late;  // no cap to stop it: only the total limit does
  late.maxBodyBytes = static_cast<std::size_t>(-1) / 2;
  late.totalTimeoutMs = 1000;
  const struct {
    const char* what;
    const char* path;
    const HttpOptions& options;
    int way;  // 0 GET, 1 streamed GET, 2 form POST
  } cases[] = {
      {"over-long GET", "/overlong", capped, 0},       {"endless GET", "/endless", capped, 0},
      {"endless streamed GET", "/endless", capped, 1}, {"endless POST", "/endless", capped, 2},
      {"over-long POST", "/overlong", capped, 2},      {"endless GET past the limit", "/endless-slowly", late, 0},
      {"endless streamed GET past the limit", "/endless-slowly", late, 1},
  };
  std::size_t answered = 0;  // the endless answer's place among the server's answers
  for (const auto& c : cases) {
    std::size_t streamed = 0;
    const HttpResponse response =
        c.way == 0   ? http.Get(server.Url(c.path), c.options)
        : c.way == 1 ? http.GetStreamed(server.Url(c.path), [&](std::string_view piece) { streamed += piece.size(); },
                                        c.options)
                     : http.PostForm(server.Url(c.path), "a=1", c.options);
    EXPECT_FALSE(response.transportOk) << c.what;
    EXPECT_TRUE(response.body.empty()) << c.what;
    EXPECT_LE(streamed, c.options.maxBodyBytes) << c.what;
    // The server takes the next request once it is done with the last answer.
    EXPECT_EQ(http.Get(server.Url("/missing")).status, 404) << c.what;
    const auto answers = server.Answers();
    ASSERT_GT(answers.size(), answered);
    const auto endless = answers[answered];
    answered += 2;
    EXPECT_TRUE(endless.refused) << c.what << ": the server gave up after " << endless.bytes << " bytes";
    EXPECT_LT(endless.bytes, LoopbackServer::kEndlessLimitBytes / 2) << c.what;
  }
}

// A streamed GET gives what a GET gives, its body in pieces; a large one in more than one.
inline void ExpectStreamedGetAsGet(Http& http) {
  std::string large;
  for (int i = 0; large.size() < 300000; ++i) large += std::to_string(i) + (i % 7 ? ' ' : '\n');
  std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (int i = 0; i < 5; ++i) chunked += "3e8\r\n" + std::string(1000, static_cast<char>('a' + i)) + "\r\n";
  chunked += "0\r\n\r\n";
  LoopbackServer server([&](const std::string& request) -> LoopbackServer::Reply {
    const std::string target = TargetOf(request);
    if (target == "/large") return {LoopbackServer::HttpAnswer(200, large)};
    if (target == "/chunked") return {chunked};
    if (target == "/empty") return {LoopbackServer::HttpAnswer(200, "")};
    if (target == "/truncated") return {LoopbackServer::HttpAnswer(200, large).substr(0, 20000)};
    if (target == "/closed") return {""};
    return {LoopbackServer::HttpAnswer(404, "gone")};
  });
  HttpOptions small;
  small.maxBodyBytes = 4096;
  const struct {
    const char* path;
    HttpOptions options;
  } cases[] = {{"/large", {}},     {"/chunked", {}},  {"/empty", {}},        {"/missing", {}},
               {"/truncated", {}}, {"/closed", {}},   {"/large", small},     {"/chunked", small}};
  for (const auto& c : cases) {
    const std::string what = std::string(c.path) + (c.options.maxBodyBytes == small.maxBodyBytes ? " capped" : "");
    const HttpResponse whole = http.Get(server.Url(c.path), c.options);
    std::string body;
    int pieces = 0;
    const HttpResponse streamed = http.GetStreamed(
        server.Url(c.path),
        [&](std::string_view piece) {
          body += piece;
          ++pieces;
        },
        c.options);
    EXPECT_EQ(streamed.transportOk, whole.transportOk) << what;
    EXPECT_EQ(streamed.status, whole.status) << what;
    EXPECT_TRUE(streamed.body.empty()) << what;
    if (whole.transportOk) {
      EXPECT_EQ(body, whole.body) << what;
    }
    if (c.path == std::string("/large") && whole.transportOk) {
      EXPECT_GT(pieces, 1) << what;
    }
  }
}

// Only http and https addresses with a plain host are fetched; nothing else reaches the wire.
inline void ExpectRefusedAddresses(Http& http) {
  LoopbackServer server([](const std::string&) { return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, "x")}; });
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
  const std::string urls[] = {std::string(),
                              std::string("http://"),
                              hostPort + "/x",
                              "ftp://" + hostPort + "/x",
                              "file:///etc/passwd",
                              "gopher://" + hostPort + "/",
                              "http://user:secret@" + hostPort + "/x",
                              "http://" + hostPort + "/a b",
                              "http://" + hostPort + "/x\r\nX-Injected: 1",
                              "javascript:alert(1)"};
  for (const std::string& url : urls) {
    EXPECT_FALSE(http.Get(url).transportOk) << url;
    EXPECT_FALSE(http.PostForm(url, "a=1").transportOk) << url;
  }
  EXPECT_TRUE(server.Requests().empty());

  // A port nothing listens on.
  int freePort = 0;
  {
    LoopbackServer closed([](const std::string&) { return LoopbackServer::Reply{}; });
    freePort = closed.port();
  }
  EXPECT_FALSE(http.Get("http://127.0.0.1:" + std::to_string(freePort) + "/").transportOk);
}

}  // namespace vq::testing

// The suite for one backend: `MAKE_HTTP` is an expression giving an Http&.
#define VQ_HTTP_CONFORMANCE_TESTS(Suite, MAKE_HTTP)                                          \
  TEST(Suite, GetReturnsStatusAndBody) { ::vq::testing::ExpectGetAndStatus(MAKE_HTTP); }    \
  TEST(Suite, PostSendsTheFormAndFollowsNoRedirect) { ::vq::testing::ExpectFormPost(MAKE_HTTP); } \
  TEST(Suite, BrokenLateOrLargeAnswersFail) { ::vq::testing::ExpectBrokenAnswersFail(MAKE_HTTP); } \
  TEST(Suite, OnlyPlainWebAddressesAreFetched) { ::vq::testing::ExpectRefusedAddresses(MAKE_HTTP); } \
  TEST(Suite, AStreamedGetGivesWhatAGetGives) { ::vq::testing::ExpectStreamedGetAsGet(MAKE_HTTP); } \
  TEST(Suite, EndlessAnswersAreGivenUp) { ::vq::testing::ExpectEndlessAnswersAreGivenUp(MAKE_HTTP); }
