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

const ExecutableCache::Facts& ExecutableCache::Inspect(TextView path) {
  const Text key = ToLower(path);
  auto it = files_.find(key);
  if (it != files_.end()) return it->second;
  ExecutableFacts found = CurrentPlatform().executables->Inspect(path);
  Facts facts;
  facts.bitness = BitnessOfBinaryType(found.binaryType);
  if (found.version) {
    VersionResource& info = *found.version;
    facts.versions.numericVersion = NumericFileVersionOf(info);
    facts.versions.fileVersion = VersionStringOf(info, u"FileVersion");
    facts.versions.productVersion = VersionStringOf(info, u"ProductVersion");
    facts.versions.productName = VersionStringOf(info, u"ProductName");
    facts.versions.companyName = VersionStringOf(info, u"CompanyName");
  }
  return files_.emplace(key, std::move(facts)).first->second;
}

std::optional<int> ExecutableCache::Bitness(TextView path) { return Inspect(path).bitness; }

const VersionFacts& ExecutableCache::Versions(TextView path) { return Inspect(path).versions; }

}  // namespace vq
