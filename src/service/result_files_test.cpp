/*
 * Checks the byte layout, the round trip and the reading rules of the hide file and the results
 * file through the public functions. The fixture points a fake platform at a temporary folder and
 * clears both lists around each test, because they are shared by the whole process. Layout tests
 * compare the saved bytes with literal XML; reader tests put hand-written XML in place, load it
 * and look at a snapshot of the list. Several tests first add a "stale" entry, which has to be
 * gone after a load.
 */
#include "service/result_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "base/utf.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"

namespace vq {

// In the namespace of the records rather than the unnamed one, so that the comparison of whole
// vectors finds it by argument-dependent lookup. A field added to the record has to be added here,
// or the round trip test will not notice its loss.
bool operator==(const HiddenVersionEntry& a, const HiddenVersionEntry& b) {
  return a.Version == b.Version && a.Name == b.Name && a.BetaVersion == b.BetaVersion &&
         a.StabVersion == b.StabVersion && a.BetaSet == b.BetaSet && a.StabSet == b.StabSet;
}
// Compares State although it is not stored: records built by Result() and records read from a file
// both keep its default.
bool operator==(const UpdateResult& a, const UpdateResult& b) {
  return a.Version == b.Version && a.Name == b.Name && a.UpVersion == b.UpVersion && a.Icon == b.Icon &&
         a.ID == b.ID && a.unstall == b.unstall && a.nPlatform == b.nPlatform && a.IsBeta == b.IsBeta &&
         a.State == b.State;
}

namespace {

namespace fs = std::filesystem;

class ResultFilesTest : public ::testing::Test {
 protected:
  // Cleared before as well as after, so entries left by a test without this fixture do no harm
  // either.
  ResultFilesTest() {
    platform_.paths.SetRoot(dir_.path());
    HideList().Clear();
    ResultList().Clear();
  }
  ~ResultFilesTest() override {
    HideList().Clear();
    ResultList().Clear();
  }

  fs::path Folder() const { return dir_ / "appdata" / "Tessevant" / "Velquist"; }
  fs::path HideFile() const { return Folder() / "XMLTEST.xml"; }
  fs::path ResultsFile() const { return Folder() / "XMLTESTAll.xml"; }
  // The assertion ends only this helper; a failed write is reported, but the calling test goes on.
  void Write(const fs::path& file, const std::string& bytes) { ASSERT_TRUE(WriteFileAtomically(file, bytes)); }

  // The two numbers differ by default, so a mix-up of BetaSet and StabSet shows.
  static HiddenVersionEntry Hidden(Text name, int betaSet = 1, int stabSet = 2) {
    return HiddenVersionEntry{u"1.0", std::move(name), u"2.0 beta", u"1.5", betaSet, stabSet};
  }
  // The backslashes and quotes in Icon and unstall are there to show that they are written
  // unchanged.
  static UpdateResult Result(Text name, int isBeta = 0) {
    UpdateResult r;
    r.Version = u"1.0";
    r.Name = std::move(name);
    r.UpVersion = u"1.5";
    r.Icon = u"C:\\P\\a.exe";
    r.ID = u"42";
    r.unstall = u"\"C:\\P\\un.exe\" /S";
    r.nPlatform = 1;
    r.IsBeta = isBeta;
    return r;
  }

  // Declared before the platform, so the folder outlives the platform that points into it.
  testing::TempDir dir_;
  FakePlatform platform_;
};

// One "presion" element of the hide file with the given field elements.
std::string HideEntry(const std::string& fields) { return "<presion>" + fields + "</presion>"; }
// One field more than the five at which an entry counts as the older layout. The numbers are
// passed as text so that a test can give malformed ones; the name goes in unescaped and must be
// valid XML content.
std::string SixFields(const std::string& name, const std::string& betaSet = "1", const std::string& stabSet = "2") {
  return "<Version>1.0</Version><Name>" + name + "</Name><BetaVersion>2b</BetaVersion><StabVersion>1.5</StabVersion>"
         "<BetaSet>" + betaSet + "</BetaSet><StabSet>" + stabSet + "</StabSet>";
}

TEST_F(ResultFilesTest, DataFolderComesFromThePlatform) {
  EXPECT_EQ(fs::path(GetDataFolder()), Folder());
  // An empty root stands for a platform that cannot tell its folder.
  platform_.paths.SetRoot({});
  EXPECT_EQ(GetDataFolder(), u"");
  // Without a folder nothing is written or read.
  EXPECT_FALSE(SaveHiddenVersions({Hidden(u"a")}));
  EXPECT_FALSE(SaveUpdateResults({Result(u"a")}));
  // Shows that a load without a folder still empties the list instead of leaving it alone.
  HideList().Append(Hidden(u"stale"));
  LoadHiddenVersions();
  EXPECT_TRUE(HideList().Empty());
}

TEST_F(ResultFilesTest, HideFileLayout) {
  ASSERT_TRUE(SaveHiddenVersions({Hidden(U("A & B <x> Ärger")), Hidden(u"b", 0, 3)}));
  // Compared as bytes: no XML declaration, no white space between elements, a fixed field order,
  // and the umlaut as the two UTF-8 bytes C3 84.
  EXPECT_EQ(ReadFileBytes(HideFile()),
            "<Velquist>"
            "<presion><Version>1.0</Version><Name>A &amp; B &lt;x&gt; \xC3\x84rger</Name><BetaVersion>2.0 beta</BetaVersion>"
            "<StabVersion>1.5</StabVersion><BetaSet>1</BetaSet><StabSet>2</StabSet></presion>"
            "<presion><Version>1.0</Version><Name>b</Name><BetaVersion>2.0 beta</BetaVersion>"
            "<StabVersion>1.5</StabVersion><BetaSet>0</BetaSet><StabSet>3</StabSet></presion>"
            "</Velquist>");
}

TEST_F(ResultFilesTest, ResultsFileLayout) {
  // Any IsBeta other than 0 is written as 1, so the 7 must not appear in the file.
  UpdateResult hidden = Result(u"b", 7);
  hidden.State = HideAllVersions;  // not stored
  // An empty field is still written, as an element without content.
  hidden.Icon.clear();
  ASSERT_TRUE(SaveUpdateResults({Result(u"a & <b>"), hidden}));
  EXPECT_EQ(ReadFileBytes(ResultsFile()),
            "<Velquist>"
            "<presion><Version>1.0</Version><UpVersion>1.5</UpVersion><Name>a &amp; &lt;b&gt;</Name>"
            "<Icon>C:\\P\\a.exe</Icon><ID>42</ID><unstall>\"C:\\P\\un.exe\" /S</unstall><IsBeta>0</IsBeta>"
            "<nPlatform>1</nPlatform></presion>"
            "<presion><Version>1.0</Version><UpVersion>1.5</UpVersion><Name>b</Name>"
            "<Icon></Icon><ID>42</ID><unstall>\"C:\\P\\un.exe\" /S</unstall><IsBeta>1</IsBeta>"
            "<nPlatform>1</nPlatform></presion>"
            "</Velquist>");
}

TEST_F(ResultFilesTest, SavesAreByteStableAndReadBackUnchanged) {
  // Covers markup characters, quotes, a character outside the basic plane (two UTF-16 units, four
  // UTF-8 bytes) and a name whose outer spaces must survive.
  const std::vector<HiddenVersionEntry> hidden = {Hidden(U("Fish & Chips <Pro> \"x\" 'y'")), Hidden(U("Ärger € 日本 𝄞")),
                                                  Hidden(u" padded ")};
  // IsBeta is 0 or 1 here, the only values that come back as they were saved.
  const std::vector<UpdateResult> results = {Result(U("Fish & Chips <Pro>")), Result(U("Ärger € 日本 𝄞"), 1)};
  ASSERT_TRUE(SaveHiddenVersions(hidden));
  ASSERT_TRUE(SaveUpdateResults(results));
  const auto hideBytes = ReadFileBytes(HideFile());
  const auto resultBytes = ReadFileBytes(ResultsFile());

  LoadHiddenVersions();
  LoadUpdateResults();
  EXPECT_EQ(HideList().Snapshot(), hidden);
  EXPECT_EQ(ResultList().Snapshot(), results);

  // Saving what was loaded must give the same bytes, so repeated runs do not alter the files.
  ASSERT_TRUE(SaveHiddenVersions(HideList().Snapshot()));
  ASSERT_TRUE(SaveUpdateResults(ResultList().Snapshot()));
  EXPECT_EQ(ReadFileBytes(HideFile()), hideBytes);
  EXPECT_EQ(ReadFileBytes(ResultsFile()), resultBytes);
}

TEST_F(ResultFilesTest, SavingAnEmptyListRemovesTheFile) {
  ASSERT_TRUE(SaveHiddenVersions({Hidden(u"a")}));
  ASSERT_TRUE(SaveUpdateResults({Result(u"a")}));
  EXPECT_TRUE(SaveHiddenVersions({}));
  EXPECT_TRUE(SaveUpdateResults({}));
  EXPECT_FALSE(fs::exists(HideFile()));
  EXPECT_FALSE(fs::exists(ResultsFile()));
  // Only the files go; the folder stays for the next save.
  EXPECT_TRUE(fs::is_directory(Folder()));
}

TEST_F(ResultFilesTest, ReadersReplaceTheirLists) {
  HideList().Append(Hidden(u"stale"));
  ResultList().Append(Result(u"stale"));
  LoadHiddenVersions();  // no files
  LoadUpdateResults();
  EXPECT_TRUE(HideList().Empty());
  EXPECT_TRUE(ResultList().Empty());

  ASSERT_TRUE(SaveHiddenVersions({Hidden(u"new")}));
  HideList().Append(Hidden(u"stale"));
  LoadHiddenVersions();
  EXPECT_EQ(HideList().Snapshot(), std::vector<HiddenVersionEntry>{Hidden(u"new")});
}

TEST_F(ResultFilesTest, UnparsableFilesAreKept) {
  // The closing tags of the entry and the root are missing. The complete Name before the break is
  // not used, as a file that does not parse gives no entries.
  const std::string broken = "<Velquist><presion><Name>a</Name>";
  Write(HideFile(), broken);
  Write(ResultsFile(), broken);
  HideList().Append(Hidden(u"stale"));
  ResultList().Append(Result(u"stale"));
  LoadHiddenVersions();
  LoadUpdateResults();
  EXPECT_TRUE(HideList().Empty());
  EXPECT_TRUE(ResultList().Empty());
  EXPECT_EQ(ReadFileBytes(HideFile()), broken);
  EXPECT_EQ(ReadFileBytes(ResultsFile()), broken);

  // A folder in a file's place is read as no file, and neither is touched.
  fs::remove(HideFile());
  // The inner folder keeps the one in the file's place from being empty, so a plain remove cannot
  // delete it.
  fs::create_directories(HideFile() / "inside");
  LoadHiddenVersions();
  EXPECT_TRUE(HideList().Empty());
  EXPECT_TRUE(fs::is_directory(HideFile() / "inside"));
  // The new file cannot take the place of a folder with content, so the save must answer false.
  EXPECT_FALSE(SaveHiddenVersions({Hidden(u"new")}));
  EXPECT_TRUE(fs::is_directory(HideFile() / "inside"));
}

TEST_F(ResultFilesTest, OlderHideLayoutIsDroppedAfterTheEntriesBeforeIt) {
  // Lacks only StabSet. The two empty elements count as fields, which makes exactly five, the most
  // that still means the older layout.
  const std::string five = "<Version>1</Version><Name>old</Name><BetaVersion/><StabVersion/><BetaSet>1</BetaSet>";
  Write(HideFile(), "<Velquist>" + HideEntry(SixFields("first")) + HideEntry(five) + HideEntry(SixFields("third")) +
                        "</Velquist>");
  LoadHiddenVersions();
  // The third entry has the current layout but is lost, since reading stops at the second.
  ASSERT_EQ(HideList().Size(), 1u);
  EXPECT_EQ(HideList().Snapshot()[0].Name, u"first");
  EXPECT_FALSE(fs::exists(HideFile()));
}

TEST_F(ResultFilesTest, HideReaderRules) {
  // Any root name; comments are not fields; unknown and wrongly cased names are ignored, so
  // "name" leaves the entry without a name and it is skipped.
  Write(HideFile(),
        "<Other>"
        "<presion><!-- c -->" + SixFields("kept", "  2abc", "") + "</presion>"
        "<presion>" + SixFields("", "1", "1") + "</presion>"
        "<presion><Version>1</Version><name>x</name><BetaVersion/><StabVersion/><BetaSet/><StabSet/></presion>"
        "<presion><Extra/>" + SixFields("signs", "-1", "x") + "</presion>"
        "<presion><Version>1</Version><BetaVersion/><StabVersion/><BetaSet/><StabSet/><Junk/></presion>"
        "</Other>");
  LoadHiddenVersions();
  const auto entries = HideList().Snapshot();
  // Two of the five entries have a usable name. Each has at least six child elements, whatever
  // their names, so none is taken for the older layout.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Name, u"kept");
  // "  2abc" gives 2: leading spaces are skipped and reading stops at the first character that is
  // no digit.
  EXPECT_EQ(entries[0].BetaSet, 2);
  // An empty element gives 0, as does the "x" of the other entry.
  EXPECT_EQ(entries[0].StabSet, 0);
  EXPECT_EQ(entries[0].BetaVersion, u"2b");
  EXPECT_EQ(entries[1].Name, u"signs");
  EXPECT_EQ(entries[1].BetaSet, -1);
  EXPECT_EQ(entries[1].StabSet, 0);
  // Skipping a nameless entry, unlike meeting an older one, leaves the file in place.
  EXPECT_TRUE(fs::exists(HideFile()));
}

TEST_F(ResultFilesTest, ResultsReaderRules) {
  // Expected values differ between an empty IsBeta element, which gives 1, and an absent one,
  // which keeps the default 0.
  struct Case {
    std::string fields;
    int isBeta;
    int nPlatform;
  } cases[] = {
      {"<IsBeta>0</IsBeta><nPlatform>1</nPlatform>", 0, 1},
      {"<IsBeta></IsBeta><nPlatform>2x</nPlatform>", 1, 2},
      {"<IsBeta>1</IsBeta><nPlatform></nPlatform>", 1, 0},
      {"<IsBeta> 0</IsBeta><nPlatform>x1</nPlatform>", 1, 0},
      {"<IsBeta>00</IsBeta><nPlatform> 7 </nPlatform>", 1, 7},
      {"<IsBeta>false</IsBeta>", 1, 0},
      {"<ISBETA>0</ISBETA>", 0, 0},  // names are exact: no IsBeta element at all
  };
  std::string file = "<AnyRoot>";
  for (const Case& c : cases) file += "<presion><Name>n</Name>" + c.fields + "</presion>";
  // Two more entries, one with an empty Name and one with none, must be skipped; otherwise the
  // count below would not match the cases.
  file += "<presion><Name></Name><IsBeta>1</IsBeta></presion><presion><Version>9</Version></presion></AnyRoot>";
  Write(ResultsFile(), file);

  LoadUpdateResults();
  const auto results = ResultList().Snapshot();
  // Has to stop the test on a mismatch, because the loop uses the same index for results and
  // cases.
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].IsBeta, cases[i].isBeta) << cases[i].fields;
    EXPECT_EQ(results[i].nPlatform, cases[i].nPlatform) << cases[i].fields;
    // State is not in the file, so each result read is shown until the hide list is applied.
    EXPECT_EQ(results[i].State, ShowAllVersions);
  }
}

}  // namespace
}  // namespace vq
