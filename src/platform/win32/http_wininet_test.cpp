#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/http_conformance.h"
#include "platform/native_http.h"

namespace vq {
namespace {

VQ_HTTP_CONFORMANCE_TESTS(WinInetHttp, NativeHttp())

// The system's proxy settings are read when a session opens. Under Wine the http_proxy
// variable stands for them when none are set in the registry; on Windows the user's settings
// decide, so this case runs only where the variable is honoured.
TEST(WinInetHttp, TheSystemsProxyCarriesTheRequest) {
  testing::LoopbackServer proxy([](const std::string&) {
    return testing::LoopbackServer::Reply{testing::LoopbackServer::HttpAnswer(200, "via proxy")};
  });
  const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
  _putenv_s("http_proxy", address.c_str());
  _putenv_s("no_proxy", "");
  const HttpResponse response = NativeHttp().Get("http://updates.example/sf.php?pv=6.1.0.1");
  _putenv_s("http_proxy", "");
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (!wine && proxy.Requests().empty()) GTEST_SKIP() << "the user's own proxy settings decide on Windows";
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_TRUE(response.Ok());
  EXPECT_EQ(response.body, "via proxy");
  EXPECT_EQ(testing::TargetOf(proxy.Requests()[0]), "http://updates.example/sf.php?pv=6.1.0.1");
  EXPECT_EQ(testing::HeaderOf(proxy.Requests()[0], "Host"), "updates.example");
}

}  // namespace
}  // namespace vq
