// An index over the catalogue that finds, for a candidate, the first catalogue entry in
// catalogue order for which NameMatches holds, without trying every entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/text.h"
#include "matching/match_key.h"
#include "pipeline/update_records.h"

namespace vq {

struct MatchCandidate;

class CatalogueIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Indexes the catalogue as it is now; the index does not refer to it afterwards.
  explicit CatalogueIndex(const std::vector<CatalogueEntry>& catalogue);

  // Position of the first entry that NameMatches(candidate, entry) accepts; kNone if none.
  std::size_t FirstMatch(const MatchCandidate& candidate) const;

 private:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

  // One distinct key with the first position of each platform value under it. The first
  // match for a candidate is always among them: a later entry of the same key and platform
  // passes the platform test exactly when the first one does.
  struct Key {
    std::uint32_t begin = 0;  // in the index's character pool
    std::uint32_t length = 0;
    std::uint32_t first[3] = {kAbsent, kAbsent, kAbsent};  // platform 0, 1, 2
    std::int32_t others = -1;  // index into the list of other platform values
  };

  // An open-addressing table from key text to its Key. A slot holds a tag from the hash and
  // the key's number, so a probe reads 8 bytes and the key text only on a tag hit. The key
  // texts live in the pool the caller passes.
  class KeyTable {
   public:
    void Reserve(std::size_t keys);
    // Slot that `hash` probes first, to prefetch it.
    const std::uint64_t* Home(std::uint64_t hash) const;
    // Records `position` under the key pool[begin, begin + length).
    void Add(TextView pool, std::uint32_t begin, std::uint32_t length, std::uint64_t hash, std::uint32_t position,
             int platform);
    const Key* Find(TextView pool, TextView key, std::uint64_t hash) const;
    // The first position under `key` whose platform is 2 or `bitness`; kAbsent if none.
    std::uint32_t FirstFor(const Key& key, int bitness) const;
    std::size_t longestKey() const { return longestKey_; }

   private:
    // The slot that holds `key`, or the empty slot where it belongs.
    std::size_t SlotOf(TextView pool, TextView key, std::uint64_t hash) const;

    std::vector<std::uint64_t> slots_;  // 0 empty, else tag << 32 | key number + 1
    std::uint64_t mask_ = 0;
    std::vector<Key> keys_;
    std::vector<std::vector<std::pair<int, std::uint32_t>>> others_;
    std::size_t longestKey_ = 0;
  };

  std::uint32_t ContainmentMatch(TextView strippedDisplay, TextView strippedName, int bitness) const;

  std::vector<char16_t> pool_;  // the key texts of both tables
  KeyTable exact_;              // MatchKey of sname
  KeyTable stripped_;           // StrippedMatchKey of sname
};

// The index of CatalogueList, kept until the list changes. The catalogue's reader builds it
// right after it filled the list, so a check's matching only looks up; a list filled some
// other way is indexed by its first match. Call with the list's lock held (SharedList::Read).
std::shared_ptr<const CatalogueIndex> CatalogueListIndex(const std::vector<CatalogueEntry>& catalogue,
                                                         std::uint64_t generation);
// Indexes CatalogueList as it is now, and lets go of the index of what it held before.
void IndexCatalogueList();

}  // namespace vq
