/*
 * Serves the update endpoints over HTTP and ties them to the store. Start opens the store,
 * registers the routes, binds the port and runs the listener on its own thread; Stop ends that
 * thread. Handlers of the endpoints that can carry a fault build their normal body first and pass
 * it to ApplyFault, which either answers in their place or lets them go on. A comp3 report gives a
 * user an identifier and a results page, and choices made there reach the client through the pull
 * and push requests of customize_results.php. Handlers share store_, faults_ under mutex_ and the
 * stopping_ flag.
 */
#include "update_service.h"

#include <httplib.h>
#include <pugixml.hpp>
#include <sys/socket.h>
#include <netinet/in.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/text.h"
#include "base/utf.h"
#include "comp3_server.h"
#include "customisation_service.h"
#include "service/json.h"

namespace vq::service {
namespace {

namespace fs = std::filesystem;

// What an over-long answer declares: far more than any client takes.
constexpr std::size_t kOverlongBytes = 1000000000000ull;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Anything but IPv4 or IPv6 gives -1, which matches no real port, so HangUp passes over Unix
// sockets.
int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Closes the request's connection under the HTTP server's feet: the client sees the connection
// end without a single byte of answer. The socket is found by its two port numbers.
void HangUp(const httplib::Request& req) {
  // With an error code, a directory that cannot be opened gives an empty loop instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (...) {
      continue;
    }
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    // Descriptors that are files, pipes or listening sockets fail one of these two calls and are
    // skipped.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
      continue;
    // Local and remote port must match in this order, so a client socket in the same process,
    // which has them the other way round, is left alone. The socket is shut down but not closed:
    // the HTTP library still owns the descriptor, and closing it here could let the number be
    // reused under it.
    if (PortOf(local) == req.local_port && PortOf(peer) == req.remote_port) shutdown(fd, SHUT_RDWR);
  }
}

// Limits a Host header to what a name, an IPv4 address or a bracketed IPv6 address with a port
// needs. Origin copies the value into line-based answers and XML, where a line break or markup
// character would change the meaning.
bool SaneHost(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host)
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != '.' && c != ':' && c != '-' && c != '[' && c != ']') return false;
  return true;
}

long long Now() { return static_cast<long long>(std::time(nullptr)); }

// An absent field and an empty one look the same to the caller.
std::string FieldOf(const std::map<std::string, std::string>& fields, const char* name) {
  const auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

// The page holds a capability in its address: it is not cached, not framed and not passed on.
void SetPageHeaders(httplib::Response& res) {
  // Because default-src is 'none', scripts, images and outside style sheets are blocked; the page
  // has to manage with inline styles and a form that posts to this service.
  res.set_header("Cache-Control", "no-store");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; "
                 "base-uri 'none'");
}

// The longest form body taken: a push of many programs is long, but not this long.
constexpr std::size_t kFormLimit = 4u << 20;

}  // namespace

bool ParseFault(const std::string& text, Fault& fault) {
  static const std::map<std::string, FaultMode> kModes = {
      {"none", FaultMode::None},           {"http500", FaultMode::Http500},     {"close", FaultMode::Close},
      {"delay", FaultMode::Delay},         {"truncated", FaultMode::Truncated}, {"malformed", FaultMode::Malformed},
      {"soapfault", FaultMode::SoapFault}, {"endless", FaultMode::Endless},     {"overlong", FaultMode::Overlong},
  };
  // The part before the colon selects the mode: "delay:500" gives "delay" and 500 ms, while plain
  // "delay" keeps the default of Fault. Modes other than delay ignore what follows the colon.
  const std::string name = text.substr(0, text.find(':'));
  const auto it = kModes.find(name);
  if (it == kModes.end()) return false;
  fault = Fault{it->second};
  if (name == "delay" && text.size() > name.size()) {
    const std::string ms = text.substr(name.size() + 1);
    // At most seven digits, so the largest value, 9999999, fits an int and std::stoi cannot throw.
    // A bare "delay:" is refused, though `fault` has been overwritten by then.
    if (ms.empty() || ms.size() > 7 || ms.find_first_not_of("0123456789") != std::string::npos) return false;
    fault.delayMs = std::stoi(ms);
  }
  return true;
}

unsigned CatalogueVersionOf(const fs::path& catalogue) {
  // Every announcement asks; a large catalogue is parsed again only when the file changed.
  static std::mutex mutex;
  static fs::path path;
  static std::uintmax_t size = 0;
  static fs::file_time_type written;
  static unsigned version = 0;
  std::error_code ec;
  // Size and time are read before the parse. If the file is replaced in between, the older stamp
  // is remembered, so the next call sees a difference and parses again.
  const std::uintmax_t nowSize = fs::file_size(catalogue, ec);
  const fs::file_time_type nowWritten = ec ? fs::file_time_type() : fs::last_write_time(catalogue, ec);
  std::lock_guard lock(mutex);
  if (!ec && catalogue == path && nowSize == size && nowWritten == written) return version;
  pugi::xml_document doc;
  // A catalogue that does not parse counts as version 0, and that result is remembered too until
  // the file changes.
  version = doc.load_file(catalogue.c_str()) ? doc.document_element().attribute("version").as_uint(0) : 0;
  // After a failed lookup the remembered path is emptied, so the next call tries the file again.
  path = ec ? fs::path() : catalogue;
  size = nowSize;
  written = nowWritten;
  return version;
}

unsigned RuleVersionOf(const fs::path& rules) {
  std::ifstream in(rules);
  std::string line;
  bool inSelfInfo = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind('[', 0) == 0) {
      // Each section header switches the flag, so a "ver=" line in another section is passed over.
      // The first one under "[-SelfInfo-]" that starts its line decides: "ver=12" gives 12, and
      // text that is no number gives 0.
      inSelfInfo = line.rfind("[-SelfInfo-]", 0) == 0;
    } else if (inSelfInfo && line.rfind("ver=", 0) == 0) {
      try {
        return static_cast<unsigned>(std::stoul(line.substr(4)));
      } catch (...) {
        return 0;
      }
    }
  }
  return 0;
}

// options_ is declared before server_ and so is initialised first; the limits are read from the
// member, not from the argument already moved from.
UpdateService::UpdateService(ServiceOptions options)
    : options_(std::move(options)), server_(MakeGuardedServer(options_.limits)) {}

// Destroying a std::thread that is still joinable ends the process, so the listener has to be
// joined first.
UpdateService::~UpdateService() { Stop(); }

bool UpdateService::Start(std::string& error) {
  if (!store_.Open(options_.state, error)) return false;
  // Routes are registered before the listener runs, so no request arrives while the table is still
  // being filled.
  Route();
  port_ = BindGuardedServer(*server_, options_.host, options_.port, error);
  if (port_ <= 0) return false;
  // Binding is already done, so a port in use is reported through `error` and not lost on the
  // thread. Start then waits until the server says it is running, so a request or a Stop right
  // after it finds the listener up.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void UpdateService::Stop() {
  // Set before the join, so that delayed and endless answers give up; the join could otherwise
  // wait for them. A second call finds no joinable thread and does nothing more.
  stopping_ = true;
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

// port_ is the port really bound, which matters when the options ask for port 0; before Start it
// is still 0.
std::string UpdateService::BaseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_) + "/"; }

bool UpdateService::SetFault(const std::string& endpoint, const Fault& fault) {
  for (const char* known : kEndpoints) {
    if (endpoint != known) continue;
    std::lock_guard lock(mutex_);
    faults_[endpoint] = fault;
    return true;
  }
  return false;
}

// Returns a copy, so mutex_ is not held while a handler delays or streams its answer.
Fault UpdateService::FaultOf(const std::string& endpoint) {
  std::lock_guard lock(mutex_);
  const auto it = faults_.find(endpoint);
  return it == faults_.end() ? Fault{} : it->second;
}

// Addresses in the answers repeat the host the client used, so it can follow them by the same
// name; without a usable Host header the configured host and bound port stand in.
std::string UpdateService::Origin(const httplib::Request& req) const {
  const std::string host = req.get_header_value("Host");
  return "http://" + (SaneHost(host) ? host : options_.host + ":" + std::to_string(port_));
}

bool UpdateService::ApplyFault(const std::string& endpoint, const httplib::Request& req, httplib::Response& res,
                               const std::string& body, const std::string& contentType) {
  const Fault fault = FaultOf(endpoint);
  switch (fault.mode) {
    case FaultMode::None:
    case FaultMode::Malformed:  // the endpoint makes its own malformed body
      return false;
    case FaultMode::Delay:
      // Waits in steps of 10 ms so that Stop is noticed quickly. The time is rounded up to a full
      // step: 15 ms becomes 20. Afterwards the handler sends its normal answer.
      for (int waited = 0; waited < fault.delayMs && !stopping_; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return false;
    case FaultMode::Close:
      HangUp(req);
      // The handler still has to leave a response behind, but the socket is already shut, so the
      // client does not see it.
      res.status = 500;
      return true;
    case FaultMode::Truncated: {
      // The provider runs after the handler has returned and its body is gone, so it carries a
      // copy.
      const std::string whole = body;
      res.set_content_provider(whole.size(), contentType, [whole](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // For a body of 101 bytes the first call writes 50; the second comes with offset 50, which
        // is not below 101 / 2 = 50, and stops, although 101 bytes were announced.
        if (offset >= whole.size() / 2) return false;  // break off: the connection closes
        sink.write(whole.data(), whole.size() / 2);
        return true;
      });
      return true;
    }
    case FaultMode::Endless:
    case FaultMode::Overlong:
      SendForever(endpoint, fault.mode == FaultMode::Overlong, body, contentType, res);
      return true;
    case FaultMode::SoapFault:
      if (endpoint == "server.php") {
        res.status = 500;
        res.set_content(SoapFaultMessage("the service refuses to answer"), "text/xml; charset=utf-8");
        return true;
      }
      [[fallthrough]];
    case FaultMode::Http500:
      res.status = 500;
      res.set_content("internal error", "text/plain");
      return true;
  }
  return false;
}

// Half the body, then white space as fast as the client takes it, until it stops taking it or
// the service stops: the answer never ends, nor becomes whole. How much was taken goes to the log.
void UpdateService::SendForever(const std::string& endpoint, bool declared, const std::string& body,
                                const std::string& contentType, httplib::Response& res) {
  // Held by shared pointers because the provider is copied and outlives this call. The provider
  // and `report` must see the same counter for the log to give the real total.
  auto start = std::make_shared<std::string>(body.substr(0, body.size() / 2));
  auto filler = std::make_shared<std::string>(64u << 10, ' ');
  auto sent = std::make_shared<std::uint64_t>(0);
  const auto provide = [this, start, filler, sent](std::size_t, httplib::DataSink& sink) {
    // The empty check matters for bodies of 0 or 1 byte, whose half is empty: sending it would
    // leave the counter at 0 and choose the same empty piece again and again.
    const std::string& piece = *sent == 0 && !start->empty() ? *start : *filler;
    if (stopping_ || !sink.write(piece.data(), piece.size())) return false;
    *sent += piece.size();
    return true;
  };
  const auto report = [endpoint, sent](bool) {
    std::fprintf(stderr, "velquist-service: the endless answer of %s ended after %llu bytes\n", endpoint.c_str(),
                 static_cast<unsigned long long>(*sent));
  };
  if (declared) {
    res.set_content_provider(
        kOverlongBytes, contentType,
        [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) { return provide(offset, sink); }, report);
  } else {
    res.set_chunked_content_provider(contentType, provide, report);
  }
}

void UpdateService::ServeFile(const std::string& endpoint, const std::string& name, const std::string& contentType,
                              const httplib::Request& req, httplib::Response& res) {
  std::string body = ReadFile(options_.data / name);
  if (ApplyFault(endpoint, req, res, body, contentType)) return;
  // ApplyFault lets this mode through, so the body is spoiled here. Besides the cut, "<<" and a
  // control byte are not allowed in XML, so the result cannot parse wherever the cut falls.
  if (FaultOf(endpoint).mode == FaultMode::Malformed) body = body.substr(0, body.size() / 2) + "<<\x01";
  res.set_content(body, contentType);
}

void UpdateService::Route() {
  server_->Get("/sf.php", [this](const httplib::Request& req, httplib::Response& res) {
    // The version is looked up on each request, so a replaced catalogue is announced without a
    // restart.
    std::string body = "product=Velquist\nversion=" + std::to_string(CatalogueVersionOf(options_.data / "WebUpdate.xml")) +
                       "\nurl=" + Origin(req) + "/WebUpdate.xml";
    if (FaultOf("sf.php").mode == FaultMode::Malformed) body = "<html>maintenance</html>";
    if (!ApplyFault("sf.php", req, res, body, "text/plain")) res.set_content(body, "text/plain");
  });
  server_->Get("/WebUpdate.xml", [this](const httplib::Request& req, httplib::Response& res) {
    ServeFile("WebUpdate.xml", "WebUpdate.xml", "text/xml", req, res);
  });
  server_->Get("/ini_request.php", [this](const httplib::Request& req, httplib::Response& res) {
    unsigned have = 0;
    const std::string v = req.get_param_value("v");
    // At most nine digits are taken, so the number fits an unsigned and std::stoul cannot throw.
    // Anything else counts as version 0.
    if (!v.empty() && v.size() < 10 && v.find_first_not_of("0123456789") == std::string::npos) have = std::stoul(v);
    // With version 12 in the rule file, v=11 is offered the file and v=12 gets an empty "url=". A
    // request without `v` is offered it regardless of version.
    const bool newer = !req.has_param("v") || RuleVersionOf(options_.data / "rule.ini") > have;
    std::string body = newer ? "url=" + Origin(req) + "/rule.ini" : "url=";
    if (FaultOf("ini_request.php").mode == FaultMode::Malformed) body = "<html>maintenance</html>";
    if (!ApplyFault("ini_request.php", req, res, body, "text/plain")) res.set_content(body, "text/plain");
  });
  server_->Get("/rule.ini", [this](const httplib::Request& req, httplib::Response& res) {
    ServeFile("rule.ini", "rule.ini", "text/plain", req, res);
  });
  // The newest version of the program itself, from "program.txt" beside the catalogue ("version="
  // and "url=" lines); without it no version is announced.
  server_->Get("/version.php", [this](const httplib::Request& req, httplib::Response& res) {
    std::string body = ReadFile(options_.data / "program.txt");
    // A file over 1024 bytes is treated like a missing one; exactly 1024 bytes is still served.
    if (body.size() > 1024) body.clear();
    if (body.empty()) body = "version=\nurl=" + Origin(req) + "/download/";
    if (!ApplyFault("version.php", req, res, body, "text/plain")) res.set_content(body, "text/plain");
  });
  server_->Get("/download/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Vel Quist</title></head>"
                    "<body><h1>Vel Quist</h1><p>The setup program of the newest version is published here.</p>"
                    "</body></html>\n",
                    "text/html; charset=utf-8");
  });
  server_->Post("/server.php", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string origin = Origin(req);
    // RecordReport runs inside ServeComp3, before any fault is applied, so a fault on this
    // endpoint spoils the answer but the report stays stored.
    SoapReply reply = ServeComp3(req.body, [&](const Comp3Request& request) { return RecordReport(request, origin); });
    if (FaultOf("server.php").mode == FaultMode::Malformed) reply.body = reply.body.substr(0, reply.body.size() / 2);
    if (ApplyFault("server.php", req, res, reply.body, "text/xml; charset=utf-8")) return;
    res.status = reply.httpStatus;
    res.set_content(reply.body, "text/xml; charset=utf-8");
  });
  // Form posts are read here rather than by the HTTP library, which refuses form bodies over
  // 8 KiB: a push of many programs is longer.
  server_->Post("/customize_results.php", [this](const httplib::Request& req, httplib::Response& res,
                                                 const httplib::ContentReader& reader) {
    std::string body;
    if (ReadFormBody(reader, kFormLimit, body, res)) ServeCustomise(req, body, res);
  });
  // The closing slash is part of the address, since the page's relative addresses resolve against
  // it.
  server_->Get(R"(/results/([0-9a-f]{1,64})/)",
               [this](const httplib::Request& req, httplib::Response& res) { ServeResultsPage(req, res); });
  server_->Post(R"(/results/([0-9a-f]{1,64})/choices)", [this](const httplib::Request& req, httplib::Response& res,
                                                                const httplib::ContentReader& reader) {
    std::string body;
    if (ReadFormBody(reader, kFormLimit, body, res)) ServePageChoices(req, body, res);
  });
  server_->Post("/fault", [this](const httplib::Request& req, httplib::Response& res) {
    Fault fault;
    if (!ParseFault(req.get_param_value("mode"), fault) || !SetFault(req.get_param_value("endpoint"), fault)) {
      res.status = 400;
      res.set_content("unknown endpoint or mode\n", "text/plain");
      return;
    }
    res.set_content("ok\n", "text/plain");
  });
}

void UpdateService::ServeCustomise(const httplib::Request& req, const std::string& formBody, httplib::Response& res) {
  const auto form = ParseFormBody(formBody);
  const std::string type = FieldOf(form, "type");
  const std::string id = FieldOf(form, "id");
  const bool known = !id.empty() && store_.IsKnownUser(id);
  std::string body;
  // What the request changes is only noted in `deliver` and `store` at first and carried out at
  // the end; -1 means there is nothing to mark as delivered.
  long long deliver = -1;
  std::map<std::string, int> pushed;
  int pushedHbv = -1;
  bool store = false;
  if (type == "pull") {
    Customisation customisation;
    Report report;
    const bool loaded = known && store_.LoadCustomisation(id, customisation);
    // An unknown user, or one without a report, counts as showing beta updates.
    const int reportHbv = known && store_.LatestReport(id, report) ? report.hbv : 1;
    // With 600 watch seconds, a page requested 599 seconds ago still counts as watched and one
    // requested 600 seconds ago does not. A `viewed` of 0 means the page was never requested.
    const bool watching = loaded && customisation.viewed > 0 && Now() - customisation.viewed < options_.watchSeconds;
    body = PullAnswer(loaded, watching, customisation, reportHbv);
    // The count loaded with the answer is the one marked later. If the page changes from 4 to 5 in
    // between, 4 is marked and the newer change stays pending.
    if (loaded && customisation.Pending()) deliver = customisation.changes;
  } else if (type == "push") {
    store = known && ParsePushDocument(FieldOf(form, "data"), pushed, pushedHbv);
    body = store ? "{\"ot\":1}" : "{\"ot\":0}";
  } else {
    res.status = 400;
    res.set_content("{\"error\":\"unknown request type\"}", "application/json");
    return;
  }
  const bool malformed = FaultOf("customize_results.php").mode == FaultMode::Malformed;
  if (malformed) body = body.substr(0, body.size() / 2);
  // Leaving here, or at the malformed check below, skips the store updates, so a change the client
  // did not properly receive is offered again at its next pull. A delay comes back as false and
  // still settles.
  if (ApplyFault("customize_results.php", req, res, body, "application/json")) return;
  res.set_content(body, "application/json");
  if (malformed) return;
  // What the client is given is settled only once it is answered.
  if (deliver >= 0) store_.MarkDelivered(id, deliver);
  // Not announced, because the client made this change itself and needs no notice of it.
  if (store) store_.StoreCustomisation(id, pushed, pushedHbv, false);
}

bool UpdateService::LoadResultsView(const std::string& user, Report& report, ResultsView& view,
                                    httplib::Response& res) {
  Customisation customisation;
  if (!store_.LatestReport(user, report) || !store_.LoadCustomisation(user, customisation)) {
    res.status = 404;
    res.set_content("no such user", "text/plain");
    return false;
  }
  view = BuildResultsView(report, ReadCatalogueNames(options_.data / "WebUpdate.xml"), customisation);
  return true;
}

void UpdateService::ServeResultsPage(const httplib::Request& req, httplib::Response& res) {
  const std::string user = req.matches[1];
  Report report;
  ResultsView view;
  if (!LoadResultsView(user, report, view, res)) return;
  // Opens the window in which pulls report the page as watched. It comes after the view has
  // loaded, so an unknown identifier in the address leaves no preferences row behind.
  store_.MarkViewed(user, Now());
  SetPageHeaders(res);
  res.set_content(RenderResultsPage(view, report, req.has_param("saved")), "text/html; charset=utf-8");
}

void UpdateService::ServePageChoices(const httplib::Request& req, const std::string& formBody,
                                     httplib::Response& res) {
  const std::string user = req.matches[1];
  Report report;
  ResultsView view;
  if (!LoadResultsView(user, report, view, res)) return;
  const auto form = ParseFormBody(formBody);
  // The form is laid over the view of the stored state, which is why the view has to be loaded
  // first.
  ApplyPageForm(view, [&](const std::string& name) { return FieldOf(form, name.c_str()); });
  std::map<std::string, int> chosen;
  // Only programs offered on the page are passed on; stored choices for others stay as they are.
  for (const OfferedVersion& version : view.offered) chosen[version.srid] = view.bits[version.srid];
  // The page always settles the beta choice as 1 or 0, never -1, and announces the change so that
  // the next pull delivers it.
  if (!store_.StoreCustomisation(user, chosen, view.showBeta ? 1 : 0, true)) {
    res.status = 500;
    res.set_content("the choices could not be stored", "text/plain");
    return;
  }
  store_.MarkViewed(user, Now());
  // 303 makes the browser fetch the page with GET, so reloading it does not post the form again.
  // The relative address drops "choices" and leads back to the user's page.
  res.status = 303;
  res.set_header("Location", "./?saved=1");
}

std::vector<std::string> UpdateService::RecordReport(const Comp3Request& request, const std::string& origin) {
  const std::vector<std::string> refused = {"1", ""};
  service::Report report;
  for (const auto& row : request.softlist) {
    // All checks on the request come before the store is touched, so a malformed one creates
    // neither a user nor a report. One row of the wrong length refuses the whole report.
    if (row.size() != 4) return refused;
    report.programs.push_back({row[0], row[1], row[2], row[3]});
  }
  if (report.programs.empty()) return refused;
  const auto code = ParseJson(Utf8ToUtf16(request.code));
  if (!code || code->Type() != JsonType::Object) return refused;
  const auto text = [&](const char16_t* key) {
    const JsonValue* value = code->Find(key);
    return value ? Utf16ToUtf8(value->String()) : std::string();
  };
  std::string id = text(u"id");
  // An identifier this store does not know, for example from a database since replaced, is not
  // adopted; the client gets a new one through the address in the answer.
  if (id.empty() || !store_.IsKnownUser(id)) id = store_.AssignUser();
  report.user = id;
  report.os = text(u"os");
  report.bit = text(u"bit");
  report.ver = text(u"ver");
  const JsonValue* hbv = code->Find(u"hbv");
  report.hbv = hbv ? ToInt(hbv->Number()) : 0;
  if (!store_.AddReport(report)) return refused;
  return {"0", origin + "/results/" + id + "/"};
}

}  // namespace vq::service
