// A private folder for the fuzz targets that read their files through the platform, removed
// when the fuzzer ends, and the file-writing helper they share.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace vq::fuzz {

inline const std::filesystem::path& SandboxFolder() {
  static const std::filesystem::path folder = [] {
    char name[] = "/tmp/velquist-fuzz-XXXXXX";
    const char* made = mkdtemp(name);
    if (!made) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(SandboxFolder(), ec);
    });
    return std::filesystem::path(made);
  }();
  return folder;
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace vq::fuzz
