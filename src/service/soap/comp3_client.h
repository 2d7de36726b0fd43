// One comp3 exchange with the update service, as the SOAP library runs it. No SOAP type leaves
// this file pair: the request and the answer are plain narrow texts.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vq {

// One matched program on the wire: its four narrow texts, in order.
using SoftListRow = std::array<std::string, 4>;

struct Comp3Call {
  std::string endpoint;   // the base address + "server.php"
  std::string action;     // SOAPAction: the service namespace + "NewOperation"
  std::string ns;         // the service namespace (ns1): "http://" host "/Multual/"
  bool utf8Texts = false; // the narrow texts are UTF-8 (else single-byte, sent as Latin-1)
  int connectTimeoutSeconds = 60;
  int sendTimeoutSeconds = 30;
  int receiveTimeoutSeconds = 30;
  // Above 0: the whole exchange, connecting included, ends within this many milliseconds,
  // however slowly the service answers (a caller's own deadline).
  int totalTimeoutMs = 0;
};

struct Comp3Answer {
  bool ok = false;                  // false: transport, HTTP or SOAP failure (a fault included)
  std::vector<std::string> items;   // the answer array's items in order; a missing item is ""
  std::string error;                // what went wrong, for diagnostics
  enum class Failure { None, Transport, HttpStatus, Answer };
  Failure failure = Failure::None;  // what kind of failure `ok` false was
  int httpStatus = 0;               // Failure::HttpStatus
};

// The longest answer item taken. The answer is a status and a results address (4 KiB at most);
// one item of tens of MB would otherwise be held several times over while it is read. A longer
// item fails the exchange as an unreadable answer.
inline constexpr long kMaxAnswerItemBytes = 64 << 10;

Comp3Answer CallComp3(const Comp3Call& call, const std::vector<SoftListRow>& softlist, const std::string& code);

}  // namespace vq
