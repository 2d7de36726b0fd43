#include "inventory/shortcut_matcher.h"

#include <algorithm>
#include <deque>

namespace vq {

int ShortcutMatcher::Child(const Node& node, char16_t c) {
  if (node.first.second >= 0 && node.first.first == c) return node.first.second;
  auto it = std::lower_bound(node.more.begin(), node.more.end(), c,
                             [](const std::pair<char16_t, int>& e, char16_t ch) { return e.first < ch; });
  return it != node.more.end() && it->first == c ? it->second : -1;
}

void ShortcutMatcher::AddChild(Node& node, char16_t c, int child) {
  if (node.first.second < 0) {
    node.first = {c, child};
    return;
  }
  node.more.insert(std::lower_bound(node.more.begin(), node.more.end(), std::make_pair(c, 0)), {c, child});
}

template <typename F>
void ShortcutMatcher::ForEachChild(const Node& node, F&& f) {
  if (node.first.second >= 0) f(node.first.first, node.first.second);
  for (const auto& [c, child] : node.more) f(c, child);
}

ShortcutMatcher::ShortcutMatcher(const std::vector<ShortcutRecord>& shortcuts) {
  std::size_t units = 1;  // at most one node per character of the names, and the root
  for (const ShortcutRecord& r : shortcuts) units += r.fileName.size();
  nodes_.reserve(units);
  nodes_.emplace_back();
  Text name;  // each shortcut's name in turn, lower-cased into the same room
  for (std::size_t k = 0; k < shortcuts.size(); ++k) {
    const ShortcutRecord& r = shortcuts[k];
    bitness_.push_back(r.bitness);
    // An empty name or product name would belong to every program, so it belongs to none.
    Text product = ToLower(TrimmedView(r.productName));
    if (!product.empty()) products_[std::move(product)].push_back(k);
    ToLowerInto(TrimmedView(TextView(r.fileName).substr(0, r.fileName.rfind(u'.'))), name);
    if (name.empty()) continue;
    // A name met before ends at the node where it ended then.
    int node = 0;
    for (char16_t c : name) {
      int child = Child(nodes_[node], c);
      if (child < 0) {
        child = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
        AddChild(nodes_[node], c, child);
      }
      node = child;
    }
    if (nodes_[node].pattern < 0) {
      nodes_[node].pattern = static_cast<int>(patterns_.size());
      patterns_.emplace_back();
    }
    patterns_[nodes_[node].pattern].push_back(k);
  }
  // Fail links breadth first: each node's is the longest proper suffix that is also in the trie.
  std::deque<int> queue;
  ForEachChild(nodes_[0], [&](char16_t, int child) { queue.push_back(child); });
  while (!queue.empty()) {
    const int node = queue.front();
    queue.pop_front();
    const int fail = nodes_[node].fail;
    nodes_[node].nextOutput = nodes_[fail].pattern >= 0 ? fail : nodes_[fail].nextOutput;
    ForEachChild(nodes_[node], [&](char16_t c, int child) {
      int f = fail;
      while (f != 0 && Child(nodes_[f], c) < 0) f = nodes_[f].fail;
      const int target = Child(nodes_[f], c);
      nodes_[child].fail = target >= 0 && target != child ? target : 0;
      queue.push_back(child);
    });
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
