#include "matching/catalogue_index.h"

#include <algorithm>
#include <bit>

#include "base/mutex.h"
#include "matching/match_candidate.h"

namespace vq {
namespace {

// A polynomial hash that grows one character at a time, so every substring starting at one
// place is hashed in one pass. Collisions are harmless: a hit is confirmed on the key text.
constexpr std::uint64_t kHashBase = 0x9E3779B97F4A7C15ull;
inline std::uint64_t HashStep(std::uint64_t h, char16_t c) { return h * kHashBase + (static_cast<std::uint64_t>(c) + 1); }
std::uint64_t HashOf(TextView s) {
  std::uint64_t h = 0;
  for (char16_t c : s) h = HashStep(h, c);
  return h;
}
// Spreads the hash over the low bits that pick the slot.
inline std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

inline void Prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

}  // namespace

void CatalogueIndex::KeyTable::Reserve(std::size_t keys) {
  const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, keys * 2));
  slots_.assign(capacity, 0);
  mask_ = capacity - 1;
  keys_.reserve(keys);
}

const std::uint64_t* CatalogueIndex::KeyTable::Home(std::uint64_t hash) const { return &slots_[Mix(hash) & mask_]; }

std::size_t CatalogueIndex::KeyTable::SlotOf(TextView pool, TextView key, std::uint64_t hash) const {
  const std::uint64_t mixed = Mix(hash);
  const std::uint64_t tag = mixed >> 32;
  std::size_t i = mixed & mask_;
  for (; slots_[i] != 0; i = (i + 1) & mask_) {
    if ((slots_[i] >> 32) != tag) continue;
    const Key& k = keys_[(slots_[i] & 0xFFFFFFFFu) - 1];
    if (pool.substr(k.begin, k.length) == key) break;
  }
  return i;
}

void CatalogueIndex::KeyTable::Add(TextView pool, std::uint32_t begin, std::uint32_t length, std::uint64_t hash,
                                   std::uint32_t position, int platform) {
  const std::size_t slot = SlotOf(pool, pool.substr(begin, length), hash);
  if (slots_[slot] == 0) {
    Key added;
    added.begin = begin;
    added.length = length;
    keys_.push_back(added);
    slots_[slot] = (Mix(hash) >> 32 << 32) | keys_.size();
    longestKey_ = std::max<std::size_t>(longestKey_, length);
  }
  Key& k = keys_[(slots_[slot] & 0xFFFFFFFFu) - 1];
  if (platform >= 0 && platform <= 2) {
    if (k.first[platform] == kAbsent) k.first[platform] = position;
    return;
  }
  if (k.others < 0) {
    k.others = static_cast<std::int32_t>(others_.size());
    others_.emplace_back();
  }
  auto& list = others_[static_cast<std::size_t>(k.others)];
  if (std::none_of(list.begin(), list.end(), [&](const auto& p) { return p.first == platform; }))
    list.emplace_back(platform, position);
}

const CatalogueIndex::Key* CatalogueIndex::KeyTable::Find(TextView pool, TextView key, std::uint64_t hash) const {
  const std::uint64_t slot = slots_[SlotOf(pool, key, hash)];
  return slot == 0 ? nullptr : &keys_[(slot & 0xFFFFFFFFu) - 1];
}

std::uint32_t CatalogueIndex::KeyTable::FirstFor(const Key& key, int bitness) const {
  std::uint32_t best = key.first[2];
  if (bitness == 0 || bitness == 1) return std::min(best, key.first[bitness]);
  if (bitness != 2 && key.others >= 0)
    for (const auto& [platform, position] : others_[static_cast<std::size_t>(key.others)])
      if (platform == bitness) best = std::min(best, position);
  return best;
}

CatalogueIndex::CatalogueIndex(const std::vector<CatalogueEntry>& catalogue) {
  // First the keys of every entry, side by side in the pool; then the tables, with the slots
  // of entries a few places ahead prefetched, since nearly every insert misses the cache.
  struct Pending {
    std::uint32_t position;
    int platform;
    std::uint32_t exactBegin, exactLength, strippedBegin, strippedLength;
    std::uint64_t exactHash, strippedHash;
  };
  const std::size_t count = std::min<std::size_t>(catalogue.size(), kAbsent);
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < count; ++pos) characters += catalogue[pos].sname.size();
  pool_.resize(2 * characters);
  std::vector<Pending> pending;
  pending.reserve(count);

  std::uint32_t used = 0;
  for (std::size_t pos = 0; pos < count; ++pos) {
    const CatalogueEntry& e = catalogue[pos];
    if (e.sname.empty()) continue;  // an empty name matches nothing
    const TextView trimmed = TrimmedView(e.sname);
    Pending p{static_cast<std::uint32_t>(pos), e.platform, used, static_cast<std::uint32_t>(trimmed.size()), 0, 0, 0, 0};
    std::uint64_t h = 0;
    for (char16_t c : trimmed) {
      const char16_t lower = MatchLower(c);
      pool_[used++] = lower;
      h = HashStep(h, lower);
    }
    p.exactHash = h;
    p.strippedBegin = used;
    h = 0;
    for (std::uint32_t k = p.exactBegin; k < p.exactBegin + p.exactLength; ++k) {
      const char16_t c = pool_[k];
      if (IsRemovedForMatching(c)) continue;
      pool_[used++] = c;
      h = HashStep(h, c);
    }
    p.strippedLength = used - p.strippedBegin;
    p.strippedHash = h;
    pending.push_back(p);
  }
  pool_.resize(used);

  const TextView pool(pool_.data(), pool_.size());
  exact_.Reserve(pending.size());
  stripped_.Reserve(pending.size());
  constexpr std::size_t kAhead = 8;
  for (std::size_t k = 0; k < pending.size(); ++k) {
    if (k + kAhead < pending.size()) {
      Prefetch(exact_.Home(pending[k + kAhead].exactHash));
      Prefetch(stripped_.Home(pending[k + kAhead].strippedHash));
    }
    const Pending& p = pending[k];
    exact_.Add(pool, p.exactBegin, p.exactLength, p.exactHash, p.position, p.platform);
    stripped_.Add(pool, p.strippedBegin, p.strippedLength, p.strippedHash, p.position, p.platform);
  }
}

// Entries whose stripped name S contains the stripped name N and is contained in the stripped
// display name D: every such S is a substring D[i, j) that contains N, so those substrings
// (no longer than the longest S) are looked up, each start i extending its hash as j grows.
std::uint32_t CatalogueIndex::ContainmentMatch(TextView d, TextView n, int bitness) const {
  const std::size_t longest = stripped_.longestKey();
  if (n.size() > longest || n.size() > d.size()) return kAbsent;
  const TextView pool(pool_.data(), pool_.size());
  std::uint32_t best = kAbsent;
  for (std::size_t i = 0; i <= d.size(); ++i) {
    const std::size_t p = d.find(n, i);
    if (p == TextView::npos) break;
    const std::size_t shortestEnd = p + n.size();
    const std::size_t longestEnd = std::min(d.size(), i + longest);
    if (shortestEnd > longestEnd) continue;
    std::uint64_t h = 0;
    for (std::size_t j = i; j < shortestEnd; ++j) h = HashStep(h, d[j]);
    for (std::size_t j = shortestEnd;; ++j) {
      if (const Key* key = stripped_.Find(pool, d.substr(i, j - i), h)) best = std::min(best, stripped_.FirstFor(*key, bitness));
      if (j == longestEnd) break;
      h = HashStep(h, d[j]);
    }
  }
  return best;
}

std::size_t CatalogueIndex::FirstMatch(const MatchCandidate& candidate) const {
  if (candidate.displayName.empty() || candidate.name.empty()) return kNone;
  const Text d = MatchKey(candidate.displayName);
  const Text n = MatchKey(candidate.name);
  const TextView pool(pool_.data(), pool_.size());
  std::uint32_t best = kAbsent;
  for (const Text* key : {&d, &n})
    if (const Key* k = exact_.Find(pool, *key, HashOf(*key))) best = std::min(best, exact_.FirstFor(*k, candidate.bitness));
  Text strippedDisplay, strippedName;
  StrippedLowerInto(d, strippedDisplay);
  StrippedLowerInto(n, strippedName);
  best = std::min(best, ContainmentMatch(strippedDisplay, strippedName, candidate.bitness));
  return best == kAbsent ? kNone : best;
}

namespace {

// The index of one generation of CatalogueList.
struct KeptIndex {
  Mutex mutex;
  std::uint64_t generation VQ_GUARDED_BY(mutex) = 0;
  std::shared_ptr<const CatalogueIndex> index VQ_GUARDED_BY(mutex);
};

KeptIndex& Kept() {
  static KeptIndex kept;
  return kept;
}

}  // namespace

std::shared_ptr<const CatalogueIndex> CatalogueListIndex(const std::vector<CatalogueEntry>& catalogue,
                                                         std::uint64_t generation) {
  KeptIndex& kept = Kept();
  MutexLock lock(kept.mutex);
  if (!kept.index || kept.generation != generation) {
    kept.index.reset();  // the old one goes before the new one is built
    kept.index = std::make_shared<const CatalogueIndex>(catalogue);
    kept.generation = generation;
  }
  return kept.index;
}

void IndexCatalogueList() {
  CatalogueList().Read([](const std::vector<CatalogueEntry>& catalogue, std::uint64_t generation) {
    CatalogueListIndex(catalogue, generation);
  });
}

}  // namespace vq
