// The shortcut that belongs to a program: the first of the list, of a fitting bitness, whose
// name (trimmed, lower-cased, without its extension) occurs in the program's display name or
// icon, or whose product name equals the display name. All shortcut names are searched in one
// pass over the two texts (an Aho-Corasick automaton), so a machine with many programs and many
// shortcuts costs their sum, not their product.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "base/text.h"
#include "inventory/scan_records.h"

namespace vq {

class ShortcutMatcher {
 public:
  explicit ShortcutMatcher(const std::vector<ShortcutRecord>& shortcuts);

  // The index of the matching shortcut, npos when none. `displayName` and `icon` are trimmed
  // and lower-cased; `bitness` -1 takes shortcuts of either bitness.
  std::size_t FirstMatch(TextView displayName, TextView icon, int bitness) const;

 private:
  struct Node {
    // Most nodes of names have one child: it is held in place, further ones in `more`,
    // sorted by character.
    std::pair<char16_t, int> first{u'\0', -1};
    std::vector<std::pair<char16_t, int>> more;
    int fail = 0;
    int pattern = -1;     // the name that ends here
    int nextOutput = -1;  // the nearest node on the fail chain where a name ends
  };
  int Step(int node, char16_t c) const;
  static int Child(const Node& node, char16_t c);
  static void AddChild(Node& node, char16_t c, int child);
  template <typename F>
  static void ForEachChild(const Node& node, F&& f);
  // The first shortcut with the name `pattern` of a fitting bitness, npos when none.
  std::size_t FirstFitting(int pattern, int bitness) const;
  void Scan(TextView text, int bitness, std::size_t& best) const;

  std::vector<int> bitness_;
  std::vector<Node> nodes_;
  // Per distinct name, its shortcuts in list order: patternShortcuts_ from patternStart_[name]
  // to patternStart_[name + 1].
  std::vector<std::size_t> patternStart_;
  std::vector<std::size_t> patternShortcuts_;
  // The product names, trimmed and lower-cased, end to end in one text; the table sorted by
  // the names' hashes and, for one hash, in list order. One text for all: a scan has thousands.
  struct Product {
    std::size_t hash, at, size, shortcut;
  };
  TextView NameOf(const Product& p) const { return TextView(productText_).substr(p.at, p.size); }
  Text productText_;
  std::vector<Product> products_;
};

}  // namespace vq
