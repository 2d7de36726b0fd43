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

  // The first position of each platform value under one key. The first match for a candidate
  // is always among them: a later entry of the same key and platform passes the platform test
  // exactly when the first one does.
  struct Positions {
    std::uint32_t first[3] = {kAbsent, kAbsent, kAbsent};  // platform 0, 1, 2
    std::int32_t others = -1;  // index into the list of other platform values
  };

  // One distinct MatchKey of an sname. Its text is in the narrow pool when every unit is below
  // 0x100 (nearly every name), else in the wide pool.
  struct Name {
    std::uint32_t begin = 0;
    std::uint32_t length : 31 = 0;
    std::uint32_t wide : 1 = 0;
    std::uint32_t strippedLength = 0;  // without the characters the containment test removes
    Positions at;
  };

  // One distinct StrippedMatchKey of an sname: the stripped text of the first Name that has it.
  struct Stripped {
    std::uint32_t name = 0;
    Positions at;
  };

  // An open-addressing table from a key's hash to its number. A slot holds a tag from the hash
  // and the number, so a probe reads 8 bytes and the key text only on a tag hit.
  class Slots {
   public:
    void Reserve(std::size_t keys);
    // Slot that `hash` probes first, to prefetch it.
    const std::uint64_t* Home(std::uint64_t hash) const;
    // The number of the key with `hash` that `same` accepts, or kAbsent and, in `empty`, the
    // slot where it belongs.
    template <typename Same>
    std::uint32_t Find(std::uint64_t hash, Same same, std::size_t* empty = nullptr) const;
    void Set(std::size_t slot, std::uint64_t hash, std::uint32_t number);

   private:
    std::vector<std::uint64_t> slots_;  // 0 empty, else tag << 32 | number + 1
  };

  struct Pending;
  void Add(const Pending& entry, const Text& units);
  void Record(Positions& at, std::uint32_t position, int platform);
  // The first position in `at` whose platform is 2 or `bitness`; kAbsent if none.
  std::uint32_t FirstFor(const Positions& at, int bitness) const;

  bool SameName(const Name& name, TextView key) const;
  bool SameStripped(const Name& name, TextView strippedKey) const;
  const Name* FindName(TextView key, std::uint64_t hash) const;
  const Stripped* FindStripped(TextView strippedKey, std::uint64_t hash) const;
  std::uint32_t ContainmentMatch(TextView strippedDisplay, TextView strippedName, int bitness) const;

  std::vector<unsigned char> narrow_;  // the Names' texts
  std::vector<char16_t> wide_;
  std::vector<Name> names_;
  std::vector<Stripped> stripped_;
  Slots nameSlots_;
  Slots strippedSlots_;
  std::vector<std::vector<std::pair<int, std::uint32_t>>> others_;
  std::size_t longestStripped_ = 0;
};

// The index of CatalogueList, kept until the list changes. The check builds it right after the
// catalogue is refreshed, so its matching only looks up; a list filled some other way is indexed
// by its first match. Call with the list's lock held (SharedList::Read).
std::shared_ptr<const CatalogueIndex> CatalogueListIndex(const std::vector<CatalogueEntry>& catalogue,
                                                         std::uint64_t generation);
// Indexes CatalogueList as it is now, and lets go of the index of what it held before.
void IndexCatalogueList();
// Lets go of the kept index, so it is not held while the next catalogue is read.
void DropCatalogueListIndex();

}  // namespace vq
