#include "service/soap/comp3_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "service/soap/comp3_context.h"

namespace vq {
namespace {

// A hostile or broken service cannot make the client read without end.
constexpr ULONG64 kMaxAnswerBytes = 64u << 20;
// The answer may name the namespace on any host.
constexpr char kAnyServiceNamespace[] = "*/Multual/";

class Context {
 public:
  explicit Context(soap_mode mode) : soap_(soap_new1(mode)) {}
  ~Context() {
    if (!soap_) return;
    soap_destroy(soap_);
    soap_end(soap_);
    soap_free(soap_);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  struct soap* get() const { return soap_; }

 private:
  struct soap* soap_;
};

std::string Describe(struct soap* soap) {
  char text[512] = {};
  soap_sprint_fault(soap, text, sizeof text);
  return text;
}

// A Content-Length that is not a plain number within the answer limit fails the exchange.
using HeaderParser = int (*)(struct soap*, const char*, const char*);
std::atomic<HeaderParser>& DefaultHeaderParser() {
  static std::atomic<HeaderParser> parser{nullptr};
  return parser;
}
int ParseHeader(struct soap* soap, const char* key, const char* value) {
  if (key && value && soap_tag_cmp(key, "Content-Length") == 0) {
    const std::size_t digits = std::strspn(value, "0123456789");
    if (digits == 0 || value[digits] != '\0' || digits > 12 || std::strtoull(value, nullptr, 10) > kMaxAnswerBytes)
      return soap->error = SOAP_LENGTH;
  }
  return DefaultHeaderParser().load()(soap, key, value);
}

// The end of an exchange with a total time-out. Every wait (connecting, each send, each
// receive) is cut to the time left, so a service that trickles its answer cannot stretch the
// exchange past it; the library's own transfer time-out starts again for each message, in
// whole seconds.
struct ExchangeEnd {
  std::chrono::steady_clock::time_point at;
  int connectSeconds, sendSeconds, receiveSeconds;  // the configured waits
};

using OpenFn = SOAP_SOCKET (*)(struct soap*, const char*, const char*, int);
using SendFn = int (*)(struct soap*, const char*, std::size_t);
using ReceiveFn = std::size_t (*)(struct soap*, char*, std::size_t);
std::atomic<OpenFn> defaultOpen{nullptr};
std::atomic<SendFn> defaultSend{nullptr};
std::atomic<ReceiveFn> defaultReceive{nullptr};

long long MsLeft(struct soap* soap) {
  const auto* end = static_cast<const ExchangeEnd*>(soap->user);
  return std::chrono::duration_cast<std::chrono::milliseconds>(end->at - std::chrono::steady_clock::now()).count();
}

// A library time-out of `seconds`, or of the time left when that is shorter (negative values
// are microseconds to the library; 0 would mean no time-out at all).
int Within(int seconds, long long msLeft) {
  if (seconds > 0 && msLeft >= seconds * 1000LL) return seconds;
  return -static_cast<int>(std::max<long long>(msLeft, 1) * 1000);
}

SOAP_SOCKET OpenWithin(struct soap* soap, const char* endpoint, const char* host, int port) {
  const long long left = MsLeft(soap);
  if (left <= 0) {
    soap->error = SOAP_TCP_ERROR;
    return SOAP_INVALID_SOCKET;
  }
  soap->connect_timeout = Within(static_cast<const ExchangeEnd*>(soap->user)->connectSeconds, left);
  return defaultOpen.load()(soap, endpoint, host, port);
}

int SendWithin(struct soap* soap, const char* data, std::size_t size) {
  // In pieces, so that no single send waits past the end on a service that reads slowly.
  constexpr std::size_t kPiece = 4096;
  for (std::size_t done = 0; done < size; done += kPiece) {
    const long long left = MsLeft(soap);
    if (left <= 0) return soap->error = SOAP_EOF;
    soap->send_timeout = Within(static_cast<const ExchangeEnd*>(soap->user)->sendSeconds, left);
    if (const int error = defaultSend.load()(soap, data + done, std::min(kPiece, size - done))) return error;
  }
  return SOAP_OK;
}

std::size_t ReceiveWithin(struct soap* soap, char* buffer, std::size_t size) {
  const long long left = MsLeft(soap);
  if (left <= 0) return 0;  // the end of the answer, which then fails as broken off
  soap->recv_timeout = Within(static_cast<const ExchangeEnd*>(soap->user)->receiveSeconds, left);
  return defaultReceive.load()(soap, buffer, size);
}

void BoundExchange(struct soap* soap, ExchangeEnd& end) {
  soap->user = &end;
  defaultOpen.store(soap->fopen);
  defaultSend.store(soap->fsend);
  defaultReceive.store(soap->frecv);
  soap->fopen = OpenWithin;
  soap->fsend = SendWithin;
  soap->frecv = ReceiveWithin;
}

}  // namespace

void SetUpComp3Context(struct soap* soap, const Comp3Call& call, std::vector<Namespace>& table) {
  soap_set_omode(soap, SOAP_XML_TREE);  // never id/href, whatever shares a buffer
  soap->connect_timeout = call.connectTimeoutSeconds;
  soap->send_timeout = call.sendTimeoutSeconds;
  soap->recv_timeout = call.receiveTimeoutSeconds;
  soap->transfer_timeout = call.connectTimeoutSeconds + call.sendTimeoutSeconds + call.receiveTimeoutSeconds;
  soap->recv_maxlength = kMaxAnswerBytes;
  soap->maxlength = kMaxAnswerItemBytes;
#ifdef MSG_NOSIGNAL
  soap->socket_flags = MSG_NOSIGNAL;  // a service that hangs up fails the exchange, not the process
#endif
  // The generated table (envelope, encoding, xsi, xsd, ns1: declared on the envelope in this
  // order) with the service's own namespace.
  for (const Namespace* entry = namespaces; entry->id; ++entry) table.push_back(*entry);
  for (Namespace& entry : table) {
    if (std::strcmp(entry.id, "ns1") != 0) continue;
    entry.ns = call.ns.c_str();
    entry.in = kAnyServiceNamespace;
  }
  table.push_back(Namespace{nullptr, nullptr, nullptr, nullptr});
  soap_set_namespaces(soap, table.data());
  // The library takes a signed Content-Length of any size and allocates by it.
  DefaultHeaderParser().store(soap->fparsehdr);
  soap->fparsehdr = ParseHeader;
}

Comp3Answer CallComp3(const Comp3Call& call, const std::vector<SoftListRow>& softlist, const std::string& code) {
  Comp3Answer answer;
  Context context(SOAP_IO_DEFAULT | (call.utf8Texts ? SOAP_C_UTFSTRING : 0));
  struct soap* soap = context.get();
  if (!soap) return answer;
  std::vector<Namespace> table;
  SetUpComp3Context(soap, call, table);
  ExchangeEnd end{std::chrono::steady_clock::now() + std::chrono::milliseconds(call.totalTimeoutMs),
                  call.connectTimeoutSeconds, call.sendTimeoutSeconds, call.receiveTimeoutSeconds};
  if (call.totalTimeoutMs > 0) BoundExchange(soap, end);

  // Every text in a buffer of its own.
  std::vector<std::string> texts;
  texts.reserve(softlist.size() * 4);
  for (const SoftListRow& row : softlist) texts.insert(texts.end(), row.begin(), row.end());
  std::vector<char*> pointers;
  pointers.reserve(texts.size());
  for (std::string& text : texts) pointers.push_back(text.data());
  std::vector<ArrayOfstring> rows(softlist.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = ArrayOfstring{pointers.data() + 4 * i, 4};
  SoftListArray request{rows.data(), static_cast<int>(rows.size())};
  std::string codeBuffer = code;

  ArrayOfString response;
  if (soap_call_ns1__comp3(soap, call.endpoint.c_str(), call.action.c_str(), request, codeBuffer.data(), &response) !=
      SOAP_OK) {
    answer.error = Describe(soap);
    if (soap->error >= 100 && soap->error < 600) {
      answer.failure = Comp3Answer::Failure::HttpStatus;
      answer.httpStatus = soap->error;
    } else if (soap->error == SOAP_TCP_ERROR || soap->error == SOAP_EOF || soap->error == SOAP_SSL_ERROR) {
      answer.failure = Comp3Answer::Failure::Transport;
    } else {
      answer.failure = Comp3Answer::Failure::Answer;
    }
    // Cut off at its end, however the library reports the half answer, no answer came in time.
    // (A wait cut to the end may come back a timer tick early.)
    if (call.totalTimeoutMs > 0 && std::chrono::steady_clock::now() + std::chrono::milliseconds(50) >= end.at) {
      answer.failure = Comp3Answer::Failure::Transport;
      answer.httpStatus = 0;
      answer.error = "no whole answer within " + std::to_string(call.totalTimeoutMs) + " ms: " + answer.error;
    }
    return answer;
  }
  answer.ok = true;
  if (response.__ptr)
    for (int i = 0; i < response.__size; ++i)
      answer.items.emplace_back(response.__ptr[i] ? response.__ptr[i] : "");
  return answer;
}

}  // namespace vq
