// Any bytes as the downloaded catalogue "WebUpdate.xml": reading gives one entry per element
// child of the document element, or, for a file that does not parse, no entries and no file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/xml.h"
#include "fuzz_sandbox.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "service/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vq::FakePlatform platform;
  platform.paths.SetRoot(vq::fuzz::SandboxFolder());
  vq::fuzz::WriteFile(vq::CatalogueFile(), bytes);

  vq::LoadCatalogue();
  const auto entries = vq::CatalogueList().Snapshot();
  vq::xml::Document doc;
  std::size_t programs = 0;
  const bool parses = doc.Parse(bytes);
  if (parses)
    for ([[maybe_unused]] const vq::xml::Element program : doc.Root().Children()) ++programs;
  if (entries.size() != programs) vq::fuzz::Fail("not one entry per program element");
  std::error_code ec;
  if (std::filesystem::exists(vq::CatalogueFile(), ec) != parses) vq::fuzz::Fail("a bad file kept, or a good one lost");
  for (const vq::CatalogueEntry& e : entries)
    if (e.platform < 0 || e.platform > 2) vq::fuzz::Fail("a platform outside 0..2");
  vq::CatalogueList().Clear();
  return 0;
}
