#include "service/soap/comp3_client.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstring>

#include "support/loopback_server.h"

namespace vq {
namespace {

using testing::LoopbackServer;

constexpr char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr char kEncodingNs[] = "http://schemas.xmlsoap.org/soap/encoding/";

std::string Envelope(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvelopeNs + "\" xmlns:SOAP-ENC=\"" + kEncodingNs +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:ns1=\"http://127.0.0.1/Multual/\"><SOAP-ENV:Body SOAP-ENV:encodingStyle=\"" + kEncodingNs + "\">" +
         body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Answer(const std::string& items, const std::string& arrayAttributes = " SOAP-ENC:arrayType=\"xsd:string[2]\"") {
  return Envelope("<ns1:comp3Response><comp3Response xsi:type=\"SOAP-ENC:Array\"" + arrayAttributes + ">" + items +
                  "</comp3Response></ns1:comp3Response>");
}

Comp3Call CallTo(const LoopbackServer& server) {
  Comp3Call call;
  call.endpoint = server.Url("/server.php");
  call.ns = server.Url("/Multual/");
  call.action = call.ns + "NewOperation";
  call.connectTimeoutSeconds = 2;
  call.sendTimeoutSeconds = 2;
  call.receiveTimeoutSeconds = 1;
  return call;
}

std::vector<std::string> AttributeNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_attribute& a : node.attributes()) names.push_back(a.name());
  return names;
}

std::vector<pugi::xml_node> Elements(const pugi::xml_node& node) {
  std::vector<pugi::xml_node> children;
  for (const pugi::xml_node& child : node.children())
    if (child.type() == pugi::node_element) children.push_back(child);
  return children;
}

bool HasReferenceAttribute(const pugi::xml_node& node) {
  for (const pugi::xml_attribute& a : node.attributes())
    if (!std::strcmp(a.name(), "id") || !std::strcmp(a.name(), "href")) return true;
  for (const pugi::xml_node& child : Elements(node))
    if (HasReferenceAttribute(child)) return true;
  return false;
}

TEST(Comp3Client, RequestHasTheStructureTheServiceExpects) {
  LoopbackServer server([](const std::string&) {
    return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, Answer("<item>0</item><item>u</item>"))};
  });
  const std::vector<SoftListRow> softlist = {{"101", "1.2", "1", "9"}, {"a<&>\"b", "", "0", "9"}};
  // The same text twice: still two buffers, never a multi-reference.
  const std::vector<SoftListRow> twice = {softlist[0], softlist[0]};
  ASSERT_TRUE(CallComp3(CallTo(server), softlist, R"({"bit":"64bit","id":"x"})").ok);
  ASSERT_TRUE(CallComp3(CallTo(server), twice, "{}").ok);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);

  const std::string& request = requests[0];
  const std::string head = request.substr(0, request.find("\r\n\r\n"));
  EXPECT_EQ(head.rfind("POST /server.php HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("SOAPAction: \"" + server.Url("/Multual/NewOperation") + "\""), std::string::npos) << head;
  EXPECT_NE(head.find("Content-Type: text/xml; charset=utf-8"), std::string::npos);
  EXPECT_NE(head.find("Content-Length: "), std::string::npos);
  EXPECT_NE(head.find("User-Agent: gSOAP/2.8"), std::string::npos);
  EXPECT_EQ(head.find("chunked"), std::string::npos);

  const std::string body = LoopbackServer::BodyOf(request);
  EXPECT_EQ(body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(body.c_str()));
  const pugi::xml_node envelope = doc.document_element();
  EXPECT_STREQ(envelope.name(), "SOAP-ENV:Envelope");
  EXPECT_EQ(AttributeNames(envelope),
            (std::vector<std::string>{"xmlns:SOAP-ENV", "xmlns:SOAP-ENC", "xmlns:xsi", "xmlns:xsd", "xmlns:ns1"}));
  EXPECT_STREQ(envelope.attribute("xmlns:SOAP-ENV").value(), kEnvelopeNs);
  EXPECT_STREQ(envelope.attribute("xmlns:SOAP-ENC").value(), kEncodingNs);
  EXPECT_STREQ(envelope.attribute("xmlns:xsi").value(), "http://www.w3.org/2001/XMLSchema-instance");
  EXPECT_STREQ(envelope.attribute("xmlns:xsd").value(), "http://www.w3.org/2001/XMLSchema");
  EXPECT_EQ(envelope.attribute("xmlns:ns1").value(), server.Url("/Multual/"));

  const auto envelopeChildren = Elements(envelope);
  ASSERT_EQ(envelopeChildren.size(), 1u);  // no header
  const pugi::xml_node bodyElement = envelopeChildren[0];
  EXPECT_STREQ(bodyElement.name(), "SOAP-ENV:Body");
  EXPECT_EQ(AttributeNames(bodyElement), std::vector<std::string>{"SOAP-ENV:encodingStyle"});
  EXPECT_STREQ(bodyElement.attribute("SOAP-ENV:encodingStyle").value(), kEncodingNs);

  const auto operations = Elements(bodyElement);
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_STREQ(operations[0].name(), "ns1:comp3");
  EXPECT_TRUE(AttributeNames(operations[0]).empty());
  const auto parameters = Elements(operations[0]);
  ASSERT_EQ(parameters.size(), 2u);
  const pugi::xml_node list = parameters[0];
  EXPECT_STREQ(list.name(), "softlist");
  EXPECT_EQ(AttributeNames(list), (std::vector<std::string>{"xsi:type", "SOAP-ENC:arrayType"}));
  EXPECT_STREQ(list.attribute("xsi:type").value(), "SOAP-ENC:Array");
  EXPECT_STREQ(list.attribute("SOAP-ENC:arrayType").value(), "xsd:string[][2]");
  const auto rows = Elements(list);
  ASSERT_EQ(rows.size(), softlist.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_STREQ(rows[i].name(), "item");
    EXPECT_EQ(AttributeNames(rows[i]), (std::vector<std::string>{"xsi:type", "SOAP-ENC:arrayType"}));
    EXPECT_STREQ(rows[i].attribute("xsi:type").value(), "SOAP-ENC:Array");
    EXPECT_STREQ(rows[i].attribute("SOAP-ENC:arrayType").value(), "xsd:string[4]");
    const auto texts = Elements(rows[i]);
    ASSERT_EQ(texts.size(), 4u);
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_STREQ(texts[j].name(), "item");
      EXPECT_TRUE(AttributeNames(texts[j]).empty());
      EXPECT_EQ(texts[j].text().as_string(), softlist[i][j]);
    }
  }
  const pugi::xml_node code = parameters[1];
  EXPECT_STREQ(code.name(), "code");
  EXPECT_TRUE(AttributeNames(code).empty());
  EXPECT_STREQ(code.text().as_string(), R"({"bit":"64bit","id":"x"})");
  EXPECT_FALSE(HasReferenceAttribute(envelope));

  pugi::xml_document second;
  ASSERT_TRUE(second.load_string(LoopbackServer::BodyOf(requests[1]).c_str()));
  EXPECT_FALSE(HasReferenceAttribute(second.document_element()));
  EXPECT_EQ(Elements(second.document_element().first_element_by_path("SOAP-ENV:Body/ns1:comp3/softlist")).size(), 2u);
}

TEST(Comp3Client, OneProgramDeclaresOneRowOfFour) {
  LoopbackServer server([](const std::string&) {
    return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, Answer("<item>0</item>"))};
  });
  ASSERT_TRUE(CallComp3(CallTo(server), {{"1", "2", "3", "4"}}, "{}").ok);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(LoopbackServer::BodyOf(server.Requests().at(0)).c_str()));
  const pugi::xml_node list = doc.first_element_by_path("SOAP-ENV:Envelope/SOAP-ENV:Body/ns1:comp3/softlist");
  EXPECT_STREQ(list.attribute("SOAP-ENC:arrayType").value(), "xsd:string[][1]");
  ASSERT_EQ(Elements(list).size(), 1u);
  EXPECT_STREQ(Elements(list)[0].attribute("SOAP-ENC:arrayType").value(), "xsd:string[4]");
  EXPECT_EQ(Elements(Elements(list)[0]).size(), 4u);
}

TEST(Comp3Client, ReadsAnswerItemsWhateverTheyAreNamed) {
  struct Case {
    const char* name;
    std::string answer;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"plain", Answer("<item>0</item><item>http://s/r/abc/</item>"), {"0", "http://s/r/abc/"}},
      {"other names", Answer("<status>0</status><url>http://s/r/x/</url>"), {"0", "http://s/r/x/"}},
      {"no array size", Answer("<a>0</a><b>u</b><c>v</c>", ""), {"0", "u", "v"}},
      {"sparse", Answer("<item SOAP-ENC:position=\"[1]\">y</item><item SOAP-ENC:position=\"[2]\">z</item>",
                        " SOAP-ENC:arrayType=\"xsd:string[3]\""),
       {"", "y", "z"}},
      {"empty", Answer("", " SOAP-ENC:arrayType=\"xsd:string[0]\""), {}},
      {"no array", Envelope("<ns1:comp3Response></ns1:comp3Response>"), {}},
      {"escaped", Answer("<item>1</item><item>a&amp;b&#x3C;</item>"), {"1", "a&b<"}},
      {"longest item", Answer("<item>0</item><item>" + std::string(kMaxAnswerItemBytes, 'u') + "</item>"),
       {"0", std::string(kMaxAnswerItemBytes, 'u')}},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&](const std::string&) { return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, c.answer)}; });
    const Comp3Answer answer = CallComp3(CallTo(server), {{"1", "2", "3", "4"}}, "{}");
    EXPECT_TRUE(answer.ok) << c.name << ": " << answer.error;
    EXPECT_EQ(answer.items, c.items) << c.name;
  }
}

TEST(Comp3Client, EveryBrokenExchangeFails) {
  const std::string fault = Envelope(
      "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>refused</faultstring></SOAP-ENV:Fault>");
  struct Case {
    const char* name;
    LoopbackServer::Reply reply;
  };
  const Case cases[] = {
      {"fault with 500", {LoopbackServer::HttpAnswer(500, fault)}},
      {"fault with 200", {LoopbackServer::HttpAnswer(200, fault)}},
      {"HTTP error", {LoopbackServer::HttpAnswer(404, "<html>not here</html>", "text/html")}},
      {"closed", {""}},
      {"malformed XML", {LoopbackServer::HttpAnswer(200, Answer("<item>0</item>").substr(0, 200))}},
      {"not SOAP", {LoopbackServer::HttpAnswer(200, "url=")}},
      {"truncated", {LoopbackServer::HttpAnswer(200, Answer("<item>0</item>")).substr(0, 300)}},
      {"too late", {LoopbackServer::HttpAnswer(200, Answer("<item>0</item>")), 2500}},
      {"an item too long",
       {LoopbackServer::HttpAnswer(200, Answer("<item>0</item><item>" + std::string(kMaxAnswerItemBytes + 1, 'u') +
                                                   "</item>"))}},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&](const std::string&) { return c.reply; });
    const Comp3Answer answer = CallComp3(CallTo(server), {{"1", "2", "3", "4"}}, "{}");
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_TRUE(answer.items.empty()) << c.name;
  }
  // A service that answers a byte at a time never stalls long enough for a time-out; the
  // total limit still ends the exchange (the whole answer would take about 20 s).
  {
    LoopbackServer slow([](const std::string&) {
      return LoopbackServer::Reply{LoopbackServer::HttpAnswer(200, Answer("<item>0</item>")), 0, 30};
    });
    Comp3Call call = CallTo(slow);
    call.totalTimeoutMs = 1500;
    const auto start = std::chrono::steady_clock::now();
    const Comp3Answer answer = CallComp3(call, {{"1", "2", "3", "4"}}, "{}");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.failure, Comp3Answer::Failure::Transport) << answer.error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
  // Nobody listening.
  int closedPort = 0;
  {
    LoopbackServer gone([](const std::string&) { return LoopbackServer::Reply{}; });
    closedPort = gone.port();
  }
  Comp3Call call;
  call.endpoint = "http://127.0.0.1:" + std::to_string(closedPort) + "/server.php";
  call.ns = "http://127.0.0.1/Multual/";
  call.action = call.ns + "NewOperation";
  call.connectTimeoutSeconds = 2;
  EXPECT_FALSE(CallComp3(call, {{"1", "2", "3", "4"}}, "{}").ok);
}

}  // namespace
}  // namespace vq
