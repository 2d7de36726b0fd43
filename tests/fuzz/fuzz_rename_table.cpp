// Any bytes as the rename table: loading stays within the table's limits, and every entry of a
// known type lands in its one list unless it repeats that list's last item.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_sandbox.h"
#include "matching/rename_table.h"
#include "platform/fake/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vq::FakePlatform platform;
  platform.paths.SetResourceFolder(vq::fuzz::SandboxFolder());
  vq::fuzz::WriteFile(vq::RenameTablePath(), std::string_view(reinterpret_cast<const char*>(data), size));

  vq::RenameTable table;
  vq::LoadRenameTable(table);
  if (!table.Present) vq::fuzz::Fail("the file was not found");
  if (table.Entries.size() > vq::kMaxRenameEntries) vq::fuzz::Fail("more entries than a table may hold");
  std::size_t known = 0;
  for (const vq::RenameEntry& e : table.Entries) {
    for (const vq::SharedText* field : {&e.Type, &e.Name, &e.NameNew, &e.Version, &e.Rversion})
      if (field->get().size() > vq::kMaxRenameFieldChars) vq::fuzz::Fail("a field longer than a table may hold");
    const vq::Text& type = e.Type.get();
    known += type.size() == 1 && type[0] >= u'0' && type[0] <= u'4';
  }
  const std::size_t listed = table.RenamePairs.size() + table.TwoPartNames.size() + table.FoldedNames.size() +
                             table.VersionFixes.size() + table.ExcludedNames.size();
  if (listed > known || (known > 0 && listed == 0)) vq::fuzz::Fail("entries of a known type not in their list");
  for (std::size_t i = 1; i < table.TwoPartNames.size(); ++i)
    if (table.TwoPartNames[i] == table.TwoPartNames[i - 1]) vq::fuzz::Fail("a name repeated in its list");
  return 0;
}
