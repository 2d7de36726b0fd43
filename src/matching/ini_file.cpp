/*
 * Turns the bytes of an INI file into sections and keys that can be looked up without regard to
 * case. Parse decodes the whole input first, then reads it line by line, with `current` pointing
 * at the section that receives keys. Lookups go from the lower-cased section name to an index into
 * sections_, then to the lower-cased key. Values and name lists are cut on the way out, so the
 * stored text stays whole.
 */
#include "matching/ini_file.h"

#include <cstdint>

#include "base/files.h"
#include "base/utf.h"
#include "platform/codepage.h"

namespace vq {
namespace {

// Strict check, because Decode takes a failure as the sign of narrow code page text.
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes.
    std::uint32_t cp = c & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below the
    // minimum of 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// A byte order mark decides before the content is examined. An odd last byte of UTF-16 input is
// dropped.
Text Decode(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    Text text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) return Utf8ToUtf16(bytes.substr(3));
  if (IsValidUtf8(bytes)) return Utf8ToUtf16(bytes);
  return FromNarrow(bytes);
}

// Removes one matching pair only; a lone quote character is shorter than 2 and stays.
Text Unquote(Text value) {
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
    return value.substr(1, value.size() - 2);
  return value;
}

Text CutToBuffer(TextView value, std::size_t bufferChars) {
  const std::size_t limit = bufferChars > 0 ? bufferChars - 1 : 0;
  return Text(value.substr(0, limit));
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  const Text text = Decode(bytes);
  Section* current = nullptr;  // null before the first section and in one that is not read
  std::size_t keys = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    // CR and LF each end a line, so CRLF gives an extra empty line, which is skipped.
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == npos) end = text.size();
    // Measured before trimming and before comments are recognised, so blanks and comment lines
    // count towards the limit.
    if (end - start > kMaxLineChars) return Refused();
    const Text line = Trim(TextView(text).substr(start, end - start));
    start = end + 1;

    if (line.empty() || line[0] == u';') continue;
    if (line[0] == u'[') {
      // The last bracket closes the name, so "[a]b]" names "a]b". Without one, the line is tried
      // as a key line.
      const std::size_t close = line.rfind(u']');
      if (close != npos) {
        Text name = line.substr(1, close - 1);
        // Cleared before any skip, so the keys of a repeated or skipped section cannot land in the
        // section before it.
        current = nullptr;
        if (name.find(u'\0') != npos) continue;
        if (ini.names_.size() == kMaxSections) return Refused();
        const auto [it, first] = ini.firstByLowerName_.try_emplace(ToLower(name), ini.sections_.size());
        // Growing sections_ may move its elements, but `current` is set anew at each named header,
        // so no old pointer is used.
        if (first) current = &ini.sections_.emplace_back();
        ini.names_.push_back(std::move(name));
        continue;
      }
    }
    const std::size_t eq = line.find(u'=');
    if (eq == npos || current == nullptr) continue;
    if (++keys > kMaxKeys) return Refused();
    // try_emplace keeps the first value of a repeated key. Trimming comes before unquoting, so
    // blanks inside quotes survive.
    current->try_emplace(ToLower(Trim(TextView(line).substr(0, eq))), Unquote(Trim(TextView(line).substr(eq + 1))));
  }
  return ini;
}

IniFile IniFile::Refused() {
  IniFile ini;
  ini.refused_ = true;
  return ini;
}

std::optional<IniFile> IniFile::Read(const std::filesystem::path& path, std::size_t maxBytes) {
  auto bytes = ReadFileBytes(path, maxBytes);
  if (!bytes) return std::nullopt;
  IniFile ini = Parse(*bytes);
  if (ini.refused()) return std::nullopt;
  return ini;
}

// The pointer refers into sections_ and is valid only as long as this IniFile is.
const IniFile::Section* IniFile::FindSection(TextView name) const {
  auto it = firstByLowerName_.find(ToLower(name));
  return it == firstByLowerName_.end() ? nullptr : &sections_[it->second];
}

Text IniFile::GetString(TextView section, TextView key, TextView defaultValue, std::size_t bufferChars) const {
  if (const Section* s = FindSection(section)) {
    const auto it = s->find(ToLower(key));
    if (it != s->end()) return CutToBuffer(it->second, bufferChars);
  }
  return CutToBuffer(defaultValue, bufferChars);
}

std::vector<Text> IniFile::SectionNames(std::size_t bufferChars) const {
  // The names as the buffer holds them: each followed by a NUL, the list by one more.
  Text data;
  for (const Text& name : names_) {
    if (name.empty()) continue;
    if (data.size() >= bufferChars) break;  // the rest is cut off anyway
    data += name;
    data.push_back(u'\0');
  }
  // Two places are kept for the closing NULs. "ab", "cd" and "efgh" take 11 characters: a buffer
  // of 12 holds them, while one of 11 keeps 9 and ends in "efg".
  if (data.size() + 1 > bufferChars) data.resize(bufferChars >= 2 ? bufferChars - 2 : 0);

  std::vector<Text> names;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find(u'\0', pos);
    if (end == npos) end = data.size();
    if (end == pos) break;
    names.push_back(data.substr(pos, end - pos));
    pos = end + 1;
  }
  return names;
}

std::vector<Text> SplitList(TextView value, char16_t separator) {
  std::vector<Text> items;
  if (value.empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = value.find(separator, start);
    if (end == TextView::npos) {
      // After a trailing separator `start` equals the size, which substr allows, and the last item
      // is empty.
      items.emplace_back(value.substr(start));
      return items;
    }
    items.emplace_back(value.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace vq
