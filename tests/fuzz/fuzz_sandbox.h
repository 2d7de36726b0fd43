// A private folder for the fuzz targets that read their files through the platform, removed
// when the fuzzer ends, and the file-writing helper they share.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "base/text.h"
#include "base/utf.h"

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

// What an XML file gives back for a text the XML writer wrote: what XML 1.0 forbids (control
// characters but tab, line feed and carriage return; U+FFFE, U+FFFF; unpaired surrogates) as
// U+FFFD, and every line end ("\r\n" or a lone "\r") as "\n".
inline Text AsXmlReadsBack(TextView written) {
  Text allowed(written);
  for (char16_t& c : allowed)
    if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
  const Text text = Utf8ToUtf16(Utf16ToUtf8(allowed));
  Text read;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') {
      read += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != u'\n') {
      read += u'\n';
    }
  }
  return read;
}

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace vq::fuzz
