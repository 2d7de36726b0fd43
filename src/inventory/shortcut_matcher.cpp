#include "inventory/shortcut_matcher.h"

#include <algorithm>
#include <deque>

namespace vq {

int ShortcutMatcher::Child(const Node& node, char16_t c) {
  auto it = std::lower_bound(node.next.begin(), node.next.end(), c,
                             [](const std::pair<char16_t, int>& e, char16_t ch) { return e.first < ch; });
  return it != node.next.end() && it->first == c ? it->second : -1;
}

ShortcutMatcher::ShortcutMatcher(const std::vector<ShortcutRecord>& shortcuts) {
  nodes_.emplace_back();
  std::unordered_map<Text, int> names;
  for (std::size_t k = 0; k < shortcuts.size(); ++k) {
    const ShortcutRecord& r = shortcuts[k];
    bitness_.push_back(r.bitness);
    // An empty name or product name would belong to every program, so it belongs to none.
    const Text product = ToLower(Trim(r.productName));
    if (!product.empty()) products_[product].push_back(k);
    const Text name = ToLower(Trim(TextView(r.fileName).substr(0, r.fileName.rfind(u'.'))));
    if (name.empty()) continue;
    auto [known, added] = names.try_emplace(name, static_cast<int>(patterns_.size()));
    if (added) {
      patterns_.emplace_back();
      int node = 0;
      for (char16_t c : name) {
        int child = Child(nodes_[node], c);
        if (child < 0) {
          child = static_cast<int>(nodes_.size());
          nodes_.emplace_back();
          auto& next = nodes_[node].next;
          next.insert(std::lower_bound(next.begin(), next.end(), std::make_pair(c, 0)), {c, child});
        }
        node = child;
      }
      nodes_[node].pattern = known->second;
    }
    patterns_[known->second].push_back(k);
  }
  // Fail links breadth first: each node's is the longest proper suffix that is also in the trie.
  std::deque<int> queue;
  for (const auto& [c, child] : nodes_[0].next) queue.push_back(child);
  while (!queue.empty()) {
    const int node = queue.front();
    queue.pop_front();
    const int fail = nodes_[node].fail;
    nodes_[node].nextOutput = nodes_[fail].pattern >= 0 ? fail : nodes_[fail].nextOutput;
    for (const auto& [c, child] : nodes_[node].next) {
      int f = fail;
      while (f != 0 && Child(nodes_[f], c) < 0) f = nodes_[f].fail;
      const int target = Child(nodes_[f], c);
      nodes_[child].fail = target >= 0 && target != child ? target : 0;
      queue.push_back(child);
    }
  }
}

int ShortcutMatcher::Step(int node, char16_t c) const {
  for (;;) {
    const int child = Child(nodes_[node], c);
    if (child >= 0) return child;
    if (node == 0) return 0;
    node = nodes_[node].fail;
  }
}

std::size_t ShortcutMatcher::FirstFitting(const std::vector<std::size_t>& list, int bitness) const {
  for (std::size_t k : list)
    if (bitness == -1 || bitness_[k] == bitness) return k;
  return npos;
}

void ShortcutMatcher::Scan(const Text& text, int bitness, std::size_t& best) const {
  int node = 0;
  for (char16_t c : text) {
    node = Step(node, c);
    for (int out = nodes_[node].pattern >= 0 ? node : nodes_[node].nextOutput; out >= 0; out = nodes_[out].nextOutput)
      best = std::min(best, FirstFitting(patterns_[nodes_[out].pattern], bitness));
  }
}

std::size_t ShortcutMatcher::FirstMatch(const Text& displayName, const Text& icon, int bitness) const {
  std::size_t best = npos;
  if (auto it = products_.find(displayName); it != products_.end()) best = FirstFitting(it->second, bitness);
  Scan(displayName, bitness, best);
  Scan(icon, bitness, best);
  return best;
}

}  // namespace vq
