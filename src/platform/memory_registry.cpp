#include "platform/memory_registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vq {
namespace {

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

// Names in the code-unit order of their lower-cased forms, without lower-casing a copy: units
// that are equal as written are equal lower-cased, so only a differing pair is looked up.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(TextView a, TextView b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = SameStart(a, b); i < n; ++i) {
      if (a[i] == b[i]) continue;
      const char16_t x = ToLowerUnit(a[i]), y = ToLowerUnit(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

// Where `name` is in `map` (and true), or where it would go (and false). A registry file holds
// a key's subkeys in order: a new name mostly comes after them all, which one comparison tells.
template <typename Map>
std::pair<typename Map::iterator, bool> Place(Map& map, TextView name) {
  const NoCaseLess less;
  if (map.empty() || less(map.rbegin()->first, name)) return {map.end(), false};
  const auto it = map.lower_bound(name);
  return {it, !less(name, it->first)};
}

}  // namespace

// Every node, name and value lives in the registry's arena and goes with it: a file's many
// thousands of small strings cost no allocation each, and no tree walk (of any depth) takes
// them apart. Nodes are never destroyed one by one, so they hold nothing outside the arena.
// Names are views of units kept in the arena, compared without regard to case.
struct MemoryRegistry::Node {
  template <typename T>
  using ByName = std::pmr::map<TextView, T, NoCaseLess>;
  struct Value {
    TextView name;  // as written once (which time does not matter: a query ignores case)
    std::uint32_t type = 0;
    std::string_view data;  // in the arena
  };
  Node(std::pmr::memory_resource* arena, TextView name) : name(name), children(arena), values(arena) {}

  TextView name;               // as first written
  ByName<Node*> children;      // by each child's name
  // A key holds a few values: side by side, in name order with one of each name. A file's
  // are appended as they come and put in order by the first lookup, if they were not.
  std::pmr::vector<Value> values;
  bool valuesInOrder = true;
  std::uint64_t generation = 0;  // changes whenever `children` does
};

namespace {

using Node = MemoryRegistry::Node;

bool ValueBefore(const Node::Value& value, TextView name) { return NoCaseLess()(value.name, name); }

// The values in name order with one of each name, the last written: the file's duplicates are
// dropped here, in one sort, instead of searched for at each line.
void PutValuesInOrder(Node& node) {
  if (node.valuesInOrder) return;
  auto& values = node.values;
  std::stable_sort(values.begin(), values.end(),
                   [](const Node::Value& a, const Node::Value& b) { return ValueBefore(a, b.name); });
  auto kept = values.begin();
  for (auto it = values.begin(); it != values.end(); ++it)
    if (it + 1 == values.end() || ValueBefore(*it, (it + 1)->name)) *kept++ = *it;
  values.erase(kept, values.end());
  node.valuesInOrder = true;
}

// Where `name` is among the node's values, or where it would go, and whether it is there.
std::pair<std::pmr::vector<Node::Value>::iterator, bool> PlaceValue(Node& node, TextView name) {
  PutValuesInOrder(node);
  auto& values = node.values;
  // A name is mostly asked as it was written, and a key holds a few: an exact match is looked
  // for first, which needs no case-blind comparison.
  constexpr std::size_t kFew = 8;
  if (values.size() <= kFew)
    for (auto it = values.begin(); it != values.end(); ++it)
      if (it->name == name) return {it, true};
  const auto it = std::lower_bound(values.begin(), values.end(), name,
                                   [](const Node::Value& value, TextView n) { return ValueBefore(value, n); });
  return {it, it != values.end() && !NoCaseLess()(name, it->name)};
}

// A value read from a file: after the last one, where a file mostly puts it.
void AppendValue(Node& node, const Node::Value& value) {
  // Room for a few at once: the arena keeps what a vector outgrows, so growing from one by
  // one would cost more memory, not less.
  constexpr std::size_t kFirstRoom = 4;
  if (node.values.empty()) node.values.reserve(kFirstRoom);
  else if (!ValueBefore(node.values.back(), value.name)) node.valuesInOrder = false;
  node.values.push_back(value);
}

}  // namespace

class MemoryRegistry::Key final : public RegistryKey {
 public:
  // Holds references only, so the registry must outlive its keys.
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

  std::unique_ptr<RegistryKey> OpenSubkey(TextView path, std::uint32_t, std::int32_t* status) override {
    std::lock_guard lock(owner_.mutex_);
    // A subkey is mostly opened right after its name was enumerated: the cursor is on it.
    Node* node = CursorAt(path);
    if (!node) node = owner_.Walk(node_, path, false);
    if (status) *status = node ? reg::kSuccess : reg::kFileNotFound;
    if (!node) return nullptr;
    return std::make_unique<Key>(owner_, *node);
  }

  std::int32_t QueryValue(TextView name, std::size_t bufferBytes, RegValue& out) override {
    std::lock_guard lock(owner_.mutex_);
    const Node::Value* value = Find(name);
    if (!value) return reg::kFileNotFound;
    if (value->data.size() > bufferBytes) return reg::kMoreData;
    out.type = value->type;
    out.data.assign(value->data);
    return reg::kSuccess;
  }

  std::int32_t QueryText(TextView name, std::size_t bufferBytes, Text& out) override {
    std::lock_guard lock(owner_.mutex_);
    return ReadText(name, bufferBytes, out);
  }

  void QueryTexts(const TextView* names, std::size_t count, std::size_t bufferBytes, Text* out) override {
    std::lock_guard lock(owner_.mutex_);
    for (std::size_t i = 0; i < count; ++i) ReadText(names[i], bufferBytes, out[i]);
  }

  std::int32_t SetValue(TextView name, std::uint32_t type, const std::string& data) override {
    std::lock_guard lock(owner_.mutex_);
    owner_.Set(node_, name, type, owner_.Keep(data));
    return reg::kSuccess;
  }

  std::int32_t DeleteValue(TextView name) override {
    std::lock_guard lock(owner_.mutex_);
    const auto [it, found] = PlaceValue(node_, name);
    if (!found) return reg::kFileNotFound;
    node_.values.erase(it);
    return reg::kSuccess;
  }

 private:
  Node* CursorAt(TextView name) const {
    if (!cursorValid_ || cursorGeneration_ != node_.generation || cursor_ == node_.children.end()) return nullptr;
    return cursor_->first == name ? cursor_->second : nullptr;
  }

  std::int32_t ReadText(TextView name, std::size_t bufferBytes, Text& out) {
    const Node::Value* value = Find(name);
    if (!value) return reg::kFileNotFound;
    if (value->data.size() > bufferBytes) return reg::kMoreData;
    RegTextFromBytes(value->data, out);
    return reg::kSuccess;
  }

  const Node::Value* Find(TextView name) {
    const auto [it, found] = PlaceValue(node_, name);
    return found ? &*it : nullptr;
  }

  MemoryRegistry& owner_;
  Node& node_;
  Node::ByName<Node*>::iterator cursor_;
  std::uint32_t cursorIndex_ = 0;
  std::uint64_t cursorGeneration_ = 0;
  bool cursorValid_ = false;
};

MemoryRegistry::MemoryRegistry(bool win64) : win64_(win64) {}
MemoryRegistry::~MemoryRegistry() = default;

MemoryRegistry::Node* MemoryRegistry::NewNode(TextView name) {
  const TextView kept = Keep(name);
  void* at = arena_.allocate(sizeof(Node), alignof(Node));
  return new (at) Node(&arena_, kept);
}

// An empty name or value is kept as a view of an empty literal: no view held here is null.
TextView MemoryRegistry::Keep(TextView units) {
  if (units.empty()) return u"";
  auto* at = static_cast<char16_t*>(arena_.allocate(units.size() * sizeof(char16_t), alignof(char16_t)));
  std::memcpy(at, units.data(), units.size() * sizeof(char16_t));
  return {at, units.size()};
}

std::string_view MemoryRegistry::Keep(std::string_view bytes) {
  if (bytes.empty()) return "";
  auto* at = static_cast<char*>(arena_.allocate(bytes.size(), 1));
  std::memcpy(at, bytes.data(), bytes.size());
  return {at, bytes.size()};
}

std::string_view MemoryRegistry::KeepTextBytes(TextView text) {
  const std::size_t size = RegTextByteCount(text);
  auto* at = static_cast<char*>(arena_.allocate(size, 1));
  WriteRegTextBytes(text, at);
  return {at, size};
}

void MemoryRegistry::Set(Node& node, TextView name, std::uint32_t type, std::string_view kept) {
  auto [it, found] = PlaceValue(node, name);
  if (!found) it = node.values.insert(it, Node::Value{Keep(name)});
  it->type = type;
  it->data = kept;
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

MemoryRegistry::Node* MemoryRegistry::Child(Node& parent, TextView name, bool create) {
  const auto [it, found] = Place(parent.children, name);
  if (found) return it->second;
  if (!create) return nullptr;
  Node* child = NewNode(name);
  parent.children.emplace_hint(it, child->name, child);  // one search, not a second one to insert
  ++parent.generation;
  return child;
}

MemoryRegistry::Node* MemoryRegistry::Walk(Node& from, TextView path, bool create) {
  Node* node = &from;
  for (std::size_t start = 0; node && start < path.size();) {
    std::size_t end = path.find(u'\\', start);
    if (end == TextView::npos) end = path.size();
    const TextView part = path.substr(start, end - start);
    start = end + 1;
    if (!part.empty()) node = Child(*node, part, create);
  }
  return node;
}

MemoryRegistry::Node* MemoryRegistry::Root(RegRoot root) {
  Node*& top = roots_[root];
  if (!top) top = NewNode({});
  return top;
}

MemoryRegistry::Node* MemoryRegistry::Find(RegRoot root, TextView realPath, bool create) {
  Node* top = Root(root);
  if (KeyDepth(realPath) > kMaxKeyDepth) return nullptr;
  // Keys are mostly asked in runs below one parent (a walk over subkeys): the last parent
  // found is kept, and a key below it is one step from there.
  const std::size_t slash = realPath.rfind(u'\\');
  const TextView parentPath = slash == TextView::npos ? TextView() : realPath.substr(0, slash);
  const TextView last = slash == TextView::npos ? realPath : realPath.substr(slash + 1);
  Node* parent = lastParent_;
  if (!parent || lastRoot_ != root || parentPath != lastParentPath_) {
    parent = Walk(*top, parentPath, create);
    if (!parent) return nullptr;
    lastParent_ = parent;
    lastRoot_ = root;
    lastParentPath_.assign(parentPath);
  }
  return Walk(*parent, last, create);
}

MemoryRegistry::Loader::Loader(MemoryRegistry& registry, RegRoot root)
    : registry_(registry), lock_(registry.mutex_), root_(registry.Root(root)) {}

bool MemoryRegistry::Loader::Key(TextView path) {
  // The names this path shares whole with the last one keep their keys.
  const std::size_t common = SameStart(path, path_);
  const bool cut = common == path.size() || path[common] == u'\\';
  std::size_t kept = 0;
  while (kept < along_.size() && (along_[kept].first < common || (along_[kept].first == common && cut))) ++kept;
  const std::size_t from = kept ? along_[kept - 1].first : 0;
  if (kept + KeyDepth(path.substr(from)) > kMaxKeyDepth) {
    key_ = nullptr;
    return false;
  }
  along_.resize(kept);
  Node* node = kept ? along_.back().second : root_;
  for (std::size_t start = from; start < path.size();) {
    std::size_t end = path.find(u'\\', start);
    if (end == TextView::npos) end = path.size();
    if (end > start) {
      node = registry_.Child(*node, path.substr(start, end - start), true);
      along_.emplace_back(end, node);
    }
    start = end + 1;
  }
  path_.assign(path);
  key_ = node;
  return true;
}

void MemoryRegistry::Loader::Value(TextView name, std::uint32_t type, std::string_view data) {
  if (key_) AppendValue(*key_, {registry_.Keep(name), type, registry_.Keep(data)});
}

void MemoryRegistry::Loader::TextValue(TextView name, std::uint32_t type, TextView text) {
  if (key_) AppendValue(*key_, {registry_.Keep(name), type, registry_.KeepTextBytes(text)});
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
  auto it = node->children.find(TextView(parts.back()));
  if (it == node->children.end()) return reg::kFileNotFound;
  node->children.erase(it);
  ++node->generation;
  return reg::kSuccess;
}

void MemoryRegistry::Put(RegRoot root, TextView path, TextView name, std::uint32_t type, const std::string& data) {
  std::lock_guard lock(mutex_);
  if (Node* node = Find(root, path, true)) Set(*node, name, type, Keep(data));
}

void MemoryRegistry::PutText(RegRoot root, TextView path, TextView name, TextView text) {
  // Takes no lock here, because Put locks the mutex and it is not recursive.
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
