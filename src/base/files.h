// Whole-file reads and the one way the system writes a file: atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vq {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes a temporary file beside `path`, flushes it and renames it over `path` (on Windows a
// replacing move). Creates missing parent folders. On any failure the previous file is left as
// it was and the temporary file is removed.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Removes the file if it exists; true when no file is left.
bool RemoveFile(const std::filesystem::path& path);

}  // namespace vq
