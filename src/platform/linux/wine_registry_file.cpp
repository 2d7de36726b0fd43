#include "platform/linux/wine_registry_file.h"

#include <array>
#include <cstdint>

#include "base/utf.h"

namespace vq {
namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version ";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One line at a time; "\r\n" and "\n" both end a line.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The bytes that end a plain ASCII run: the escape, any byte of a UTF-8 sequence, and (as bit
// 1 or 2) the end character of a quoted text or of a key name.
constexpr auto kRunStops = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0x80; c < 0x100; ++c) t[c] = 3;
  t['\\'] = 3;
  t['"'] |= 1;
  t[']'] |= 2;
  return t;
}();

// Decodes an escaped text from s[pos] up to the unescaped `end` character; pos moves past it.
// False when the end character never comes.
bool ParseEscaped(std::string_view s, std::size_t& pos, char end, Text& out) {
  const unsigned char stop = end == '"' ? 1 : end == ']' ? 2 : 0;
  // Bytes of a UTF-8 sequence wait in `raw` until an escape, an ASCII character or the end
  // completes them; ASCII never joins a sequence, so it goes straight out.
  std::string raw;
  if (pos < s.size()) out.reserve(out.size() + (s.size() - pos));
  auto flush = [&] {
    if (raw.empty()) return;
    out += Utf8ToUtf16(raw);
    raw.clear();
  };
  auto put = [&](char c) {
    if (static_cast<unsigned char>(c) >= 0x80) return raw.push_back(c);
    flush();
    out.push_back(static_cast<char16_t>(c));
  };
  while (pos < s.size()) {
    // Most of a name or text is plain ASCII: such a run goes out in one piece.
    if (raw.empty()) {
      std::size_t run = pos;
      if (stop)
        while (run < s.size() && !(kRunStops[static_cast<unsigned char>(s[run])] & stop)) ++run;
      else
        while (run < s.size() && s[run] != end && s[run] != '\\' && static_cast<unsigned char>(s[run]) < 0x80) ++run;
      const std::size_t at = out.size(), count = run - pos;
      out.resize(at + count);
      char16_t* to = out.data() + at;
      const char* from = s.data() + pos;
      for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<char16_t>(from[i]);
      pos = run;
      if (pos >= s.size()) break;
    }
    const char c = s[pos++];
    if (c == end) {
      flush();
      return true;
    }
    if (c != '\\') {
      put(c);
      continue;
    }
    if (pos >= s.size()) break;
    const char e = s[pos++];
    char16_t unit = 0;
    switch (e) {
      case 'a': unit = 7; break;
      case 'b': unit = 8; break;
      case 'e': unit = 27; break;
      case 'f': unit = 12; break;
      case 'n': unit = 10; break;
      case 'r': unit = 13; break;
      case 't': unit = 9; break;
      case 'v': unit = 11; break;
      case 'x': {
        int value = 0, digits = 0;
        while (digits < 4 && pos < s.size() && HexValue(s[pos]) >= 0) value = value * 16 + HexValue(s[pos++]), ++digits;
        unit = static_cast<char16_t>(digits ? value : 'x');
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int value = e - '0', digits = 1;
          while (digits < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7') value = value * 8 + (s[pos++] - '0'), ++digits;
          unit = static_cast<char16_t>(value);
        } else {
          put(e);
          continue;
        }
    }
    flush();
    out.push_back(unit);
  }
  return false;
}

bool ParseHexBytes(std::string_view s, std::string& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    if (i >= s.size()) break;
    if (i + 1 >= s.size() || HexValue(s[i]) < 0 || HexValue(s[i + 1]) < 0) return false;
    out.push_back(static_cast<char>(HexValue(s[i]) * 16 + HexValue(s[i + 1])));
    i += 2;
  }
  return true;
}

bool ParseHexNumber(std::string_view s, std::uint32_t& value, std::size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return false;
  value = 0;
  for (char c : s) {
    if (HexValue(c) < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(HexValue(c));
  }
  return true;
}

std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The data after "=": a quoted text, str(N):"...", dword:, hex:, hex(N):. `bytes` comes empty;
// `text` is a buffer for the quoted forms, kept by the caller from line to line.
bool ParseData(std::string_view data, Lines& lines, std::uint32_t& type, std::string& bytes, Text& text) {
  data = TrimAscii(data);
  std::string_view rest;
  if (!data.empty() && data.front() == '"') {
    type = reg::kSz;
    rest = data;
  } else if (data.substr(0, 4) == "str(") {
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos || !ParseHexNumber(data.substr(4, close - 4), type, 8)) return false;
    rest = data.substr(close + 2);
  } else if (data.substr(0, 6) == "dword:") {
    std::uint32_t value = 0;
    if (!ParseHexNumber(TrimAscii(data.substr(6)), value, 8)) return false;
    type = reg::kDword;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return true;
  } else if (data.substr(0, 3) == "hex") {
    std::string_view list;
    if (data.substr(3, 1) == ":") {
      type = reg::kBinary;
      list = data.substr(4);
    } else if (data.substr(3, 1) == "(") {
      const std::size_t close = data.find("):");
      if (close == std::string_view::npos || !ParseHexNumber(data.substr(4, close - 4), type, 8)) return false;
      list = data.substr(close + 2);
    } else {
      return false;
    }
    // A trailing backslash continues the list on the next line.
    for (;;) {
      list = TrimAscii(list);
      const bool more = !list.empty() && list.back() == '\\';
      if (more) list.remove_suffix(1);
      if (!ParseHexBytes(list, bytes)) return false;
      if (!more || !lines.Next(list)) break;
    }
    return true;
  } else {
    return false;
  }
  if (rest.empty() || rest.front() != '"') return false;
  std::size_t pos = 1;
  text.clear();
  if (!ParseEscaped(rest, pos, '"', text)) return false;
  RegTextBytesInto(text, bytes);
  return true;
}

// The number of key names in a path, as SplitKeyPath would count them.
std::size_t KeyDepth(TextView path) {
  std::size_t depth = 0;
  bool inName = false;
  for (char16_t c : path) {
    if (c == u'\\') {
      inName = false;
    } else if (!inName) {
      inName = true;
      ++depth;
    }
  }
  return depth;
}

}  // namespace

std::string WineRegistryArch(std::string_view text) {
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    if (line.substr(0, 6) == "#arch=") return std::string(TrimAscii(line.substr(6)));
    if (!line.empty() && line.front() == '[') break;  // the header block is over
  }
  return {};
}

bool ReadWineRegistryFile(std::string_view text, RegRoot root, MemoryRegistry& registry) {
  return ReadWineRegistryFile(text, root, registry, kMaxRegistryFileItems) != RegistryFileRead::kNotARegistryFile;
}

RegistryFileRead ReadWineRegistryFile(std::string_view text, RegRoot root, MemoryRegistry& registry,
                                      std::size_t maxItems) {
  if (text.substr(0, kHeader.size()) != kHeader) return RegistryFileRead::kNotARegistryFile;
  std::size_t items = 0;
  Lines lines(text);
  std::string_view line;
  lines.Next(line);
  // The key the following values belong to; none after a malformed or too deep header, whose
  // values are skipped.
  std::unique_ptr<RegistryKey> key;
  // Buffers for every value line: a file holds many thousands of them.
  Text path, name, decoded;
  std::string bytes;
  while (lines.Next(line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::size_t pos = 1;
      path.clear();
      key.reset();
      if (++items > maxItems) return RegistryFileRead::kTooManyItems;
      if (ParseEscaped(line, pos, ']', path) && KeyDepth(path) <= MemoryRegistry::kMaxKeyDepth)
        key = registry.CreateKey(root, path, 0);
      continue;
    }
    if (!key || (line.front() != '"' && line.front() != '@')) continue;  // comments, #time, #class
    name.clear();
    std::size_t pos = 1;
    if (line.front() == '"' && !ParseEscaped(line, pos, '"', name)) continue;
    if (pos >= line.size() || line[pos] != '=') continue;
    std::uint32_t type = 0;
    bytes.clear();
    if (++items > maxItems) return RegistryFileRead::kTooManyItems;
    if (ParseData(line.substr(pos + 1), lines, type, bytes, decoded)) key->SetValue(name, type, bytes);
  }
  return RegistryFileRead::kRead;
}

}  // namespace vq
