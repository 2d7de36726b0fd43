// The text form of the Linux setting store file (see setting_store_file.h).
#include <cstdio>
#include <vector>

#include "base/utf.h"
#include "platform/linux/setting_store_file.h"

namespace vq {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the lowest `digits` hex digits of the value, highest first and padded with zeros: 3 with
// 8 digits becomes 00000003.
void AppendHex(std::string& out, unsigned long long value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// A text between double quotes; everything that would not survive a line of UTF-8 is escaped.
void AppendQuoted(std::string& out, TextView text) {
  out += '"';
  Text plain;
  auto flush = [&] {
    out += Utf16ToUtf8(plain);
    plain.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const char* escape = c == u'\\' ? "\\\\" : c == u'"' ? "\\\"" : c == u'\n' ? "\\n" : c == u'\r' ? "\\r"
                       : c == u'\t' ? "\\t" : nullptr;
    if (escape) {
      flush();
      out += escape;
    } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      plain += c;
      plain += text[++i];
    } else if (c < 0x20 || c == 0x7F || IsHighSurrogate(c) || IsLowSurrogate(c)) {
      flush();
      out += "\\u";
      AppendHex(out, c, 4);
    } else {
      plain += c;
    }
  }
  flush();
  out += '"';
}

// Text data as written by SetValue for a text: UTF-16LE units, one NUL at the very end.
bool AsPlainText(const std::string& data, Text& text) {
  // The conditions here guard the way back, where the text gets exactly one closing NUL. The bytes
  // 61 00 00 00 are the text a; 61 00 00 00 62 00 has its NUL too early and empty data has none,
  // so neither counts as text.
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  text.clear();
  for (std::size_t i = 0; i < data.size(); i += 2) {
    const auto c = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                         (static_cast<unsigned char>(data[i + 1]) << 8));
    if (c == 0) return i + 2 == data.size();
    text += c;
  }
  return false;
}

unsigned long long LittleEndian(const std::string& data) {
  unsigned long long value = 0;
  for (std::size_t i = data.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

void AppendValue(std::string& out, const Text& name, const RegValue& value) {
  AppendQuoted(out, name);
  out += '=';
  // The type number is added only when it differs from the one the word implies, so a text stored
  // as type 4 starts with sz(4): and a normal one with sz:.
  auto form = [&](const char* word, std::uint32_t usualType) {
    out += word;
    if (value.type != usualType) out += "(" + std::to_string(value.type) + ")";
    out += ':';
  };
  Text text;
  // Size and type must both fit, since the reader makes 4 bytes from a dword and 8 from a qword.
  // Anything else is tried as text and ends as hex, which can hold any bytes.
  if (value.type == reg::kDword && value.data.size() == 4) {
    form("dword", reg::kDword);
    AppendHex(out, LittleEndian(value.data), 8);
  } else if (value.type == reg::kQword && value.data.size() == 8) {
    form("qword", reg::kQword);
    AppendHex(out, LittleEndian(value.data), 16);
  } else if (AsPlainText(value.data, text)) {
    form("sz", reg::kSz);
    AppendQuoted(out, text);
  } else {
    form("hex", reg::kBinary);
    for (std::size_t i = 0; i < value.data.size(); ++i) {
      if (i) out += ',';
      AppendHex(out, static_cast<unsigned char>(value.data[i]), 2);
    }
  }
  out += '\n';
}

// Key by key, parents before children; a loop, so that no tree can run the stack out.
void AppendKeys(std::string& out, const MemorySettingStore::Node& root) {
  struct Pending {
    const MemorySettingStore::Node* node;
    Text path;
  };
  std::vector<Pending> stack{{&root, Text()}};
  while (!stack.empty()) {
    Pending next = std::move(stack.back());
    stack.pop_back();
    const auto& node = *next.node;
    if (next.node != &root || !node.values.empty()) {
      out += "\n[\\" + Utf16ToUtf8(next.path) + "]\n";
      for (const auto& [lower, entry] : node.values) AppendValue(out, entry.first, entry.second);
    }
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
      stack.push_back({&it->second, next.path.empty() ? it->second.name : next.path + u"\\" + it->second.name});
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 1 to `maxDigits` hexadecimal digits at `pos`.
bool ReadHex(std::string_view s, std::size_t& pos, int maxDigits, unsigned long long& value) {
  // Stops quietly at the first character that is no digit or after maxDigits; a caller that needs
  // an exact width compares pos before and after.
  value = 0;
  int count = 0;
  while (pos < s.size() && count < maxDigits && HexDigit(s[pos]) >= 0) {
    value = (value << 4) | static_cast<unsigned>(HexDigit(s[pos++]));
    ++count;
  }
  return count > 0;
}

// On success pos stands just behind the closing quote. Plain stretches are converted whole, from
// runStart up to a quote or backslash; these bytes cannot occur inside a longer UTF-8 sequence, so
// no character is cut.
bool ReadQuoted(std::string_view s, std::size_t& pos, Text& text) {
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  text.clear();
  std::size_t runStart = pos;
  auto flush = [&](std::size_t end) { text += Utf8ToUtf16(s.substr(runStart, end - runStart)); };
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == '"') {
      flush(pos++);
      return true;
    }
    if (c != '\\') {
      ++pos;
      continue;
    }
    flush(pos);
    if (++pos >= s.size()) return false;
    switch (s[pos++]) {
      case '\\': text += u'\\'; break;
      case '"': text += u'"'; break;
      case 'n': text += u'\n'; break;
      case 'r': text += u'\r'; break;
      case 't': text += u'\t'; break;
      case 'u': {
        const std::size_t start = pos;
        unsigned long long unit = 0;
        if (!ReadHex(s, pos, 4, unit) || pos - start != 4) return false;
        text += static_cast<char16_t>(unit);
        break;
      }
      default: return false;
    }
    runStart = pos;
  }
  return false;
}

std::string LittleEndianBytes(unsigned long long value, int bytes) {
  std::string data;
  for (int i = 0; i < bytes; ++i) data += static_cast<char>((value >> (8 * i)) & 0xFF);
  return data;
}

bool ReadValueLine(std::string_view line, Text& name, RegValue& value) {
  std::size_t pos = 0;
  if (!ReadQuoted(line, pos, name) || pos >= line.size() || line[pos++] != '=') return false;
  const std::size_t wordStart = pos;
  while (pos < line.size() && line[pos] >= 'a' && line[pos] <= 'z') ++pos;
  const std::string_view word = line.substr(wordStart, pos - wordStart);
  std::uint32_t usualType = 0;
  if (word == "sz") usualType = reg::kSz;
  else if (word == "dword") usualType = reg::kDword;
  else if (word == "qword") usualType = reg::kQword;
  else if (word == "hex") usualType = reg::kBinary;
  else return false;
  value.type = usualType;
  if (pos < line.size() && line[pos] == '(') {
    unsigned long long type = 0;
    std::size_t digits = 0;
    // Ten decimal digits hold the largest type, 4294967295, and the limit keeps the sum far from
    // overflowing; an eleventh digit then fails the bracket check.
    for (++pos; pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && digits < 10; ++pos, ++digits)
      type = type * 10 + static_cast<unsigned>(line[pos] - '0');
    if (digits == 0 || type > 0xFFFFFFFFull || pos >= line.size() || line[pos++] != ')') return false;
    value.type = static_cast<std::uint32_t>(type);
  }
  if (pos >= line.size() || line[pos++] != ':') return false;

  unsigned long long number = 0;
  if (word == "sz") {
    Text text;
    if (!ReadQuoted(line, pos, text)) return false;
    value.data = RegTextBytes(text);
  } else if (word == "dword" || word == "qword") {
    const int digits = word == "dword" ? 8 : 16;
    // Fewer digits are accepted: dword:3 gives the bytes 03 00 00 00, the same as dword:00000003.
    if (!ReadHex(line, pos, digits, number)) return false;
    value.data = LittleEndianBytes(number, digits / 2);
  } else {
    value.data.clear();
    while (pos < line.size()) {
      const std::size_t start = pos;
      if (!ReadHex(line, pos, 2, number) || pos - start != 2) return false;
      value.data += static_cast<char>(number);
      // After 01 comes either the end of the line or a comma, and a comma as the last character is
      // refused below. For hex: alone the loop does not run and the data stays empty.
      if (pos < line.size() && line[pos++] != ',') return false;
      if (pos == line.size() && line.back() == ',') return false;
    }
  }
  // Left-over characters, such as a ninth dword digit, refuse the line.
  return pos == line.size();
}

std::string_view TrimBytes(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool IsStorableKeyName(TextView name) {
  // Section lines have no escapes, so a name must survive as plain UTF-8 on one line, and a
  // backslash would split it into two keys. A closing bracket is allowed because the parser looks
  // for it only at the end of the line.
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || c == 0x7F || c == u'\\' || IsLowSurrogate(c)) return false;
    if (IsHighSurrogate(c)) {
      if (i + 1 >= name.size() || !IsLowSurrogate(name[i + 1])) return false;
      ++i;
    }
  }
  return true;
}

std::string FormatSettingStoreFile(const MemorySettingStore::Node& root) {
  std::string out =
      "; Tessevant setting store: one [\\key] section per key, one \"name\"=type:data line per value.\n"
      "; Written whole by the programs that share it; edit it only while none of them runs.\n";
  AppendKeys(out, root);
  return out;
}

bool ParseSettingStoreFile(std::string_view bytes, MemorySettingStore& into, bool* skipped) {
  if (skipped) *skipped = false;
  auto skip = [&] {
    if (skipped) *skipped = true;
  };
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.find('\0') != std::string_view::npos) return false;
  if (Utf16ToUtf8(Utf8ToUtf16(bytes)) != bytes) return false;  // not UTF-8

  bool inKey = false;
  bool keyTaken = false;  // false for a key beyond the store's bounds: its lines are passed over
  Text path;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = TrimBytes(bytes.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.size() < 3 || line.back() != ']' || line[1] != '\\') return false;
      path = Utf8ToUtf16(line.substr(2, line.size() - 3));
      inKey = true;
      keyTaken = IsStorableKeyPath(path);
      if (!keyTaken) {
        skip();
        continue;
      }
      for (const auto& name : SplitKeyPath(path))
        if (!IsStorableKeyName(name)) return false;
      into.CreateKey(path, nullptr);
      continue;
    }
    if (!inKey) return false;
    if (!keyTaken) continue;
    Text name;
    RegValue value;
    if (!ReadValueLine(line, name, value)) return false;
    if (into.SetValue(path, name, value.type, value.data) != reg::kSuccess) skip();
  }
  return true;
}

}  // namespace vq
