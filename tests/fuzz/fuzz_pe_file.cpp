// Executables of the scanned machine are outside input: the PE reader and the version-block
// lookup must answer from inside the bytes or not at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/pe_file.h"
#include "platform/version_block.h"

namespace {

void Query(std::string_view block) {
  for (const char16_t* path : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904b0\\ProductName",
                               u"\\StringFileInfo\\040904B0\\CompanyName"}) {
    const auto value = vq::QueryVersionValue(block, path);
    if (value && (value->data() < block.data() || value->data() + value->size() > block.data() + block.size()))
      std::abort();
    vq::QueryVersionText(block, path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vq::pe::MemoryByteSource source(bytes);
  const vq::pe::ImageKind kind = vq::pe::ReadImageKind(source);
  const auto block = vq::pe::ReadVersionResource(source);
  if (block) Query(*block);
  // One reading of the headers gives the same answers as the two readers.
  const vq::pe::ImageFacts facts = vq::pe::ReadImage(source);
  if (facts.kind != kind || facts.versionResource != block) std::abort();
  Query(bytes);  // the same bytes as a bare version block
  return 0;
}
