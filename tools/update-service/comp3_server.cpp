/*
 * Runs the generated gSOAP dispatcher over strings instead of a socket. ServeComp3 feeds the
 * request body in through one string stream and collects the reply from another; soap_serve parses
 * the call and picks one of the three global operations, which all pass their arguments to Answer.
 * Answer turns the C arrays into a Comp3Request, calls the handler and copies its items back. An
 * Exchange hung on soap->user links the ends: it carries the handler in and the HTTP status out.
 */
#include "comp3_server.h"

#include <cstring>
#include <sstream>

#include "soapH.h"

namespace vq::service {
namespace {

constexpr ULONG64 kMaxRequestBytes = 16u << 20;

struct Exchange {
  const Comp3Handler* handler;
  int status = 200;
};

// Takes the place of gSOAP's own header writer, so the output stream holds the XML alone. SOAP_OK
// gives 200 and a value from 400 to 599 is kept; a plain gSOAP error code such as 12 becomes 500.
int NoHttpHeaders(struct soap* soap, int status, ULONG64) {
  static_cast<Exchange*>(soap->user)->status = status == SOAP_OK ? 200 : (status >= 400 && status < 600 ? status : 500);
  return SOAP_OK;
}

// The generated table with a namespace that accepts the service on any host.
std::vector<Namespace> Namespaces() {
  std::vector<Namespace> table;
  // The table ends at an entry with a null id. The loop stops before it, so the end mark has to be
  // added again after the change.
  for (const Namespace* entry = namespaces; entry->id; ++entry) table.push_back(*entry);
  for (Namespace& entry : table)
    if (!std::strcmp(entry.id, "ns1")) entry.in = "*/Multual/";
  table.push_back(Namespace{nullptr, nullptr, nullptr, nullptr});
  return table;
}

int Answer(struct soap* soap, const SoftListArray& softlist, const char* code, ArrayOfString* response) {
  Comp3Request request;
  request.code = code ? code : "";
  for (int i = 0; softlist.__ptr && i < softlist.__size; ++i) {
    const ArrayOfstring& row = softlist.__ptr[i];
    std::vector<std::string> texts;
    // A null text becomes an empty one, so the texts after it keep their positions in the row.
    for (int j = 0; row.__ptr && j < row.__size; ++j) texts.emplace_back(row.__ptr[j] ? row.__ptr[j] : "");
    request.softlist.push_back(std::move(texts));
  }
  const std::vector<std::string> items = (*static_cast<Exchange*>(soap->user)->handler)(request);
  response->__size = static_cast<int>(items.size());
  response->__offset = 0;
  // The array and its texts belong to the soap context, since they must outlive this function
  // until the reply is serialised. An empty answer still asks for one slot, which avoids an
  // allocation of zero bytes.
  response->__ptr = static_cast<char**>(soap_malloc(soap, sizeof(char*) * (items.empty() ? 1 : items.size())));
  for (std::size_t i = 0; i < items.size(); ++i) response->__ptr[i] = soap_strdup(soap, items[i].c_str());
  return SOAP_OK;
}

}  // namespace

SoapReply ServeComp3(const std::string& requestBody, const Comp3Handler& handler) {
  Exchange exchange{&handler};
  struct soap* soap = soap_new1(SOAP_C_UTFSTRING);
  soap_set_omode(soap, SOAP_XML_TREE);
  // gSOAP gets a pointer into this table, so the table has to live until the context is freed.
  const std::vector<Namespace> table = Namespaces();
  soap_set_namespaces(soap, table.data());
  soap->recv_maxlength = kMaxRequestBytes;
  std::istringstream in(requestBody);
  std::ostringstream out;
  soap->is = &in;
  soap->os = &out;
  soap->user = &exchange;
  soap->fresponse = NoHttpHeaders;
  soap_serve(soap);
  // The order matters: managed objects go first, then the context's other data, then the context
  // itself. The reply is already in the string stream by then.
  soap_destroy(soap);
  soap_end(soap);
  soap_free(soap);
  return SoapReply{exchange.status, out.str()};
}

std::string SoapFaultMessage(const std::string& reason) {
  std::string escaped;
  for (char c : reason) {
    if (c == '<') escaped += "&lt;";
    else if (c == '&') escaped += "&amp;";
    else if (c == '>') escaped += "&gt;";
    else escaped.push_back(c);
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault>"
         "<faultcode>SOAP-ENV:Server</faultcode><faultstring>" + escaped +
         "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

}  // namespace vq::service

// The operations the generated dispatcher calls.
int ns1__comp3(struct soap* soap, struct SoftListArray softlist, char* code, struct ArrayOfString* comp3Response) {
  return vq::service::Answer(soap, softlist, code, comp3Response);
}
int ns1__comp2(struct soap* soap, struct SoftListArray softlist, char* code, struct ArrayOfString* comp2Response) {
  return vq::service::Answer(soap, softlist, code, comp2Response);
}
int ns1__comp(struct soap* soap, struct SoftListArray softlist, char* code, struct ArrayOfString* compResponse) {
  return vq::service::Answer(soap, softlist, code, compResponse);
}
