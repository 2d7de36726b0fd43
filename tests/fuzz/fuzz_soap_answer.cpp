// Any bytes as the service's HTTP answer to a comp3 call: the SOAP library, our generated code
// and the array serializers either fail the exchange or give a bounded list of items. The
// context is the client's own; only the connection is replaced by the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_sandbox.h"
#include "service/soap/comp3_context.h"

namespace {

struct Feed {
  const char* data;
  std::size_t size;
  std::size_t pos;
};

SOAP_SOCKET Open(struct soap*, const char*, const char*, int) { return 3; }  // never used as a socket
int Send(struct soap*, const char*, std::size_t) { return SOAP_OK; }
int Close(struct soap*) { return SOAP_OK; }
std::size_t Receive(struct soap* soap, char* buffer, std::size_t length) {
  auto* feed = static_cast<Feed*>(soap->user);
  const std::size_t n = std::min(length, feed->size - feed->pos);
  std::memcpy(buffer, feed->data + feed->pos, n);
  feed->pos += n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Feed feed{reinterpret_cast<const char*>(data), size, 0};
  struct soap* soap = soap_new1(SOAP_IO_DEFAULT);
  vq::Comp3Call call;
  call.ns = "http://127.0.0.1/Multual/";
  std::vector<Namespace> table;
  vq::SetUpComp3Context(soap, call, table);
  soap->user = &feed;
  soap->fopen = Open;
  soap->fsend = Send;
  soap->frecv = Receive;
  soap->fclose = Close;

  std::string texts[4] = {"1001", "23.01", "1", "9"};
  char* row[4] = {texts[0].data(), texts[1].data(), texts[2].data(), texts[3].data()};
  ArrayOfstring rows[1] = {ArrayOfstring{row, 4}};
  SoftListArray request{rows, 1};
  std::string code = "{\"id\":\"x\"}";
  ArrayOfString response{};
  if (soap_call_ns1__comp3(soap, "http://127.0.0.1/server.php", "http://127.0.0.1/Multual/NewOperation", request,
                           code.data(), &response) == SOAP_OK) {
    if (std::getenv("VQ_FUZZ_DEBUG")) std::fprintf(stderr, "ok: %d items\n", response.__size);
    if (response.__size < 0 || (response.__size > 0 && !response.__ptr)) vq::fuzz::Fail("an array with no items");
    // An array may declare more items than it holds (the rest read as missing), within the
    // library's bound on a declared size.
    if (static_cast<std::size_t>(response.__size) > SOAP_MAXARRAYSIZE + size) vq::fuzz::Fail("an unbounded array");
    for (int i = 0; i < response.__size; ++i)
      if (response.__ptr[i] && std::strlen(response.__ptr[i]) > size) vq::fuzz::Fail("an item longer than the answer");
  }
  if (std::getenv("VQ_FUZZ_DEBUG")) soap_print_fault(soap, stderr);
  soap_destroy(soap);
  soap_end(soap);
  soap_free(soap);
  return 0;
}
