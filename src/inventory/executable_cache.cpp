/*
 * Answers questions about a file from maps keyed by the lower-cased path, asking the platform on
 * the first request and storing the answer, negative ones included. Nothing is refreshed, so an
 * instance describes the files as first seen.
 */
#include "inventory/executable_cache.h"

#include "inventory/version_info.h"
#include "platform/platform.h"

namespace vq {

bool ExecutableCache::Exists(TextView path) {
  const Text key = ToLower(path);
  auto it = exists_.find(key);
  if (it == exists_.end()) it = exists_.emplace(key, CurrentPlatform().files->FileExists(path)).first;
  return it->second;
}

std::optional<int> ExecutableCache::Bitness(TextView path) {
  const Text key = ToLower(path);
  auto it = bitness_.find(key);
  if (it == bitness_.end())
    it = bitness_.emplace(key, BitnessOfBinaryType(CurrentPlatform().executables->QueryBinaryType(path))).first;
  return it->second;
}

// The reference stays valid as the map grows, because unordered_map does not move its elements. A
// file without version information gets a stored entry with empty fields.
const VersionFacts& ExecutableCache::Versions(TextView path) {
  const Text key = ToLower(path);
  auto it = versions_.find(key);
  if (it != versions_.end()) return it->second;
  VersionFacts facts;
  if (auto info = CurrentPlatform().executables->LoadVersionInfo(path)) {
    facts.numericVersion = NumericFileVersionOf(*info);
    facts.fileVersion = VersionStringOf(*info, u"FileVersion");
    facts.productVersion = VersionStringOf(*info, u"ProductVersion");
    facts.productName = VersionStringOf(*info, u"ProductName");
    facts.companyName = VersionStringOf(*info, u"CompanyName");
  }
  return versions_.emplace(key, std::move(facts)).first->second;
}

}  // namespace vq
