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
// The added 1 makes a zero character count, so runs of zeros of different length do not hash
// alike.
inline std::uint64_t HashStep(std::uint64_t h, char16_t c) { return h * kHashBase + (static_cast<std::uint64_t>(c) + 1); }
std::uint64_t HashOf(TextView s) {
  std::uint64_t h = 0;
  for (char16_t c : s) h = HashStep(h, c);
  return h;
}
// Spreads the hash over all its bits: the high half picks the slot, the low half is its tag.
inline std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

// The slot a mixed hash probes first, from its high half (the low half is the slot's tag);
// `slots` is a power of two.
inline std::size_t HomeOf(std::uint64_t mixed, std::size_t slots) { return (mixed >> 32) & (slots - 1); }

inline void Prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

template <typename Unit>
bool SameUnits(const Unit* text, TextView key) {
  for (std::size_t k = 0; k < key.size(); ++k)
    if (text[k] != key[k]) return false;
  return true;
}

// Whether `text` without the removed characters is `stripped`, which has as many units as
// `text` keeps.
template <typename Unit>
bool SameStrippedUnits(const Unit* text, std::size_t length, TextView stripped) {
  std::size_t j = 0;
  for (std::size_t k = 0; k < length; ++k)
    if (!IsRemovedForMatching(text[k]) && stripped[j++] != text[k]) return false;
  return true;
}

// Lets go of a reservation that the catalogue's repeated names left mostly unused.
template <typename T>
void ShrinkIfSlack(std::vector<T>& v) {
  if (v.capacity() - v.size() > v.size() / 4) v.shrink_to_fit();
}

}  // namespace

// An entry's keys, made in a pass over a run of entries before they are added: the pass reads
// the entries in order, the adds jump around the tables.
struct CatalogueIndex::Pending {
  std::uint32_t position = 0;
  int platform = 2;
  bool narrow = true;  // every unit of the key is below 0x100
  std::uint32_t keyBegin = 0, keyLength = 0;  // MatchKey of sname, in the run's units
  std::uint32_t strippedBegin = 0, strippedLength = 0;  // StrippedMatchKey of sname
  std::uint64_t keyHash = 0, strippedHash = 0;

  TextView Key(const Text& units) const { return TextView(units).substr(keyBegin, keyLength); }
  TextView StrippedKey(const Text& units) const { return TextView(units).substr(strippedBegin, strippedLength); }

  // The keys of entry `pos`, appended to `units`.
  void Make(std::size_t pos, const CatalogueEntry& e, Text& units) {
    position = static_cast<std::uint32_t>(pos);
    platform = e.platform;
    const TextView trimmed = TrimmedView(e.sname);
    const std::size_t begin = units.size();
    units.resize(begin + 2 * trimmed.size());
    // Two plain loops with their state in locals; the second, which calls nothing, has the
    // registers to note the widest unit as well.
    char16_t* const keyUnits = units.data() + begin;
    std::uint64_t kh = 0;
    for (std::size_t k = 0; k < trimmed.size(); ++k) {
      const char16_t c = MatchLower(trimmed[k]);
      keyUnits[k] = c;
      kh = HashStep(kh, c);
    }
    char16_t* const strippedUnits = keyUnits + trimmed.size();
    std::uint64_t sh = 0;
    std::size_t kept = 0;
    unsigned widest = 0;
    for (std::size_t k = 0; k < trimmed.size(); ++k) {
      const char16_t c = keyUnits[k];
      widest |= c;
      if (IsRemovedForMatching(c)) continue;
      strippedUnits[kept++] = c;
      sh = HashStep(sh, c);
    }
    units.resize(begin + trimmed.size() + kept);
    narrow = widest < 0x100;
    keyBegin = static_cast<std::uint32_t>(begin);
    keyLength = static_cast<std::uint32_t>(trimmed.size());
    strippedBegin = static_cast<std::uint32_t>(begin + trimmed.size());
    strippedLength = static_cast<std::uint32_t>(kept);
    keyHash = kh;
    strippedHash = sh;
  }
};

void CatalogueIndex::Slots::Reserve(std::size_t keys) {
  // At most half full, so that a probe for a missing key stays short.
  slots_.assign(std::bit_ceil(std::max<std::size_t>(16, keys * 2)), 0);
}

const std::uint64_t* CatalogueIndex::Slots::Home(std::uint64_t hash) const {
  return &slots_[HomeOf(Mix(hash), slots_.size())];
}

template <typename Same>
std::uint32_t CatalogueIndex::Slots::Find(std::uint64_t hash, Same same, std::size_t* empty) const {
  const std::uint64_t mixed = Mix(hash);
  const std::uint64_t tag = mixed & 0xFFFFFFFFu;
  std::size_t i = HomeOf(mixed, slots_.size());
  for (; slots_[i] != 0; i = (i + 1) & (slots_.size() - 1)) {
    const auto number = static_cast<std::uint32_t>(slots_[i]) - 1;
    if ((slots_[i] >> 32) == tag && same(number)) return number;
  }
  if (empty) *empty = i;
  return kAbsent;
}

void CatalogueIndex::Slots::Set(std::size_t slot, std::uint64_t hash, std::uint32_t number) {
  slots_[slot] = (Mix(hash) & 0xFFFFFFFFu) << 32 | (static_cast<std::uint64_t>(number) + 1);
}

bool CatalogueIndex::SameName(const Name& name, TextView key) const {
  if (name.length != key.size()) return false;
  return name.wide ? SameUnits(wide_.data() + name.begin, key) : SameUnits(narrow_.data() + name.begin, key);
}

bool CatalogueIndex::SameStripped(const Name& name, TextView strippedKey) const {
  if (name.strippedLength != strippedKey.size()) return false;
  return name.wide ? SameStrippedUnits(wide_.data() + name.begin, name.length, strippedKey)
                   : SameStrippedUnits(narrow_.data() + name.begin, name.length, strippedKey);
}

const CatalogueIndex::Name* CatalogueIndex::FindName(TextView key, std::uint64_t hash) const {
  const std::uint32_t k = nameSlots_.Find(hash, [&](std::uint32_t n) { return SameName(names_[n], key); });
  return k == kAbsent ? nullptr : &names_[k];
}

const CatalogueIndex::Stripped* CatalogueIndex::FindStripped(TextView strippedKey, std::uint64_t hash) const {
  const std::uint32_t k = strippedSlots_.Find(
      hash, [&](std::uint32_t n) { return SameStripped(names_[stripped_[n].name], strippedKey); });
  return k == kAbsent ? nullptr : &stripped_[k];
}

void CatalogueIndex::Record(Positions& at, std::uint32_t position, int platform) {
  if (platform >= 0 && platform <= 2) {
    if (at.first[platform] == kAbsent) at.first[platform] = position;
    return;
  }
  if (at.others < 0) {
    at.others = static_cast<std::int32_t>(others_.size());
    others_.emplace_back();
  }
  auto& list = others_[static_cast<std::size_t>(at.others)];
  if (std::none_of(list.begin(), list.end(), [&](const auto& p) { return p.first == platform; }))
    list.emplace_back(platform, position);
}

std::uint32_t CatalogueIndex::FirstFor(const Positions& at, int bitness) const {
  std::uint32_t best = at.first[2];
  if (bitness == 0 || bitness == 1) return std::min(best, at.first[bitness]);
  if (bitness != 2 && at.others >= 0)
    for (const auto& [platform, position] : others_[static_cast<std::size_t>(at.others)])
      if (platform == bitness) best = std::min(best, position);
  return best;
}

void CatalogueIndex::Add(const Pending& p, const Text& units) {
  const TextView key = p.Key(units), strippedKey = p.StrippedKey(units);
  std::size_t empty = 0;
  std::uint32_t name = nameSlots_.Find(p.keyHash, [&](std::uint32_t n) { return SameName(names_[n], key); }, &empty);
  if (name == kAbsent) {
    Name added;
    added.length = static_cast<std::uint32_t>(key.size());
    added.strippedLength = static_cast<std::uint32_t>(strippedKey.size());
    if (p.narrow) {
      added.begin = static_cast<std::uint32_t>(narrow_.size());
      narrow_.insert(narrow_.end(), key.begin(), key.end());  // every unit fits, as Make found
    } else {
      added.wide = 1;
      added.begin = static_cast<std::uint32_t>(wide_.size());
      wide_.insert(wide_.end(), key.begin(), key.end());
    }
    name = static_cast<std::uint32_t>(names_.size());
    names_.push_back(added);
    nameSlots_.Set(empty, p.keyHash, name);
  }
  Record(names_[name].at, p.position, p.platform);

  std::uint32_t stripped = strippedSlots_.Find(
      p.strippedHash, [&](std::uint32_t n) { return SameStripped(names_[stripped_[n].name], strippedKey); }, &empty);
  if (stripped == kAbsent) {
    stripped = static_cast<std::uint32_t>(stripped_.size());
    stripped_.push_back({name, {}});
    strippedSlots_.Set(empty, p.strippedHash, stripped);
    longestStripped_ = std::max(longestStripped_, strippedKey.size());
  }
  Record(stripped_[stripped].at, p.position, p.platform);
}

CatalogueIndex::CatalogueIndex(const std::vector<CatalogueEntry>& catalogue) {
  const std::size_t count = std::min<std::size_t>(catalogue.size(), kAbsent);
  std::size_t keys = 0, characters = 0;
  for (std::size_t pos = 0; pos < count; ++pos) {
    const std::size_t size = catalogue[pos].sname.size();
    keys += size != 0;
    characters += size;
  }
  narrow_.reserve(characters);
  names_.reserve(keys);
  stripped_.reserve(keys);
  nameSlots_.Reserve(keys);
  strippedSlots_.Reserve(keys);

  // A run of entries at a time: first their keys, then the adds, with the slots of the entry
  // kAhead places on prefetched, since nearly every add misses the cache.
  constexpr std::size_t kRun = 256, kAhead = 8;
  std::vector<Pending> run;
  run.reserve(kRun);
  Text units;
  for (std::size_t pos = 0; pos < count;) {
    run.clear();
    units.clear();
    for (; pos < count && run.size() < kRun; ++pos)  // an empty name matches nothing
      if (!catalogue[pos].sname.empty()) run.emplace_back().Make(pos, catalogue[pos], units);
    for (std::size_t k = 0; k < std::min(kAhead, run.size()); ++k) {
      Prefetch(nameSlots_.Home(run[k].keyHash));
      Prefetch(strippedSlots_.Home(run[k].strippedHash));
    }
    for (std::size_t k = 0; k < run.size(); ++k) {
      if (k + kAhead < run.size()) {
        Prefetch(nameSlots_.Home(run[k + kAhead].keyHash));
        Prefetch(strippedSlots_.Home(run[k + kAhead].strippedHash));
      }
      Add(run[k], units);
    }
  }
  ShrinkIfSlack(narrow_);
  ShrinkIfSlack(names_);
  ShrinkIfSlack(stripped_);
}

// Entries whose stripped name S contains the stripped name N and is contained in the stripped
// display name D: every such S is a substring D[i, j) that contains N, so those substrings
// (no longer than the longest S) are looked up, each start i extending its hash as j grows.
std::uint32_t CatalogueIndex::ContainmentMatch(TextView d, TextView n, int bitness) const {
  const std::size_t longest = longestStripped_;
  if (n.size() > longest || n.size() > d.size()) return kAbsent;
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
      if (const Stripped* key = FindStripped(d.substr(i, j - i), h)) best = std::min(best, FirstFor(key->at, bitness));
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
  std::uint32_t best = kAbsent;
  for (const Text* key : {&d, &n})
    if (const Name* name = FindName(*key, HashOf(*key))) best = std::min(best, FirstFor(name->at, candidate.bitness));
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

void DropCatalogueListIndex() {
  KeptIndex& kept = Kept();
  MutexLock lock(kept.mutex);
  kept.index.reset();
}

void IndexCatalogueList() {
  CatalogueList().Read([](const std::vector<CatalogueEntry>& catalogue, std::uint64_t generation) {
    CatalogueListIndex(catalogue, generation);
  });
}

}  // namespace vq
