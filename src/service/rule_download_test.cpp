#include "service/rule_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "base/files.h"
#include "base/utf.h"
#include "matching/ini_file.h"
#include "matching/rule_file.h"
#include "pipeline/check_problems.h"
#include "platform/codepage.h"
#include "platform/fake/fake_platform.h"
#include "service/service_address.h"
#include "settings/settings_keys.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

RuleSet Rules(const std::string& ini) { return ReadRuleSet(IniFile::Parse(ini)); }

class LoadRuleFileTest : public ::testing::Test {
 protected:
  static constexpr const char* kOffer = "http://127.0.0.1:8660/ini_request.php";

  LoadRuleFileTest() {
    platform.paths.SetRoot(dir.path());
    ReplaceRuleSet(Rules("[Previous]\n"));
  }
  ~LoadRuleFileTest() override {
    ReplaceRuleSet(RuleSet());
    SetRuleFileNotice({});
  }

  std::filesystem::path RulePath() const { return dir.path() / "program" / "data" / "rule.ini"; }
  void WriteRuleFile(const std::string& text) { ASSERT_TRUE(WriteFileAtomically(RulePath(), text)); }
  std::string RuleFileText() const { return ReadFileBytes(RulePath()).value_or("(none)"); }
  std::vector<Text> LoadedSections() const {
    std::vector<Text> names;
    for (const auto& r : CurrentRuleSet()->sections()) names.push_back(r.sectionName);
    return names;
  }
  std::vector<std::string> RequestedUrls() const {
    std::vector<std::string> urls;
    for (const auto& r : platform.http.requests()) urls.push_back(r.url);
    return urls;
  }

  testing::TempDir dir;
  FakePlatform platform;
};

TEST_F(LoadRuleFileTest, WithoutAFileTheOfferCarriesNoVersionAndTheSetStays) {
  platform.http.Serve(kOffer, "url=");
  LoadRuleFile();
  EXPECT_THAT(RequestedUrls(), ElementsAre(kOffer));
  EXPECT_THAT(LoadedSections(), ElementsAre(u"Previous"));
}

TEST_F(LoadRuleFileTest, NoNewerFileLoadsTheOneThereIs) {
  WriteRuleFile("[-SelfInfo-]\nver=3.1\n[Foo]\n");
  platform.http.Serve(std::string(kOffer) + "?v=3.1", "url=");
  LoadRuleFile();
  EXPECT_THAT(RequestedUrls(), ElementsAre(std::string(kOffer) + "?v=3.1"));
  EXPECT_THAT(LoadedSections(), ElementsAre(u"-SelfInfo-", u"Foo"));
}

TEST_F(LoadRuleFileTest, AFileWithoutVersionOffersZero) {
  WriteRuleFile("[Foo]\n");
  LoadRuleFile();  // no answer at all
  EXPECT_THAT(RequestedUrls(), ElementsAre(std::string(kOffer) + "?v=0"));
  EXPECT_THAT(LoadedSections(), ElementsAre(u"Foo"));
}

TEST_F(LoadRuleFileTest, AnOfferedFileReplacesTheOldOne) {
  WriteRuleFile("[-SelfInfo-]\nver=1\n[Old]\n");
  platform.http.Serve(std::string(kOffer) + "?v=1", "url=http://files.example/rule-2.ini");
  platform.http.Serve("http://files.example/rule-2.ini", "[-SelfInfo-]\nver=2\n[New]\n");
  LoadRuleFile();
  EXPECT_THAT(RequestedUrls(), ElementsAre(std::string(kOffer) + "?v=1", "http://files.example/rule-2.ini"));
  EXPECT_EQ(RuleFileText(), "[-SelfInfo-]\nver=2\n[New]\n");
  EXPECT_THAT(LoadedSections(), ElementsAre(u"-SelfInfo-", u"New"));
}

TEST_F(LoadRuleFileTest, AFailedDownloadLeavesTheOldFile) {
  WriteRuleFile("[Old]\n");
  platform.http.Serve(std::string(kOffer) + "?v=0", "url=http://files.example/rule.ini");
  platform.http.Serve("http://files.example/rule.ini", "[Half", 500);
  LoadRuleFile();
  EXPECT_EQ(RuleFileText(), "[Old]\n");
  EXPECT_THAT(LoadedSections(), ElementsAre(u"Old"));

  platform.http.SetHandler([](const HttpRequestRecord&) { return HttpResponse{false, 0, "[Broken"}; });
  platform.http.Serve(std::string(kOffer) + "?v=0", "url=http://files.example/other.ini");
  LoadRuleFile();
  EXPECT_EQ(RuleFileText(), "[Old]\n");
}

// A 200 answer replaces the rule file only when it reads as one.
TEST_F(LoadRuleFileTest, AnAnswerThatIsNoRuleFileLeavesTheOldOne) {
  std::string junk(1u << 20, '\0');
  std::mt19937 random(7);
  for (char& c : junk) c = static_cast<char>(random());
  const std::string cases[] = {
      "",
      junk,
      "<!DOCTYPE html><html><body><p>Maintenance</p></body></html>",
      "ver=9\nalias=a|b\n",                       // keys without any section
      std::string("[New]\nalias=a\0b\n", 16),      // binary inside
  };
  for (const std::string& body : cases) {
    WriteRuleFile("[-SelfInfo-]\nver=1\n[Old]\n");
    platform.http.Serve(std::string(kOffer) + "?v=1", "url=http://files.example/rule.ini");
    platform.http.Serve("http://files.example/rule.ini", body);
    LoadRuleFile();
    EXPECT_EQ(RuleFileText(), "[-SelfInfo-]\nver=1\n[Old]\n") << body.size();
    EXPECT_THAT(LoadedSections(), ElementsAre(u"-SelfInfo-", u"Old")) << body.size();
  }
  // UTF-16 with its mark is a rule file too.
  const std::string wide("\xFF\xFE[\0N\0]\0\n\0", 10);
  platform.http.Serve("http://files.example/rule.ini", wide);
  LoadRuleFile();
  EXPECT_EQ(RuleFileText(), wide);
  EXPECT_THAT(LoadedSections(), ElementsAre(u"N"));
}

TEST_F(LoadRuleFileTest, TheFirstDownloadCreatesTheDataFolder) {
  platform.http.Serve(kOffer, "url=https://files.example/rule.ini");
  platform.http.Serve("https://files.example/rule.ini", "[New]\n");
  LoadRuleFile();
  EXPECT_EQ(RuleFileText(), "[New]\n");
  EXPECT_THAT(LoadedSections(), ElementsAre(u"New"));
}

TEST_F(LoadRuleFileTest, OnlyWebAddressesAreFetched) {
  for (const char* answer : {"url=file:///etc/passwd", "url=ftp://x/rule.ini", "u", "url=http://", "url=http:// x/",
                             "url=http://x:99999/r", "url=http://user@x/r"}) {
    platform.http.Serve(kOffer, answer);
    LoadRuleFile();
  }
  EXPECT_EQ(RequestedUrls().size(), 7u);  // the offers only
  EXPECT_THAT(LoadedSections(), ElementsAre(u"Previous"));
}

// The offer is asked of the service address of this run (the setting, or the command line's
// override), as every other request.
TEST_F(LoadRuleFileTest, TheServiceAddressAndTheVersionAreSetApart) {
  const std::string previous = ServiceAddress();
  settings::WriteText(settings::kServiceUrl, u"https://stored.example/");
  SetServiceAddress("https://rules.example/svc/");
  WriteRuleFile("[-SelfInfo-]\nver=1 2&x=y\n");
  LoadRuleFile();
  SetServiceAddress(previous);
  EXPECT_THAT(RequestedUrls(), ElementsAre("https://rules.example/svc/ini_request.php?v=1%202%26x%3Dy"));
}

TEST_F(LoadRuleFileTest, AFileThatCannotBeSavedIsReported) {
  // A file where the data folder belongs makes the rule file impossible to write.
  std::filesystem::create_directories(dir.path() / "program");
  std::ofstream(dir.path() / "program" / "data") << "in the way";
  std::vector<Text> notices;
  SetRuleFileNotice([&](const Text& message) { notices.push_back(message); });
  platform.http.Serve(kOffer, "url=http://files.example/rule.ini");
  platform.http.Serve("http://files.example/rule.ini", "[New]\n");
  BeginCheckProblems();  // as a check's worker: the outcome names the file too
  LoadRuleFile();
  const std::vector<CheckProblem> problems = EndCheckProblems();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(u"rule.ini"), Text::npos);
  EXPECT_THAT(LoadedSections(), ElementsAre(u"Previous"));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, CheckProblemKind::FileNotWritten);
  EXPECT_EQ(problems[0].what, "rule file");
  EXPECT_NE(problems[0].detail.find("rule.ini"), std::string::npos);
}

TEST_F(LoadRuleFileTest, AFileTheReaderRefusesKeepsTheRulesAndIsReported) {
  const std::string hostile = "[-SelfInfo-]\nver=9\n[Foo]\nname=" + std::string(IniFile::kMaxLineChars, 'x') + "\n";
  std::vector<Text> notices;
  SetRuleFileNotice([&](const Text& message) { notices.push_back(message); });

  // Downloaded, it is not taken for a rule file: the file there stays, and so do its rules.
  WriteRuleFile("[Old]\n");
  platform.http.Serve(std::string(kOffer) + "?v=0", "url=http://files.example/rule.ini");
  platform.http.Serve("http://files.example/rule.ini", hostile);
  LoadRuleFile();
  EXPECT_EQ(RuleFileText(), "[Old]\n");
  EXPECT_THAT(LoadedSections(), ElementsAre(u"Old"));
  EXPECT_THAT(notices, IsEmpty());

  // Found on disk, it is refused with the notice and the rules in force stay.
  WriteRuleFile(hostile);
  platform.http.Serve(std::string(kOffer) + "?v=0", "url=");
  LoadRuleFile();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(u"rule.ini"), Text::npos);
  EXPECT_THAT(LoadedSections(), ElementsAre(u"Old"));
  // The refused file's "ver=9" is not read: the offer asks for a whole new file.
  EXPECT_EQ(RequestedUrls().back(), std::string(kOffer) + "?v=0");
}

// A file on disk is read up to the size a download may have, like the download itself.
TEST_F(LoadRuleFileTest, AFileOnDiskPastItsSizeCapIsRefusedWithTheNotice) {
  // A rule file of exactly `size` bytes: its version, one section, then comment lines.
  auto sized = [](std::size_t size) {
    std::string bytes = "[-SelfInfo-]\nver=5\n[Big]\n";
    while (size - bytes.size() > 1024) bytes += ";" + std::string(1022, 'x') + "\n";
    return bytes + ";" + std::string(size - bytes.size() - 2, 'x') + "\n";
  };
  const struct {
    const char* what;
    std::size_t size;
    bool read;
  } cases[] = {
      {"at the cap", kRuleFileReadLimit, true},
      {"a byte past it", kRuleFileReadLimit + 1, false},
  };
  for (const auto& c : cases) {
    ReplaceRuleSet(Rules("[Previous]\n"));
    std::vector<Text> notices;
    SetRuleFileNotice([&](const Text& message) { notices.push_back(message); });
    const std::string bytes = sized(c.size);
    ASSERT_EQ(bytes.size(), c.size);
    WriteRuleFile(bytes);
    platform.http.Serve(std::string(kOffer) + (c.read ? "?v=5" : "?v=0"), "url=");
    LoadRuleFile();
    if (c.read) {
      EXPECT_THAT(notices, IsEmpty()) << c.what;
      EXPECT_THAT(LoadedSections(), ElementsAre(u"-SelfInfo-", u"Big")) << c.what;
      EXPECT_EQ(RequestedUrls().back(), std::string(kOffer) + "?v=5") << c.what;
    } else {
      ASSERT_EQ(notices.size(), 1u) << c.what;
      EXPECT_NE(notices[0].find(u"rule.ini"), Text::npos) << c.what;
      EXPECT_THAT(LoadedSections(), ElementsAre(u"Previous")) << c.what;
      EXPECT_EQ(RequestedUrls().back(), std::string(kOffer) + "?v=0") << c.what;
    }
  }
}

TEST_F(LoadRuleFileTest, FetchUrlReturnsTheAnswerAsText) {
  platform.http.Serve("http://x/a", "url=\xC3\xA9");
  platform.http.Serve("http://x/missing", "gone", 404);
  EXPECT_EQ(FetchUrl(u"http://x/a", FetchMode::Web), FromNarrow(ToNarrow(U("url=\xC3\xA9"))));
  EXPECT_EQ(FetchUrl(u"http://x/missing", FetchMode::Web), u"");
  EXPECT_EQ(FetchUrl(u"x/a", FetchMode::Web), u"");
}

}  // namespace
}  // namespace vq
