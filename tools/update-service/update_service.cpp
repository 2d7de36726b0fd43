#include "update_service.h"

#include <httplib.h>
#include <pugixml.hpp>
#include <sys/socket.h>
#include <netinet/in.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/text.h"
#include "base/utf.h"
#include "comp3_server.h"
#include "service/json.h"

namespace vq::service {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Closes the request's connection under the HTTP server's feet: the client sees the connection
// end without a single byte of answer. The socket is found by its two port numbers.
void HangUp(const httplib::Request& req) {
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
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
      continue;
    if (PortOf(local) == req.local_port && PortOf(peer) == req.remote_port) shutdown(fd, SHUT_RDWR);
  }
}

bool SaneHost(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host)
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != '.' && c != ':' && c != '-' && c != '[' && c != ']') return false;
  return true;
}

}  // namespace

bool ParseFault(const std::string& text, Fault& fault) {
  static const std::map<std::string, FaultMode> kModes = {
      {"none", FaultMode::None},           {"http500", FaultMode::Http500},     {"close", FaultMode::Close},
      {"delay", FaultMode::Delay},         {"truncated", FaultMode::Truncated}, {"malformed", FaultMode::Malformed},
      {"soapfault", FaultMode::SoapFault},
  };
  const std::string name = text.substr(0, text.find(':'));
  const auto it = kModes.find(name);
  if (it == kModes.end()) return false;
  fault = Fault{it->second};
  if (name == "delay" && text.size() > name.size()) {
    const std::string ms = text.substr(name.size() + 1);
    if (ms.empty() || ms.size() > 7 || ms.find_first_not_of("0123456789") != std::string::npos) return false;
    fault.delayMs = std::stoi(ms);
  }
  return true;
}

unsigned CatalogueVersionOf(const fs::path& catalogue) {
  pugi::xml_document doc;
  if (!doc.load_file(catalogue.c_str())) return 0;
  return doc.document_element().attribute("version").as_uint(0);
}

unsigned RuleVersionOf(const fs::path& rules) {
  std::ifstream in(rules);
  std::string line;
  bool inSelfInfo = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind('[', 0) == 0) {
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

UpdateService::UpdateService(ServiceOptions options)
    : options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {}

UpdateService::~UpdateService() { Stop(); }

bool UpdateService::Start(std::string& error) {
  if (!store_.Open(options_.state, error)) return false;
  Route();
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host);
  } else {
    port_ = server_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void UpdateService::Stop() {
  stopping_ = true;
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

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

Fault UpdateService::FaultOf(const std::string& endpoint) {
  std::lock_guard lock(mutex_);
  const auto it = faults_.find(endpoint);
  return it == faults_.end() ? Fault{} : it->second;
}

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
      for (int waited = 0; waited < fault.delayMs && !stopping_; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return false;
    case FaultMode::Close:
      HangUp(req);
      res.status = 500;
      return true;
    case FaultMode::Truncated: {
      const std::string whole = body;
      res.set_content_provider(whole.size(), contentType, [whole](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset >= whole.size() / 2) return false;  // break off: the connection closes
        sink.write(whole.data(), whole.size() / 2);
        return true;
      });
      return true;
    }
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

void UpdateService::ServeFile(const std::string& endpoint, const std::string& name, const std::string& contentType,
                              const httplib::Request& req, httplib::Response& res) {
  std::string body = ReadFile(options_.data / name);
  if (ApplyFault(endpoint, req, res, body, contentType)) return;
  if (FaultOf(endpoint).mode == FaultMode::Malformed) body = body.substr(0, body.size() / 2) + "<<\x01";
  res.set_content(body, contentType);
}

void UpdateService::Route() {
  server_->Get("/sf.php", [this](const httplib::Request& req, httplib::Response& res) {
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
    if (!v.empty() && v.size() < 10 && v.find_first_not_of("0123456789") == std::string::npos) have = std::stoul(v);
    const bool newer = !req.has_param("v") || RuleVersionOf(options_.data / "rule.ini") > have;
    std::string body = newer ? "url=" + Origin(req) + "/rule.ini" : "url=";
    if (FaultOf("ini_request.php").mode == FaultMode::Malformed) body = "<html>maintenance</html>";
    if (!ApplyFault("ini_request.php", req, res, body, "text/plain")) res.set_content(body, "text/plain");
  });
  server_->Get("/rule.ini", [this](const httplib::Request& req, httplib::Response& res) {
    ServeFile("rule.ini", "rule.ini", "text/plain", req, res);
  });
  server_->Post("/server.php", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string origin = Origin(req);
    SoapReply reply = ServeComp3(req.body, [&](const Comp3Request& request) { return RecordReport(request, origin); });
    if (FaultOf("server.php").mode == FaultMode::Malformed) reply.body = reply.body.substr(0, reply.body.size() / 2);
    if (ApplyFault("server.php", req, res, reply.body, "text/xml; charset=utf-8")) return;
    res.status = reply.httpStatus;
    res.set_content(reply.body, "text/xml; charset=utf-8");
  });
  server_->Get(R"(/results/([0-9a-f]{1,64})/)", [this](const httplib::Request& req, httplib::Response& res) {
    Report report;
    if (!store_.LatestReport(req.matches[1], report)) {
      res.status = 404;
      res.set_content("no such user", "text/plain");
      return;
    }
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Updates</title></head><body>"
                       "<h1>Your programs</h1><p>" + HtmlEscape(report.os) + " " + HtmlEscape(report.bit) +
                       "</p><table><tr><th>id</th><th>version</th><th>status</th><th>flags</th></tr>";
    for (const auto& program : report.programs) {
      html += "<tr>";
      for (const std::string& text : program) html += "<td>" + HtmlEscape(text) + "</td>";
      html += "</tr>";
    }
    res.set_content(html + "</table></body></html>", "text/html; charset=utf-8");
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

std::vector<std::string> UpdateService::RecordReport(const Comp3Request& request, const std::string& origin) {
  const std::vector<std::string> refused = {"1", ""};
  service::Report report;
  for (const auto& row : request.softlist) {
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
  if (id.empty() || !store_.IsKnownUser(id)) id = store_.AssignUser();
  report.user = id;
  report.os = text(u"os");
  report.bit = text(u"bit");
  report.ver = text(u"ver");
  const JsonValue* hbv = code->Find(u"hbv");
  report.hbv = hbv ? static_cast<int>(hbv->Number()) : 0;
  if (!store_.AddReport(report)) return refused;
  return {"0", origin + "/results/" + id + "/"};
}

}  // namespace vq::service
