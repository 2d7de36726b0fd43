// The rename table: a local XML file of per-program exceptions for the comparison of versions.
// It is read once per check into the check's matching state; its effects apply only when the
// file was found.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "base/text.h"

namespace vq {

// A field's text, shared by the entries that carry it over rather than copied into each of them.
class SharedText {
 public:
  // Made from a plain text without ceremony, so entries are written as texts.
  SharedText() = default;
  SharedText(Text text) : text_(std::make_shared<const Text>(std::move(text))) {}
  SharedText(const char16_t* text) : SharedText(Text(text)) {}

  const Text& get() const { return text_ ? *text_ : Empty(); }
  friend bool operator==(const SharedText& a, const SharedText& b) { return a.get() == b.get(); }
  friend bool operator==(const SharedText& a, TextView b) { return a.get() == b; }

 private:
  static const Text& Empty() {
    static const Text empty;
    return empty;
  }
  std::shared_ptr<const Text> text_;
};

// One entry of the file, as read; every field is the text of its element.
struct RenameEntry {
  SharedText Type;  // "0".."4"; any other text puts the entry in no list
  SharedText Name;
  SharedText NameNew;
  SharedText Version;
  SharedText Rversion;
};

// Type "0": a service name and its replacement (kept; nothing applies it).
struct RenamePair {
  Text Name;
  Text NameNew;
};

// Type "3": an installed version string of the named program and the real version behind it.
struct VersionFix {
  Text Name;
  Text Version;
  Text Rversion;
};

struct RenameTable {
  std::vector<RenameEntry> Entries;       // in document order
  std::vector<RenamePair> RenamePairs;    // type "0"
  std::vector<Text> TwoPartNames;         // type "1": versions compared on two components
  std::vector<Text> FoldedNames;          // type "2": the second dot of a long version is dropped
  std::vector<VersionFix> VersionFixes;   // type "3"
  std::vector<Text> ExcludedNames;        // type "4": candidates of this name are dropped
  bool Present = false;                   // the file exists
};

// data/Velquist.xml in the program's resource folder (on Windows the executable's folder).
std::filesystem::path RenameTablePath();

// What a table may hold; a file past either is read as one that does not parse.
inline constexpr std::size_t kMaxRenameEntries = 10000;
inline constexpr std::size_t kMaxRenameFieldChars = 512;

// Sets Present from the file's existence; when it exists, reads its entries and sorts them into
// the five lists (all emptied first). A file that does not parse leaves every list empty. An
// element left out of an entry keeps the value the previous entry gave it; an entry that gives
// its list the same item as the one before adds nothing to it.
void LoadRenameTable(RenameTable& table);

}  // namespace vq
