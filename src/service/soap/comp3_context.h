// The SOAP context of one comp3 exchange as the client sets it up, shared with the fuzz target
// that feeds it answers. Only the client and that target include it: it names SOAP types.
#pragma once

#include <vector>

#include "service/soap/comp3_client.h"
#include "soapH.h"

namespace vq {

// Time-outs, limits, output mode and the namespace table (kept in `table`, which must outlive
// the exchange) of `call` on a context made with the call's input mode.
void SetUpComp3Context(struct soap* soap, const Comp3Call& call, std::vector<Namespace>& table);

}  // namespace vq
