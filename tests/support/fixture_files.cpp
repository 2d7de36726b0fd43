/*
 * Turns fixture names into paths below two folders taken from environment variables, and reads
 * files as raw bytes.
 */
#include "fixture_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vq::testing {
namespace {

// An unset variable gives an empty path, so the callers' results become relative to the working
// directory instead of failing.
std::filesystem::path FromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path BuiltFixture(const std::string& name) { return FromEnv("VELQUIST_BINARY_DIR") / "fixtures" / name; }

std::filesystem::path SourceFixture(const std::string& name) {
  return FromEnv("VELQUIST_SOURCE_DIR") / "tests" / "data" / name;
}

std::optional<std::string> FixtureBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vq::testing
