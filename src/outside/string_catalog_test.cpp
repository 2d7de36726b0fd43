/*
 * Tests the string catalog at three levels: parsing and insertion on literal text, a catalog
 * loaded from small files in a temporary folder, and the language files in the source tree. Loaded
 * languages and the current choice outlive a single test, so the tests that load a catalog also
 * unload it. The choice additionally goes through the configuration store, which needs a platform,
 * hence the FakePlatform objects. The tests on the shipped files mostly parse them directly and
 * compare them with English; only the last one runs them through the loaded catalog.
 */
#include "outside/string_catalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "base/files.h"
#include "base/utf.h"
#include "outside/setting_store.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

std::string Utf8(TextView text) { return Utf16ToUtf8(text); }

// The sample mixes CRLF and LF endings, a leading byte order mark and spaces around the key, none
// of which may reach an id or a text. The lines without an equals sign or with a non-numeric id
// are skipped, which leaves three texts.
TEST(LanguageFile, LinesCommentsAndEscapes) {
  const std::string file =
      "\xEF\xBB\xBF# comment\r\n"
      "language = English \r\n"
      "; another comment\n"
      " 100 =Line one\\nline two\\\\ \\x\r\n"
      "100=second definition is ignored\n"
      "200=%1 of %2\n"
      "no equals sign\n"
      "name=not an id\n"
      "300=\n";
  const auto language = ParseLanguageFile(file, u"en");
  ASSERT_TRUE(language);
  EXPECT_EQ(language->name, u"English");
  EXPECT_EQ(language->code, u"en");
  ASSERT_EQ(language->texts.size(), 3u);
  EXPECT_EQ(language->texts[0], (std::pair<Text, Text>{u"100", u"Line one\nline two\\ \\x"}));
  EXPECT_EQ(language->texts[1].second, u"%1 of %2");
  // An empty text is still an entry; it is not treated as a missing id.
  EXPECT_EQ(language->texts[2].second, u"");

  EXPECT_FALSE(ParseLanguageFile("100=text without a language name\n", u"xx"));
}

// Replacing %1 and then %2 in separate passes would turn "%1|%2" with "%2" and "y" into "y|y"; one
// pass gives "%2|y". The last row shows that once any insertion is non-empty, a placeholder whose
// own insertion is empty disappears. "%d", "%4" and a final "%" are ordinary text.
TEST(LanguageFile, InsertionsArePlacedInOnePass) {
  struct Case {
    const char16_t* text;
    const char16_t* i1;
    const char16_t* i2;
    const char16_t* i3;
    const char16_t* expected;
  } cases[] = {
      {u"%1 and %2", u"", u"", u"", u"%1 and %2"},  // nothing to insert: unchanged
      {u"%1 updates and %2 beta updates", u"5", u"3", u"", u"5 updates and 3 beta updates"},
      {u"%2 before %1, %3", u"a", u"b", u"c", u"b before a, c"},
      {u"%1 %1", u"x", u"", u"", u"x x"},
      {u"%1|%2", u"%2", u"y", u"", u"%2|y"},  // an insertion is not searched again
      {u"%d of %4 at 100%", u"7", u"", u"", u"%d of %4 at 100%"},
      {u"only %2", u"7", u"", u"", u"only "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandInsertions(c.text, c.i1, c.i2, c.i3), c.expected) << Utf8(c.text);
}

class CatalogTest : public ::testing::Test {
 protected:
  CatalogTest() {
    // Drops whatever an earlier test loaded; the first-use test depends on starting with nothing
    // loaded.
    UnloadCatalog();
    folder_ = temp_.path() / "lang";
    // Text 3 is left out of the German file to exercise the fallback to English.
    Write("en.lang", "language=English\n1=One\n2=Two %1\n3=Only in English\n");
    Write("de.lang", "language=Deutsch\n1=Eins\n2=Zwei %1\n");
    Write("xx.lang", "1=a file without a language name is not offered\n");
    Write("notes.txt", "language=Notes\n1=not a language file\n");
  }
  // The body runs before the members are destroyed, so the platform still exists while the catalog
  // is unloaded.
  ~CatalogTest() override { UnloadCatalog(); }

  // A fatal assertion needs a function returning void, so it sits here and not in the constructor;
  // a failure leaves only this function.
  void Write(const std::string& name, const std::string& text) { ASSERT_TRUE(WriteFileAtomically(folder_ / name, text)); }

  Text StoredLanguage() {
    StoreKeyUse top(u"\\");
    return QueryText(top.get(), catalog::kLanguageValue).value_or(u"(missing)");
  }

  FakePlatform platform;
  testing::TempDir temp_;
  fs::path folder_;
};

TEST_F(CatalogTest, ListsLanguagesWithEnglishAsTheDefault) {
  ASSERT_TRUE(LoadCatalog(folder_));
  EXPECT_EQ(Text(GetLanguageList(u",")), u"English,Deutsch");
  EXPECT_EQ(GetLanguageCount(), 3);  // one more than the languages offered
  EXPECT_EQ(CurrentLanguage(), u"English");
  EXPECT_EQ(Text(GetText(u"1")), u"One");
  EXPECT_EQ(Text(GetText(u"2", u"7")), u"Two 7");
  EXPECT_EQ(Text(GetText(u"4001999")), u"4001999");  // unknown: the id itself

  // A failed load does not keep the previous languages: the list is empty, the count falls to 1
  // and each text is its own id.
  EXPECT_FALSE(LoadCatalog(temp_.path() / "missing"));
  EXPECT_EQ(Text(GetLanguageList(u",")), u"");
  EXPECT_EQ(GetLanguageCount(), 1);
  EXPECT_EQ(Text(GetText(u"1")), u"1");
}

TEST_F(CatalogTest, SetLanguageSwitchesAtOnceAndPersists) {
  ASSERT_TRUE(LoadCatalog(folder_));
  ASSERT_EQ(SetLanguage(u"deutsch", store::kCurrentUser, u"\\"), store::kSuccess);
  EXPECT_EQ(Text(GetText(u"1")), u"Eins");
  EXPECT_EQ(Text(GetText(u"3")), u"Only in English");  // missing in German: English
  EXPECT_EQ(StoredLanguage(), u"Deutsch");              // as listed

  EXPECT_NE(SetLanguage(u"Klingon", store::kCurrentUser, u"\\"), store::kSuccess);
  EXPECT_EQ(CurrentLanguage(), u"Deutsch");
  EXPECT_EQ(StoredLanguage(), u"Deutsch");

  // The next start reads the stored choice; one that is no longer offered falls back to English.
  ASSERT_TRUE(LoadCatalog(folder_));
  EXPECT_EQ(Text(GetText(u"2", u"3")), u"Zwei 3");
  StoreKeyUse top(u"\\");
  // Written straight to the store, because SetLanguage would refuse a name that is not listed.
  SetText(top.get(), catalog::kLanguageValue, u"Klingon");
  ASSERT_TRUE(LoadCatalog(folder_));
  EXPECT_EQ(CurrentLanguage(), u"English");
}

TEST_F(CatalogTest, LoadsTheResourceFolderAtFirstUse) {
  // The catalog appends "lang" itself, so the resource folder is the parent of folder_.
  platform.paths.SetResourceFolder(temp_.path());
  EXPECT_EQ(Text(GetText(u"1")), u"One");
  EXPECT_EQ(GetLanguageCount(), 3);
}

TEST_F(CatalogTest, AResultStaysValidWhileOtherThreadsAskForTexts) {
  ASSERT_TRUE(LoadCatalog(folder_));
  // No other GetText may run on this thread before the final comparison, since it would end the
  // validity of this pointer.
  const char16_t* mine = GetText(u"2", u"mine");
  std::thread other([] {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Text(GetText(u"2", ToText(i))), u"Two " + ToText(i));
  });
  other.join();
  EXPECT_EQ(Text(mine), u"Two mine");
}

// The files the program ships with.
class ShippedLanguages : public ::testing::Test {
 protected:
  static fs::path Folder() {
    const char* source = std::getenv("VELQUIST_SOURCE_DIR");
    return fs::path(source ? source : ".") / "resources" / "lang";
  }

  // Collects each "%" with the character after it. Being a set, it ignores order and repetition,
  // so a translation may rearrange its insertions. A "%" at the very end is not collected, and the
  // loop bound also covers empty text.
  static std::set<Text> Placeholders(TextView text) {
    std::set<Text> out;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == u'%') out.insert(Text(text.substr(i, 2)));
    return out;
  }

  static std::map<Text, Text> Texts(const CatalogLanguage& language) {
    return std::map<Text, Text>(language.texts.begin(), language.texts.end());
  }

  void SetUp() override {
    // English must stay first: the tests use languages[0] as the reference.
    for (const char* code : {"en", "de", "zh-CN"}) {
      const auto bytes = ReadFileBytes(Folder() / (std::string(code) + ".lang"));
      ASSERT_TRUE(bytes) << (Folder() / code).string();
      const auto language = ParseLanguageFile(*bytes, Utf8ToUtf16(code));
      ASSERT_TRUE(language) << code;
      languages.push_back(*language);
    }
  }

  std::vector<CatalogLanguage> languages;
};

// Every id that the windows, the tray and the dialogs show.
const char16_t* const kShownIds[] = {
    u"4000001", u"4000002", u"4000003", u"4000005", u"4000006", u"4001002", u"4001003", u"4001005", u"4001006",
    u"4001011", u"4001012", u"4001013", u"4001015", u"4001016", u"4001017", u"4001020", u"4001021", u"4001022",
    u"4001023", u"4001024", u"4001025", u"4001026", u"4001027", u"4001028", u"4001029", u"4001030", u"4001040",
    u"4001041", u"4001042", u"4001043", u"4001050", u"4001051", u"4001052", u"4001053", u"4001054", u"4001056",
    u"4001057", u"4001058", u"4001059", u"4001060", u"4001061", u"4001062", u"4001063", u"4001064", u"4001065",
    u"4001137", u"4001138", u"4001139", u"4001159", u"4001161", u"10822",   u"1002019",
    u"4001170", u"4001171",  // a check that reached no verdict
    u"4001172",             // a newer version of the program
    u"4001178", u"4001179",  // a check whose outcome was not saved, or that could not start
};

TEST_F(ShippedLanguages, EveryLanguageHasEveryTextWithTheSameInsertions) {
  const auto english = Texts(languages[0]);
  // Ties the list to the file in both directions: a text added to en.lang must also be added to
  // kShownIds.
  EXPECT_EQ(english.size(), std::size(kShownIds));
  for (const auto& language : languages) {
    const auto texts = Texts(language);
    EXPECT_EQ(texts.size(), language.texts.size()) << Utf8(language.code) << ": an id is defined twice";
    for (const char16_t* id : kShownIds) {
      const auto it = texts.find(id);
      // Must be fatal, as the iterator is dereferenced next. English is checked first, so
      // english.at(id) below cannot miss.
      ASSERT_NE(it, texts.end()) << Utf8(language.code) << " lacks " << Utf8(id);
      EXPECT_FALSE(Trim(it->second).empty()) << Utf8(language.code) << " " << Utf8(id);
      EXPECT_EQ(Placeholders(it->second), Placeholders(english.at(id))) << Utf8(language.code) << " " << Utf8(id);
    }
  }
  // Comparing with English would not notice an insertion lost from every language, so a few are
  // pinned here.
  EXPECT_EQ(Placeholders(english.at(u"4001029")), (std::set<Text>{u"%1", u"%2"}));
  EXPECT_EQ(Placeholders(english.at(u"4001023")), (std::set<Text>{u"%1"}));
  EXPECT_TRUE(Placeholders(english.at(u"4001022")).empty());
}

TEST_F(ShippedLanguages, CountFormatsHoldOneNumberAndTheWordUpdates) {
  for (const auto& language : languages) {
    const auto texts = Texts(language);
    for (const char16_t* id : {u"4001137", u"4001138", u"4001139"}) {
      const Text& format = texts.at(id);
      EXPECT_EQ(Placeholders(format), std::set<Text>{u"%d"}) << Utf8(language.code) << " " << Utf8(id);
      // The first "%d" must also be the last "%". "%d of %d" passes the set comparison above but
      // fails here, with positions 0 and 6.
      EXPECT_EQ(format.find(u"%d"), format.rfind(u'%')) << Utf8(language.code) << " " << Utf8(id);
      if (language.code == u"en") {
        EXPECT_NE(format.find(u"Updates"), Text::npos) << Utf8(id);
      }
    }
  }
}

TEST_F(ShippedLanguages, TextsThatAreComparedOrCutStayApart) {
  for (const auto& language : languages) {
    const auto texts = Texts(language);
    const std::string code = Utf8(language.code);
    // The tray menu tells idle, running and paused apart by these texts.
    EXPECT_EQ((std::set<Text>{texts.at(u"4001021"), texts.at(u"4001002"), texts.at(u"4001003")}).size(), 3u) << code;
    EXPECT_EQ((std::set<Text>{texts.at(u"4001040"), texts.at(u"4001041"), texts.at(u"4001042")}).size(), 3u) << code;
    // Balloon titles are cut at 63 characters, tray tips (the summaries) at 127.
    EXPECT_LE(texts.at(u"4000006").size(), 63u) << code;
    // Measured with five-digit counts: each "%1" or "%2" grows from two characters to five, so a
    // text of 100 with both becomes 106.
    for (const char16_t* id : {u"4001022", u"4001023", u"4001024", u"4001025", u"4001026", u"4001027", u"4001028",
                               u"4001029", u"4001030"})
      EXPECT_LE(ExpandInsertions(texts.at(id), u"99999", u"99999", u"").size(), 127u) << code << " " << Utf8(id);
  }
}

TEST_F(ShippedLanguages, TheCatalogOffersAllThree) {
  // This fixture has no platform of its own, and SetLanguage needs a store to write to.
  FakePlatform platform;
  ASSERT_TRUE(LoadCatalog(Folder()));
  EXPECT_EQ(Text(GetLanguageList(u",")), U("English,Deutsch,简体中文"));
  EXPECT_EQ(GetLanguageCount(), 4);
  EXPECT_EQ(Text(GetText(u"4001029", u"5", u"3")), u"5 updates and 3 beta updates available");
  ASSERT_EQ(SetLanguage(U("简体中文"), store::kCurrentUser, u"\\"), store::kSuccess);
  EXPECT_EQ(Text(GetText(u"4001023", u"2")), U("有 2 个更新"));
  UnloadCatalog();
}

}  // namespace
}  // namespace vq
