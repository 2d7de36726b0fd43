// Any bytes as the hide file "XMLTEST.xml" or the results file "XMLTESTAll.xml" (the first byte
// chooses): what is read, written back and read again is the same list, but for the characters
// the XML writer does not write as they are (vq::fuzz::AsXmlReadsBack).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_sandbox.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "service/result_files.h"

namespace {

// `b` is `a` written and read again.
bool Same(const vq::Text& a, const vq::Text& b) { return vq::fuzz::AsXmlReadsBack(a) == b; }
bool Same(const vq::HiddenVersionEntry& a, const vq::HiddenVersionEntry& b) {
  return Same(a.Version, b.Version) && Same(a.Name, b.Name) && Same(a.BetaVersion, b.BetaVersion) &&
         Same(a.StabVersion, b.StabVersion) && a.BetaSet == b.BetaSet && a.StabSet == b.StabSet;
}
bool Same(const vq::UpdateResult& a, const vq::UpdateResult& b) {
  return Same(a.Version, b.Version) && Same(a.Name, b.Name) && Same(a.UpVersion, b.UpVersion) &&
         Same(a.Icon, b.Icon) && Same(a.ID, b.ID) && Same(a.unstall, b.unstall) && a.nPlatform == b.nPlatform &&
         a.IsBeta == b.IsBeta;
}

template <typename T>
void RoundTrip(vq::SharedList<T>& list, void (*load)(), bool (*save)(const std::vector<T>&)) {
  load();
  const std::vector<T> first = list.Snapshot();
  if (!save(first)) vq::fuzz::Fail("the list read could not be written");
  load();
  const std::vector<T> second = list.Snapshot();
  if (first.size() != second.size()) vq::fuzz::Fail("written back, the list reads with another length");
  for (std::size_t i = 0; i < first.size(); ++i)
    if (!Same(first[i], second[i])) vq::fuzz::Fail("written back, an entry reads differently");
  list.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool hideFile = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  vq::FakePlatform platform;
  platform.paths.SetRoot(vq::fuzz::SandboxFolder());
  const auto folder = platform.paths.DataFolder();
  if (hideFile) {
    vq::fuzz::WriteFile(folder / "XMLTEST.xml", bytes);
    RoundTrip(vq::HideList(), vq::LoadHiddenVersions, vq::SaveHiddenVersions);
  } else {
    vq::fuzz::WriteFile(folder / "XMLTESTAll.xml", bytes);
    RoundTrip(vq::ResultList(), vq::LoadUpdateResults, vq::SaveUpdateResults);
  }
  return 0;
}
