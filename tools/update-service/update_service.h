// The local reference update service: the announcement, the catalogue, the rule file offer and
// the rule file over HTTP, comp3 over SOAP, a results page per user with the customisation sync
// behind it, and a fault switch per endpoint so tests can make each endpoint fail in each way
// the client must survive.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "comp3_server.h"
#include "customisation_service.h"
#include "guarded_server.h"
#include "service_store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vq::service {

enum class FaultMode {
  None,
  Http500,      // status 500 with a short text
  Close,        // the connection is closed without any answer
  Delay,        // the answer comes after `delayMs`
  Truncated,    // the announced length, half the body, then the connection closes
  Malformed,    // a body of the right kind that does not parse (XML, announcement, rule offer)
  SoapFault,    // a SOAP-ENV:Fault (server.php; elsewhere as Http500)
  Endless,      // a chunked answer that never ends: half the body, then white space without end
  Overlong,     // a declared length of 10^12 bytes, then the same as Endless
};

struct Fault {
  FaultMode mode = FaultMode::None;
  int delayMs = 35000;  // past the client's 30 s receive time-out
};

// "http500", "close", "delay" or "delay:MS", "truncated", "malformed", "soapfault", "endless",
// "overlong", "none".
bool ParseFault(const std::string& text, Fault& fault);

// The endpoints a fault can be set on.
inline constexpr const char* kEndpoints[] = {"sf.php", "WebUpdate.xml", "ini_request.php", "rule.ini", "server.php",
                                            "customize_results.php", "version.php"};

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8660;  // 0: any free port
  std::filesystem::path data;   // WebUpdate.xml and rule.ini
  std::string state = ":memory:";  // the SQLite database
  // A pull answers "wc" 1 (keep polling often) while the user's results page was requested
  // within this many seconds, else 0.
  int watchSeconds = 600;
  ServerLimits limits;
};

class UpdateService {
 public:
  explicit UpdateService(ServiceOptions options);
  ~UpdateService();
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  // Binds and starts serving on a thread of its own. False with a reason.
  bool Start(std::string& error);
  void Stop();
  int port() const { return port_; }
  std::string BaseUrl() const;

  // Unknown endpoints are refused.
  bool SetFault(const std::string& endpoint, const Fault& fault);
  ServiceStore& store() { return store_; }

 private:
  void Route();
  Fault FaultOf(const std::string& endpoint);
  // True when the fault answered the request.
  bool ApplyFault(const std::string& endpoint, const httplib::Request& req, httplib::Response& res,
                  const std::string& body, const std::string& contentType);
  void SendForever(const std::string& endpoint, bool declared, const std::string& body, const std::string& contentType,
                   httplib::Response& res);
  void ServeFile(const std::string& endpoint, const std::string& name, const std::string& contentType,
                 const httplib::Request& req, httplib::Response& res);
  std::string Origin(const httplib::Request& req) const;
  // Records a comp3 report and gives the answer items: "0" and the results page address, or
  // "1" for a request it refuses.
  std::vector<std::string> RecordReport(const Comp3Request& request, const std::string& origin);
  void ServeCustomise(const httplib::Request& req, const std::string& formBody, httplib::Response& res);
  // The user's view of the last report; false after answering 404 when there is none.
  bool LoadResultsView(const std::string& user, Report& report, ResultsView& view, httplib::Response& res);
  void ServeResultsPage(const httplib::Request& req, httplib::Response& res);
  void ServePageChoices(const httplib::Request& req, const std::string& formBody, httplib::Response& res);

  ServiceOptions options_;
  ServiceStore store_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, Fault> faults_;
};

// The catalogue version that the announcement gives: the "version" attribute of the catalogue
// file's document element (0 when absent); and the rule file's "ver" in "[-SelfInfo-]".
unsigned CatalogueVersionOf(const std::filesystem::path& catalogue);
unsigned RuleVersionOf(const std::filesystem::path& rules);

}  // namespace vq::service
