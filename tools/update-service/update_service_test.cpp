/*
 * Runs the update service in-process on loopback and checks it from both sides: by plain HTTP
 * requests, and through the client's own catalogue and query code. The base fixture starts the
 * service over a temporary copy of its data and points the process-wide service address at it, so
 * client calls reach this instance. The derived fixture adds a fake platform with real HTTP, which
 * lets client files land in the same temporary directory. Address, timeouts, catalogue list and
 * summary are shared by the whole process, so set-up and tear-down order matters. Fault tests
 * break one endpoint at a time and then clear the fault.
 */
#include "update_service.h"

#include <fstream>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "base/files.h"
#include "base/utf.h"
#include "platform/fake/fake_platform.h"
#include "platform/native_http.h"
#include "pipeline/update_records.h"
#include "service/catalogue.h"
#include "service/service_address.h"
#include "service/service_query.h"
#include "support/temp_dir.h"

namespace vq::service {
namespace {

// The reference service on a free loopback port, serving a copy of the bundled data.
class ReferenceServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A private copy lets tests rewrite the served files while the service runs without touching
    // the bundled data.
    std::filesystem::copy(VELQUIST_SERVICE_DATA, dir_.path() / "data");
    service_ = std::make_unique<UpdateService>(ServiceOptions{"127.0.0.1", 0, dir_.path() / "data", ":memory:"});
    std::string error;
    ASSERT_TRUE(service_->Start(error)) << error;
    previousBase_ = ServiceAddress();
    // Port 0 leaves the choice of port to the system, so the base URL is usable only once Start
    // has succeeded.
    SetServiceAddress(service_->BaseUrl());
  }
  // The address and timeouts outlive the fixture object, so both are put back here or a later test
  // would inherit them.
  void TearDown() override {
    SetServiceAddress(previousBase_);
    SetServiceTimeouts({});
  }
  // The base URL already ends in a slash, so paths are given without a leading one.
  HttpResponse Get(const std::string& path) { return NativeHttp().Get(service_->BaseUrl() + path, quick_); }

  testing::TempDir dir_;
  std::unique_ptr<UpdateService> service_;
  std::string previousBase_;
  // Both limits lie below the 3000 of the delay fault, so that delay shows up as a failed request
  // and not as a slow success.
  HttpOptions quick_{2000, 1000};
  FakePlatform platform_;
  MachineDescription machine_{u"Windows 10 Pro", u"64bit", false};
};

TEST_F(ReferenceServiceTest, AnnouncesCatalogueAndOffersNewerRuleFiles) {
  const HttpResponse announcement = Get("sf.php?pv=6.1.0.1");
  ASSERT_TRUE(announcement.Ok());
  EXPECT_EQ(announcement.body, "product=Velquist\nversion=3\nurl=" + service_->BaseUrl() + "WebUpdate.xml");
  const HttpResponse catalogue = Get("WebUpdate.xml");
  ASSERT_TRUE(catalogue.Ok());
  EXPECT_NE(catalogue.body.find("<sname>7-Zip</sname>"), std::string::npos);

  // A rule file is offered unless the caller's version is recent enough: 4 still gets the address,
  // 5 gets an empty one. A missing or non-numeric version is treated as old.
  EXPECT_EQ(Get("ini_request.php").body, "url=" + service_->BaseUrl() + "rule.ini");
  EXPECT_EQ(Get("ini_request.php?v=4").body, "url=" + service_->BaseUrl() + "rule.ini");
  EXPECT_EQ(Get("ini_request.php?v=5").body, "url=");
  EXPECT_EQ(Get("ini_request.php?v=junk").body, "url=" + service_->BaseUrl() + "rule.ini");
  EXPECT_NE(Get("rule.ini").body.find("[-SelfInfo-]"), std::string::npos);
}

TEST_F(ReferenceServiceTest, AnnouncesTheProgramsVersionOnlyWhenItsDataNamesOne) {
  EXPECT_EQ(Get("version.php?product=Vel%20Quist").body, "version=\nurl=" + service_->BaseUrl() + "download/");
  const HttpResponse site = Get("download/");
  EXPECT_EQ(site.status, 200);
  EXPECT_NE(site.body.find("<h1>Vel Quist</h1>"), std::string::npos);
  {
    // The inner block closes the stream, and so flushes it, before the next request. The running
    // service picks the file up without a restart.
    std::ofstream program(dir_.path() / "data" / "program.txt", std::ios::binary);
    program << "version=9.1.0.0\nurl=https://example.org/get/\n";
  }
  EXPECT_EQ(Get("version.php").body, "version=9.1.0.0\nurl=https://example.org/get/\n");
}

// The first query sends an identifier the service did not issue and gets a 16-character one back
// inside the results address. Sending that one in the second query must yield the same address.
TEST_F(ReferenceServiceTest, RecordsReportsAndKeepsTheIdentifierItAssigned) {
  ServiceQueryContext first{{{u"1001", u"23.01", u"1", u"9"}, {u"1003", u"3.0.20", u"3", u"9"}}, {}};
  QueryService(first, u"d41d8cd98f00b204e9800998ecf8427e", machine_);
  ASSERT_EQ(first.AnswerTexts.size(), 2u);
  EXPECT_EQ(first.AnswerTexts[0], u"0");
  const Text address = first.AnswerTexts[1];
  const Text prefix = Utf8ToUtf16(service_->BaseUrl() + "results/");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(address.rfind(prefix, 0), 0u);
  const Text id = IdentifierFromResultsUrl(address);
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(address, prefix + id + u"/");

  ServiceQueryContext second{{{u"1001", u"24.08", u"0", u"9"}}, {}};
  QueryService(second, id, machine_);
  ASSERT_EQ(second.AnswerTexts.size(), 2u);
  EXPECT_EQ(second.AnswerTexts[1], address);
  // Both reports are kept under the one identifier, while the latest holds just the second query's
  // single program, 24.08.
  EXPECT_EQ(service_->store().ReportCount(), 2);

  Report report;
  ASSERT_TRUE(service_->store().LatestReport(Utf16ToUtf8(id), report));
  EXPECT_EQ(report.os, "Windows 10 Pro");
  EXPECT_EQ(report.hbv, 1);
  ASSERT_EQ(report.programs.size(), 1u);
  EXPECT_EQ(report.programs[0][1], "24.08");
  const HttpResponse page = Get("results/" + Utf16ToUtf8(id) + "/");
  ASSERT_TRUE(page.Ok());
  EXPECT_NE(page.body.find("<td>7-Zip</td><td>24.08</td>"), std::string::npos) << page.body;
}

// The inner array carries three strings where the other tests send four per program. The refusal
// arrives as a normal HTTP answer whose first item is 1, where an accepted report gives 0, and
// nothing is stored.
TEST_F(ReferenceServiceTest, RefusesAMalformedSoftList) {
  const std::string request =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:ns1=\"http://127.0.0.1/Multual/\"><SOAP-ENV:Body"
      " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><ns1:comp3><softlist xsi:type=\"SOAP-ENC:Array\""
      " SOAP-ENC:arrayType=\"xsd:string[][1]\"><item xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[3]\">"
      "<item>1</item><item>2</item><item>3</item></item></softlist><code>{\"id\":\"x\"}</code></ns1:comp3>"
      "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  const HttpResponse answer = NativeHttp().PostForm(service_->BaseUrl() + "server.php", request, quick_);
  ASSERT_TRUE(answer.Ok());
  EXPECT_NE(answer.body.find("<item>1</item>"), std::string::npos) << answer.body;
  EXPECT_EQ(service_->store().ReportCount(), 0);
}

// The machine's numbers are held to the range of int whatever a client sends.
TEST_F(ReferenceServiceTest, StoresTheReportsBetaChoiceWithinTheRangeOfInt) {
  // Out-of-range numbers are clamped to the nearest limit, fractions are cut off (2.9 becomes 2),
  // and a quoted "1" is a JSON string, not a number, so it counts as 0.
  const struct {
    const char* hbv;
    int stored;
  } cases[] = {{"1", 1}, {"0", 0}, {"1e300", INT_MAX}, {"-1e300", INT_MIN}, {"2.9", 2}, {"\"1\"", 0}};
  for (const auto& c : cases) {
    const std::string code = std::string("{\"bit\":\"64bit\",\"hbv\":") + c.hbv + ",\"os\":\"w\",\"ver\":\"v2\"}";
    std::vector<Text> answers;
    // InvokeComp3 returns true on failure, so false is the good outcome here.
    ASSERT_FALSE(InvokeComp3(answers, code, {{"1001", "1", "1", "9"}})) << c.hbv;
    ASSERT_EQ(answers.size(), 2u);
    Report report;
    // The code sent holds no id, so the report is found through the identifier in the answer's
    // address.
    ASSERT_TRUE(service_->store().LatestReport(Utf16ToUtf8(IdentifierFromResultsUrl(answers[1])), report)) << c.hbv;
    EXPECT_EQ(report.hbv, c.stored) << c.hbv;
  }
}

TEST_F(ReferenceServiceTest, EveryFaultOfTheHttpEndpointsFailsTheRequest) {
  const std::pair<const char*, const char*> endpoints[] = {
      {"sf.php", "sf.php?pv=6.1.0.1"}, {"WebUpdate.xml", "WebUpdate.xml"}, {"ini_request.php", "ini_request.php"},
      {"rule.ini", "rule.ini"}};
  for (const auto& [endpoint, path] : endpoints) {
    const std::string healthy = Get(path).body;
    for (const char* mode : {"http500", "close", "truncated", "delay:3000", "malformed", "endless", "overlong"}) {
      Fault fault;
      ASSERT_TRUE(ParseFault(mode, fault));
      ASSERT_TRUE(service_->SetFault(endpoint, fault));
      const HttpResponse response = Get(path);
      // A fault may break the transfer or deliver a successful response with a damaged body. Only
      // a successful response identical to the healthy one means the fault had no effect.
      EXPECT_FALSE(response.Ok() && response.body == healthy) << endpoint << " " << mode;
    }
    // A default Fault restores normal service, and the repeated request proves that no earlier
    // mode left damage behind.
    service_->SetFault(endpoint, Fault{});
    EXPECT_EQ(Get(path).body, healthy);
  }
  EXPECT_FALSE(service_->SetFault("nothing.php", Fault{FaultMode::Close}));
}

TEST_F(ReferenceServiceTest, EveryFaultOfTheSoapEndpointFailsTheExchange) {
  // Short limits make the 2500 delay count as a failure and keep the endless mode from stalling
  // the test.
  SetServiceTimeouts({2, 2, 1});
  for (const char* mode : {"http500", "close", "truncated", "delay:2500", "malformed", "soapfault", "endless", "overlong"}) {
    Fault fault;
    ASSERT_TRUE(ParseFault(mode, fault));
    ASSERT_TRUE(service_->SetFault("server.php", fault));
    std::vector<Text> answers;
    EXPECT_TRUE(InvokeComp3(answers, "{\"id\":\"x\"}", {{"1001", "1", "1", "9"}})) << mode;
    // A failed exchange must leave no partial answers, since the truncated mode breaks off
    // partway.
    EXPECT_TRUE(answers.empty()) << mode;
  }
  service_->SetFault("server.php", Fault{});
  std::vector<Text> answers;
  EXPECT_FALSE(InvokeComp3(answers, "{\"id\":\"x\"}", {{"1001", "1", "1", "9"}}));
}

// A client run's service stages against the reference service over real HTTP and SOAP.
class ClientRunTest : public ReferenceServiceTest {
 protected:
  // The base set-up comes first because it starts the service and sets the address. The client's
  // root is a separate folder beside the served data, so the downloaded catalogue cannot overwrite
  // its source.
  void SetUp() override {
    ReferenceServiceTest::SetUp();
    platform_.paths.SetRoot(dir_.path() / "client");
    scope_ = std::make_unique<ScopedPlatform>(Platform{.clock = &platform_.clock, .registry = &platform_.registry,
                                                       .http = &NativeHttp(), .paths = &platform_.paths,
                                                       .settingStore = &platform_.settingStore,
                                                       .adapters = &platform_.adapters});
    SetServiceTimeouts({2, 2, 1, 1000, 1000});
    // The list is process-wide and may still hold entries from an earlier test.
    CatalogueList().Clear();
  }
  void TearDown() override {
    // Undoes set-up in reverse: the platform scope was made after the service started, so it goes
    // first.
    scope_.reset();
    ReferenceServiceTest::TearDown();
  }
  std::unique_ptr<ScopedPlatform> scope_;
};

TEST_F(ClientRunTest, DownloadsTheCatalogueOnlyWhenNewerAndGetsAResultsAddress) {
  RefreshCatalogue();
  EXPECT_EQ(ReadCatalogueVersion(), 3u);
  ASSERT_GT(CatalogueList().Size(), 30u);
  // The write time is the evidence that the second refresh leaves the file alone.
  const auto written = std::filesystem::last_write_time(CatalogueFile());

  // Same version: the file on disk is read, not fetched again (a fetch would now fail).
  service_->SetFault("WebUpdate.xml", Fault{FaultMode::Http500});
  RefreshCatalogue();
  EXPECT_GT(CatalogueList().Size(), 30u);
  EXPECT_EQ(std::filesystem::last_write_time(CatalogueFile()), written);

  ServiceQueryContext context{{{u"1001", u"23.01", u"1", u"9"}}, {}};
  // A client with no identifier yet still receives a results address.
  QueryService(context, u"", machine_);
  ASSERT_EQ(context.AnswerTexts.size(), 2u);
  EXPECT_EQ(context.AnswerTexts[1].rfind(Utf8ToUtf16(service_->BaseUrl() + "results/"), 0), 0u);
}

TEST_F(ClientRunTest, EveryFaultEndsInTheDefaultOutcomeWithTheOldFilesIntact) {
  RefreshCatalogue();
  const auto before = CatalogueList().Snapshot();
  const std::string catalogueBytes = *ReadFileBytes(CatalogueFile());
  // A newer catalogue is announced, but no fault lets it arrive.
  std::string xml = catalogueBytes;
  // The replaced text, version="3", is 11 characters long, and only the first match changes.
  xml.replace(xml.find("version=\"3\""), 11, "version=\"4\"");
  ASSERT_TRUE(WriteFileAtomically(dir_.path() / "data" / "WebUpdate.xml", xml));
  for (const char* endpoint : {"sf.php", "WebUpdate.xml", "server.php"}) {
    for (const char* mode : {"http500", "close", "truncated", "delay:2500", "malformed", "soapfault", "endless", "overlong"}) {
      Fault fault;
      ASSERT_TRUE(ParseFault(mode, fault));
      service_->SetFault(endpoint, fault);
      RefreshCatalogue();
      // With only server.php broken, the refresh succeeds and brings in version 4, so the checks
      // for untouched files apply to the other endpoints alone.
      if (std::string(endpoint) != "server.php") {
        EXPECT_EQ(ReadCatalogueVersion(), 3u) << endpoint << " " << mode;
        EXPECT_EQ(*ReadFileBytes(CatalogueFile()), catalogueBytes) << endpoint << " " << mode;
        EXPECT_EQ(CatalogueList().Size(), before.size()) << endpoint << " " << mode;
      }
      // Seeding old figures makes the reset visible: a failed query must replace them with a zero
      // total and an empty address, not leave them standing.
      Summary().Set({u"1", u"1", u"0", u"http://old/"});
      ServiceQueryContext context{{{u"1001", u"23.01", u"1", u"9"}}, {}};
      QueryService(context, u"", machine_);
      if (std::string(endpoint) == "server.php") {
        EXPECT_TRUE(context.AnswerTexts.empty()) << mode;
        EXPECT_EQ(Summary().Get().TotalCount, u"0") << mode;
        EXPECT_EQ(Summary().Get().ResultsUrl, u"") << mode;
      }
      service_->SetFault(endpoint, Fault{});
      if (std::string(endpoint) != "server.php") {
        // Set right again, the newer catalogue comes in; put the old one back for the next case.
        RefreshCatalogue();
        EXPECT_EQ(ReadCatalogueVersion(), 4u) << endpoint << " " << mode;
        // File, stored version and list go back together. If the stored version stayed at 4, the
        // next refresh would find nothing newer and never reach the faulty download. LoadCatalogue
        // comes last because it fills the list from the restored file.
        ASSERT_TRUE(WriteFileAtomically(CatalogueFile(), catalogueBytes));
        WriteCatalogueVersion(3);
        LoadCatalogue();
      }
    }
  }
}

}  // namespace
}  // namespace vq::service
