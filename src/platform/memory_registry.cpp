#include "platform/memory_registry.h"

#include <cstring>
#include <tuple>
#include <vector>

namespace vq {
namespace {

// `text` lower-cased into `buffer`, which is reused from call to call.
TextView Fold(TextView text, Text& buffer) {
  ToLowerInto(text, buffer);
  return buffer;
}

// The number of names in a key path: empty parts between backslashes do not count.
std::size_t KeyDepth(TextView path) {
  std::size_t depth = 0;
  bool inName = false;
  for (char16_t c : path) {
    if (c == u'\\') {
      inName = false;
    } else if (!inName) {
      inName = true;
      ++depth;
    }
  }
  return depth;
}

}  // namespace

namespace {

// Names in code-unit order, as std::less orders them; the common start of two names (the
// uninstall keys of one vendor share most of theirs) is passed four units at a time.
struct NameLess {
  using is_transparent = void;
  bool operator()(TextView a, TextView b) const {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      std::uint64_t x, y;
      std::memcpy(&x, a.data() + i, sizeof x);
      std::memcpy(&y, b.data() + i, sizeof y);
      if (x != y) break;
    }
    for (; i < n; ++i)
      if (a[i] != b[i]) return a[i] < b[i];
    return a.size() < b.size();
  }
};

}  // namespace

// Every node, name and value lives in the registry's arena and goes with it: a file's many
// thousands of small strings cost no allocation each, and no tree walk (of any depth) takes
// them apart. Nodes are never destroyed one by one, so they hold nothing outside the arena.
struct MemoryRegistry::Node {
  using Name = std::pmr::u16string;
  struct Value {
    // Made by the map with the arena, as the strings inside must be.
    using allocator_type = std::pmr::polymorphic_allocator<char>;
    explicit Value(const allocator_type& arena) : name(arena), data(arena) {}
    Name name;  // as last written
    std::uint32_t type = 0;
    std::pmr::string data;
  };
  explicit Node(std::pmr::memory_resource* arena) : name(arena), children(arena), values(arena) {}

  Name name;  // as first written
  std::pmr::map<Name, Node*, NameLess> children;  // by lower-cased name
  std::pmr::map<Name, Value, NameLess> values;    // by lower-cased name
  std::uint64_t generation = 0;                      // changes whenever `children` does
};

namespace {

void SetIn(MemoryRegistry::Node& node, TextView folded, TextView name, std::uint32_t type, std::string_view data) {
  auto it = node.values.lower_bound(folded);
  if (it == node.values.end() || it->first != folded)
    it = node.values.emplace_hint(it, std::piecewise_construct, std::forward_as_tuple(folded), std::forward_as_tuple());
  MemoryRegistry::Node::Value& value = it->second;
  value.name.assign(name);
  value.type = type;
  value.data.assign(data);
}

}  // namespace

class MemoryRegistry::Key final : public RegistryKey {
 public:
  Key(MemoryRegistry& owner, Node& node) : owner_(owner), node_(node) {}

  // Enumeration goes by index; a cursor kept from the last call makes the usual walk from 0
  // upwards one step per index instead of a walk from the start.
  std::int32_t EnumSubkey(std::uint32_t index, std::size_t maxChars, Text& name) override {
    std::lock_guard lock(owner_.mutex_);
    if (index >= node_.children.size()) return reg::kNoMoreItems;
    if (!cursorValid_ || cursorGeneration_ != node_.generation || index < cursorIndex_) {
      cursor_ = node_.children.begin();
      cursorIndex_ = 0;
    }
    cursor_ = std::next(cursor_, static_cast<std::ptrdiff_t>(index - cursorIndex_));
    cursorIndex_ = index;
    cursorGeneration_ = node_.generation;
    cursorValid_ = true;
    if (cursor_->second->name.size() > maxChars) return reg::kMoreData;
    name = cursor_->second->name;
    return reg::kSuccess;
  }

  std::int32_t QueryValue(TextView name, std::size_t bufferBytes, RegValue& out) override {
    std::lock_guard lock(owner_.mutex_);
    auto it = node_.values.find(Fold(name, owner_.folded_));
    if (it == node_.values.end()) return reg::kFileNotFound;
    if (it->second.data.size() > bufferBytes) return reg::kMoreData;
    out.type = it->second.type;
    out.data.assign(it->second.data);
    return reg::kSuccess;
  }

  std::int32_t QueryText(TextView name, std::size_t bufferBytes, Text& out) override {
    std::lock_guard lock(owner_.mutex_);
    auto it = node_.values.find(Fold(name, owner_.folded_));
    if (it == node_.values.end()) return reg::kFileNotFound;
    if (it->second.data.size() > bufferBytes) return reg::kMoreData;
    RegTextFromBytes(it->second.data, out);
    return reg::kSuccess;
  }

  std::int32_t SetValue(TextView name, std::uint32_t type, const std::string& data) override {
    std::lock_guard lock(owner_.mutex_);
    SetIn(node_, Fold(name, owner_.folded_), name, type, data);
    return reg::kSuccess;
  }

  std::int32_t DeleteValue(TextView name) override {
    std::lock_guard lock(owner_.mutex_);
    auto it = node_.values.find(Fold(name, owner_.folded_));
    if (it == node_.values.end()) return reg::kFileNotFound;
    node_.values.erase(it);
    return reg::kSuccess;
  }

 private:
  MemoryRegistry& owner_;
  Node& node_;
  std::pmr::map<Node::Name, Node*, NameLess>::iterator cursor_;
  std::uint32_t cursorIndex_ = 0;
  std::uint64_t cursorGeneration_ = 0;
  bool cursorValid_ = false;
};

MemoryRegistry::MemoryRegistry(bool win64) : win64_(win64) {}
MemoryRegistry::~MemoryRegistry() = default;

MemoryRegistry::Node* MemoryRegistry::NewNode() {
  void* at = arena_.allocate(sizeof(Node), alignof(Node));
  return new (at) Node(&arena_);
}

TextView MemoryRegistry::RealPath(RegRoot root, TextView path, std::uint32_t access) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  if (!win64_ || root != RegRoot::LocalMachine || !(access & reg::kWow64_32Key)) return path;
  // The 32-bit view of HKLM\Software lives below Software\Wow6432Node. Empty names between
  // backslashes are skipped here as Find skips them.
  auto next = [&](std::size_t& at) {
    while (at < path.size() && path[at] == u'\\') ++at;
    const std::size_t start = at;
    while (at < path.size() && path[at] != u'\\') ++at;
    return path.substr(start, at - start);
  };
  std::size_t at = 0;
  if (!EqualsNoCase(next(at), u"Software")) return path;
  const std::size_t afterFirst = at;
  if (EqualsNoCase(next(at), u"Wow6432Node")) return path;
  realPath_.assign(path.substr(0, afterFirst));
  realPath_ += u"\\Wow6432Node";
  realPath_ += path.substr(afterFirst);
  return realPath_;
}

MemoryRegistry::Node* MemoryRegistry::Walk(Node& from, TextView path, bool create, Text& folded) {
  Node* node = &from;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find(u'\\', start);
    if (end == TextView::npos) end = path.size();
    const TextView part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const TextView key = Fold(part, folded);
    auto it = node->children.lower_bound(key);
    if (it == node->children.end() || TextView(it->first) != key) {
      if (!create) return nullptr;
      Node* child = NewNode();
      child->name.assign(part);
      it = node->children.emplace_hint(it, key, child);  // one search, not a second one to insert
      ++node->generation;
    }
    node = it->second;
  }
  return node;
}

MemoryRegistry::Node* MemoryRegistry::Find(RegRoot root, TextView realPath, bool create) {
  Node*& top = roots_[root];
  if (!top) top = NewNode();
  if (KeyDepth(realPath) > kMaxKeyDepth) return nullptr;
  // Keys are mostly asked in runs below one parent (a registry file's keys, a walk over
  // subkeys): the last parent found is kept, and a key below it is one step from there.
  const std::size_t slash = realPath.rfind(u'\\');
  const TextView parentPath = slash == TextView::npos ? TextView() : realPath.substr(0, slash);
  const TextView last = slash == TextView::npos ? realPath : realPath.substr(slash + 1);
  Text& folded = pathFolded_;
  Node* parent = lastParent_;
  if (!parent || lastRoot_ != root || parentPath != lastParentPath_) {
    parent = Walk(*top, parentPath, create, folded);
    if (!parent) return nullptr;
    lastParent_ = parent;
    lastRoot_ = root;
    lastParentPath_.assign(parentPath);
  }
  return Walk(*parent, last, create, folded);
}

std::unique_ptr<RegistryKey> MemoryRegistry::OpenKey(RegRoot root, TextView path, std::uint32_t access,
                                                     std::int32_t* status) {
  std::lock_guard lock(mutex_);
  Node* node = Find(root, RealPath(root, path, access), false);
  if (status) *status = node ? reg::kSuccess : reg::kFileNotFound;
  if (!node) return nullptr;
  return std::make_unique<Key>(*this, *node);
}

std::unique_ptr<RegistryKey> MemoryRegistry::CreateKey(RegRoot root, TextView path, std::uint32_t access,
                                                       std::int32_t* status) {
  std::lock_guard lock(mutex_);
  Node* node = Find(root, RealPath(root, path, access), true);
  if (status) *status = node ? reg::kSuccess : reg::kInvalidParameter;
  if (!node) return nullptr;
  return std::make_unique<Key>(*this, *node);
}

std::int32_t MemoryRegistry::DeleteKey(RegRoot root, TextView path, std::uint32_t access) {
  std::lock_guard lock(mutex_);
  const auto parts = SplitKeyPath(RealPath(root, path, access));
  if (parts.empty()) return reg::kAccessDenied;
  Text parent;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent += (i ? u"\\" : u"") + parts[i];
  Node* node = Find(root, parent, false);
  if (!node) return reg::kFileNotFound;
  lastParent_ = nullptr;  // it may be the deleted key or below it
  // The key's nodes stay in the arena until the registry goes: a handle still open on them
  // reads a key that is no longer in the tree.
  auto it = node->children.find(TextView(ToLower(parts.back())));
  if (it == node->children.end()) return reg::kFileNotFound;
  node->children.erase(it);
  ++node->generation;
  return reg::kSuccess;
}

void MemoryRegistry::Put(RegRoot root, TextView path, TextView name, std::uint32_t type, const std::string& data) {
  std::lock_guard lock(mutex_);
  Text folded;
  if (Node* node = Find(root, path, true)) SetIn(*node, Fold(name, folded), name, type, data);
}

void MemoryRegistry::PutText(RegRoot root, TextView path, TextView name, TextView text) {
  Put(root, path, name, reg::kSz, RegTextBytes(text));
}

void MemoryRegistry::PutDword(RegRoot root, TextView path, TextView name, std::uint32_t value) {
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  Put(root, path, name, reg::kDword, data);
}

void MemoryRegistry::PutKey(RegRoot root, TextView path) {
  std::lock_guard lock(mutex_);
  Find(root, path, true);
}

}  // namespace vq
