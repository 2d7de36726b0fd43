// What the scan learns about each file of the machine, asked of the platform at most once per
// scan however many programs and shortcuts name the file: one look at an executable gives its
// type and its version resource together. Paths are compared without regard to case, as the
// file system does.
#pragma once

#include <optional>
#include <unordered_map>

#include "base/text.h"

namespace vq {

struct VersionFacts {
  Text numericVersion;
  Text fileVersion;
  Text productVersion;
  Text productName;
  Text companyName;
};

class ExecutableCache {
 public:
  bool Exists(TextView path);
  std::optional<int> Bitness(TextView path);
  const VersionFacts& Versions(TextView path);

  struct Facts {
    std::optional<int> bitness;
    VersionFacts versions;
    // The files inspected before this one: a number that tells one file from another.
    std::size_t number = 0;
  };
  // Both at once, for a caller that needs the two.
  const Facts& Inspect(TextView path);
  // How many files were inspected.
  std::size_t Inspected() const { return files_.size(); }

 private:
  std::unordered_map<Text, bool> exists_;
  std::unordered_map<Text, Facts> files_;
  Text key_;  // the lower-cased path of a lookup; copied only into a new entry
};

}  // namespace vq
