#include "service/customisation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "base/files.h"
#include "base/utf.h"
#include "outside/setting_store.h"
#include "outside/string_catalog.h"
#include "platform/codepage.h"
#include "platform/fake/fake_platform.h"
#include "service/json.h"
#include "service/result_files.h"
#include "service/service_address.h"
#include "settings/settings_keys.h"
#include "support/temp_dir.h"
#include "support/update_record_builders.h"

namespace vq {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

constexpr char kBase[] = "http://service.test:8660/";
constexpr char kEndpointUrl[] = "http://service.test:8660/customize_results.php";

std::string Unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Two characters must follow the percent sign, as in %41 for A; a shorter tail is copied as it
    // stands. stoi throws when it can read no number from them.
    if (value[i] == '%' && i + 2 < value.size()) {
      out.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(value[i] == '+' ? ' ' : value[i]);
    }
  }
  return out;
}

// A form body as a service's form decoder reads it.
std::map<std::string, std::string> DecodeForm(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  // The comparison includes the end so that an empty last pair is still read. For "a=1" the pair
  // ends at 3 and start becomes 4, which ends the loop.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    // Names and values are unescaped after the splitting, so an encoded & or = stays inside its
    // value. A repeated name keeps the later value.
    fields[Unescape(pair.substr(0, eq))] = eq == std::string::npos ? "" : Unescape(pair.substr(eq + 1));
    start = end + 1;
  }
  return fields;
}

using testing::HiddenEntry;
using testing::OfferedUpdate;

// Leaves the entry's Version out of the comparison; the test that cares about it checks it
// separately.
MATCHER_P5(IsEntry, name, stab, stabSet, beta, betaSet, "") {
  return arg.Name == name && arg.StabVersion == stab && arg.StabSet == stabSet && arg.BetaVersion == beta &&
         arg.BetaSet == betaSet;
}

class CustomisationTest : public ::testing::Test {
 protected:
  CustomisationTest() {
    platform_.paths.SetRoot(dir_.path());
    previousBase_ = ServiceAddress();
    SetServiceAddress(kBase);
    HideList().Clear();
    ResultList().Clear();
    platform_.http.SetHandler([this](const HttpRequestRecord&) {
      // Running out of answers looks like a failed exchange, which is what makes the pull and the
      // push try again.
      if (answers_.empty()) return HttpResponse{};
      HttpResponse next = answers_.front();
      answers_.pop_front();
      return next;
    });
  }
  ~CustomisationTest() override {
    SetServiceAddress(previousBase_);
    HideList().Clear();
    ResultList().Clear();
  }

  void Answer(const std::string& body, int status = 200) { answers_.push_back({true, status, body}); }
  void NoAnswer() { answers_.push_back({}); }
  std::vector<HttpRequestRecord> Requests() const { return platform_.http.requests(); }

  fs::path HideFile() const { return dir_ / "appdata" / "Tessevant" / "Velquist" / "XMLTEST.xml"; }
  // The check's pull against Catalogue(). It writes no file: the check writes the hide file
  // when `merged_` says that the pull changed the list.
  bool Pull() { return PullCustomisations(u"id", Catalogue(), merged_); }
  bool merged_ = false;
  fs::path ResultsFile() const { return dir_ / "appdata" / "Tessevant" / "Velquist" / "XMLTESTAll.xml"; }

  // The rows hold two traps: 1001 and 1002 share one name, and the identifier 10 appears twice,
  // where the first row must be the one used.
  static std::vector<CatalogueEntry> Catalogue() {
    return {{u"10", u"Alpha Tool", u"2.0", u"3.0 beta", 1},
            {u"20", u"Beta Player", u"5.1", u"0", 1},
            {u"1001", u"Seven Zip", u"24.08", u"0", 1},
            {u"1002", u"Seven Zip", u"24.09", u"0", 0},
            {u"10", u"Shadowed", u"9", u"9", 1}};
  }

  // A pull answer confirming the identifier with new choices.
  static std::string Choices(const std::string& cr, const std::string& hbv = "\"1\"") {
    // Both arguments are raw JSON, quotes included. The service sends "cr" as a text that holds
    // JSON of its own, hence the double escaping in the callers; passing an array without quotes
    // gives the wrong type on purpose.
    return "{\"ot\":1,\"wc\":1,\"dy\":1,\"data\":{\"hbv\":" + hbv + ",\"cr\":" + cr + "}}";
  }

  testing::TempDir dir_;
  FakePlatform platform_;
  std::deque<HttpResponse> answers_;
  std::string previousBase_;
};

TEST_F(CustomisationTest, UserFlagIdIsATextOfTheProgramKey) {
  EXPECT_EQ(ReadUserFlagId(), u"");
  // The first read made the key.
  StoreKey key = nullptr;
  EXPECT_EQ(OpenKey(store::kCurrentUser, u"\\Velquist", 0, store::kFullAccess, &key), store::kSuccess);
  CloseKey(key);

  WriteUserFlagId(u"3f2a9c01d4e5b6a7");
  EXPECT_EQ(ReadUserFlagId(), u"3f2a9c01d4e5b6a7");
  EXPECT_EQ(settings::ReadText(settings::kUserFlagId), u"3f2a9c01d4e5b6a7");
  // A text that would not read back from the 1000-byte buffer is not stored: the good one stays.
  WriteUserFlagId(Text(500, u'a'));
  EXPECT_EQ(ReadUserFlagId(), u"3f2a9c01d4e5b6a7");
  WriteUserFlagId(Text(8u << 20, u'a'));
  EXPECT_EQ(ReadUserFlagId(), u"3f2a9c01d4e5b6a7");
  WriteUserFlagId(Text(499, u'a'));
  EXPECT_EQ(ReadUserFlagId(), Text(499, u'a'));
}

TEST_F(CustomisationTest, FormValuesArePercentEncodedSoTheyCannotAddFields) {
  EXPECT_EQ(PullRequestBody(u"3f2a"), u"ver=v2&type=pull&from=win&id=3f2a");
  const Text hostile = u"x&type=push&id=other%41 +é";
  const auto pull = DecodeForm(Utf16ToUtf8(PullRequestBody(hostile)));
  EXPECT_EQ(pull.size(), 4u);
  // The count of fields alone would not show a leak, because the names inside the text are ones
  // the body has already. An unescaped & would show here, as DecodeForm would let the later "push"
  // win.
  EXPECT_EQ(pull.at("type"), "pull");
  // The identifier is expected in the bytes ToNarrow gives, so the é is not compared as UTF-8.
  EXPECT_EQ(pull.at("id"), ToNarrow(hostile));

  const Text document = u"{\"cr\":[{\"7\":12}],\"hbv\":1}";
  const Text body = PushRequestBody(u"id&data=1", document);
  for (char16_t c : body) EXPECT_LT(c, 128) << "the body is plain ASCII";
  const auto push = DecodeForm(Utf16ToUtf8(body));
  EXPECT_EQ(push, (std::map<std::string, std::string>{{"ver", "v2"}, {"type", "push"}, {"from", "win"}, {"wc", "1"},
                                                     {"id", "id&data=1"}, {"data", Utf16ToUtf8(document)}}));
}

TEST_F(CustomisationTest, PostCustomiseFormSendsOneFormPostToTheEndpoint) {
  EXPECT_EQ(PostCustomiseForm(u""), u"");
  EXPECT_TRUE(Requests().empty()) << "an empty body makes no request";

  Answer("{\"ot\":1,\"t\":\"gr\xC3\xBC\xC3\x9F\"}");
  // The answer's UTF-8 bytes C3 BC and C3 9F come back as one UTF-16 unit each.
  EXPECT_EQ(PostCustomiseForm(u"ver=v2&type=pull&from=win&id=1"), u"{\"ot\":1,\"t\":\"grüß\"}");
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].method, "POST");
  EXPECT_EQ(Requests()[0].url, kEndpointUrl);
  EXPECT_EQ(Requests()[0].body, "ver=v2&type=pull&from=win&id=1");

  // An error page is no answer, nor is a broken exchange.
  Answer("internal error", 500);
  EXPECT_EQ(PostCustomiseForm(u"a=1"), u"");
  NoAnswer();
  EXPECT_EQ(PostCustomiseForm(u"a=1"), u"");

  // An address that cannot be split into server, port and path makes no request.
  SetServiceAddress("ftp://service.test/");
  EXPECT_EQ(PostCustomiseForm(u"a=1"), u"");
  // The good answer, the error page and the broken exchange made one request each; the empty body
  // and the ftp address made none.
  EXPECT_EQ(Requests().size(), 3u);
}

TEST_F(CustomisationTest, PullTriesThreeTimesThreeHundredMillisecondsApart) {
  EXPECT_TRUE(Pull());
  EXPECT_EQ(Requests().size(), 3u);
  EXPECT_THAT(platform_.clock.sleeps(), ElementsAre(300, 300));

  NoAnswer();
  Answer("{\"ot\":0}");
  EXPECT_FALSE(Pull());
  EXPECT_EQ(Requests().size(), 5u);
  EXPECT_THAT(platform_.clock.sleeps(), ElementsAre(300, 300, 300));
  EXPECT_EQ(DecodeForm(Requests().back().body).at("id"), "id");
}

TEST_F(CustomisationTest, PullConfirmsTheIdentifierOnlyWithOtOne) {
  const struct {
    const char* answer;
    bool confirmed;
  } cases[] = {
      {"not json", true},
      {"[1,2]", true},
      {"{}", false},
      {"{\"dy\":0}", false},
      {"{\"ot\":\"1\",\"dy\":0}", false},
      {"{\"ot\":2,\"dy\":0}", false},
      {"{\"ot\":1}", true},
      {"{\"ot\":1.75,\"dy\":0}", true},
      {"{\"ot\":1,\"dy\":1}", true},
      {"{\"ot\":1,\"dy\":1,\"data\":\"x\"}", true},
  };
  for (const auto& c : cases) {
    Answer(c.answer);
    EXPECT_EQ(Pull(), c.confirmed) << c.answer;
  }
  EXPECT_TRUE(HideList().Empty());
  EXPECT_FALSE(fs::exists(HideFile()));
}

TEST_F(CustomisationTest, PullWithDyZeroChangesNothing) {
  HideList().Append(HiddenEntry(u"alpha tool", u"1.0", 1));
  StoreBetaHidden();
  Answer("{\"ot\":1,\"dy\":0,\"data\":{\"hbv\":\"1\",\"cr\":\"[{\\\"10\\\":\\\"4\\\"}]\"}}");
  EXPECT_TRUE(Pull());
  EXPECT_THAT(HideList().Snapshot(), ElementsAre(IsEntry(u"alpha tool", u"1.0", 1, u"", 0)));
  EXPECT_TRUE(IsBetaHiddenStored());
  EXPECT_FALSE(fs::exists(HideFile()));
}

TEST_F(CustomisationTest, PullAppliesTheBetaSettingEvenWithoutChoices) {
  const struct {
    std::string data;
    bool hiddenAfter;
  } cases[] = {
      {"{\"hbv\":\"0\"}", true},          {"{\"hbv\":\"1\"}", false},
      {"{\"hbv\":\"yes\"}", false},       {"{\"hbv\":0,\"cr\":\"[]\"}", true},  // a number is no "hbv"
      {"{\"hbv\":\"0\",\"cr\":\"[\"}", true},
  };
  for (const auto& c : cases) {
    StoreBetaHidden();
    Answer("{\"ot\":1,\"dy\":1,\"data\":" + c.data + "}");
    EXPECT_TRUE(Pull());
    EXPECT_EQ(IsBetaHiddenStored(), c.hiddenAfter) << c.data;
  }
  EXPECT_TRUE(HideList().Empty());
}

TEST_F(CustomisationTest, PullMergesTheChoicesIntoEveryEntryOfTheProgramName) {
  HideList().Append(HiddenEntry(u"ALPHA TOOL", u"1.9", 1, u"2.9", 1));
  HideList().Append(HiddenEntry(u"beta player", u"5.0", 2));
  HideList().Append(HiddenEntry(u"alpha tool"));
  HideList().Append(HiddenEntry(u"gamma", u"1", 2));
  // Two one-member objects for 10 and 20, one identifier the catalogue lacks.
  Answer(Choices("\"[{\\\"10\\\":\\\"18\\\"},{\\\"20\\\":36},{\\\"99\\\":\\\"1\\\"}]\""));
  EXPECT_TRUE(Pull());
  EXPECT_THAT(HideList().Snapshot(),
              ElementsAre(IsEntry(u"ALPHA TOOL", u"2.0", 2, u"3.0 beta", 2), IsEntry(u"beta player", u"5.0", 3, u"", 3),
                          IsEntry(u"alpha tool", u"2.0", 2, u"3.0 beta", 2), IsEntry(u"gamma", u"1", 2, u"", 0)));
  EXPECT_TRUE(merged_);
  EXPECT_FALSE(fs::exists(HideFile()));  // the check writes it with the result files
}

TEST_F(CustomisationTest, PullBitsChooseTheFirstSetBitOfEachTrack) {
  const struct {
    std::string value;
    int stabSet;
    Text stab;
    int betaSet;
    Text beta;
  } cases[] = {
      {"\\\"9\\\"", 1, u"old", 1, u"oldb"},   {"\\\"7\\\"", 1, u"old", 0, u"oldb"},
      {"\\\"6\\\"", 2, u"2.0", 0, u"oldb"},   {"\\\"48\\\"", 0, u"old", 2, u"3.0 beta"},
      {"\\\"32x\\\"", 0, u"old", 3, u"oldb"}, {"4.9", 3, u"old", 0, u"oldb"},
      {"0", 0, u"old", 0, u"oldb"},           {"true", 0, u"old", 0, u"oldb"},
      {"\\\"\\\"", 0, u"old", 0, u"oldb"},    {"1e30", 1, u"old", 1, u"oldb"},
  };
  for (const auto& c : cases) {
    HideList().Assign({HiddenEntry(u"alpha tool", u"old", 0, u"oldb", 0)});
    Answer(Choices("\"[{\\\"10\\\":" + c.value + "}]\""));
    EXPECT_TRUE(Pull());
    EXPECT_THAT(HideList().Snapshot(), ElementsAre(IsEntry(u"alpha tool", c.stab, c.stabSet, c.beta, c.betaSet)))
        << c.value;
  }
}

TEST_F(CustomisationTest, PullIntoAnEmptyHideListAddsOneEntryPerProgramName) {
  // 1001 and 1002 share a name: the later member (in key order) wins.
  Answer(Choices("\"[{\\\"1001\\\":\\\"2\\\"},{\\\"1002\\\":\\\"4\\\"},{\\\"10\\\":\\\"17\\\"}]\""));
  EXPECT_TRUE(Pull());
  EXPECT_THAT(HideList().Snapshot(),
              ElementsAre(IsEntry(u"alpha tool", u"", 1, u"3.0 beta", 2), IsEntry(u"seven zip", u"", 3, u"", 0)));
  for (const auto& entry : HideList().Snapshot()) EXPECT_EQ(entry.Version, u"");
  EXPECT_TRUE(merged_);
}

TEST_F(CustomisationTest, PullWithoutUsableChoicesKeepsTheList) {
  for (const char* cr : {"\"{\\\"10\\\":1}\"", "\"[1,2]\"", "\"not json\"", "[{\"10\":1}]", "\"\""}) {
    HideList().Assign({HiddenEntry(u"alpha tool", u"1", 1)});
    Answer(Choices(cr));
    EXPECT_TRUE(Pull()) << cr;
    EXPECT_FALSE(merged_) << cr;
    EXPECT_THAT(HideList().Snapshot(), ElementsAre(IsEntry(u"alpha tool", u"1", 1, u"", 0))) << cr;
  }
  EXPECT_FALSE(fs::exists(HideFile()));
}

// The pull answer's cap follows the catalogue it refers to (room for a choice of each of its
// programs), not the 64 MiB any answer may have: one byte over it is no answer.
TEST_F(CustomisationTest, PullAnswerCapFitsTheCatalogue) {
  EXPECT_EQ(PullAnswerLimit(0), kPullAnswerEnvelopeBytes);
  EXPECT_EQ(PullAnswerLimit(1000), kPullAnswerEnvelopeBytes + 1000 * kPullAnswerBytesPerProgram);
  EXPECT_EQ(PullAnswerLimit(std::size_t{1} << 40), HttpOptions{}.maxBodyBytes);
  const std::string answer = Choices("\"[{\\\"20\\\":\\\"2\\\"}]\"");
  const std::size_t limit = PullAnswerLimit(Catalogue().size());
  for (const std::size_t over : {0, 1}) {
    HideList().Clear();
    // The answer with a member of its own that fills it to the cap, or one byte past it.
    Answer(answer.substr(0, answer.size() - 1) + ",\"pad\":\"" + std::string(limit - answer.size() - 9 + over, 'x') + "\"}");
    EXPECT_TRUE(Pull());
    EXPECT_EQ(Requests().back().options.maxBodyBytes, limit);
    EXPECT_EQ(merged_, over == 0) << over;
    EXPECT_EQ(HideList().Size(), over == 0 ? 1u : 0u) << over;
  }
}

TEST_F(CustomisationTest, PullUsesTheCatalogueList) {
  CatalogueList().Assign(Catalogue());
  Answer(Choices("\"[{\\\"20\\\":\\\"2\\\"}]\""));
  EXPECT_TRUE(PullCustomisations(u"id", merged_));
  EXPECT_THAT(HideList().Snapshot(), ElementsAre(IsEntry(u"beta player", u"5.1", 2, u"", 0)));
  CatalogueList().Clear();
}

class PollTest : public CustomisationTest {
 protected:
  PollTest() {
    WriteUserFlagId(u"3f2a");
    // Program 10 has a stable and a beta row, which lets one choice change two results in
    // different ways.
    ResultList().Assign({OfferedUpdate(u"Alpha Tool", u"10", u"2.0"), OfferedUpdate(u"Alpha Tool", u"10", u"3.0 beta", 1),
                         OfferedUpdate(u"Beta Player", u"20", u"5.1", 0, HideAllVersions), OfferedUpdate(u"Other", u"30", u"1.1")});
    HideList().Assign({HiddenEntry(u"alpha tool", u"2.0", 1, u"3.0 BETA", 1), HiddenEntry(u"beta player", u"5.1", 3)});
  }
  std::vector<int> States() const {
    std::vector<int> states;
    for (const auto& r : ResultList().Snapshot()) states.push_back(r.State);
    return states;
  }
  bool Poll() {
    // Starts as false, so a true result can only come from the poll itself.
    bool slow = false;
    PollCustomisations(slow);
    return slow;
  }
};

TEST_F(PollTest, AppliesNewChoicesToResultsHideListFilesAndTellsTheMainWindow) {
  Answer(Choices("\"[{\\\"10\\\":\\\"34\\\"},{\\\"20\\\":\\\"8\\\"}]\"", "\"0\""));
  EXPECT_FALSE(Poll());
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(DecodeForm(Requests()[0].body), (std::map<std::string, std::string>{
                                               {"ver", "v2"}, {"type", "pull"}, {"from", "win"}, {"id", "3f2a"}}));
  // 34: stable this version hidden, beta all hidden; 8: no stable bit, so shown.
  EXPECT_THAT(States(), ElementsAre(HideThisVersion, HideAllVersions, ShowAllVersions, ShowAllVersions));
  // The new states of the results reach the hide list one higher: shown is 1, this version 2, all
  // versions 3. The beta track of beta player stays 0, as no result offers a version for it.
  EXPECT_THAT(HideList().Snapshot(), ElementsAre(IsEntry(u"alpha tool", u"2.0", 2, u"3.0 BETA", 3),
                                                 IsEntry(u"beta player", u"5.1", 1, u"", 0)));
  EXPECT_TRUE(IsBetaHiddenStored());

  // Emptied first, so the four results can only have come from the file.
  ResultList().Clear();
  LoadUpdateResults();
  EXPECT_EQ(ResultList().Size(), 4u);
  LoadHiddenVersions();
  EXPECT_THAT(HideList().Snapshot()[0], IsEntry(u"alpha tool", u"2.0", 2, u"3.0 BETA", 3));

  const auto messages = platform_.windows.messages();
  ASSERT_EQ(messages.size(), 1u);
  // A posted message does not make the poll wait for the window, which may itself be waiting for
  // the poller to end.
  EXPECT_TRUE(messages[0].posted);
  EXPECT_EQ(messages[0].window, Text(GetText(u"4000006")));
  EXPECT_EQ(messages[0].message, 2224u);
  EXPECT_EQ(messages[0].wParam, 0u);
  EXPECT_EQ(messages[0].lParam, 2);
}

// A check or hide in another process (here: the lock held through another handle) is waited
// for, so its load and save of the files never straddle a poll; this process's own check is not.
TEST_F(PollTest, WaitsForTheDataFolderLockOfAnotherHolder) {
  Answer(Choices("\"[{\\\"10\\\":\\\"34\\\"}]\"", "\"0\""));
  const auto before = States();
  std::string error;
  auto other = LockFile(DataFolderLockPath(ResultsFile().parent_path()), LockWait::No, error);
  ASSERT_TRUE(other) << error;
  auto poll = std::async(std::launch::async, [this] { return Poll(); });
  EXPECT_EQ(poll.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(States(), before);
  EXPECT_FALSE(fs::exists(ResultsFile()));
  other.reset();
  poll.get();
  EXPECT_EQ(States()[0], HideThisVersion);
  EXPECT_TRUE(fs::exists(ResultsFile()));

  auto own = LockDataFolder({}, {}, error);
  ASSERT_TRUE(own && DataFolderLockedHere()) << error;
  Answer(Choices("\"[{\\\"10\\\":\\\"4\\\"}]\"", "\"0\""));
  poll = std::async(std::launch::async, [this] { return Poll(); });
  ASSERT_EQ(poll.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(States()[0], HideAllVersions);
}

TEST_F(PollTest, AppliesNothingUnlessDyIsOneAndDataIsThere) {
  const auto before = States();
  // Each answer breaks one condition: "dy" is 0, missing or a text, "data" is missing or an array,
  // or there is no JSON object at all. Several carry an "hbv" of "0", which would be seen below if
  // it were applied.
  for (const std::string& answer :
       {std::string("{\"ot\":1,\"dy\":0,\"data\":{\"hbv\":\"0\",\"cr\":\"[{\\\"10\\\":\\\"4\\\"}]\"}}"),
        std::string("{\"ot\":1,\"data\":{\"hbv\":\"0\",\"cr\":\"[{\\\"10\\\":\\\"4\\\"}]\"}}"),
        std::string("{\"ot\":1,\"dy\":\"1\",\"data\":{\"hbv\":\"0\"}}"), std::string("{\"ot\":1,\"dy\":1}"),
        std::string("{\"dy\":1,\"data\":[]}"), std::string("garbage"), std::string("")}) {
    Answer(answer);
    Poll();
    EXPECT_EQ(States(), before) << answer;
  }
  EXPECT_FALSE(IsBetaHiddenStored());
  EXPECT_TRUE(platform_.windows.messages().empty());
  EXPECT_FALSE(fs::exists(ResultsFile()));
  // Unlike a pull, a poll without an answer does not try again at once; the next period does that.
  EXPECT_TRUE(platform_.clock.sleeps().empty()) << "a poll sends once";
}

TEST_F(PollTest, AppliesTheBetaSettingBeforeItLooksAtTheChoices) {
  Answer("{\"ot\":1,\"dy\":1,\"data\":{\"hbv\":\"0\",\"cr\":\"[oops\"}}");
  Poll();
  EXPECT_TRUE(IsBetaHiddenStored());
  // The choices could not be read, so there is no change of the results to tell the window about,
  // although the setting was stored.
  EXPECT_TRUE(platform_.windows.messages().empty());
}

TEST_F(PollTest, WcZeroAsksToSlowDown) {
  const struct {
    const char* answer;
    bool slow;
  } cases[] = {
      {"{\"wc\":0}", true},           {"{\"wc\":0.5,\"dy\":0}", true}, {"{\"wc\":1}", false},
      {"{\"wc\":\"0\"}", false},      {"{}", false},                   {"[{\"wc\":0}]", false},
  };
  // A fraction such as 0.5 counts as 0. The text "0", a missing member and an object inside an
  // array do not slow the poller down.
  for (const auto& c : cases) {
    Answer(c.answer);
    EXPECT_EQ(Poll(), c.slow) << c.answer;
  }
}

TEST(PushDocumentTest, OneObjectPerIdInIdOrderWithTheBitsOred) {
  const struct {
    bool onlyStable;
    std::vector<UpdateResult> results;
    const char* document;
  } cases[] = {
      {false, {}, "{\"hbv\":1}"},
      {true, {}, "{\"hbv\":0}"},
      {false,
       {OfferedUpdate(u"A", u"7", u"2", 0, HideAllVersions), OfferedUpdate(u"A", u"7", u"3 beta", 1, ShowAllVersions)},
       "{\"cr\":[{\"7\":12}],\"hbv\":1}"},
      {true,
       {OfferedUpdate(u"B", u"20", u"1", 1, HideThisVersion), OfferedUpdate(u"A", u"10", u"1", 0, HideThisVersion),
        OfferedUpdate(u"C", u"3", u"1", 0, 0), OfferedUpdate(u"C", u"3", u"1", 1, 7)},
       "{\"cr\":[{\"10\":2},{\"20\":16},{\"3\":9}],\"hbv\":0}"},
      {false, {OfferedUpdate(u"A", u"7", u"2", 1, HideAllVersions), OfferedUpdate(u"A2", u"7", u"2", 1, HideThisVersion)},
       "{\"cr\":[{\"7\":48}],\"hbv\":1}"},
  };
  // The stable states give bits 1, 2 and 4, the beta ones 8, 16 and 32, and results with one
  // identifier share a member: 4 and 8 make 12, 32 and 16 make 48. An unknown state such as 7
  // counts as shown. Identifiers are ordered as texts, so "3" follows "20", and "cr" is left out
  // when there are no results.
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(PushDocument(c.onlyStable, c.results)), c.document);
}

TEST_F(CustomisationTest, PushSendsTheDocumentWithTheStoredIdentifierUntilAnswered) {
  WriteUserFlagId(u"3f2a");
  const PushOutcome unanswered = PushCustomisations(false, {OfferedUpdate(u"A", u"7", u"2", 0, HideAllVersions)});
  EXPECT_FALSE(unanswered.sent);
  EXPECT_EQ(unanswered.problem, "the update service could not be reached");
  ASSERT_EQ(Requests().size(), 3u);
  EXPECT_THAT(platform_.clock.sleeps(), ElementsAre(200, 200));
  EXPECT_EQ(DecodeForm(Requests()[0].body),
            (std::map<std::string, std::string>{{"ver", "v2"}, {"type", "push"}, {"from", "win"}, {"wc", "1"},
                                                {"id", "3f2a"}, {"data", "{\"cr\":[{\"7\":4}],\"hbv\":1}"}}));

  Answer("{\"ok\":1}");
  EXPECT_TRUE(PushCustomisations(true, {}).sent);
  EXPECT_EQ(Requests().size(), 4u);
  EXPECT_EQ(DecodeForm(Requests()[3].body).at("data"), "{\"hbv\":0}");

  Answer("busy", 503);
  Answer("busy", 503);
  Answer("busy", 503);
  EXPECT_EQ(PushCustomisations(true, {}).problem, "the update service answered with status 503");
  SetServiceAddress("");
  EXPECT_EQ(PushCustomisations(true, {}).problem, "no update service address is set");
}

// A service that takes each request and never answers: each attempt waits as long as it is let,
// and all of them together end within the push's deadline (once 3 x (30 s + 30 s)), which the
// outcome names.
TEST_F(CustomisationTest, PushToAHangingServiceEndsWithinItsDeadline) {
  std::vector<int> given;
  platform_.http.SetHandler([&](const HttpRequestRecord& request) {
    const HttpOptions& o = request.options;
    given.push_back(o.totalTimeoutMs);
    const int waits = o.totalTimeoutMs > 0 ? o.totalTimeoutMs : o.connectTimeoutMs + o.transferTimeoutMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waits, 5000)));
    return HttpResponse{};
  });
  const auto start = std::chrono::steady_clock::now();
  const PushOutcome outcome = PushCustomisations(false, {OfferedUpdate(u"A", u"7", u"2", 0, HideAllVersions)}, 300);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  ASSERT_FALSE(given.empty());
  EXPECT_EQ(given[0], 300);
  for (const int total : given) EXPECT_GT(total, 0);  // never the attempt's own time-outs
  EXPECT_FALSE(outcome.sent);
  EXPECT_EQ(outcome.problem, "no answer within 0.3 s (the update service could not be reached)");
}

TEST_F(CustomisationTest, CopyVisibilityMatchesNameAndOfferedVersionWithoutRegardToCase) {
  ResultList().Assign({OfferedUpdate(u"Alpha", u"1", u"2.0A", 0, HideThisVersion), OfferedUpdate(u"Alpha", u"1", u"3.0", 1, 0),
                       OfferedUpdate(u"Same", u"2", u"1.0", 0, HideAllVersions), OfferedUpdate(u"Odd", u"3", u"1.0", 0, 7),
                       OfferedUpdate(u"Neg", u"4", u"1.0", 0, -1)});
  HideList().Assign({HiddenEntry(u"ALPHA", u"2.0a", 0, u"3.0", 3), HiddenEntry(u"alpha", u"9", 3, u"2.0a", 1),
                     HiddenEntry(u"same", u"1.0", 1, u"1.0", 1), HiddenEntry(u"odd", u"1.0", 2, u"", 2),
                     HiddenEntry(u"neg", u"1.0", 2), HiddenEntry(u"nobody", u"2.0A", 3)});
  CopyVisibilityToHideList();
  // The version alone decides, not the track: the beta text 2.0a of the second entry takes its 2
  // from a stable result, while its stable text 9 matches nothing and keeps 3. The states 7 and -1
  // are outside the known range and leave the entries for Odd and Neg unchanged.
  EXPECT_THAT(HideList().Snapshot(),
              ElementsAre(IsEntry(u"ALPHA", u"2.0a", 2, u"3.0", 1), IsEntry(u"alpha", u"9", 3, u"2.0a", 2),
                          IsEntry(u"same", u"1.0", 3, u"1.0", 3), IsEntry(u"odd", u"1.0", 2, u"", 2),
                          IsEntry(u"neg", u"1.0", 2, u"", 0), IsEntry(u"nobody", u"2.0A", 3, u"", 0)));
  // The results file is written; the hide file is the caller's to save.
  EXPECT_TRUE(fs::exists(ResultsFile()));
  EXPECT_FALSE(fs::exists(HideFile()));
}

}  // namespace
}  // namespace vq
