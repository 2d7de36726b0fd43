// Executables and shortcuts of the scanned machine: the executable type, the version
// information, the target of a shortcut. Paths are Windows paths of that machine. The Windows
// backend calls the system for executables; the Wine-prefix backend reads the files with our own
// readers (pe_file.h, version_block.h), which must give the same answers. Shortcuts are read by
// our own reader (shell_link.h) on both: the system's loader is not safe against crafted files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/text.h"

namespace vq {

// Executable types as the binary-type query reports them.
namespace binary_type {
constexpr std::uint32_t k32Bit = 0;  // 32-bit Windows application
constexpr std::uint32_t kDos = 1;
constexpr std::uint32_t kWow = 2;  // 16-bit Windows application
constexpr std::uint32_t kPif = 3;
constexpr std::uint32_t kPosix = 4;
constexpr std::uint32_t kOs216 = 5;
constexpr std::uint32_t k64Bit = 6;  // 64-bit Windows application
}  // namespace binary_type

// A file's version information, loaded once and queried by sub-block path ("\\",
// "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904b0\\ProductName").
class VersionResource {
 public:
  virtual ~VersionResource() = default;
  // A binary value's bytes; none when the sub-block is missing.
  virtual std::optional<std::string> QueryBinary(TextView subBlock) = 0;
  // A text value up to its first NUL; none when the sub-block is missing.
  virtual std::optional<Text> QueryText(TextView subBlock) = 0;
  // The file version of the fixed file information ("\\": dwFileVersionMS and dwFileVersionLS);
  // false when there is none. The default reads it from QueryBinary.
  virtual bool QueryFileVersion(std::uint32_t& most, std::uint32_t& least);
  // The texts `names[i]` below the sub-block `table` ("\\StringFileInfo\\040904b0"), each as
  // QueryText gives it, into out[i]; out[i] stays as it was when the text is missing.
  virtual void QueryTexts(TextView table, const TextView* names, Text* out, std::size_t count) {
    Text query(table);
    query.push_back(u'\\');
    const std::size_t at = query.size();
    for (std::size_t n = 0; n < count; ++n) {
      query.resize(at);
      query += names[n];
      if (auto value = QueryText(query)) out[n] = std::move(*value);
    }
  }
  // The same texts from every table the translation table ("\\VarFileInfo\\Translation") lists,
  // in its order, each table that has a text replacing what an earlier one gave; out[i] stays as
  // it was when no table has it. False when the resource does not answer this way; the caller
  // then asks table by table.
  virtual bool QueryTranslatedTexts(const TextView* names, Text* out, std::size_t count) {
    (void)names;
    (void)out;
    (void)count;
    return false;
  }
};

// What one look at an executable tells: its type and its version information.
struct ExecutableFacts {
  std::optional<std::uint32_t> binaryType;
  std::unique_ptr<VersionResource> version;
};

class Executables {
 public:
  virtual ~Executables() = default;
  // The executable type of the file (GetBinaryTypeW); none when it is no executable (a DLL included) or the
  // query fails.
  virtual std::optional<std::uint32_t> QueryBinaryType(TextView path) = 0;
  // The file's version information; null when it has none or cannot be read.
  virtual std::unique_ptr<VersionResource> LoadVersionInfo(TextView path) = 0;
  // The target path of a shortcut (".lnk") file as the shell reports it; empty when the
  // shortcut has no file target, is malformed or cannot be read.
  virtual Text GetShortcutsTargetPath(TextView shortcutPath) = 0;
  // The same for a shortcut found by a folder search, with the backend's path of its entry
  // (FolderEntry::native, empty when the backend gave none).
  virtual Text GetListedShortcutsTargetPath(TextView shortcutPath, const std::string& native) {
    (void)native;
    return GetShortcutsTargetPath(shortcutPath);
  }
  // The type and the version information together; a backend that reads the file itself opens
  // it once for both. The default asks the two queries.
  virtual ExecutableFacts Inspect(TextView path) { return {QueryBinaryType(path), LoadVersionInfo(path)}; }
};

}  // namespace vq
