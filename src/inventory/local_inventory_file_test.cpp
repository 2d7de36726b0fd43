/*
 * Saves small program lists through SaveLocalInventory on a fake platform whose paths lie in a
 * temporary directory, then reads the result back as parsed XML or as raw bytes. The fixture
 * points the platform at that directory before each test, and File() names the file expected
 * there. The last test stands outside the fixture and leaves the data folder unset to reach the
 * failure result.
 */
#include "inventory/local_inventory_file.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "base/xml.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

class LocalInventoryFile : public ::testing::Test {
 protected:
  void SetUp() override { platform_.paths.SetRoot(dir_.path()); }
  std::filesystem::path File() { return platform_.paths.DataFolder() / "LocalSoftwareInfo.xml"; }

  // Declared before platform_, so the directory is destroyed after the platform that points into
  // it.
  vq::testing::TempDir dir_;
  FakePlatform platform_;
};

TEST_F(LocalInventoryFile, WritesAllSixteenElementsInTheFilesOrder) {
  LocalProgram bare;
  bare.RegPath = u"HKEY_LOCAL_MACHINE\\X";
  bare.DisplayName = u"Tom & Jerry <Deluxe>";
  LocalProgram full;
  // Each field in the table gets a distinct non-empty text, so the second record is expected to
  // have no empty element.
  for (const auto& element : kInventoryElements) full.*element.field = Utf8ToUtf16(element.name) + u" value";
  ASSERT_TRUE(SaveLocalInventory({bare, full}));

  xml::Document doc;
  ASSERT_TRUE(doc.Load(File()));
  EXPECT_EQ(doc.Root().Name(), u"SoftwareList");
  std::vector<xml::Element> infos(doc.Root().Children().begin(), doc.Root().Children().end());
  ASSERT_EQ(infos.size(), 2u);
  const char* const order[] = {"RegPath", "RegKeyName", "DisplayName", "DisplayVersion", "DisplayIcon", "Publisher",
                               "UninstallString", "ProductName", "FileVersion", "ProductVersion", "CompanyName",
                               "ShortcutPath", "ReserveExePath", "ExeFullPath", "ExeFileVersion",
                               "ExeFileVersionByDigits"};
  for (const xml::Element& info : infos) {
    EXPECT_EQ(info.Name(), u"SoftwareInfo");
    std::size_t i = 0, empty = 0;
    for (const xml::Element child : info.Children()) {
      ASSERT_LT(i, 16u);
      EXPECT_EQ(child.Name(), Utf8ToUtf16(order[i++]));
      if (child.GetText().empty()) ++empty;
    }
    EXPECT_EQ(i, 16u);
    // bare sets two of the sixteen fields, so 14 of its elements are written empty rather than
    // left out; the display name tells which record this is.
    EXPECT_EQ(empty, info.Child(u"DisplayName").GetText() == bare.DisplayName ? 14u : 0u);
  }
  EXPECT_EQ(infos[1].Child(u"Publisher").GetText(), u"Publisher value");
  EXPECT_EQ(infos[1].Child(u"ExeFileVersionByDigits").GetText(), u"ExeFileVersionByDigits value");
  const auto bytes = ReadFileBytes(File());
  // The parser undoes the escaping, so only the raw bytes can show it.
  EXPECT_NE(bytes->find("Tom &amp; Jerry &lt;Deluxe&gt;"), std::string::npos);
  // A backward search from position 0 can match only at the very start, so the file must not open
  // with an XML declaration.
  EXPECT_EQ(bytes->rfind("<?xml", 0), std::string::npos);
}

TEST_F(LocalInventoryFile, AnEmptyScanLeavesNoFile) {
  LocalProgram p;
  p.DisplayName = u"Foo";
  ASSERT_TRUE(SaveLocalInventory({p}));
  ASSERT_TRUE(std::filesystem::exists(File()));
  // The file is known to exist here, so its absence afterwards shows that saving an empty list
  // removes it and still reports success.
  EXPECT_TRUE(SaveLocalInventory({}));
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(LocalInventoryFile, TheSameListGivesTheSameBytes) {
  LocalProgram p;
  p.DisplayName = u"Foo";
  p.DisplayVersion = u"1.0";
  ASSERT_TRUE(SaveLocalInventory({p, p}));
  const auto first = ReadFileBytes(File());
  ASSERT_TRUE(SaveLocalInventory({p, p}));
  EXPECT_EQ(ReadFileBytes(File()), first);
}

TEST(LocalInventoryFileWithoutFolder, WritesNothing) {
  FakePlatform platform;  // no data folder
  LocalProgram p;
  p.DisplayName = u"Foo";
  EXPECT_FALSE(SaveLocalInventory({p}));
}

}  // namespace
}  // namespace vq
