// Values of a VS_VERSIONINFO block (the version resource of an executable), looked up the way
// the system's version query does: a path of keys separated by backslashes, each key compared
// without regard to case; "\\" is the root's own value (the fixed file information). Pure,
// bounds-checked byte parsing over untrusted bytes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "platform/executables.h"

namespace vq {

// The value bytes of the node at `subBlock`; none when a key is missing or the block is broken.
// Binary values are `wValueLength` bytes; text values `wValueLength` UTF-16 code units. Values
// that claim more than their node holds are cut to the node.
std::optional<std::string_view> QueryVersionValue(std::string_view block, TextView subBlock);

// A text value: its code units up to the first NUL. None when the key is missing.
std::optional<Text> QueryVersionText(std::string_view block, TextView subBlock);

// The file version of a fixed file information value (the root's): dwFileVersionMS and
// dwFileVersionLS, which follow its signature and structure version. False when it is short.
bool FileVersionOfFixedInfo(std::string_view fixed, std::uint32_t& most, std::uint32_t& least);

// A VersionResource over a block held in memory.
std::unique_ptr<VersionResource> MakeVersionResource(std::string block);

}  // namespace vq
