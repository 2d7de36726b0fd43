#include "service/service_query.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "base/utf.h"
#include "platform/codepage.h"
#include "platform/fake/fake_platform.h"
#include "service/service_address.h"
#include "support/loopback_server.h"

namespace vq {
namespace {

using testing::LoopbackServer;

// The response namespace names the host "h", not the loopback server, so these tests also need the
// client to accept the namespace on any host.
std::string Answer(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body><ns1:comp3Response "
         "xmlns:ns1=\"http://h/Multual/\"><comp3Response xsi:type=\"SOAP-ENC:Array\">" +
         items + "</comp3Response></ns1:comp3Response></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The check's service stage against a loopback service, with fakes for the rest.
class ServiceQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousBase_ = ServiceAddress();
    Progress().SetCallback([this](int percent) { progress_.push_back(percent); });
    // Nonzero figures and an address, so that a reset and an untouched summary can be told apart.
    Summary().Set({u"5", u"3", u"2", u"http://old/"});
  }
  void TearDown() override {
    // The callback holds `this`, so it must be removed before the fixture is destroyed.
    Progress().SetCallback(nullptr);
    SetServiceAddress(previousBase_);
  }
  void Serve(LoopbackServer& server) { SetServiceAddress(server.Url("/")); }
  // Reads `code` back out of the first recorded request, so XML escaping is undone before the
  // comparison. With no request recorded, at(0) throws and the test fails.
  std::string CodeSent(const LoopbackServer& server) {
    pugi::xml_document doc;
    doc.load_string(LoopbackServer::BodyOf(server.Requests().at(0)).c_str());
    return doc.first_element_by_path("SOAP-ENV:Envelope/SOAP-ENV:Body/ns1:comp3/code").text().as_string();
  }

  FakePlatform platform_;
  std::vector<int> progress_;
  std::string previousBase_;
  // One matched program and no answers yet; an empty program list would skip the exchange.
  ServiceQueryContext context_{{{u"101", u"1.0", u"1", u"9"}}, {}};
  MachineDescription machine_{u"Windows 10", u"64bit", false};
};

TEST_F(ServiceQueryTest, KeepsStatusAndAddressOfAnAcceptedRequest) {
  LoopbackServer server([](const std::string&) {
    return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, Answer("<item>0</item><item>http://s/r/u1/</item>"))};
  });
  Serve(server);
  QueryService(context_, u"stored-id", machine_);
  EXPECT_EQ(context_.AnswerTexts, (std::vector<Text>{u"0", u"http://s/r/u1/"}));
  EXPECT_EQ(progress_, (std::vector<int>{65, 85, 99}));
  EXPECT_EQ(CodeSent(server), R"({"bit":"64bit","hbv":1,"id":"stored-id","os":"Windows 10","ver":"v2"})");
  EXPECT_EQ(Summary().Get().TotalCount, u"5");  // the counting stage's figures stay
  EXPECT_NE(server.Requests().at(0).find("POST /server.php "), std::string::npos);
}

TEST_F(ServiceQueryTest, RefusalAndFailureResetTheSummary) {
  const std::string answers[] = {
      LoopbackServer::HttpAnswer(200, Answer("<item>1</item><item>http://s/r/u1/</item>")),
      LoopbackServer::HttpAnswer(500, "<html/>"),
      "",
      // An address no results page needs would be stored twice and read on every start.
      LoopbackServer::HttpAnswer(200, Answer("<item>0</item><item>http://s/" + std::string(kResultsAddressBytes, 'a') +
                                             "/</item>")),
  };
  for (const std::string& bytes : answers) {
    Summary().Set({u"5", u"3", u"2", u"http://old/"});
    progress_.clear();
    context_.AnswerTexts.clear();
    LoopbackServer server([&](const std::string&) { return LoopbackServer::Reply{bytes}; });
    Serve(server);
    QueryService(context_, u"id", machine_);
    EXPECT_TRUE(context_.AnswerTexts.empty()) << bytes.substr(0, 200);
    const CheckSummary::Fields summary = Summary().Get();
    EXPECT_EQ(summary.TotalCount, u"0");
    EXPECT_EQ(summary.StableCount, u"0");
    EXPECT_EQ(summary.BetaCount, u"0");
    EXPECT_EQ(summary.ResultsUrl, u"");
    EXPECT_EQ(progress_.front(), 65);
    EXPECT_EQ(std::count(progress_.begin(), progress_.end(), 99), 0);
  }
}

TEST_F(ServiceQueryTest, AnAddressOfTheLongestLengthIsKept) {
  const std::string address = "http://s/" + std::string(kResultsAddressBytes - 10, 'a') + "/";
  LoopbackServer server([&](const std::string&) {
    return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, Answer("<item>0</item><item>" + address + "</item>"))};
  });
  Serve(server);
  QueryService(context_, u"id", machine_);
  ASSERT_EQ(context_.AnswerTexts.size(), 2u);
  EXPECT_EQ(context_.AnswerTexts[1].size(), kResultsAddressBytes);
}

TEST_F(ServiceQueryTest, AnswerWithoutItemsIsStatusZeroAndNoAddress) {
  LoopbackServer server([](const std::string&) { return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, Answer(""))}; });
  Serve(server);
  QueryService(context_, u"id", machine_);
  EXPECT_EQ(context_.AnswerTexts, (std::vector<Text>{u"0", u""}));
}

TEST_F(ServiceQueryTest, NoMatchedProgramMeansNoExchange) {
  // The server runs although no request is expected, so that an unwanted one would be recorded.
  LoopbackServer server([](const std::string&) { return LoopbackServer::Reply{}; });
  Serve(server);
  ServiceQueryContext empty;
  QueryService(empty, u"id", machine_);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(empty.AnswerTexts.empty());
  EXPECT_TRUE(progress_.empty());
}

TEST_F(ServiceQueryTest, WithoutStoredIdTheMachineIdIsSentAndBetaHiddenIsHbvZero) {
  // The first adapter has no hardware address and must be passed over in favour of the second.
  platform_.adapters.adapters = {{"tun0", {}}, {"eth0", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}};
  LoopbackServer server([](const std::string&) { return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, Answer("<item>0</item>"))}; });
  Serve(server);
  machine_.betaHidden = true;
  QueryService(context_, u"", machine_);
  // The expected identifier is computed by the same function, so this checks that it is sent; its
  // value is checked in a test of its own.
  EXPECT_EQ(CodeSent(server), "{\"bit\":\"64bit\",\"hbv\":0,\"id\":\"" + Utf16ToUtf8(ComputeMachineId()) +
                                  "\",\"os\":\"Windows 10\",\"ver\":\"v2\"}");
}

TEST_F(ServiceQueryTest, SoftListTextsAreCutToTheirBuffers) {
  // 300 characters against the limit of 255 bytes. For plain ASCII one character is one byte, so
  // exactly 255 must arrive.
  context_.SoftList = {{Text(300, u'a'), u"1.0", u"1", u"9"}};
  LoopbackServer server([](const std::string&) { return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, Answer("<item>0</item>"))}; });
  Serve(server);
  QueryService(context_, u"id", machine_);
  pugi::xml_document doc;
  doc.load_string(LoopbackServer::BodyOf(server.Requests().at(0)).c_str());
  const auto row = doc.first_element_by_path("SOAP-ENV:Envelope/SOAP-ENV:Body/ns1:comp3/softlist/item");
  EXPECT_EQ(std::string(row.first_child().text().as_string()), std::string(255, 'a'));
}

TEST(NarrowForService, NeverCutsInsideAUtf8Character) {
  EXPECT_EQ(NarrowForService(u"abc", 2), "ab");
  EXPECT_EQ(NarrowForService(u"abc"), "abc");
  // Applies only where the narrow form is UTF-8. The text is five bytes, and a limit of 4 falls
  // inside the second accented letter, so that letter is dropped whole and three bytes remain.
  if (ToNarrow(u"\u00e9") == "\xc3\xa9") {
    EXPECT_EQ(NarrowForService(u"a\u00e9\u00e9", 4), "a\xc3\xa9");
  }
}

TEST(ComputeMachineId, IsTheMd5OfTheFirstSixByteAddress) {
  FakePlatform platform;
  // The four-byte address is skipped, the second adapter is used, and the third, though valid,
  // must not count.
  platform.adapters.adapters = {{"ipip", {1, 2, 3, 4}}, {"eth0", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
                                {"eth1", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}}};
  EXPECT_EQ(ComputeMachineId(), u"7598b725a578ee13656d280b6520f326");  // md5("001A2B3C4D5E")
  platform.adapters.adapters.clear();
  EXPECT_EQ(ComputeMachineId(), u"d41d8cd98f00b204e9800998ecf8427e");  // md5 of the empty text
  // A failing list call must give the same identifier as an empty list.
  platform.adapters.listable = false;
  EXPECT_EQ(ComputeMachineId(), u"d41d8cd98f00b204e9800998ecf8427e");
}

TEST(RequestDescription, IsCompactAsciiInKeyOrder) {
  EXPECT_EQ(RequestDescription(u"abc", {u"Windows 10 Pro", u"32bit", false}),
            u"{\"bit\":\"32bit\",\"hbv\":1,\"id\":\"abc\",\"os\":\"Windows 10 Pro\",\"ver\":\"v2\"}");
  // Non-ASCII characters are sent as JSON escapes with upper-case hex digits, so the description
  // stays ASCII whatever the narrow code page. Hidden betas turn hbv to 0.
  EXPECT_EQ(RequestDescription(u"", {u"Windows \u00e9", u"64bit", true}),
            u"{\"bit\":\"64bit\",\"hbv\":0,\"id\":\"\",\"os\":\"Windows \\u00E9\",\"ver\":\"v2\"}");
}

TEST(ServiceAddress, EndpointsAndNamespaceComeFromTheBaseAddress) {
  const std::string previous = ServiceAddress();
  // No final slash is given, so one must be added before the endpoint. The path "svc" stays in the
  // endpoint address but is left out of the namespace, which keeps host and port.
  SetServiceAddress("http://updates.example:8080/svc");
  EXPECT_EQ(ServiceUrl("server.php"), "http://updates.example:8080/svc/server.php");
  EXPECT_EQ(ServiceNamespace(), "http://updates.example:8080/Multual/");
  // The address is shared by the process, and this test has no fixture to put it back.
  SetServiceAddress(previous);
}

}  // namespace
}  // namespace vq
