// Any installed-program texts (UTF-16 code units as the registry hands them out) written as the
// local inventory file "LocalSoftwareInfo.xml": the file parses, and reading it gives every text
// back as XML carries it (vq::fuzz::AsXmlReadsBack).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/utf.h"
#include "base/xml.h"
#include "fuzz_sandbox.h"
#include "inventory/local_inventory_file.h"
#include "platform/fake/fake_platform.h"

namespace {

// Programs from the input: code units two bytes each, little-endian; 0xFFFF ends a text and
// every sixteen texts make one program. No text holds a NUL: every source reads up to one.
std::vector<vq::LocalProgram> Programs(const std::uint8_t* data, std::size_t size) {
  std::vector<vq::LocalProgram> programs(1);
  std::size_t field = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) continue;
    if (unit != 0xFFFF) {
      programs.back().*vq::kInventoryElements[field].field += unit;
      continue;
    }
    if (++field < vq::kInventoryElements.size()) continue;
    field = 0;
    programs.emplace_back();
  }
  return programs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vq::FakePlatform platform;
  platform.paths.SetRoot(vq::fuzz::SandboxFolder());
  const std::vector<vq::LocalProgram> programs = Programs(data, size);
  if (!vq::SaveLocalInventory(programs)) vq::fuzz::Fail("the inventory file was not written");

  vq::xml::Document doc;
  if (!doc.Load(platform.paths.DataFolder() / "LocalSoftwareInfo.xml")) vq::fuzz::Fail("the file does not parse");
  std::size_t index = 0;
  for (const vq::xml::Element info : doc.Root().Children()) {
    if (index == programs.size()) vq::fuzz::Fail("more programs in the file than were written");
    for (const vq::InventoryElement& element : vq::kInventoryElements) {
      const vq::Text& written = programs[index].*element.field;
      const vq::Text read = info.Child(vq::Utf8ToUtf16(element.name)).GetText();
      if (read != vq::fuzz::AsXmlReadsBack(written)) {
        std::fprintf(stderr, "%s: written %s, read %s\n", element.name, vq::Utf16ToUtf8(written).c_str(),
                     vq::Utf16ToUtf8(read).c_str());
        vq::fuzz::Fail("a text reads back differently");
      }
    }
    ++index;
  }
  if (index != programs.size()) vq::fuzz::Fail("fewer programs in the file than were written");
  return 0;
}
