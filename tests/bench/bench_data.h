// The real-world data files of the benchmarks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"

namespace vq::bench {

// The non-empty lines of a UTF-8 file (BOM and line-end CR dropped); none when it is missing.
inline std::vector<std::string> DataLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::string data = ReadFileBytes(path).value_or("");
  if (data.starts_with("\xEF\xBB\xBF")) data.erase(0, 3);
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace vq::bench
