/*
 * Answers questions about files from two maps keyed by the lower-cased path, and asks the platform
 * only when a path is new to them. Bitness and Versions both go through Inspect, so the first of
 * them fills the entry for both, and Exists can draw on it too. Negative answers are kept as well.
 */
#include "inventory/executable_cache.h"

#include "inventory/version_info.h"
#include "platform/platform.h"

namespace vq {

bool ExecutableCache::Exists(TextView path) {
  ToLowerInto(path, key_);
  auto [it, added] = exists_.try_emplace(key_, false);
  if (!added) return it->second;
  // A file already read as an executable exists; no need to ask again.
  auto file = files_.find(key_);
  it->second = (file != files_.end() && file->second.bitness) || CurrentPlatform().files->FileExists(path);
  return it->second;
}

const ExecutableCache::Facts& ExecutableCache::Inspect(TextView path) {
  ToLowerInto(path, key_);
  // One lookup finds the entry or makes it, which the platform's answer then fills.
  auto [it, added] = files_.try_emplace(key_);
  // Stays valid while the map grows, since an unordered_map does not move its elements.
  Facts& facts = it->second;
  if (!added) return facts;
  // The new entry is already counted, so the first file gets 0.
  facts.number = files_.size() - 1;
  ExecutableFacts found = CurrentPlatform().executables->Inspect(path);
  facts.bitness = BitnessOfBinaryType(found.binaryType);
  if (found.version) {
    VersionResource& info = *found.version;
    facts.versions.numericVersion = NumericFileVersionOf(info);
    // The three arrays share one order.
    const TextView names[] = {u"FileVersion", u"ProductVersion", u"ProductName", u"CompanyName"};
    Text* out[] = {&facts.versions.fileVersion, &facts.versions.productVersion, &facts.versions.productName,
                   &facts.versions.companyName};
    Text values[4];
    VersionStringsOf(info, names, values, 4);
    for (int n = 0; n < 4; ++n) *out[n] = std::move(values[n]);
  }
  return facts;
}

std::optional<int> ExecutableCache::Bitness(TextView path) { return Inspect(path).bitness; }

const VersionFacts& ExecutableCache::Versions(TextView path) { return Inspect(path).versions; }

}  // namespace vq
