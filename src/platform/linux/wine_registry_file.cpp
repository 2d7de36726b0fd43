#include "platform/linux/wine_registry_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/utf.h"

namespace vq {
namespace {

// Ends before the version number, so a file with any version is accepted.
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
  // Only a view is kept, so the text must outlive this object and the lines it hands out.
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // At the end of the text this moves one past the size, which the first check of the next call
    // catches. "a\n" therefore gives the single line "a", with no empty line after it.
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

// The unit of the escape `\e`, its digits read from s[pos] on.
char16_t Unescape(char e, std::string_view s, std::size_t& pos) {
  switch (e) {
    case 'a': return 7;
    case 'b': return 8;
    case 'e': return 27;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x': {
      int value = 0, digits = 0;
      while (digits < 4 && pos < s.size() && HexValue(s[pos]) >= 0) value = value * 16 + HexValue(s[pos++]), ++digits;
      return static_cast<char16_t>(digits ? value : 'x');
    }
    default:
      if (e >= '0' && e <= '7') {
        int value = e - '0', digits = 1;
        while (digits < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7') value = value * 8 + (s[pos++] - '0'), ++digits;
        return static_cast<char16_t>(value);
      }
      return static_cast<char16_t>(static_cast<unsigned char>(e));
  }
}

bool IsUtf8Byte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Copies the plain ASCII run at the start of from[0..size) (up to an escape, a UTF-8 byte or
// a byte with the `stop` bit) to `to` as units; gives its length.
std::size_t CopyPlainRun(const char* from, std::size_t size, unsigned char stop, char16_t* to) {
  std::size_t i = 0;
  for (; i < size; ++i) {
    const auto c = static_cast<unsigned char>(from[i]);
    if (kRunStops[c] & stop) break;
    to[i] = c;
  }
  return i;
}

// Decodes an escaped text from s[pos] up to the unescaped `end` character ('"' or ']') into
// `room`, and `text` views it there; pos moves past the end. False when the end character
// never comes. No byte gives more than one unit, so room for the rest of the line is enough:
// `room` only grows, and is kept by the caller from line to line.
bool ParseEscaped(std::string_view s, std::size_t& pos, char end, Text& room, TextView& text) {
  const unsigned char stop = end == '"' ? 1 : 2;
  if (const std::size_t most = pos < s.size() ? s.size() - pos : 0; room.size() < most) room.resize(most);
  char16_t* const to = room.data();
  std::size_t n = 0;
  bool closed = false;
  while (pos < s.size()) {
    // Plain ASCII, most of any text.
    const std::size_t run = CopyPlainRun(s.data() + pos, s.size() - pos, stop, to + n);
    n += run;
    pos += run;
    if (pos >= s.size()) break;
    const char c = s[pos];
    if (c == end) {
      ++pos;
      closed = true;
      break;
    }
    if (c == '\\' && pos + 1 >= s.size()) break;  // an escape cut off
    if (c == '\\' && !IsUtf8Byte(s[pos + 1])) {
      pos += 2;
      to[n++] = Unescape(s[pos - 1], s, pos);
      continue;
    }
    // A UTF-8 byte, or an escaped one: the run of them is converted whole.
    std::string raw;
    while (pos < s.size()) {
      if (IsUtf8Byte(s[pos])) {
        raw.push_back(s[pos++]);
      } else if (s[pos] == '\\' && pos + 1 < s.size() && IsUtf8Byte(s[pos + 1])) {
        raw.push_back(s[pos + 1]);
        pos += 2;
      } else {
        break;
      }
    }
    const Text units = Utf8ToUtf16(raw);
    // Never more units than bytes; checked all the same, as the room depends on it.
    if (units.size() > raw.size()) return false;
    std::copy(units.begin(), units.end(), to + n);
    n += units.size();
  }
  text = TextView(to, n);
  return closed;
}

bool ParseHexBytes(std::string_view s, std::string& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    if (i >= s.size()) break;
    // Each byte needs exactly two digits, so a lone digit or another character makes the whole
    // list invalid.
    if (i + 1 >= s.size() || HexValue(s[i]) < 0 || HexValue(s[i + 1]) < 0) return false;
    out.push_back(static_cast<char>(HexValue(s[i]) * 16 + HexValue(s[i + 1])));
    i += 2;
  }
  return true;
}

bool ParseHexNumber(std::string_view s, std::uint32_t& value, std::size_t maxDigits) {
  // Callers pass 8 digits, which is 32 bits, so the shift by 16 per digit cannot overflow `value`.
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
// the quoted forms go to `text` instead (and `isText` is set), decoded in `room`.
bool ParseData(std::string_view data, Lines& lines, std::uint32_t& type, std::string& bytes, Text& room,
               TextView& text, bool& isText) {
  isText = false;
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
  isText = ParseEscaped(rest, pos, '"', room, text);
  return isText;
}

}  // namespace

std::string WineRegistryArch(std::string_view text) {
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    // Stops at the first such line. One that comes after a "[" line is not looked at.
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
  MemoryRegistry::Loader loader(registry, root);
  // Whether the following values have a key: not after a malformed or too deep header, whose
  // values are skipped.
  bool inKey = false;
  // Room for the decoded texts of every line: a file holds many thousands of them.
  Text pathRoom, nameRoom, dataRoom;
  TextView path, name, decoded;
  std::string bytes;
  while (lines.Next(line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::size_t pos = 1;
      if (++items > maxItems) return RegistryFileRead::kTooManyItems;
      inKey = ParseEscaped(line, pos, ']', pathRoom, path) && loader.Key(path);
      continue;
    }
    if (!inKey || (line.front() != '"' && line.front() != '@')) continue;  // comments, #time, #class
    name = {};
    std::size_t pos = 1;
    if (line.front() == '"' && !ParseEscaped(line, pos, '"', nameRoom, name)) continue;
    if (pos >= line.size() || line[pos] != '=') continue;
    std::uint32_t type = 0;
    bytes.clear();
    if (++items > maxItems) return RegistryFileRead::kTooManyItems;
    bool isText = false;
    if (!ParseData(line.substr(pos + 1), lines, type, bytes, dataRoom, decoded, isText)) continue;
    if (isText)
      loader.TextValue(name, type, decoded);
    else
      loader.Value(name, type, bytes);
  }
  return RegistryFileRead::kRead;
}

}  // namespace vq
