#include "inventory/shortcut_matcher.h"

#include <algorithm>
#include <deque>
#include <functional>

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
  Text name;  // each shortcut's name and product name in turn, lower-cased into the same room
  std::vector<std::pair<int, std::size_t>> named;  // (name, shortcut) in list order
  named.reserve(shortcuts.size());
  int patterns = 0;
  for (std::size_t k = 0; k < shortcuts.size(); ++k) {
    const ShortcutRecord& r = shortcuts[k];
    bitness_.push_back(r.bitness);
    // An empty name or product name would belong to every program, so it belongs to none.
    ToLowerInto(TrimmedView(r.productName), name);
    if (!name.empty()) {
      products_.push_back({std::hash<TextView>()(name), productText_.size(), name.size(), k});
      productText_ += name;
    }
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
    if (nodes_[node].pattern < 0) nodes_[node].pattern = patterns++;
    named.emplace_back(nodes_[node].pattern, k);
  }
  // Each name's shortcuts side by side, in list order (a counting sort keeps it).
  patternStart_.assign(static_cast<std::size_t>(patterns) + 1, 0);
  for (const auto& [pattern, k] : named) ++patternStart_[static_cast<std::size_t>(pattern) + 1];
  for (std::size_t p = 1; p < patternStart_.size(); ++p) patternStart_[p] += patternStart_[p - 1];
  patternShortcuts_.resize(named.size());
  std::vector<std::size_t> next(patternStart_.begin(), patternStart_.end() - 1);
  for (const auto& [pattern, k] : named) patternShortcuts_[next[static_cast<std::size_t>(pattern)]++] = k;
  std::sort(products_.begin(), products_.end(), [](const Product& a, const Product& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.shortcut < b.shortcut;
  });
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

std::size_t ShortcutMatcher::FirstFitting(int pattern, int bitness) const {
  const auto p = static_cast<std::size_t>(pattern);
  for (std::size_t at = patternStart_[p]; at < patternStart_[p + 1]; ++at)
    if (const std::size_t k = patternShortcuts_[at]; bitness == -1 || bitness_[k] == bitness) return k;
  return npos;
}

void ShortcutMatcher::Scan(TextView text, int bitness, std::size_t& best) const {
  int node = 0;
  for (char16_t c : text) {
    node = Step(node, c);
    for (int out = nodes_[node].pattern >= 0 ? node : nodes_[node].nextOutput; out >= 0; out = nodes_[out].nextOutput)
      best = std::min(best, FirstFitting(nodes_[out].pattern, bitness));
  }
}

std::size_t ShortcutMatcher::FirstMatch(TextView displayName, TextView icon, int bitness) const {
  std::size_t best = npos;
  // The shortcuts of that hash, in list order: the first of that product name that fits.
  const std::size_t hash = std::hash<TextView>()(displayName);
  auto it = std::lower_bound(products_.begin(), products_.end(), hash,
                             [](const Product& p, std::size_t h) { return p.hash < h; });
  for (; best == npos && it != products_.end() && it->hash == hash; ++it)
    if ((bitness == -1 || bitness_[it->shortcut] == bitness) && NameOf(*it) == displayName) best = it->shortcut;
  Scan(displayName, bitness, best);
  Scan(icon, bitness, best);
  return best;
}

}  // namespace vq
