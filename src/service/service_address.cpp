/*
 * Holds the base address and the time-outs for the whole process behind one mutex, and builds
 * endpoint addresses and the SOAP namespace from the address. Getters return copies, so a later
 * set does not alter values already handed out.
 */
#include "service/service_address.h"

#include <mutex>

namespace vq {
namespace {

std::mutex g_mutex;
std::string g_base = kDefaultServiceUrl;
ServiceTimeouts g_timeouts;

// "host[:port]" of an address, without scheme, path, query or user part.
std::string_view Authority(std::string_view url) {
  // The scheme goes first, as its slashes would end the host early. The path is cut before the
  // search for "@", so one in the path is not taken for a user part.
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (const auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return url;
}

}  // namespace

void SetServiceAddress(std::string url) {
  if (url.empty() || url.back() != '/') url.push_back('/');
  std::lock_guard lock(g_mutex);
  g_base = std::move(url);
}

std::string ServiceAddress() {
  std::lock_guard lock(g_mutex);
  return g_base;
}

std::string ServiceUrl(std::string_view endpoint) { return ServiceAddress().append(endpoint); }

std::string ServiceNamespace() {
  const std::string base = ServiceAddress();
  return "http://" + std::string(Authority(base)) + "/Multual/";
}

ServiceTimeouts CurrentServiceTimeouts() {
  std::lock_guard lock(g_mutex);
  return g_timeouts;
}

void SetServiceTimeouts(const ServiceTimeouts& timeouts) {
  std::lock_guard lock(g_mutex);
  g_timeouts = timeouts;
}

}  // namespace vq
