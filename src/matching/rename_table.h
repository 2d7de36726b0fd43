// The rename table: a local XML file of per-program exceptions for the comparison of versions.
// It is read once per check into the check's matching state; its effects apply only when the
// file was found.
#pragma once

#include <filesystem>
#include <vector>

#include "base/text.h"

namespace vq {

// One entry of the file, as read; every field is the text of its element.
struct RenameEntry {
  Text Type;  // "0".."4"; any other text puts the entry in no list
  Text Name;
  Text NameNew;
  Text Version;
  Text Rversion;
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

// Sets Present from the file's existence; when it exists, reads its entries and sorts them into
// the five lists (all emptied first). A file that does not parse leaves every list empty. An
// element left out of an entry keeps the value the previous entry gave it.
void LoadRenameTable(RenameTable& table);

}  // namespace vq
