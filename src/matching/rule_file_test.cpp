#include "matching/rule_file.h"

#include "pipeline/check_problems.h"
#include "service/service_address.h"
#include "settings/settings_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include <fstream>
#include <random>

#include "base/files.h"
#include "base/utf.h"
#include "matching/find_rule.h"
#include "matching/find_rule_index.h"
#include "matching/ini_file.h"
#include "platform/codepage.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

RuleSet Rules(const std::string& ini) { return ReadRuleSet(IniFile::Parse(ini)); }

TEST(ReadRuleSetTest, AbsentKeysTakeTheirDefaults) {
  const RuleSet rules = Rules("[Foo]\n");
  ASSERT_EQ(rules.size(), 1u);
  const RuleSection& r = rules.sections()[0];
  EXPECT_EQ(r.sectionName, u"Foo");
  EXPECT_FALSE(r.hasAlias);
  EXPECT_FALSE(r.hasExclude);
  EXPECT_TRUE(r.delVerAfter);
  EXPECT_FALSE(r.noDelBigVer);
  EXPECT_FALSE(r.useNormFileVer);
  EXPECT_THAT(r.findVerOrder, IsEmpty());
  EXPECT_THAT(r.specialKeep, IsEmpty());
  EXPECT_EQ(r.name, u"");
}

TEST(ReadRuleSetTest, ReadsEveryKeyWithItsBuffer) {
  const RuleSet rules = Rules(
      "[-SelfInfo-]\nver=12\n"
      "[Foo]\n"
      "alias=Foo|\nexclude=Lite\nname=" + std::string(70, 'n') + "\n"
      "delVerAfter=0\nspecialDelWith=a|b\nspecialDelAfter=c\nspecialReplaceWithLast=-|| \n"
      "specialKeep=Demo\nNoDelBigVer=1\nfindVerOrder=4321\nformatNameRenameFrom=x\n"
      "formatNameRenameTo=y\nformatVersionReviseFrom=1\nformatVersionReviseTo=2\nuseNormFileVer=7\n"
      "regValueAsVer=HKEY_LOCAL_MACHINE|Software\\Foo|Ver\nreserveExe=bin\\foo.exe\n");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules.sections()[0].sectionName, u"-SelfInfo-");  // also an ordinary rule
  const RuleSection& r = rules.sections()[1];
  EXPECT_TRUE(r.hasAlias);
  EXPECT_THAT(r.alias, ElementsAre(u"Foo", u""));
  EXPECT_TRUE(r.hasExclude);
  EXPECT_THAT(r.exclude, ElementsAre(u"Lite"));
  EXPECT_EQ(r.name, Text(63, u'n'));
  EXPECT_FALSE(r.delVerAfter);
  EXPECT_THAT(r.specialDelWith, ElementsAre(u"a", u"b"));
  EXPECT_THAT(r.specialDelAfter, ElementsAre(u"c"));
  EXPECT_THAT(r.specialReplaceWithLast, ElementsAre(u"-", u"", u""));  // the value is trimmed
  EXPECT_THAT(r.specialKeep, ElementsAre(u"Demo"));
  EXPECT_TRUE(r.noDelBigVer);
  EXPECT_THAT(r.findVerOrder, ElementsAre(4, 3, 2, 1));
  EXPECT_THAT(r.formatNameRenameFrom, ElementsAre(u"x"));
  EXPECT_THAT(r.formatNameRenameTo, ElementsAre(u"y"));
  EXPECT_THAT(r.formatVersionReviseFrom, ElementsAre(u"1"));
  EXPECT_THAT(r.formatVersionReviseTo, ElementsAre(u"2"));
  EXPECT_TRUE(r.useNormFileVer);
  EXPECT_EQ(r.regValueAsVer, u"HKEY_LOCAL_MACHINE|Software\\Foo|Ver");
  EXPECT_EQ(r.reserveExe, u"bin\\foo.exe");
}

TEST(ReadRuleSetTest, FlagsAndSourceOrdersAreParsedStrictly) {
  struct Case {
    const char* value;
    bool flag;
    std::vector<int> order;
  } cases[] = {
      {"1234", true, {1, 2, 3, 4}},
      {"1123", true, {1, 1, 2, 3}},
      {"12345", true, {}},
      {"4,3,2,1", true, {}},
      {"1205", true, {}},
      {"", false, {}},
      {"0", false, {}},
      {"00001", false, {}},  // the flag's buffer keeps "0000"
      {"abc", false, {}},
      {"-1", true, {}},
      {"+2x", true, {}},
  };
  for (const auto& c : cases) {
    const std::string v = c.value;
    const RuleSet rules = Rules("[Foo]\ndelVerAfter=" + v + "\nNoDelBigVer=" + v + "\nfindVerOrder=" + v + "\n");
    const RuleSection& r = rules.sections()[0];
    EXPECT_EQ(r.delVerAfter, c.flag) << c.value;
    EXPECT_EQ(r.noDelBigVer, c.flag) << c.value;
    EXPECT_EQ(r.findVerOrder, c.order) << c.value;
  }
}

TEST(FindRuleTest, TakesTheFirstSectionWhoseNameOccursInTheTexts) {
  const RuleSet rules = Rules("[-SelfInfo-]\n[Foo Pro]\n[foo]\n[2.0-beta]\n[\xC3\x89" "diteur]\n");
  auto find = [&](const char* name, const char* version = "") -> Text {
    const RuleSection* r = FindRule(rules, U(name), U(version), u"", u"");
    return r ? r->sectionName : Text(u"(none)");
  };
  EXPECT_EQ(find("FOO PRO 7"), u"Foo Pro");
  EXPECT_EQ(find("Foo Lite"), u"foo");
  EXPECT_EQ(find("Bar", "2.0-Beta"), u"2.0-beta");
  EXPECT_EQ(find("Bar 2.0", "beta"), u"2.0-beta");  // the texts are joined by "-"
  EXPECT_EQ(find("Bar"), u"(none)");
  EXPECT_EQ(find("my-selfinfo-tool"), u"-SelfInfo-");
  EXPECT_EQ(find("\xC3\xA9" "diteur"), U("\xC3\x89" "diteur"));
  EXPECT_EQ(FindRule(RuleSet(), u"Foo", u"", u"", u""), nullptr);
}

// The index finds what trying every word in list order finds: words of every length (empty
// and one character included), repeated, sharing starts, not ASCII.
TEST(FindRuleTest, TheNameIndexAgreesWithTryingEveryName) {
  std::mt19937 rng(19);
  const char16_t alphabet[] = {u'a', u'b', u' ', u'-', u'\u00e9', u'\u65e5'};
  auto word = [&](std::size_t longest) {
    Text w;
    for (std::size_t n = rng() % (longest + 1); n > 0; --n) w += alphabet[rng() % std::size(alphabet)];
    return w;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<Text> names;
    for (int k = static_cast<int>(rng() % 12); k > 0; --k) names.push_back(word(round % 50 == 0 ? 0 : 4));
    const OccurrenceIndex index(names);
    for (int t = 0; t < 20; ++t) {
      const Text text = word(12);
      std::size_t expected = OccurrenceIndex::kNone;
      for (std::size_t k = 0; k < names.size() && expected == OccurrenceIndex::kNone; ++k)
        if (text.find(names[k]) != Text::npos) expected = k;
      ASSERT_EQ(index.FirstIn(text), expected) << Utf16ToUtf8(text);
    }
  }
}

TEST(FindRuleTest, TheCurrentSetStaysAliveWithTheFoundRule) {
  ReplaceRuleSet(Rules("[Foo]\nname=Kept\n"));
  auto rule = FindRule(u"Foo", u"", u"", u"");
  ReplaceRuleSet(RuleSet());
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->name, u"Kept");
  EXPECT_EQ(FindRule(u"Foo", u"", u"", u""), nullptr);
}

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
