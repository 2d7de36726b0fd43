#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/http_conformance.h"
#include "platform/native_http.h"

namespace vq {
namespace {

VQ_HTTP_CONFORMANCE_TESTS(WinInetHttp, NativeHttp())

// Sets an environment variable in every C runtime of the process: the system's internet
// functions may read it through a runtime other than ours.
void SetEverywhere(const wchar_t* name, const std::wstring& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
  using PutEnv = int(__cdecl*)(const wchar_t*, const wchar_t*);
  for (const wchar_t* runtime : {L"msvcrt.dll", L"ucrtbase.dll"})
    if (HMODULE module = GetModuleHandleW(runtime))
      if (auto put = reinterpret_cast<PutEnv>(reinterpret_cast<void*>(GetProcAddress(module, "_wputenv_s"))))
        put(name, value.c_str());
}

// The system's proxy settings are read when a session opens. Under Wine the http_proxy
// variable stands for them when none are set in the registry; on Windows the user's settings
// decide, so this case runs only where the variable is honoured.
TEST(WinInetHttp, TheSystemsProxyCarriesTheRequest) {
  // An endless answer through the proxy is given up too: the proxy's connection is ended.
  const std::string filler(1u << 18, ' ');
  testing::LoopbackServer proxy([&](const std::string& request) {
    if (testing::TargetOf(request).find("/endless") != std::string::npos)
      return testing::LoopbackServer::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n", 0, 0, filler};
    return testing::LoopbackServer::Reply{testing::LoopbackServer::HttpAnswer(200, "via proxy")};
  });
  const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
  SetEverywhere(L"http_proxy", std::wstring(address.begin(), address.end()));
  HttpOptions capped;
  capped.maxBodyBytes = 1u << 20;
  std::size_t streamed = 0;
  const HttpResponse endless = NativeHttp().GetStreamed(
      "http://updates.example/endless", [&](std::string_view piece) { streamed += piece.size(); }, capped);
  // Taken once the proxy is done with the endless answer.
  const HttpResponse response = NativeHttp().Get("http://updates.example/sf.php?pv=6.1.0.1");
  SetEverywhere(L"http_proxy", L"");
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (!wine && proxy.Requests().empty()) GTEST_SKIP() << "the user's own proxy settings decide on Windows";
  ASSERT_EQ(proxy.Requests().size(), 2u);
  EXPECT_FALSE(endless.transportOk);
  EXPECT_LE(streamed, capped.maxBodyBytes);
  ASSERT_GE(proxy.Answers().size(), 1u);
  EXPECT_TRUE(proxy.Answers()[0].refused) << "the proxy gave up after " << proxy.Answers()[0].bytes << " bytes";
  EXPECT_TRUE(response.Ok());
  EXPECT_EQ(response.body, "via proxy");
  const std::string target = testing::TargetOf(proxy.Requests()[1]);
  EXPECT_TRUE(target == "http://updates.example/sf.php?pv=6.1.0.1" ||
              target == "http://updates.example:80/sf.php?pv=6.1.0.1")
      << target;
  EXPECT_EQ(testing::HeaderOf(proxy.Requests()[1], "Host"), "updates.example");
}

}  // namespace
}  // namespace vq
