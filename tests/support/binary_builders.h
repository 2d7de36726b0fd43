// Builders of the binary files the tests feed to our readers: version blocks, small PE images,
// shell links. They write the formats as the system's own tools lay them out, so the same
// bytes can be handed to the system under Wine to check that our readers agree with it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"

namespace vq::testing {

struct StringTable {
  Text key;  // language and code page as eight hex digits, e.g. "040904b0"
  std::vector<std::pair<Text, Text>> strings;
};

struct VersionSpec {
  std::optional<std::array<std::uint16_t, 4>> fileVersion = std::array<std::uint16_t, 4>{1, 0, 0, 0};
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;  // (language, code page)
  std::vector<StringTable> tables;
};

// A VS_VERSIONINFO block.
std::string BuildVersionBlock(const VersionSpec& recipe);

struct PeSpec {
  bool is64 = false;
  bool dll = false;
  std::optional<std::string> versionResource;  // a block for RT_VERSION, name 1
  std::uint16_t resourceLanguage = 0x0409;
};

// A PE image with one resource section (and nothing to run).
std::string BuildPe(const PeSpec& recipe);
// An MZ file without a Windows header, and one with a 16-bit (NE) header.
std::string BuildDosExe();
std::string BuildWin16Exe();

struct LinkSpec {
  Text target;            // a local path, e.g. "C:\\P\\app.exe"
  bool linkInfo = true;   // the location block with the local base path
  bool unicodeInfo = false;  // the location block also carries the Unicode form
  bool idList = false;    // the target ID list (My Computer, drive, folders, file)
  Text suffix;            // common path suffix (appended to the base path)
  // Layout of the ID list items' extension blocks: 3 (XP) to 9 (Windows 10) for the shell's,
  // 0 for Wine's own.
  std::uint16_t itemVersion = 3;
};

std::string BuildShellLink(const LinkSpec& recipe);

}  // namespace vq::testing
