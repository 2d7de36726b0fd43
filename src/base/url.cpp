/*
 * Decides whether a text is an acceptable web address and encodes values for use inside one. The
 * check peels the text from the left: scheme, then authority, then host and port, refusing at the
 * first part that breaks a rule. It works on views into the caller's text and copies nothing.
 */
#include "base/url.h"

namespace vq {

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
  // True for an empty text, so callers that need content test for emptiness themselves.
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
  // Non-ASCII characters pass here and may stand in a path; the host is held to ASCII by the
  // stricter checks below.
  const auto printable = [](char16_t c) {
    return c > 0x20 && c != 0x7F && c != u'\\' && c != u'"' && c != u'<' && c != u'>';
  };
  if (!AllOf(text, printable)) return false;

  // host or [IPv6], then an optional port; a user name or password ("@") is not a host character
  const TextView authority = rest.substr(0, rest.find_first_of(u"/?#"));
  TextView host = authority;
  TextView port;
  bool hasPort = false;
  // Brackets are needed because an IPv6 host contains colons itself. For "[::1]:8080" the bracket
  // closes at 4, the host is "::1", and what follows, ":8080", gives the port "8080".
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
    // Splits at the first colon; any further colon ends up in the port and fails its digit check.
    const std::size_t colon = authority.find(u':');
    hasPort = colon != TextView::npos;
    if (hasPort) {
      port = authority.substr(colon + 1);
      host = authority.substr(0, colon);
    }
    if (host.empty() || !AllOf(host, IsHostChar)) return false;
  }
  if (hasPort) {
    // A colon with nothing after it is refused. Five digits at most means ParseDigitRun cannot
    // saturate, so 99999 is read as such and fails the range check.
    if (port.empty() || port.size() > 5 || !AllOf(port, [](char16_t c) { return IsDigit(c); })) return false;
    const int number = ParseDigitRun(port, 0);
    if (number < 1 || number > 65535) return false;
  }
  return !base || rest.find_first_of(u"?#") == TextView::npos;
}

Text PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text out;
  // Unsigned bytes keep both hex indexes within 0 to 15. A space (0x20) becomes "%20".
  for (const unsigned char b : bytes) {
    if (IsAsciiLetter(b) || IsDigit(b) || b == '-' || b == '.' || b == '_' || b == '~') {
      out.push_back(b);
    } else {
      out.push_back(u'%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

}  // namespace vq
