#include "settings/settings_keys.h"

#include "outside/setting_store.h"
#include "platform/registry.h"

namespace vq {
namespace settings {

std::optional<std::uint32_t> ReadNumber32(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return QueryNumber32(key.get(), setting.name);
}

std::optional<std::uint64_t> ReadNumber64(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return QueryNumber64(key.get(), setting.name);
}

std::optional<Text> ReadText(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return QueryText(key.get(), setting.name, setting.bufferBytes);
}

bool IsPresent(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return QueryPresence(key.get(), setting.name);
}

bool WriteNumber32(const Setting& setting, std::uint32_t value) {
  StoreKeyUse key(setting.key, setting.createEx);
  return SetNumber32(key.get(), setting.name, value) == store::kSuccess;
}

bool WriteNumber64(const Setting& setting, std::uint64_t value) {
  StoreKeyUse key(setting.key, setting.createEx);
  return SetNumber64(key.get(), setting.name, value) == store::kSuccess;
}

bool WriteText(const Setting& setting, TextView text) {
  StoreKeyUse key(setting.key, setting.createEx);
  return SetText(key.get(), setting.name, text) == store::kSuccess;
}

bool WritePresence(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  const std::string data = RegTextBytes(kOnlyShowUpdate);
  return SetValue(key.get(), setting.name, 0, store::kNumber32, data.data(), static_cast<std::uint32_t>(data.size())) ==
         store::kSuccess;
}

bool Remove(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return DeleteValue(key.get(), setting.name) == store::kSuccess;
}

namespace {

bool StartsWithNoCase(TextView text, TextView prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsHostChar(char16_t c) { return IsAsciiLetter(c) || IsDigit(c) || c == u'-' || c == u'.'; }

bool IsIpv6Char(char16_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.';
}

template <typename Pred>
bool AllOf(TextView text, Pred pred) {
  for (char16_t c : text)
    if (!pred(c)) return false;
  return true;
}

}  // namespace

bool IsWebAddress(TextView text, bool base) {
  TextView rest;
  if (StartsWithNoCase(text, u"http://")) rest = text.substr(7);
  else if (StartsWithNoCase(text, u"https://")) rest = text.substr(8);
  else return false;
  const auto printable = [](char16_t c) {
    return c > 0x20 && c != 0x7F && c != u'\\' && c != u'"' && c != u'<' && c != u'>';
  };
  if (!AllOf(text, printable)) return false;

  // host or [IPv6], then an optional port; a user name or password ("@") is not a host character
  const TextView authority = rest.substr(0, rest.find_first_of(u"/?#"));
  TextView host = authority;
  TextView port;
  bool hasPort = false;
  if (!authority.empty() && authority.front() == u'[') {
    const std::size_t close = authority.find(u']');
    if (close == TextView::npos) return false;
    host = authority.substr(1, close - 1);
    if (host.empty() || !AllOf(host, IsIpv6Char)) return false;
    const TextView after = authority.substr(close + 1);
    if (!after.empty() && after.front() != u':') return false;
    hasPort = !after.empty();
    if (hasPort) port = after.substr(1);
  } else {
    const std::size_t colon = authority.find(u':');
    hasPort = colon != TextView::npos;
    if (hasPort) {
      port = authority.substr(colon + 1);
      host = authority.substr(0, colon);
    }
    if (host.empty() || !AllOf(host, IsHostChar)) return false;
  }
  if (hasPort) {
    if (port.empty() || port.size() > 5 || !AllOf(port, [](char16_t c) { return IsDigit(c); })) return false;
    const int number = ParseDigitRun(port, 0);
    if (number < 1 || number > 65535) return false;
  }
  return !base || rest.find_first_of(u"?#") == TextView::npos;
}

}  // namespace settings

bool IsBetaHiddenStored() { return settings::IsPresent(settings::kIsShowBeta); }

void StoreBetaHidden() { settings::WritePresence(settings::kIsShowBeta); }

void ClearBetaHidden() { settings::Remove(settings::kIsShowBeta); }

void WritePendingCounts(std::int32_t stableCount, std::int32_t betaCount, const std::function<void()>& refresh) {
  StoreKeyUse key(settings::kVelquistKey);
  // Counts are stored as the 32-bit pattern of the number, as a DWORD write of an int would.
  if (SetNumber32(key.get(), settings::kNeedUpdateCount.name, static_cast<std::uint32_t>(stableCount)) !=
      store::kSuccess)
    return;
  if (SetNumber32(key.get(), settings::kNeedUpdateBetaCount.name, static_cast<std::uint32_t>(betaCount)) !=
      store::kSuccess)
    return;
  if (refresh) refresh();
}

namespace {

Text StoredWebAddress(const settings::Setting& setting, bool base) {
  const auto stored = settings::ReadText(setting);
  if (stored && settings::IsWebAddress(*stored, base)) return *stored;
  return Text(setting.defaultText);
}

}  // namespace

Text ServiceBaseUrl() {
  Text url = StoredWebAddress(settings::kServiceUrl, true);
  if (url.back() != u'/') url += u'/';
  return url;
}

Text DownloadSiteUrl() { return StoredWebAddress(settings::kDownloadSiteUrl, false); }

}  // namespace vq
