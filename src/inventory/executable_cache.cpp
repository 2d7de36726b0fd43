#include "inventory/executable_cache.h"

#include "inventory/version_info.h"
#include "platform/platform.h"

namespace vq {

bool ExecutableCache::Exists(TextView path) {
  ToLowerInto(path, key_);
  auto it = exists_.find(key_);
  if (it != exists_.end()) return it->second;
  // A file already read as an executable exists; no need to ask again.
  auto file = files_.find(key_);
  const bool exists = (file != files_.end() && file->second.bitness) || CurrentPlatform().files->FileExists(path);
  return exists_.emplace(key_, exists).first->second;
}

const ExecutableCache::Facts& ExecutableCache::Inspect(TextView path) {
  ToLowerInto(path, key_);
  auto it = files_.find(key_);
  if (it != files_.end()) return it->second;
  ExecutableFacts found = CurrentPlatform().executables->Inspect(path);
  Facts facts;
  facts.number = files_.size();
  facts.bitness = BitnessOfBinaryType(found.binaryType);
  if (found.version) {
    VersionResource& info = *found.version;
    facts.versions.numericVersion = NumericFileVersionOf(info);
    const TextView names[] = {u"FileVersion", u"ProductVersion", u"ProductName", u"CompanyName"};
    Text* out[] = {&facts.versions.fileVersion, &facts.versions.productVersion, &facts.versions.productName,
                   &facts.versions.companyName};
    Text values[4];
    VersionStringsOf(info, names, values, 4);
    for (int n = 0; n < 4; ++n) *out[n] = std::move(values[n]);
  }
  return files_.emplace(key_, std::move(facts)).first->second;
}

std::optional<int> ExecutableCache::Bitness(TextView path) { return Inspect(path).bitness; }

const VersionFacts& ExecutableCache::Versions(TextView path) { return Inspect(path).versions; }

}  // namespace vq
