/*
 * Loads rename tables from XML written to a temporary resource folder and checks what
 * LoadRenameTable puts in the entry list and the lists sorted from it. The fixture points the fake
 * platform's resource folder at that directory, and a test writes the file first and loads it
 * afterwards, since the loader looks at the disk once per call. The cases cover carried-over
 * fields, the choice of list by type, limits, unreadable input and encoding. The last test uses
 * the native paths instead and reads the table that lies beside the executable.
 */
#include "matching/rename_table.h"

#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "base/utf.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace vq {

// These operators stand in vq itself, not in the unnamed namespace below: std::vector's comparison
// finds them by argument-dependent lookup, which would not look inside the unnamed one. SharedText
// compares by content, so equal entries need not share storage.
bool operator==(const RenameEntry& a, const RenameEntry& b) {
  return a.Type == b.Type && a.Name == b.Name && a.NameNew == b.NameNew && a.Version == b.Version &&
         a.Rversion == b.Rversion;
}
bool operator==(const RenamePair& a, const RenamePair& b) { return a.Name == b.Name && a.NameNew == b.NameNew; }
bool operator==(const VersionFix& a, const VersionFix& b) {
  return a.Name == b.Name && a.Version == b.Version && a.Rversion == b.Rversion;
}

namespace {

// dir_ is declared before platform_, so it is built first and destroyed last; the folder outlives
// the platform that points at it.
class RenameTableTest : public ::testing::Test {
 protected:
  RenameTableTest() { platform_.paths.SetResourceFolder(dir_.path()); }

  // ASSERT_TRUE in a void helper leaves only the helper: a failed write fails the test, but the
  // test body goes on.
  void WriteTable(const std::string& bytes) { ASSERT_TRUE(WriteFileAtomically(dir_ / "data" / "Velquist.xml", bytes)); }

  RenameTable Load() {
    RenameTable table;
    LoadRenameTable(table);
    return table;
  }

  testing::TempDir dir_;
  FakePlatform platform_;
};

TEST_F(RenameTableTest, PathIsDataVelquistXmlInTheResourceFolder) {
  EXPECT_EQ(RenameTablePath(), dir_ / "data" / "Velquist.xml");
}

// Without a file the loader returns before it clears anything. The lists are empty here because
// Load() starts from a new table, so code that reuses a table has to look at Present first.
TEST_F(RenameTableTest, MissingFileMeansNoTable) {
  const RenameTable table = Load();
  EXPECT_FALSE(table.Present);
  EXPECT_TRUE(table.Entries.empty());
  EXPECT_TRUE(table.ExcludedNames.empty());
}

// The names of the root and of the entries play no part, while field names must match exactly: the
// lower-case "type" in the fourth entry is ignored, so that entry stays type 0 and does not become
// type 4. Its Name is still "Baz" from the entry before, which gives the pair "Baz" and "Baz 2".
TEST_F(RenameTableTest, EntriesReuseOneWorkingRecord) {
  WriteTable(
      "<AnyRoot>"
      "<a><Type>3</Type><Name>Foo</Name><Version>1.0 build 7</Version><Rversion>1.0.7</Rversion></a>"
      "<b><Type>3</Type><Name>Bar</Name><Version>2</Version></b>"  // keeps Rversion 1.0.7
      "<c><Name>Baz</Name></c>"                                     // keeps Type 3 and the rest
      "<!-- not an entry -->"
      "<d><Type>0</Type><NameNew>Baz 2</NameNew><type>4</type><Other>x</Other></d>"
      "<e/>"                                                        // a copy of the record
      "</AnyRoot>");
  const RenameTable table = Load();
  EXPECT_TRUE(table.Present);
  const std::vector<RenameEntry> expected = {
      {u"3", u"Foo", u"", u"1.0 build 7", u"1.0.7"},
      {u"3", u"Bar", u"", u"2", u"1.0.7"},
      {u"3", u"Baz", u"", u"2", u"1.0.7"},
      {u"0", u"Baz", u"Baz 2", u"2", u"1.0.7"},
      {u"0", u"Baz", u"Baz 2", u"2", u"1.0.7"},
  };
  EXPECT_EQ(table.Entries, expected);
  EXPECT_EQ(table.VersionFixes, (std::vector<VersionFix>{{u"Foo", u"1.0 build 7", u"1.0.7"},
                                                         {u"Bar", u"2", u"1.0.7"},
                                                         {u"Baz", u"2", u"1.0.7"}}));
  EXPECT_EQ(table.RenamePairs, (std::vector<RenamePair>{{u"Baz", u"Baz 2"}}));  // the copy adds nothing
}

// Types are compared as texts, not as numbers, so " 1" and "01" select no list. Such entries still
// count in Entries, which is why nine are expected while the lists hold five items together. A
// comment or line break after the text inside an element does not become part of the value.
TEST_F(RenameTableTest, TypesSelectListsByExactText) {
  WriteTable(
      "<Velquist>"
      "<x><Type>1</Type><Name>Two</Name></x>"
      "<x>\n  <Type>1<!-- two-part -->\n  </Type>\n  <Name>Noted<?p?>\n  </Name>\n</x>"
      "<x><Type>2</Type><Name>Folded</Name></x>"
      "<x><Type>4</Type><Name>Excluded</Name></x>"
      "<x><Type> 1</Type><Name>Space</Name></x>"
      "<x><Type>01</Type><Name>Zero</Name></x>"
      "<x><Type>5</Type><Name>Five</Name></x>"
      "<x><Type></Type><Name>Empty</Name></x>"
      "<x><Type>4</Type><Name>" + Utf16ToUtf8(U("Ärger & Co")) + "</Name></x>"
      "</Velquist>");
  const RenameTable table = Load();
  EXPECT_EQ(table.Entries.size(), 9u);
  EXPECT_EQ(table.TwoPartNames, (std::vector<Text>{u"Two", u"Noted"}));
  EXPECT_EQ(table.FoldedNames, std::vector<Text>{u"Folded"});
  EXPECT_EQ(table.ExcludedNames, (std::vector<Text>{u"Excluded", U("Ärger & Co")}));
  EXPECT_TRUE(table.RenamePairs.empty());
  EXPECT_TRUE(table.VersionFixes.empty());
}

// The inputs are a document cut off before its end, an empty file and a root without entries.
// Present reports only that the file exists, so it is true for all three.
TEST_F(RenameTableTest, UnreadableOrEmptyFileGivesAnEmptyTable) {
  for (const std::string bytes : {"<Velquist><x><Type>4</Type>", "", "<Velquist/>"}) {
    WriteTable(bytes);
    RenameTable table;
    // Old items are put in first to show that the lists are emptied even when nothing can be read
    // afterwards.
    table.Entries.push_back({u"4", u"stale"});
    table.ExcludedNames.push_back(u"stale");
    LoadRenameTable(table);
    EXPECT_TRUE(table.Present) << bytes;
    EXPECT_TRUE(table.Entries.empty()) << bytes;
    EXPECT_TRUE(table.ExcludedNames.empty()) << bytes;
  }
}

// One name of 512 characters is followed by 2000 empty entries. Copying it into each would take
// about 2 MB of UTF-16 text; sharing keeps one copy.
TEST_F(RenameTableTest, CarriedOverFieldsAreSharedNotCopied) {
  const std::string name(kMaxRenameFieldChars, 'n');
  std::string bytes = "<t><e><Type>1</Type><Name>" + name + "</Name></e>";
  for (int i = 0; i < 2000; ++i) bytes += "<e/>";
  WriteTable(bytes + "</t>");
  const RenameTable table = Load();
  ASSERT_EQ(table.Entries.size(), 2001u);
  // Compares addresses, because equal contents would not show whether the text is shared. ASSERT
  // stops at the first difference instead of reporting up to 2001 of them.
  for (const RenameEntry& e : table.Entries) ASSERT_EQ(&e.Name.get(), &table.Entries[0].Name.get());
  EXPECT_EQ(table.TwoPartNames, std::vector<Text>{Utf8ToUtf16(name)});  // nor are the list's items
}

TEST_F(RenameTableTest, ATablePastItsLimitsIsReadAsOneThatDoesNotParse) {
  auto entries = [](std::size_t n) {
    std::string s = "<t>";
    // The number makes each name different. Equal names in a row would be merged in ExcludedNames,
    // and its size would no longer match the number of entries.
    for (std::size_t i = 0; i < n; ++i) s += "<e><Type>4</Type><Name>x" + std::to_string(i) + "</Name></e>";
    return s + "</t>";
  };
  auto field = [](const char* element, std::size_t chars) {
    const std::string tag(element);
    return "<t><e><Type>4</Type><" + tag + ">" + std::string(chars, 'v') + "</" + tag + "></e></t>";
  };
  // One entry and a comment that makes the file `size` bytes long.
  auto padded = [](std::size_t size) {
    const std::string head = "<t><e><Type>4</Type><Name>x</Name></e><!--", tail = "--></t>";
    // The subtraction is unsigned, so `size` must be at least the length of head and tail
    // together.
    return head + std::string(size - head.size() - tail.size(), ' ') + tail;
  };
  const struct {
    const char* what;
    std::string bytes;
    std::size_t entries;  // 0: refused
  } cases[] = {
      {"entries at the limit", entries(kMaxRenameEntries), kMaxRenameEntries},
      {"one entry more", entries(kMaxRenameEntries + 1), 0},
      {"a name at the limit", field("Name", kMaxRenameFieldChars), 1},
      {"a longer name", field("Name", kMaxRenameFieldChars + 1), 0},
      {"a longer real version", field("Rversion", kMaxRenameFieldChars + 1), 0},
      {"a long element that is no field", field("Other", 4 * kMaxRenameFieldChars), 1},
      {"a file at the size cap", padded(kRenameTableReadLimit), 1},
      {"a byte past it", padded(kRenameTableReadLimit + 1), 0},
  };
  // A refused table has no entries at all, not those read before the limit was passed. The element
  // "Other" passes with 2048 characters because unknown fields are skipped before their length is
  // checked; its entry has an empty Name, which still counts as one excluded item.
  for (const auto& c : cases) {
    WriteTable(c.bytes);
    const RenameTable table = Load();
    EXPECT_TRUE(table.Present) << c.what;
    EXPECT_EQ(table.Entries.size(), c.entries) << c.what;
    EXPECT_EQ(table.ExcludedNames.size(), c.entries) << c.what;
  }
}

TEST_F(RenameTableTest, ReadsUtf16) {
  const Text xml = U("<Velquist><x><Type>4</Type><Name>日本</Name></x></Velquist>");
  std::string bytes = "\xFF\xFE";
  // Writes the low byte first, as the byte order mark FF FE announces: U+65E5 becomes E5 65.
  for (char16_t c : xml) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  WriteTable(bytes);
  EXPECT_EQ(Load().ExcludedNames, std::vector<Text>{U("日本")});
}

// The table shipped with the program is copied beside every executable that uses it.
TEST(ShippedRenameTable, IsFoundBesideTheExecutableAndParses) {
  // A copy of the current platform in which only the paths are replaced, so the table is looked up
  // in the real resource folder.
  Platform native = CurrentPlatform();
  native.paths = &NativeAppPaths();
  ScopedPlatform scope(native);
  RenameTable table;
  LoadRenameTable(table);
  EXPECT_TRUE(table.Present) << RenameTablePath();
  EXPECT_TRUE(table.Entries.empty());
}

}  // namespace
}  // namespace vq
