// The customisation sync between the client and the reference service on loopback, and the
// results page the service serves.
#include "customisation_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "base/utf.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "platform/native_http.h"
#include "service/catalogue.h"
#include "service/customisation.h"
#include "service/service_address.h"
#include "service/service_query.h"
#include "settings/settings_keys.h"
#include "support/temp_dir.h"
#include "customisation_sync_fixture.h"
#include "update_service.h"

namespace vq::service {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The report covers the cases in one go: status 3 gives two rows, status 1 one row and status 0 an
// entry under "Up to date". The second line for 1003 must be ignored, which leaves three offers.
TEST(ResultsPageTest, ListsEveryOfferedVersionWithItsStateAndEscapesEverything) {
  Report report{"u", "Windows <10>", "64bit", "v2", 1,
                {{"1003", "3.0.20", "3", "9"}, {"x\"><b>", "1.0 <i>", "1", "4"}, {"1001", "24.08", "0", "9"},
                 {"1003", "3.0.19", "3", "9"}}};
  const std::map<std::string, CatalogueName> catalogue = {{"1003", {"VLC & co", "3.0.21", "4.0.0"}},
                                                          {"1001", {"7-Zip", "24.08", "0"}}};
  Customisation customisation;
  // Stable hidden for this version (2) and beta hidden for all versions (32). These must win over
  // the reported 9, which would show both tracks.
  customisation.bits["1003"] = 2 | 32;
  customisation.hbv = 0;
  const ResultsView view = BuildResultsView(report, catalogue, customisation);
  ASSERT_EQ(view.offered.size(), 3u);
  EXPECT_EQ(view.offered[0].state, 2);
  EXPECT_EQ(view.offered[1].state, 3);
  EXPECT_TRUE(view.offered[1].beta);
  // This program is not in the catalogue, so its name is built from the srid. The srid holds
  // markup on purpose, since it also ends up in field names.
  EXPECT_EQ(view.offered[2].name, "Program x\"><b>");
  EXPECT_EQ(view.offered[2].state, 3) << "the reported flags when the user chose nothing";
  EXPECT_FALSE(view.showBeta);

  const std::string html = RenderResultsPage(view, report, true);
  EXPECT_THAT(html, HasSubstr("Windows &lt;10&gt;"));
  EXPECT_THAT(html, HasSubstr("<td>VLC &amp; co</td><td>3.0.20</td><td>3.0.21</td>"));
  EXPECT_THAT(html, HasSubstr("name=\"s-1003\" value=\"2\" checked>"));
  EXPECT_THAT(html, HasSubstr("name=\"b-1003\" value=\"3\" checked>"));
  EXPECT_THAT(html, HasSubstr("name=\"s-x&quot;&gt;&lt;b&gt;\" value=\"3\" checked>"));
  EXPECT_THAT(html, HasSubstr("<td>1.0 &lt;i&gt;</td>"));
  EXPECT_THAT(html, HasSubstr("<h2>Up to date</h2>"));
  EXPECT_THAT(html, HasSubstr("<tbody><tr><td>7-Zip</td><td>24.08</td></tr></tbody>"));
  EXPECT_THAT(html, HasSubstr("role=\"switch\"> Show beta versions"));
  EXPECT_THAT(html, HasSubstr("Your choices are saved"));
  // The hostile texts hold a bold tag, which must not appear unescaped anywhere in the page. The
  // next two checks keep scripts and outside sources out of it.
  EXPECT_THAT(html, Not(HasSubstr("<b>")));
  EXPECT_THAT(html, Not(HasSubstr("<script")));
  EXPECT_THAT(html, Not(HasSubstr("src=")));
}

// Works without a catalogue, since the bits depend on the report and the form alone.
TEST(ResultsPageTest, AFormChangesOnlyTheChosenTracks) {
  Report report{"u", "", "", "", 1, {{"1003", "3.0.20", "3", "9"}, {"1005", "2.10", "1", "1"}}};
  ResultsView view = BuildResultsView(report, {}, Customisation{});
  const std::map<std::string, std::string> form = {{"s-1003", "3"}, {"b-1003", "2"}, {"s-1005", "7"}};
  ApplyPageForm(view, [&](const std::string& name) {
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
  });
  // The reported 9 loses its stable bit 1 for 4, and then its beta bit 8 for 16.
  EXPECT_EQ(view.bits["1003"], 4 | 16);
  EXPECT_EQ(view.bits["1005"], 1) << "a choice that is not 1, 2 or 3 keeps the bits";
  EXPECT_FALSE(view.showBeta) << "an unchecked switch is not sent";
}

TEST(CustomiseEndpointTest, PullAnswersAndPushDocuments) {
  Customisation customisation;
  customisation.bits = {{"1003", 12}, {"1005", 1}};
  // One of two changes is delivered, so "dy" is 1. Once both numbers are equal it falls to 0,
  // while the bits are still sent.
  customisation.changes = 2;
  customisation.delivered = 1;
  // The members are expected in alphabetical order, not in the order they were set. The quotes
  // inside "cr" are escaped because its value is a text that holds JSON.
  EXPECT_EQ(PullAnswer(true, true, customisation, 1),
            "{\"data\":{\"cr\":\"[{\\\"1003\\\":\\\"12\\\"},{\\\"1005\\\":\\\"1\\\"}]\",\"hbv\":\"1\"},\"dy\":1,\"ot\":1,\"wc\":1}");
  customisation.delivered = 2;
  // The user's 0 must win over the 1 that is passed as the report's setting.
  customisation.hbv = 0;
  EXPECT_EQ(PullAnswer(true, false, customisation, 1),
            "{\"data\":{\"cr\":\"[{\\\"1003\\\":\\\"12\\\"},{\\\"1005\\\":\\\"1\\\"}]\",\"hbv\":\"0\"},\"dy\":0,\"ot\":1,\"wc\":0}");
  EXPECT_EQ(PullAnswer(false, false, customisation, 1), "{\"dy\":0,\"ot\":0,\"wc\":0}");

  std::map<std::string, int> bits;
  int hbv = 0;
  // Covers a number, a decimal text, a value of the wrong type, which is dropped, and a number
  // with a bit too many, which is cut from 127 to 63.
  ASSERT_TRUE(ParsePushDocument("{\"cr\":[{\"7\":12},{\"8\":\"20\"},{\"9\":true},{\"10\":127}],\"hbv\":0}", bits, hbv));
  EXPECT_EQ(bits, (std::map<std::string, int>{{"7", 12}, {"8", 20}, {"10", 63}}));
  EXPECT_EQ(hbv, 0);
  // The same variables are used again, so this also shows that the bits of the first document are
  // cleared.
  ASSERT_TRUE(ParsePushDocument("{\"hbv\":1}", bits, hbv));
  EXPECT_TRUE(bits.empty());
  EXPECT_EQ(hbv, 1);
  EXPECT_FALSE(ParsePushDocument("[1]", bits, hbv));
  EXPECT_FALSE(ParsePushDocument("{\"cr\":", bits, hbv));

  // The encoded "&" and "=" must not split the value of b, the empty pair is skipped, c has no
  // value, the second a is ignored and "%zz" is no valid code.
  EXPECT_EQ(ParseFormBody("a=1&b=x%26y%3Dz+w&&c&a=2&d=%zz"),
            (std::map<std::string, std::string>{{"a", "1"}, {"b", "x&y=z w"}, {"c", ""}, {"d", "%zz"}}));
}

// Starts from a page that shows everything, so the later differences come from the push.
TEST_F(CustomisationSyncTest, APushFromTheClientShowsOnThePage) {
  std::string html = Page();
  EXPECT_THAT(html, HasSubstr("name=\"s-1003\" value=\"1\" checked>"));
  EXPECT_THAT(html, HasSubstr("name=\"b-1003\" value=\"1\" checked>"));
  EXPECT_THAT(html, HasSubstr("role=\"switch\" checked>"));

  UpdateResult vlc = Result(u"VLC media player", u"1003", u"3.0.21", 0);
  vlc.State = HideAllVersions;
  UpdateResult vlcBeta = Result(u"VLC media player", u"1003", u"4.0.0", 1);
  vlcBeta.State = HideThisVersion;
  // The first argument says that beta versions are hidden: the switch on the page is off
  // afterwards. Program 1005 is not in the push and stays shown.
  PushCustomisations(true, {vlc, vlcBeta});
  html = Page();
  EXPECT_THAT(html, HasSubstr("name=\"s-1003\" value=\"3\" checked>"));
  EXPECT_THAT(html, HasSubstr("name=\"b-1003\" value=\"2\" checked>"));
  EXPECT_THAT(html, HasSubstr("name=\"s-1005\" value=\"1\" checked>"));
  EXPECT_THAT(html, HasSubstr("role=\"switch\"> Show beta versions"));

  // The client's own push is no news for the client.
  Poll();
  EXPECT_THAT(States(), ElementsAre(1, 1, 1));
  EXPECT_TRUE(platform_.windows.messages().empty());
}

TEST(ServiceStoreTest, AChangeReplacesOnlyTheTracksItCarries) {
  struct Case {
    int stored, change, merged;
  } cases[] = {
      {4, 16, 4 | 16},       // a beta push keeps the stable hide
      {4 | 16, 1, 1 | 16},   // showing the stable version again keeps the beta hide
      {2 | 32, 4 | 8, 4 | 8},  // a change of both tracks replaces both
      {2 | 32, 0, 2 | 32},   // nothing carried, nothing changed
  };
  for (const Case& c : cases) EXPECT_EQ(MergeTrackBits(c.stored, c.change), c.merged) << c.stored << " " << c.change;
}

TEST_F(CustomisationSyncTest, PushesOfOneTrackEachAndAPageSaveKeepEveryHide) {
  RefreshCatalogue();
  ASSERT_FALSE(CatalogueList().Empty());
  UpdateResult vlc = Result(u"VLC media player", u"1003", u"3.0.21", 0);
  vlc.State = HideAllVersions;
  PushCustomisations(false, {vlc});
  UpdateResult vlcBeta = Result(u"VLC media player", u"1003", u"4.0.0", 1);
  vlcBeta.State = HideThisVersion;
  PushCustomisations(false, {vlcBeta});
  EXPECT_EQ(Submit("s-1005=2&beta=1"), 303);  // the page saves another program

  Customisation stored;
  ASSERT_TRUE(service_->store().LoadCustomisation(Utf16ToUtf8(id_), stored));
  EXPECT_EQ(stored.bits["1003"], 4 | 16);
  EXPECT_EQ(stored.bits["1005"] & 7, 2);
  const std::string html = Page();
  EXPECT_THAT(html, HasSubstr("name=\"s-1003\" value=\"3\" checked>"));
  EXPECT_THAT(html, HasSubstr("name=\"b-1003\" value=\"2\" checked>"));

  HideList().Clear();
  EXPECT_TRUE(PullCustomisations(id_, merged_));
  const auto entries = HideList().Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Name, u"gimp");
  EXPECT_EQ(entries[0].StabSet, 2);
  EXPECT_EQ(entries[1].Name, u"vlc media player");
  EXPECT_EQ(entries[1].StabSet, 3);
  EXPECT_EQ(entries[1].BetaSet, 2);
  CatalogueList().Clear();
}

TEST_F(CustomisationSyncTest, AChoiceOnThePageReachesTheNextPollOnce) {
  // The form has no "beta" field, so it also turns beta versions off, which the poll has to bring
  // to the client.
  EXPECT_EQ(Submit("s-1003=2&b-1003=3&s-1005=1"), 303);
  EXPECT_THAT(Page(), HasSubstr("name=\"s-1003\" value=\"2\" checked>"));
  EXPECT_FALSE(Poll()) << "the page was just viewed";
  // The order is 1005, then 1003 stable, then 1003 beta, so the first state is the one that stays
  // shown.
  EXPECT_THAT(States(), ElementsAre(ShowAllVersions, HideThisVersion, HideAllVersions));
  // Both tracks of 1003 end up in one entry of the hide list.
  EXPECT_THAT(HideList().Snapshot()[0].StabSet, 2);
  EXPECT_THAT(HideList().Snapshot()[0].BetaSet, 3);
  EXPECT_TRUE(IsBetaHiddenStored());
  EXPECT_TRUE(fs::exists(dir_.path() / "client" / "appdata" / "Tessevant" / "Velquist" / "XMLTEST.xml"));
  EXPECT_TRUE(fs::exists(dir_.path() / "client" / "appdata" / "Tessevant" / "Velquist" / "XMLTESTAll.xml"));
  ASSERT_EQ(platform_.windows.messages().size(), 1u);

  // Delivered once: the next poll applies nothing, even after the client changed its states.
  ResultList().Modify([](UpdateResult& r) { r.State = ShowAllVersions; });
  ClearBetaHidden();
  Poll();
  EXPECT_THAT(States(), ElementsAre(1, 1, 1));
  EXPECT_FALSE(IsBetaHiddenStored());
  EXPECT_EQ(platform_.windows.messages().size(), 1u);

  // Saving the same choices again is no change; a different one is.
  EXPECT_EQ(Submit("s-1003=2&b-1003=3&s-1005=1"), 303);
  Poll();
  EXPECT_THAT(States(), ElementsAre(1, 1, 1));
  // Differs from the last form in 1005 and in the beta switch, so both must arrive. The choices
  // for 1003 are sent along and are applied again, although they did not change.
  EXPECT_EQ(Submit("s-1003=2&b-1003=3&s-1005=3&beta=1"), 303);
  Poll();
  EXPECT_THAT(States(), ElementsAre(HideAllVersions, HideThisVersion, HideAllVersions));
  EXPECT_FALSE(IsBetaHiddenStored());
}

TEST_F(CustomisationSyncTest, TheCheckPullConfirmsTheUserAndMergesPageChoicesOnce) {
  RefreshCatalogue();
  ASSERT_FALSE(CatalogueList().Empty());
  EXPECT_TRUE(PullCustomisations(id_, merged_));
  EXPECT_FALSE(PullCustomisations(u"0123456789abcdef", merged_)) << "an identifier the service never gave";
  EXPECT_FALSE(PullCustomisations(u"x&type=push", merged_)) << "one unknown identifier, not a push";

  EXPECT_EQ(Submit("s-1003=3&b-1003=2&s-1005=2"), 303);
  HideList().Clear();
  EXPECT_TRUE(PullCustomisations(id_, merged_));
  const auto entries = HideList().Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Name, u"gimp");
  EXPECT_EQ(entries[0].StabSet, 2);
  EXPECT_EQ(entries[0].StabVersion, u"2.10.38");
  EXPECT_EQ(entries[1].Name, u"vlc media player");
  EXPECT_EQ(entries[1].StabSet, 3);
  EXPECT_EQ(entries[1].BetaSet, 2);
  EXPECT_EQ(entries[1].BetaVersion, u"4.0.0");

  HideList().Clear();
  EXPECT_TRUE(PullCustomisations(id_, merged_));
  EXPECT_TRUE(HideList().Empty()) << "dy is 0 after the change was delivered";
  CatalogueList().Clear();
}

TEST_F(CustomisationSyncTest, NobodyChangesAUserWithoutItsAddress) {
  const std::string other = service_->BaseUrl() + "results/0123456789abcdef/";
  EXPECT_EQ(Submit("s-1003=3", other), 404);
  EXPECT_EQ(NativeHttp().Get(other, {2000, 2000}).status, 404);
  // The address for choices belongs to the user, yet reading it is refused: it takes a submitted
  // form.
  EXPECT_EQ(NativeHttp().Get(page_ + "choices", {2000, 2000}).status, 404);
  // A form naming another user changes only the one in the address.
  EXPECT_EQ(Submit("id=0123456789abcdef&user=x&s-1003=3"), 303);
  Customisation stored;
  // Loading succeeds for the other identifier too, so its empty bits are what shows that nothing
  // was stored.
  ASSERT_TRUE(service_->store().LoadCustomisation("0123456789abcdef", stored));
  EXPECT_TRUE(stored.bits.empty());
  ASSERT_TRUE(service_->store().LoadCustomisation(Utf16ToUtf8(id_), stored));
  // Stable is hidden for all versions (4). Beta was not in the form and keeps its shown bit (8).
  EXPECT_EQ(stored.bits["1003"], 4 | 8);
}

// Poll gives true as long as nobody watches. With 0 that is so at once; with 600 it holds until
// the page is opened.
TEST_F(CustomisationSyncTest, ThePollerSlowsDownWhileNobodyWatchesThePage) {
  StartService(0);
  EXPECT_TRUE(Poll());
  StartService(600);
  EXPECT_TRUE(Poll()) << "the page has not been opened yet";
  Page();
  EXPECT_FALSE(Poll());
}

TEST_F(CustomisationSyncTest, AFailingServiceLosesNoChoice) {
  EXPECT_EQ(Submit("s-1003=3&b-1003=3"), 303);
  for (const char* mode : {"http500", "close", "truncated", "malformed"}) {
    Fault fault;
    ASSERT_TRUE(ParseFault(mode, fault));
    ASSERT_TRUE(service_->SetFault("customize_results.php", fault));
    Poll();
    EXPECT_THAT(States(), ElementsAre(1, 1, 1)) << mode;
    EXPECT_TRUE(PullCustomisations(id_, merged_)) << mode << ": a failed pull keeps the identifier";
  }
  EXPECT_EQ(platform_.clock.sleeps().size(), 6u) << "pulls without an answer were retried";
  service_->SetFault("customize_results.php", Fault{});
  Poll();
  EXPECT_THAT(States(), ElementsAre(1, HideAllVersions, HideAllVersions));
}

// Uses 2000 different identifiers, so each result becomes a program of its own in the store.
TEST_F(CustomisationSyncTest, ALargePushIsStored) {
  std::vector<UpdateResult> results;
  for (int i = 0; i < 2000; ++i) {
    UpdateResult r = Result(u"P", ToText(100000 + i), u"1", i % 2);
    r.State = HideAllVersions;
    results.push_back(r);
  }
  PushCustomisations(false, results);
  Customisation stored;
  ASSERT_TRUE(service_->store().LoadCustomisation(Utf16ToUtf8(id_), stored));
  EXPECT_EQ(stored.bits.size(), 2000u);
  // Index 1 is odd and so a beta result; hiding all its versions sets bit 32 and no stable bit.
  EXPECT_EQ(stored.bits["100001"], 32);
  // Pushing false as the first argument is stored as 1, beta versions shown.
  EXPECT_EQ(stored.hbv, 1);
}

}  // namespace
}  // namespace vq::service
