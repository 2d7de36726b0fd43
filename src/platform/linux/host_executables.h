// Executables and shortcuts read from native paths of this machine with our own readers: the
// Wine-prefix backend after mapping a Windows path, and the tools that inspect a single file.
// The files belong to the scanned machine and may be anything: only regular files are read
// (never a FIFO or a device), and never more than the readers need.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/executables.h"

namespace vq {

std::optional<std::uint32_t> ReadBinaryType(const std::filesystem::path& file);
std::unique_ptr<VersionResource> ReadVersionInfo(const std::filesystem::path& file);
// Both from one opening of the file.
ExecutableFacts InspectExecutable(const std::filesystem::path& file);
Text ReadShortcutFile(const std::filesystem::path& file);

// The whole of a regular file of at most `maxBytes`. False, with the reason in `error` ("is not
// a regular file", "is larger than 256 MiB", the system's message), otherwise.
bool ReadRegularFile(const std::filesystem::path& file, std::uint64_t maxBytes, std::string& out,
                     std::string& error);

// The three readers as a service whose paths are native paths (UTF-8 in the texts).
Executables& HostExecutables();

}  // namespace vq
