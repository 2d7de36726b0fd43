// Small helpers the subcommands share for what they print.
#pragma once

#include <string>
#include <string_view>

namespace vq::cli {

// A JSON string literal of UTF-8 text.
inline std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

// UTF-8 text from outside (registry texts, service answers) as it may reach a terminal: control
// characters (C0, DEL, C1) are written as \xNN or \u{NNNN}, so no escape sequence is ever sent raw.
inline std::string TerminalText(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      const auto d = static_cast<unsigned char>(text[++i]);  // U+0080..U+009F
      out += "\\u{";
      out.push_back(kHex[d >> 4]);
      out.push_back(kHex[d & 15]);
      out += "}";
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace vq::cli
