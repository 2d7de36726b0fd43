#include "service/service_query.h"

#include <algorithm>
#include <climits>

#include "pipeline/check_problems.h"
#include "platform/adapters.h"
#include "platform/codepage.h"
#include "platform/md5.h"
#include "platform/platform.h"
#include "service/json.h"
#include "service/service_address.h"

namespace vq {
namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

// On Linux the narrow form is UTF-8; the library then takes the bytes as UTF-8 characters
// instead of one Latin-1 character per byte.
bool NarrowIsUtf8() {
  // Finds out by converting one accented letter, and only once per process.
  static const bool utf8 = ToNarrow(u"\u00e9") == "\xc3\xa9";
  return utf8;
}

void RecordComp3Failure(const Comp3Answer& answer) {
  CheckProblem problem{CheckProblemKind::AnswerUnreadable, "results query", 0, answer.error};
  if (answer.failure == Comp3Answer::Failure::Transport) problem.kind = CheckProblemKind::ServiceUnreachable;
  if (answer.failure == Comp3Answer::Failure::HttpStatus) {
    problem.kind = CheckProblemKind::ServiceStatus;
    problem.httpStatus = answer.httpStatus;
  }
  RecordCheckProblem(std::move(problem));
}

}  // namespace

Text RequestDescription(const Text& id, const MachineDescription& machine) {
  JsonObject description;
  description.Set(u"id", id);
  description.Set(u"os", machine.os);
  description.Set(u"bit", machine.bit);
  description.Set(u"ver", u"v2");
  description.Set(u"hbv", machine.betaHidden ? 0 : 1);
  return Stringify(JsonValue(std::move(description)));
}

std::string NarrowForService(const Text& text, std::size_t limit) {
  std::string narrow = ToNarrow(text);
  if (narrow.size() <= limit) return narrow;
  std::size_t cut = limit;
  if (NarrowIsUtf8())
    while (cut > 0 && (static_cast<unsigned char>(narrow[cut]) & 0xC0) == 0x80) --cut;
  narrow.resize(cut);
  return narrow;
}

bool InvokeComp3(std::vector<Text>& answers, const std::string& code, const std::vector<SoftListRow>& softlist) {
  ReportProgress(65);
  Comp3Call call;
  call.endpoint = ServiceUrl("server.php");
  call.ns = ServiceNamespace();
  call.action = call.ns + "NewOperation";
  call.utf8Texts = NarrowIsUtf8();
  const ServiceTimeouts timeouts = CurrentServiceTimeouts();
  // The check's network work has one overall deadline; no single wait may run past it.
  const int left = RemainingNetworkSeconds();
  if (left <= 0) {
    RecordCheckProblem({CheckProblemKind::DeadlinePassed, "results query"});
    return true;
  }
  call.connectTimeoutSeconds = std::min(timeouts.soapConnectSeconds, left);
  call.sendTimeoutSeconds = std::min(timeouts.soapSendSeconds, left);
  call.receiveTimeoutSeconds = std::min(timeouts.soapReceiveSeconds, left);
  if (const int ms = RemainingNetworkMs(); ms != INT_MAX) call.totalTimeoutMs = std::max(ms, 1);
  const Comp3Answer answer = CallComp3(call, softlist, code);
  if (!answer.ok) {
    // Cut off by the deadline, the exchange failed because the check ran out of time.
    if (answer.failure == Comp3Answer::Failure::Transport && NetworkDeadlineReached())
      RecordCheckProblem({CheckProblemKind::DeadlinePassed, "results query", 0, answer.error});
    else
      RecordComp3Failure(answer);
    return true;
  }
  ReportProgress(85);
  Text status = u"0";
  Text address;
  if (!answer.items.empty()) {
    status = FromNarrow(answer.items[0]);
    if (status == u"1") {  // the service refused the request
      RecordCheckProblem({CheckProblemKind::ServiceRefused, "results query"});
      return true;
    }
    if (answer.items.size() > 1) {
      // No results page needs more: a longer address is a broken or hostile answer.
      if (answer.items[1].size() > kResultsAddressBytes) {
        RecordCheckProblem({CheckProblemKind::AnswerUnreadable, "results query", 0,
                            "a results address of " + std::to_string(answer.items[1].size()) + " bytes"});
        return true;
      }
      address = FromNarrow(answer.items[1]);
    }
  }
  answers.push_back(std::move(status));
  answers.push_back(std::move(address));
  ReportProgress(99);
  return false;
}

void QueryService(ServiceQueryContext& context, Text id, const MachineDescription& machine) {
  // Nothing to report: no exchange, no progress, and the summary keeps its values.
  if (context.SoftList.empty()) return;
  std::vector<SoftListRow> softlist;
  softlist.reserve(context.SoftList.size());
  for (const SoftListItem& item : context.SoftList)
    softlist.push_back({NarrowForService(item.srid, kSoftListTextBytes),
                        NarrowForService(item.version, kSoftListTextBytes),
                        NarrowForService(item.status, kSoftListTextBytes),
                        NarrowForService(item.flags, kSoftListTextBytes)});
  if (id.empty()) id = ComputeMachineId();
  // Unlike the softlist texts, the description is not cut to a length.
  const std::string code = NarrowForService(RequestDescription(id, machine));
  if (InvokeComp3(context.AnswerTexts, code, softlist)) Summary().Reset();
}

Text ComputeMachineId() {
  std::string address;
  std::vector<NetworkAdapter> adapters;
  NetworkAdapters* list = CurrentPlatform().adapters;
  // Without an adapter list the address stays empty, and the identifier is the MD5 of no bytes.
  if (list && list->List(adapters)) {
    for (const NetworkAdapter& adapter : adapters) {
      // Other lengths, such as the empty address of a tunnel, are passed over. The first six-byte
      // one ends the search.
      if (adapter.hardwareAddress.size() != 6) continue;
      for (std::uint8_t b : adapter.hardwareAddress) {
        address.push_back(kHexUpper[b >> 4]);
        address.push_back(kHexUpper[b & 15]);
      }
      break;
    }
  }
  Text id;
  for (std::uint8_t b : Md5(address)) {
    id.push_back(static_cast<char16_t>(kHexLower[b >> 4]));
    id.push_back(static_cast<char16_t>(kHexLower[b & 15]));
  }
  return id;
}

}  // namespace vq
