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
  // Accepts UTF-16 LE with BOM, UTF-8 with or without BOM, and otherwise the narrow code page
  // of the platform (codepage.h). Never fails: unreadable lines are ignored.
  static IniFile Parse(std::string_view bytes);
  // Empty when the file cannot be read.
  static std::optional<IniFile> Read(const std::filesystem::path& path);

  // The value of `key` in `section` (both matched case-insensitively; with a section or key
  // written twice, the first one counts), or `defaultValue` when the key is absent. A present
  // key with an empty value gives "". The result is cut to `bufferChars` - 1 characters.
  Text GetString(TextView section, TextView key, TextView defaultValue, std::size_t bufferChars) const;

  // The section names in file order as a NUL-separated list in a buffer of `bufferChars`
  // characters would hold them: when they do not fit, the list is cut and its last name may
  // come out short. "[]" sections are not listed.
  std::vector<Text> SectionNames(std::size_t bufferChars) const;

 private:
  struct Entry {
    Text key;
    Text value;
  };
  struct Section {
    Text name;
    std::vector<Entry> entries;
  };
  const Section* FindSection(TextView name) const;

  std::vector<Section> sections_;
  std::unordered_map<Text, std::size_t> firstByLowerName_;
};

// Splits at every "|", keeping empty items; an empty text is an empty list.
std::vector<Text> SplitList(TextView value, char16_t separator = u'|');

}  // namespace vq
