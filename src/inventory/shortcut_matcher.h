// The shortcut that belongs to a program: the first of the list, of a fitting bitness, whose
// name (trimmed, lower-cased, without its extension) occurs in the program's display name or
// icon, or whose product name equals the display name. All shortcut names are searched in one
// pass over the two texts (an Aho-Corasick automaton), so a machine with many programs and many
// shortcuts costs their sum, not their product.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text.h"
#include "inventory/local_program.h"

namespace vq {

class ShortcutMatcher {
 public:
  explicit ShortcutMatcher(const std::vector<ShortcutRecord>& shortcuts);

  // The index of the matching shortcut, npos when none. `displayName` and `icon` are trimmed
  // and lower-cased; `bitness` -1 takes shortcuts of either bitness.
  std::size_t FirstMatch(const Text& displayName, const Text& icon, int bitness) const;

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
  // The first shortcut of `list` (indices in list order) of a fitting bitness, npos when none.
  std::size_t FirstFitting(const std::vector<std::size_t>& list, int bitness) const;
  void Scan(const Text& text, int bitness, std::size_t& best) const;

  std::vector<int> bitness_;
  std::vector<Node> nodes_;
  std::vector<std::vector<std::size_t>> patterns_;  // per distinct name, its shortcuts
  std::unordered_map<Text, std::vector<std::size_t>> products_;
};

}  // namespace vq
