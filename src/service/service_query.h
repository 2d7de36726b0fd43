// Reporting the matched programs to the update service (comp3) and reading its answer.
#pragma once

#include <string>
#include <vector>

#include "base/text.h"
#include "pipeline/check_run.h"
#include "service/soap/comp3_client.h"

namespace vq {

// What the request says about the machine besides the identifier.
struct MachineDescription {
  Text os;                  // the Windows name text of the OS identification
  Text bit;                 // "32bit" or "64bit"
  bool betaHidden = false;  // only stable updates are shown (IsBetaHiddenStored): "hbv" 0
};

// The request description: {"bit":..,"hbv":0|1,"id":..,"os":..,"ver":"v2"}, compact.
Text RequestDescription(const Text& id, const MachineDescription& machine);

// Longest narrow text a softlist buffer holds (256 bytes with the terminating zero).
inline constexpr std::size_t kSoftListTextBytes = 255;

// The narrow form of a text cut to `limit` bytes; a UTF-8 form is never cut inside a character.
std::string NarrowForService(const Text& text, std::size_t limit = std::string::npos);

// Longest results address taken from an answer, in narrow bytes; a longer one fails the exchange.
inline constexpr std::size_t kResultsAddressBytes = 4096;

// One comp3 exchange: progress 65, then 85 and 99 on success. On success appends the status
// and the results address to `answers` and returns false; returns true ("failed"), appending
// nothing, on any transport, HTTP or SOAP failure, when the status is "1" and when the address
// is longer than kResultsAddressBytes.
bool InvokeComp3(std::vector<Text>& answers, const std::string& code, const std::vector<SoftListRow>& softlist);

// The check's service stage: with matched programs, one exchange; a failed one resets the
// summary to "0" counts and no address. An empty `id` is replaced by ComputeMachineId().
void QueryService(ServiceQueryContext& context, Text id, const MachineDescription& machine);

// 32 lower-case hex digits: the MD5 of the first adapter's six-byte hardware address written as
// twelve upper-case hex digits (of the empty text when there is no such adapter).
Text ComputeMachineId();

}  // namespace vq
