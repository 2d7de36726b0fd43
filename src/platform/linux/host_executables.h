// Executables and shortcuts read from native paths of this machine with our own readers: the
// Wine-prefix backend after mapping a Windows path, and the tools that inspect a single file.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/executables.h"

namespace vq {

std::optional<std::uint32_t> ReadBinaryType(const std::filesystem::path& file);
std::unique_ptr<VersionResource> ReadVersionInfo(const std::filesystem::path& file);
Text ReadShortcutFile(const std::filesystem::path& file);

// The three readers as a service whose paths are native paths (UTF-8 in the texts).
Executables& HostExecutables();

}  // namespace vq
