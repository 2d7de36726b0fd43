// Any bytes as the downloaded catalogue "WebUpdate.xml": reading gives one entry per element
// child of the document element, or, for a file that does not parse, no entries and no file.
// The direct reader, whenever it takes the bytes, gives what the document reader gives.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/xml.h"
#include "fuzz_sandbox.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "service/catalogue.h"
#include "service/catalogue_reader.h"

namespace {

bool Same(const vq::CatalogueEntry& a, const vq::CatalogueEntry& b) {
  return a.srid == b.srid && a.sname == b.sname && a.shsv == b.shsv && a.shbv == b.shbv && a.platform == b.platform;
}

bool Same(const std::vector<vq::CatalogueEntry>& a, const std::vector<vq::CatalogueEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

bool Same(const vq::CatalogueShape& a, const vq::CatalogueShape& b) {
  return a.count == b.count && a.programs == b.programs && a.named == b.named &&
         vq::IsCatalogue(a) == vq::IsCatalogue(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vq::FakePlatform platform;
  platform.paths.SetRoot(vq::fuzz::SandboxFolder());
  vq::fuzz::WriteFile(vq::CatalogueFile(), bytes);

  // Through a window of a few bytes, the file reads as its bytes do, and by the same reader.
  const vq::CatalogueFileRead inPieces = vq::ReadCatalogueFile(vq::CatalogueFile(), size + 1, 1 + size % 7);
  const std::optional<vq::CatalogueRead> whole = vq::ReadCatalogue(std::string(bytes));
  if (inPieces.status != vq::ReadStatus::kOk) vq::fuzz::Fail("the file was not read");
  if (inPieces.read.has_value() != whole.has_value() ||
      (whole && (!Same(inPieces.read->entries, whole->entries) || !Same(inPieces.read->shape, whole->shape))))
    vq::fuzz::Fail("the file read in pieces differs from its bytes");
  const std::optional<vq::CatalogueRead> direct = vq::ReadCatalogueDirect(bytes);
  if (inPieces.direct != direct.has_value())
    vq::fuzz::Fail("the direct reader took the file in pieces and not its bytes, or the other way round");

  vq::LoadCatalogue();
  const auto entries = vq::CatalogueList().Snapshot();
  vq::xml::Document doc;
  const bool parses = doc.ParseInPlace(std::string(bytes));
  const std::optional<vq::CatalogueRead> byDocument =
      parses ? std::optional(vq::ReadCatalogueDocument(doc)) : std::nullopt;
  const std::size_t programs = byDocument ? byDocument->entries.size() : 0;
  if (entries.size() != programs) vq::fuzz::Fail("not one entry per program element");
  if (byDocument && !Same(entries, byDocument->entries)) vq::fuzz::Fail("the load differs from the document's entries");
  std::error_code ec;
  if (std::filesystem::exists(vq::CatalogueFile(), ec) != parses) vq::fuzz::Fail("a bad file kept, or a good one lost");
  for (const vq::CatalogueEntry& e : entries)
    if (e.platform < 0 || e.platform > 2) vq::fuzz::Fail("a platform outside 0..2");

  if (direct) {
    if (!byDocument) vq::fuzz::Fail("the direct reader took bytes that do not parse");
    if (!Same(direct->entries, byDocument->entries)) vq::fuzz::Fail("the direct reader's entries differ");
    if (!Same(direct->shape, byDocument->shape)) vq::fuzz::Fail("the direct reader's verdict differs");
  }
  vq::CatalogueList().Clear();
  return 0;
}
