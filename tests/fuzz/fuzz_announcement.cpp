// Any bytes as the answer of "sf.php" (the catalogue announcement): the catalogue stage asks
// for at most the one address the answer names, stores a version only as it was announced, and
// reads the catalogue it got.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/text.h"
#include "fuzz_sandbox.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "service/catalogue.h"
#include "service/service_address.h"

namespace {

constexpr char kCatalogue[] =
    "<WebUpdate version=\"7\"><p><srid>1</srid><sname>Foo</sname><shsv>2.0</shsv><shbv>0</shbv></p></WebUpdate>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  vq::FakePlatform platform;
  platform.paths.SetRoot(vq::fuzz::SandboxFolder());
  std::error_code ec;
  std::filesystem::remove_all(vq::fuzz::SandboxFolder(), ec);
  vq::SetServiceAddress("http://updates.example/");
  platform.http.SetHandler([&](const vq::HttpRequestRecord& request) {
    if (request.url == "http://updates.example/sf.php?pv=6.1.0.1") return vq::HttpResponse{true, 200, answer};
    return vq::HttpResponse{true, 200, kCatalogue};
  });

  vq::RefreshCatalogue();
  const auto requests = platform.http.requests();
  if (requests.empty() || requests.size() > 2) vq::fuzz::Fail("not the announcement and at most one download");
  const bool downloaded = requests.size() == 2;
  if (vq::CatalogueList().Size() != (downloaded ? 1u : 0u)) vq::fuzz::Fail("the catalogue got is not the one read");
  vq::CatalogueList().Clear();
  return 0;
}
