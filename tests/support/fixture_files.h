// Where the tests find their fixture files: those built with the tree (the PE fixtures) and
// those kept in the source tree (the shortcuts).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vq::testing {

// A file built into <build>/fixtures/, e.g. "pe/app32.exe".
std::filesystem::path BuiltFixture(const std::string& name);
// A file below tests/data/, e.g. "shortcuts/app32.lnk".
std::filesystem::path SourceFixture(const std::string& name);
// The whole file; none when it cannot be read.
std::optional<std::string> FixtureBytes(const std::filesystem::path& path);

}  // namespace vq::testing
