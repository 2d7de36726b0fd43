/*
 * Drives the catalogue refresh against a fake web service and a temporary folder. A test puts a
 * file and its version in place, serves an announcement and a catalogue, calls RefreshCatalogue,
 * and then looks at the list in memory, the file's bytes and the stored version. These have to
 * agree: a download replaces the file and the version together, or neither. The list is shared by
 * the whole process, so the fixture empties it before each test.
 */
#include "service/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "base/files.h"
#include "platform/fake/fake_platform.h"
#include "pipeline/update_records.h"
#include "service/service_address.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

const std::string kAnnouncement = std::string(kDefaultServiceUrl) + "sf.php?pv=6.1.0.1";
// The refresh learns this address from the announcement's url line, so Announce and the served
// catalogue must use the same one.
const std::string kCatalogueUrl = "http://127.0.0.1:8660/files/WebUpdate.xml";

// The name is pasted in as markup, unescaped; as nothing else varies, Names() tells which
// catalogue was read.
std::string Catalogue(const std::string& name) {
  return "<WebUpdate><soft><srid>1</srid><sname>" + name + "</sname><shsv>2.0</shsv><shbv>0</shbv>"
         "<platform>x64</platform></soft></WebUpdate>";
}

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServiceAddress(kDefaultServiceUrl);
    // The root must be set before a test asks for CatalogueFile(), or the file would not lie in
    // the temporary folder.
    platform_.paths.SetRoot(dir_.path());
    CatalogueList().Clear();
  }
  void Announce(const std::string& version) {
    platform_.http.Serve(kAnnouncement, "product=x\nversion=" + version + "\nurl=" + kCatalogueUrl);
  }
  // A failed ASSERT leaves only this helper; the test that called it goes on.
  void HaveFile(const std::string& bytes, std::uint32_t version) {
    ASSERT_TRUE(WriteFileAtomically(CatalogueFile(), bytes));
    WriteCatalogueVersion(version);
  }
  std::vector<Text> Names() {
    std::vector<Text> names;
    CatalogueList().ForEach([&](const CatalogueEntry& e) { names.push_back(e.sname); });
    return names;
  }
  int CatalogueRequests() {
    int n = 0;
    for (const auto& r : platform_.http.requests()) n += r.url == kCatalogueUrl;
    return n;
  }

  testing::TempDir dir_;
  FakePlatform platform_;
};

TEST_F(CatalogueTest, SameVersionIsReadFromDiskWithoutDownload) {
  HaveFile(Catalogue("Old"), 7);
  Announce("7");
  // Served although it must not be asked for: a needless download would show as "New".
  platform_.http.Serve(kCatalogueUrl, Catalogue("New"));
  RefreshCatalogue();
  EXPECT_EQ(CatalogueRequests(), 0);
  EXPECT_EQ(Names(), std::vector<Text>{u"Old"});
  EXPECT_EQ(ReadCatalogueVersion(), 7u);
}

TEST_F(CatalogueTest, NewerVersionReplacesFileAndVersion) {
  HaveFile(Catalogue("Old"), 7);
  // CRLF line ends here, plain LF in Announce: the carriage return must get into neither the
  // version nor the address.
  platform_.http.Serve(kAnnouncement, "product=x\r\nversion=8\r\nurl=" + kCatalogueUrl + "\r\n");
  // Escapes and CDATA: the parse that reads the answer must not change the bytes that are kept.
  const std::string answer = "<WebUpdate><soft><srid>1</srid><sname>New &amp; <![CDATA[Improved]]></sname>"
                             "<shsv>2.0</shsv></soft></WebUpdate>";
  platform_.http.Serve(kCatalogueUrl, answer);
  RefreshCatalogue();
  EXPECT_EQ(Names(), std::vector<Text>{u"New & Improved"});
  EXPECT_EQ(ReadCatalogueVersion(), 8u);
  EXPECT_EQ(ReadFileBytes(CatalogueFile()), answer);
  // A single entry in the folder: the download left no second file beside the catalogue.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(CatalogueFile().parent_path()), {}), 1);
}

TEST_F(CatalogueTest, FailedDownloadKeepsOldFileAndVersionForTheNextCheck) {
  HaveFile(Catalogue("Old"), 7);
  Announce("8");
  for (int status : {404, 0, 200}) {  // 0: no connection; 200: an answer broken off mid-file
    // The first 40 bytes end after "Br" of the name "Broken", so a 200 alone does not make an
    // answer acceptable.
    if (status) platform_.http.Serve(kCatalogueUrl, status == 200 ? Catalogue("Broken").substr(0, 40) : "x", status);
    RefreshCatalogue();
    EXPECT_EQ(Names(), std::vector<Text>{u"Old"}) << status;
    EXPECT_EQ(ReadCatalogueVersion(), 7u) << status;
  }
  // The stored version is still 7 against the announced 8, so this refresh asks again.
  platform_.http.Serve(kCatalogueUrl, Catalogue("New"));
  RefreshCatalogue();
  EXPECT_EQ(Names(), std::vector<Text>{u"New"});
  EXPECT_EQ(ReadCatalogueVersion(), 8u);
}

// A well-formed answer that is no catalogue must not replace a good one, nor store the version
// it was announced with: the next check would believe it up to date.
TEST_F(CatalogueTest, AnAnswerThatIsNoCatalogueKeepsTheFileAndItsVersion) {
  // Some rows do not parse, others parse but hold no named program. Of the two with a count, 2 is
  // not met by one program, and "zero" is not the 0 that declares an empty catalogue.
  const std::string cases[] = {
      "",
      "\x89PNG junk \x01\x02",
      "<!DOCTYPE html><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Maintenance</p></body></html>",
      "<WebUpdate/>",
      "<WebUpdate>  </WebUpdate>",
      "<!DOCTYPE WebUpdate [<!ENTITY a \"aaaa\">]><WebUpdate>&a;&a;&a;</WebUpdate>",
      "<WebUpdate><soft/><soft>text</soft></WebUpdate>",
      "<error><code>503</code><message>Service unavailable</message></error>",
      "<catalog><soft><srid>1</srid><name>No sname</name></soft></catalog>",
      "<WebUpdate count=\"2\"><soft><srid>1</srid><sname>Cut off</sname></soft></WebUpdate>",
      "<WebUpdate count=\"zero\"/>",
  };
  for (const std::string& body : cases) {
    // Put back for each row, since the pass before ended by removing the file.
    HaveFile(Catalogue("Old"), 7);
    Announce("99");
    platform_.http.Serve(kCatalogueUrl, body);
    RefreshCatalogue();
    EXPECT_EQ(Names(), std::vector<Text>{u"Old"}) << body;
    EXPECT_EQ(ReadCatalogueVersion(), 7u) << body;
    EXPECT_EQ(ReadFileBytes(CatalogueFile()), Catalogue("Old")) << body;
    // Nothing of the refused answer is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(CatalogueFile().parent_path()), {}), 1) << body;

    // Without a file the version stays 0, so the next check asks again.
    RemoveFile(CatalogueFile());
    RefreshCatalogue();
    // HaveFile stored 7; kept without a file, it would claim a catalogue that is not there.
    EXPECT_EQ(ReadCatalogueVersion(), 0u) << body;
    EXPECT_FALSE(std::filesystem::exists(CatalogueFile())) << body;
  }

  // The root's name does not decide: a catalogue under another name replaces the file.
  HaveFile(Catalogue("Old"), 7);
  // The announcement of 99 from the loop still stands, so version 7 counts as old.
  platform_.http.Serve(kCatalogueUrl, "<catalog><soft><srid>1</srid><sname>Other root</sname></soft></catalog>");
  RefreshCatalogue();
  EXPECT_EQ(Names(), std::vector<Text>{u"Other root"});
  EXPECT_EQ(ReadCatalogueVersion(), 99u);

  // A catalogue may say that it is empty.
  HaveFile(Catalogue("Old"), 7);
  platform_.http.Serve(kCatalogueUrl, "<WebUpdate count=\"0\"/>");
  RefreshCatalogue();
  // The list still held "Other root", so an accepted empty catalogue has to clear it.
  EXPECT_TRUE(CatalogueList().Empty());
  EXPECT_EQ(ReadCatalogueVersion(), 99u);
}

TEST_F(CatalogueTest, AFileThatCannotBeReadIsKept) {
  // Unlike bytes that do not parse, which are deleted, something that cannot be read as a file
  // stays.
  std::filesystem::create_directories(CatalogueFile());  // a folder in its place
  Announce("7");
  RefreshCatalogue();
  EXPECT_TRUE(CatalogueList().Empty());
  EXPECT_TRUE(std::filesystem::is_directory(CatalogueFile()));
}

TEST_F(CatalogueTest, WithoutAFileTheAnnouncedVersionIsWrittenFirst) {
  Announce("5");
  platform_.http.Serve(kCatalogueUrl, Catalogue("First"));
  RefreshCatalogue();
  EXPECT_EQ(Names(), std::vector<Text>{u"First"});
  EXPECT_EQ(ReadCatalogueVersion(), 5u);

  // No file and no announcement: version 0, nothing to read.
  RemoveFile(CatalogueFile());
  platform_.http.Serve(kAnnouncement, "", 500);
  RefreshCatalogue();
  // "First" and version 5 are left from the refresh above and must both go.
  EXPECT_TRUE(CatalogueList().Empty());
  EXPECT_EQ(ReadCatalogueVersion(), 0u);
  EXPECT_FALSE(std::filesystem::exists(CatalogueFile()));
}

TEST_F(CatalogueTest, UnparsableFileIsDeleted) {
  HaveFile("<WebUpdate><soft><srid>1</sr", 7);
  // The same version as stored, so the broken file is met when reading from disk, not replaced by
  // a download.
  Announce("7");
  RefreshCatalogue();
  EXPECT_TRUE(CatalogueList().Empty());
  EXPECT_FALSE(std::filesystem::exists(CatalogueFile()));
}

TEST_F(CatalogueTest, ReadsEveryProgramElementWithItsFields) {
  // The processing instruction is outside the direct reader's subset, so the document reader reads
  // this file.
  HaveFile("<?xml version=\"1.0\"?><Any><!-- note --><a><srid>1</srid><sname>A</sname><shsv>1.0</shsv>"
           "<shbv>1.1b</shbv><platform>x32</platform><other>x</other></a>\n  <b><platform>x64</platform></b>"
           "<?pi x?><c><platform>X64</platform></c><d/></Any>",
           1);
  LoadCatalogue();
  const auto entries = CatalogueList().Snapshot();
  // The comment and the processing instruction are no programs, but the empty last element is one.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].srid, u"1");
  EXPECT_EQ(entries[0].sname, u"A");
  EXPECT_EQ(entries[0].shsv, u"1.0");
  EXPECT_EQ(entries[0].shbv, u"1.1b");
  EXPECT_EQ(entries[0].platform, 0);
  EXPECT_EQ(entries[1].platform, 1);
  EXPECT_TRUE(entries[1].sname.empty());
  EXPECT_EQ(entries[2].platform, 2);  // case matters
  // A missing platform gives 2, like an unknown text.
  EXPECT_EQ(entries[3].platform, 2);
}

TEST_F(CatalogueTest, FetchGivesBodyTextOnlyForA200) {
  platform_.http.Serve("http://h/a", "line=1\n\xc3\xa9");
  platform_.http.Serve("http://h/b", "gone", 404);
  EXPECT_EQ(FetchCatalogueUrl(u"http://h/a", u"Web").substr(0, 7), u"line=1\n");
  EXPECT_EQ(FetchCatalogueUrl(u"http://h/b", u"Web"), u"");
  EXPECT_EQ(FetchCatalogueUrl(u"", u"Web"), u"");
  EXPECT_EQ(FetchCatalogueUrl(u"not an address", u"Web"), u"");
  EXPECT_EQ(FetchCatalogueUrl(u"http://h/a", u"XML"), u"");  // not XML: no file
  EXPECT_FALSE(std::filesystem::exists(CatalogueFile()));
  platform_.http.Serve("http://h/c", Catalogue("C"));
  EXPECT_EQ(FetchCatalogueUrl(u"http://h/c", u"XML"), u"");
  EXPECT_EQ(ReadFileBytes(CatalogueFile()), Catalogue("C"));
  // The requests are the first two, then the one for text that is not XML, and the last one.
  EXPECT_EQ(platform_.http.requests().size(), 4u);  // nothing asked for the two bad addresses
}

}  // namespace
}  // namespace vq
