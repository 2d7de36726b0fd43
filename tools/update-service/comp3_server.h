// The server side of comp3 (and of comp2 and comp, which answer alike), on a request body that
// the HTTP server has already read.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vq::service {

struct Comp3Request {
  std::vector<std::vector<std::string>> softlist;  // the inner arrays' texts as sent (UTF-8)
  std::string code;
};

// Gives the answer array's items for a request.
using Comp3Handler = std::function<std::vector<std::string>(const Comp3Request&)>;

struct SoapReply {
  int httpStatus = 200;  // 500 with a fault
  std::string body;
};

SoapReply ServeComp3(const std::string& requestBody, const Comp3Handler& handler);

// A whole SOAP-ENV:Fault message.
std::string SoapFaultMessage(const std::string& reason);

}  // namespace vq::service
