// A reader for INI files in the private-profile format, the same on both builds: sections in
// square brackets, key=value lines, ";" comment lines. It reads values the way the Windows
// profile functions hand them out: into a buffer of a given size in characters.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text.h"

namespace vq {

class IniFile {
 public:
  // What a file may hold; a file past any of them is refused whole, so that no file can make a
  // reader spend unbounded time or memory on it.
  static constexpr std::size_t kMaxSections = 32768;
  static constexpr std::size_t kMaxKeys = 262144;  // key lines in the whole file
  static constexpr std::size_t kMaxLineChars = 32768;

  // Accepts UTF-16 LE with BOM, UTF-8 with or without BOM, and otherwise the narrow code page
  // of the platform (codepage.h). Unreadable lines are ignored; a section whose name holds a
  // U+0000 is skipped with its keys (a NUL-separated name list could not hold it). A file past
  // the limits gives an empty, refused IniFile.
  static IniFile Parse(std::string_view bytes);
  // Empty when the file cannot be read, is larger than `maxBytes` or is refused.
  static std::optional<IniFile> Read(const std::filesystem::path& path, std::size_t maxBytes);

  bool refused() const { return refused_; }

  // The value of `key` in `section` (both matched case-insensitively; with a section or key
  // written twice, the first one counts), or `defaultValue` when the key is absent. A present
  // key with an empty value gives "". The result is cut to `bufferChars` - 1 characters.
  Text GetString(TextView section, TextView key, TextView defaultValue, std::size_t bufferChars) const;

  // The section names in file order as a NUL-separated list in a buffer of `bufferChars`
  // characters would hold them: when they do not fit, the list is cut and its last name may
  // come out short. "[]" sections are not listed.
  std::vector<Text> SectionNames(std::size_t bufferChars) const;

 private:
  static IniFile Refused();

  // Only the first section of a name is ever read, so only its keys are kept: the first
  // value of each lower-cased key.
  using Section = std::unordered_map<Text, Text>;
  const Section* FindSection(TextView name) const;

  std::vector<Text> names_;  // every section header in file order
  std::vector<Section> sections_;
  std::unordered_map<Text, std::size_t> firstByLowerName_;
  bool refused_ = false;
};

// Splits at every "|", keeping empty items; an empty text is an empty list.
std::vector<Text> SplitList(TextView value, char16_t separator = u'|');

}  // namespace vq
