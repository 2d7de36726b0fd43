/*
 * Finds the process's sockets by whom they are connected to and shuts them down, either when a
 * deadline passes or when an exchange is given up. Server names are resolved to raw addresses and
 * ports, and each possible handle value is then asked for its peer and compared with them. The
 * guard runs a thread that sleeps until the deadline; the flags it shares with the owner's thread
 * are guarded by one mutex. Proxy settings are parsed into the same server form, so a proxy's
 * connections can be ended in the same way.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32/connection_guard_win32.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

namespace vq {
namespace {

// Socket handles are found by trying each handle value in turn: the internet functions do not
// give theirs. Handle values are multiples of 4, and a process as small as this one holds far
// fewer handles than this.
constexpr UINT_PTR kLastHandle = 0x10000;

// The address and port of `address`, with an IPv4 address mapped into IPv6 taken as IPv4.
bool Endpoint(const sockaddr_storage& address, std::string& bytes, unsigned short& port) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    bytes.assign(reinterpret_cast<const char*>(&v4.sin_addr), sizeof v4.sin_addr);
    port = ntohs(v4.sin_port);
    return true;
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    const auto* raw = reinterpret_cast<const char*>(&v6.sin6_addr);
    if (std::memcmp(raw, kMapped, sizeof kMapped) == 0) bytes.assign(raw + 12, 4);
    else bytes.assign(raw, 16);
    port = ntohs(v6.sin6_port);
    return true;
  }
  return false;
}

// The address is 4 or 16 raw bytes in network order, the port is in host order; both sides of the
// comparison come from Endpoint.
struct Peer {
  std::string address;
  unsigned short port;
};

// Adds every address the name resolves to, since the connection may use any of them; a name that
// does not resolve adds nothing. Winsock must already be started.
void AddPeersOf(const Server& server, std::vector<Peer>& peers) {
  std::wstring name = server.host;
  // The resolver wants an IPv6 address bare: "[::1]" becomes "::1".
  if (name.size() > 2 && name.front() == L'[' && name.back() == L']') name = name.substr(1, name.size() - 2);
  ADDRINFOW hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* list = nullptr;
  if (GetAddrInfoW(name.c_str(), std::to_wstring(server.port).c_str(), &hints, &list) != 0) return;
  for (const ADDRINFOW* entry = list; entry; entry = entry->ai_next) {
    sockaddr_storage address = {};
    if (entry->ai_addrlen > sizeof address) continue;
    std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
    Peer peer;
    if (Endpoint(address, peer.address, peer.port)) peers.push_back(peer);
  }
  FreeAddrInfoW(list);
}

// One entry of a proxy list: "[scheme=][scheme://]host[:port][/]".
bool ParseProxy(std::wstring entry, Server& server) {
  if (const auto equals = entry.find(L'='); equals != std::wstring::npos) entry.erase(0, equals + 1);
  if (const auto scheme = entry.find(L"://"); scheme != std::wstring::npos) entry.erase(0, scheme + 3);
  entry = entry.substr(0, entry.find(L'/'));
  const auto close = entry.rfind(L']');
  const auto colon = entry.rfind(L':');
  server.port = INTERNET_DEFAULT_HTTP_PORT;
  // A colon inside brackets belongs to the address: "[::1]:3128" has port 3128, while "[::1]"
  // keeps the default.
  if (colon != std::wstring::npos && (close == std::wstring::npos || colon > close)) {
    // Text without digits gives 0, so "host:" is refused; the range is checked before the value is
    // narrowed to 16 bits.
    const unsigned long port = std::wcstoul(entry.c_str() + colon + 1, nullptr, 10);
    if (port == 0 || port > 65535) return false;
    server.port = static_cast<INTERNET_PORT>(port);
    entry.erase(colon);
  }
  server.host = entry;
  return !entry.empty();
}

// What INTERNET_OPTION_PROXY gives through the wide functions.
struct ProxyInfoW {
  DWORD dwAccessType;
  LPCWSTR lpszProxy;
  LPCWSTR lpszProxyBypass;
};

}  // namespace

std::vector<Server> ProxiesOf(HINTERNET session) {
  std::vector<Server> proxies;
  DWORD size = 0;
  // Called without a buffer, this only reports the size needed.
  InternetQueryOptionW(session, INTERNET_OPTION_PROXY, nullptr, &size);
  if (size < sizeof(ProxyInfoW)) return proxies;
  std::vector<unsigned char> buffer(size + sizeof(wchar_t));
  if (!InternetQueryOptionW(session, INTERNET_OPTION_PROXY, buffer.data(), &size)) return proxies;
  const auto* info = reinterpret_cast<const ProxyInfoW*>(buffer.data());
  if (info->dwAccessType != INTERNET_OPEN_TYPE_PROXY || !info->lpszProxy) return proxies;
  const std::wstring list = info->lpszProxy;
  for (std::size_t at = 0; at < list.size();) {
    // With no separator left, the entry runs to the end of the list. In "a:1; b:2" the space right
    // after the semicolon gives an empty entry, which is skipped.
    const std::size_t end = std::min(list.find_first_of(L" ;", at), list.size());
    Server proxy;
    if (end > at && ParseProxy(list.substr(at, end - at), proxy)) proxies.push_back(proxy);
    at = end + 1;
  }
  return proxies;
}

void EndConnectionsTo(const std::vector<Server>& servers) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  std::vector<Peer> peers;
  for (const Server& server : servers) AddPeersOf(server, peers);
  for (UINT_PTR value = 4; !peers.empty() && value <= kLastHandle; value += 4) {
    const auto sock = static_cast<SOCKET>(value);
    sockaddr_storage address = {};
    int length = sizeof address;
    // Fails for values that are no socket and for sockets without a peer, which leaves the
    // connected ones.
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    Peer peer;
    if (!Endpoint(address, peer.address, peer.port)) continue;
    for (const Peer& wanted : peers)
      if (wanted.port == peer.port && wanted.address == peer.address) shutdown(sock, SD_BOTH);
  }
  WSACleanup();
}

// The thread starts in the last initialiser, and watch_ is also declared last, so the mutex, the
// condition and the flags exist before Watch uses them.
ConnectionGuard::ConnectionGuard(std::vector<Server> servers, std::chrono::steady_clock::time_point deadline)
    : servers_(std::move(servers)), watch_([this, deadline] { Watch(deadline); }) {}

ConnectionGuard::~ConnectionGuard() {
  bool end = false;
  {
    std::lock_guard lock(mutex_);
    over_ = true;
    end = !completed_;
  }
  wake_.notify_all();
  // The thread uses this object's members, so it must have ended before they are destroyed. If it
  // is already ending connections, this waits for that.
  watch_.join();
  // Again even when the deadline ended it: a connection made after that is ended too.
  if (end) EndConnectionsTo(servers_);
}

void ConnectionGuard::Completed() {
  {
    std::lock_guard lock(mutex_);
    completed_ = true;
    over_ = true;
  }
  wake_.notify_all();
}

void ConnectionGuard::Watch(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // True when over_ was set in time, whatever woke the thread; false only when the deadline passed
  // with the exchange still open.
  if (wake_.wait_until(lock, deadline, [this] { return over_; })) return;
  // Resolving names and trying handles can take long, and Completed() and the destructor need the
  // mutex meanwhile. servers_ is const, so it can be read without it.
  lock.unlock();
  EndConnectionsTo(servers_);
}

}  // namespace vq
