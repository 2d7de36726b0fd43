#include "platform/version_block.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/byte_reader.h"

namespace vq {
namespace {

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
constexpr std::uint64_t Align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// One node: a header of three 16-bit fields, its key, its value, then its children, each part
// aligned to four bytes from the start of the block.
struct Node {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // start + wLength, within the parent
  std::uint64_t keyStart = 0;  // the key's UTF-16LE code units, read in place
  std::uint64_t valueStart = 0;
  std::uint64_t valueBytes = 0;
  std::uint64_t childrenStart = 0;
  std::uint16_t valueLength = 0;  // wValueLength and wType as the header gives them
  std::uint16_t type = 0;
};

// The header of the node at `start`: its extent, where its key starts and its value's form.
// The key is not read: a search reads a key only as far as it takes to tell it from another.
bool ParseHeader(std::string_view block, std::uint64_t start, std::uint64_t limit, Node& node) {
  std::uint16_t length = 0;
  if (!bytes::U16At(block, start, length) || !bytes::U16At(block, start + 2, node.valueLength) ||
      !bytes::U16At(block, start + 4, node.type))
    return false;
  if (length < 6 || start + length > limit) return false;
  node.start = start;
  node.end = start + length;
  node.keyStart = start + 6;
  return true;
}

// The value and the children of a node whose key ends at `keyEnd` (past its NUL when there is
// one).
void PlaceValue(Node& node, std::uint64_t keyEnd) {
  node.valueStart = Align4(keyEnd);
  if (node.valueStart > node.end) node.valueStart = node.end;
  const std::uint64_t declared = node.type ? std::uint64_t{node.valueLength} * 2 : node.valueLength;
  node.valueBytes = declared;
  if (node.valueBytes > node.end - node.valueStart) node.valueBytes = node.end - node.valueStart;
  node.childrenStart = Align4(node.valueStart + declared);
}

bool ParseNode(std::string_view block, std::uint64_t start, std::uint64_t limit, Node& node) {
  if (!ParseHeader(block, start, limit, node)) return false;
  // The key runs to its NUL, or to the end of the node (which lies inside the block).
  std::uint64_t at = node.keyStart;
  while (at + 2 <= node.end && (block[at] | block[at + 1]) != 0) at += 2;
  PlaceValue(node, at + 2 <= node.end ? at + 2 : at);
  return true;
}

// True when the UTF-16LE units at `p` are `key` without regard to case, none of them NUL.
bool UnitsAre(const unsigned char* p, TextView key) {
  // Most keys are written as they are asked for: one comparison of the bytes tells.
  if constexpr (std::endian::native == std::endian::little) {
    if (std::memcmp(p, key.data(), 2 * key.size()) == 0) return key.find(u'\0') == TextView::npos;
  }
  for (const char16_t expected : key) {
    const auto unit = static_cast<char16_t>(p[0] | (p[1] << 8));
    if (unit == 0 || (unit != expected && ToLowerChar(unit) != ToLowerChar(expected))) return false;
    p += 2;
  }
  return true;
}

// True when the key of a node whose header is parsed is `key`, without regard to case; its
// value is then placed. The key ends as ParseNode ends it: at its NUL or the end of the node.
bool MatchKey(std::string_view block, Node& node, TextView key) {
  // ParseHeader found the node inside the block.
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  std::uint64_t at = node.keyStart;
  if ((node.end - at) / 2 < key.size() || !UnitsAre(p + at, key)) return false;
  at += 2 * key.size();
  if (at + 2 <= node.end) {
    if ((p[at] | p[at + 1]) != 0) return false;  // the key goes on
    at += 2;
  }
  PlaceValue(node, at);
  return true;
}

// For each of the `count` keys (at most 64), the first child of `parent` that has it, as
// FindChild finds it, handed to `take(index of the key, child)`: all from one pass over the
// children.
template <typename Take>
void ForFirstChildOfEach(std::string_view block, const Node& parent, const TextView* keys, std::size_t count,
                         Take&& take) {
  std::uint64_t pending = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  Node child;
  for (std::uint64_t at = parent.childrenStart; pending && at < parent.end; at = Align4(child.end)) {
    if (!ParseHeader(block, at, parent.end, child)) return;
    for (std::size_t n = 0; n < count; ++n) {
      if (!(pending >> n & 1) || !MatchKey(block, child, keys[n])) continue;
      take(n, static_cast<const Node&>(child));
      pending &= ~(std::uint64_t{1} << n);
    }
  }
}

bool FindChild(std::string_view block, const Node& parent, TextView key, Node& child) {
  std::uint64_t at = parent.childrenStart;
  while (at < parent.end) {
    if (!ParseHeader(block, at, parent.end, child)) return false;
    if (MatchKey(block, child, key)) return true;
    at = Align4(child.end);  // wLength >= 6, so every step moves forward
  }
  return false;
}

}  // namespace

namespace {

// From `node` down the backslash-separated keys of `path`; empty keys are skipped.
bool Walk(std::string_view block, TextView path, Node& node) {
  std::size_t pos = 0;
  while (pos < path.size()) {
    if (path[pos] == u'\\') {
      ++pos;
      continue;
    }
    std::size_t next = path.find(u'\\', pos);
    if (next == TextView::npos) next = path.size();
    Node child;
    if (!FindChild(block, node, path.substr(pos, next - pos), child)) return false;
    node = child;
    pos = next;
  }
  return true;
}

std::string_view ValueOf(std::string_view block, const Node& node) {
  return block.substr(static_cast<std::size_t>(node.valueStart), static_cast<std::size_t>(node.valueBytes));
}

}  // namespace

std::optional<std::string_view> QueryVersionValue(std::string_view block, TextView subBlock) {
  Node node;
  if (!ParseNode(block, 0, block.size(), node) || !Walk(block, subBlock, node)) return std::nullopt;
  return ValueOf(block, node);
}

std::optional<Text> QueryVersionText(std::string_view block, TextView subBlock) {
  const auto value = QueryVersionValue(block, subBlock);
  if (!value) return std::nullopt;
  // The size in bytes is halved to give the limit in units; an odd last byte is not read.
  return bytes::Utf16UntilNul(*value, 0, value->size() / 2);
}

bool FileVersionOfFixedInfo(std::string_view fixed, std::uint32_t& most, std::uint32_t& least) {
  return bytes::U32At(fixed, 8, most) && bytes::U32At(fixed, 12, least);
}

namespace {

class BlockVersionResource final : public VersionResource {
 public:
  explicit BlockVersionResource(std::string block) : block_(std::move(block)) {}
  std::optional<std::string> QueryBinary(TextView subBlock) override {
    const auto value = Query(subBlock);
    if (!value) return std::nullopt;
    return std::string(*value);
  }
  std::optional<Text> QueryText(TextView subBlock) override {
    const auto value = Query(subBlock);
    if (!value) return std::nullopt;
    return bytes::Utf16UntilNul(*value, 0, value->size() / 2);
  }
  // Read in place: the version of every executable of a scan is asked.
  bool QueryFileVersion(std::uint32_t& most, std::uint32_t& least) override {
    Node root;
    return Root(root) && FileVersionOfFixedInfo(ValueOf(block_, root), most, least);
  }
  // One pass over the table's children for all names; each name takes the first child with
  // its key, as a query of that name alone does.
  void QueryTexts(TextView table, const TextView* names, Text* out, std::size_t count) override {
    if (!PlainNames(names, count)) return VersionResource::QueryTexts(table, names, out, count);
    Node parent;
    if (!ParseNode(block_, 0, block_.size(), parent) || !Walk(block_, table, parent)) return;
    TableTexts(parent, names, out, count);
  }

  // The root, "StringFileInfo" and the translation table parsed once for all tables, as the
  // queries table by table would find them.
  bool QueryTranslatedTexts(const TextView* names, Text* out, std::size_t count) override {
    if (!PlainNames(names, count)) return false;
    Node root, translation;
    if (!Root(root)) return true;
    const TextView keys[] = {u"VarFileInfo", u"StringFileInfo"};
    Node children[2];
    bool found[2] = {false, false};
    ForFirstChildOfEach(block_, root, keys, 2, [&](std::size_t n, const Node& child) {
      children[n] = child;
      found[n] = true;
    });
    const Node& var = children[0];
    const Node& strings = children[1];
    if (!found[0] || !FindChild(block_, var, u"Translation", translation) || !found[1]) return true;
    const std::string_view pairs = ValueOf(block_, translation);
    for (std::size_t at = 0; at + 4 <= pairs.size(); at += 4) {
      std::uint16_t language = 0, codePage = 0;
      bytes::U16At(pairs, at, language);
      bytes::U16At(pairs, at + 2, codePage);
      constexpr char16_t kDigits[] = u"0123456789abcdef";
      const std::uint32_t pair = static_cast<std::uint32_t>(language) << 16 | codePage;
      char16_t key[8];
      for (std::size_t d = 0; d < 8; ++d) key[d] = kDigits[(pair >> (28 - 4 * d)) & 0xF];
      Node table;
      if (FindChild(block_, strings, TextView(key, 8), table)) TableTexts(table, names, out, count);
    }
    return true;
  }

 private:
  // The root node, parsed once: a scan asks each file for its fixed information and its texts.
  bool Root(Node& root) {
    if (!rootKnown_) {
      rootFound_ = ParseNode(block_, 0, block_.size(), root_);
      rootKnown_ = true;
    }
    root = root_;
    return rootFound_;
  }

  static bool PlainNames(const TextView* names, std::size_t count) {
    bool plain = count <= 64;
    for (std::size_t n = 0; plain && n < count; ++n) plain = !names[n].empty() && names[n].find(u'\\') == TextView::npos;
    return plain;
  }

  void TableTexts(const Node& parent, const TextView* names, Text* out, std::size_t count) const {
    ForFirstChildOfEach(block_, parent, names, count, [&](std::size_t n, const Node& child) {
      const std::string_view value = ValueOf(block_, child);
      out[n] = bytes::Utf16UntilNul(value, 0, value.size() / 2);
    });
  }

  // The strings of one table are asked one after another: the table's node is kept, so each
  // further string costs a walk over the table only.
  std::optional<std::string_view> Query(TextView subBlock) {
    const std::size_t slash = subBlock.rfind(u'\\');
    if (slash == TextView::npos || slash + 1 == subBlock.size()) return QueryVersionValue(block_, subBlock);
    const TextView parent = subBlock.substr(0, slash);
    if (!parentKnown_ || parent != parentPath_) {
      parentKnown_ = false;
      parentPath_.assign(parent);
      parentFound_ = ParseNode(block_, 0, block_.size(), parent_) && Walk(block_, parent, parent_);
      parentKnown_ = true;
    }
    Node node = parent_;
    if (!parentFound_ || !Walk(block_, subBlock.substr(slash + 1), node)) return std::nullopt;
    return ValueOf(block_, node);
  }

  std::string block_;
  Node root_;
  bool rootKnown_ = false, rootFound_ = false;
  Text parentPath_;
  Node parent_;
  bool parentKnown_ = false, parentFound_ = false;
};

}  // namespace

std::unique_ptr<VersionResource> MakeVersionResource(std::string block) {
  return std::make_unique<BlockVersionResource>(std::move(block));
}

}  // namespace vq
