// The update service's base address as this run uses it, shared by every endpoint ("sf.php", "ini_request.php",
// "server.php", "customize_results.php"). The front end sets it once at start-up from the
// "ServiceUrl" setting (or its own override); until then it is kDefaultServiceUrl.
#pragma once

#include <string>
#include <string_view>

namespace vq {

// The local reference service on its default port.
inline constexpr char kDefaultServiceUrl[] = "http://127.0.0.1:8660/";

// A base address without a final "/" gets one, so endpoint names can be appended.
void SetServiceAddress(std::string url);
std::string ServiceAddress();

// The base address followed by `endpoint`, e.g. "server.php".
std::string ServiceUrl(std::string_view endpoint);

// The SOAP service namespace: "http://" + the base address's host (and port) + "/Multual/".
std::string ServiceNamespace();

// Transport time-outs of the service exchanges. Tests shorten them; nothing else changes them.
struct ServiceTimeouts {
  int soapConnectSeconds = 60;
  int soapSendSeconds = 30;
  int soapReceiveSeconds = 30;
  int httpConnectMs = 30000;   // the announcement, catalogue and rule file requests
  int httpTransferMs = 30000;
};
ServiceTimeouts CurrentServiceTimeouts();
void SetServiceTimeouts(const ServiceTimeouts& timeouts);

}  // namespace vq
