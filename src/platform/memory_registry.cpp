/*
 * Keeps a tree of nodes for each registry root, keyed by lower-cased names so that lookups ignore
 * case and enumeration is sorted. OpenKey, CreateKey and DeleteKey first turn the path into its
 * real location with RealPath and then walk the tree with Find, while the Put methods go to Find
 * directly. The keys handed out refer to nodes of the tree and do not copy them, so a change
 * through one key is seen by the others. One mutex guards it all.
 */
#include "platform/memory_registry.h"

#include <vector>

namespace vq {

struct MemoryRegistry::Node {
  Text name;  // as first written
  std::map<Text, std::unique_ptr<Node>> children;         // by lower-cased name
  std::map<Text, std::pair<Text, RegValue>> values;       // lower-cased name -> (name, value)
};

class MemoryRegistry::Key final : public RegistryKey {
 public:
  // Holds references only, so the registry must outlive its keys.
  Key(MemoryRegistry& owner, Node& node) : owner_(owner), node_(node) {}

  std::int32_t EnumSubkey(std::uint32_t index, std::size_t maxChars, Text& name) override {
    std::lock_guard lock(owner_.mutex_);
    if (index >= node_.children.size()) return reg::kNoMoreItems;
    // The index is a position in the sorted map, so adding or deleting a subkey between calls can
    // shift the names that follow.
    auto it = node_.children.begin();
    std::advance(it, index);
    if (it->second->name.size() > maxChars) return reg::kMoreData;
    name = it->second->name;
    return reg::kSuccess;
  }

  std::int32_t QueryValue(TextView name, std::size_t bufferBytes, RegValue& out) override {
    std::lock_guard lock(owner_.mutex_);
    auto it = node_.values.find(ToLower(name));
    if (it == node_.values.end()) return reg::kFileNotFound;
    // When the buffer is too small `out` stays untouched, so a caller can retry with a larger one.
    if (it->second.second.data.size() > bufferBytes) return reg::kMoreData;
    out = it->second.second;
    return reg::kSuccess;
  }

  std::int32_t SetValue(TextView name, std::uint32_t type, const std::string& data) override {
    std::lock_guard lock(owner_.mutex_);
    // Replaces the stored spelling of the name along with the type and data.
    node_.values[ToLower(name)] = {Text(name), RegValue{type, data}};
    return reg::kSuccess;
  }

  std::int32_t DeleteValue(TextView name) override {
    std::lock_guard lock(owner_.mutex_);
    return node_.values.erase(ToLower(name)) ? reg::kSuccess : reg::kFileNotFound;
  }

 private:
  MemoryRegistry& owner_;
  Node& node_;
};

MemoryRegistry::MemoryRegistry(bool win64) : win64_(win64) {}
MemoryRegistry::~MemoryRegistry() = default;

Text MemoryRegistry::RealPath(RegRoot root, TextView path, std::uint32_t access) const {
  Text p(path);
  while (!p.empty() && p.front() == u'\\') p.erase(0, 1);
  if (!win64_ || root != RegRoot::LocalMachine || !(access & reg::kWow64_32Key)) return p;
  // The 32-bit view of HKLM\Software lives below Software\Wow6432Node.
  auto parts = SplitKeyPath(p);
  if (parts.empty() || !EqualsNoCase(parts[0], u"Software")) return p;
  // A path that already names the node is left alone, so it is not inserted twice. Otherwise
  // "Software\Foo" becomes "Software\Wow6432Node\Foo".
  if (parts.size() > 1 && EqualsNoCase(parts[1], u"Wow6432Node")) return p;
  Text out = parts[0] + u"\\Wow6432Node";
  for (std::size_t i = 1; i < parts.size(); ++i) out += u"\\" + parts[i];
  return out;
}

// The caller must hold the mutex, as Find takes no lock. An empty path gives the root node, which
// is created on first use even for a lookup.
MemoryRegistry::Node* MemoryRegistry::Find(RegRoot root, TextView realPath, bool create) {
  auto& top = roots_[root];
  if (!top) top = std::make_unique<Node>();
  Node* node = top.get();
  for (const auto& part : SplitKeyPath(realPath)) {
    auto& child = node->children[ToLower(part)];
    if (!child) {
      if (!create) {
        // operator[] has just added an empty entry, which must go again or a failed lookup would
        // leave a null child in the tree.
        node->children.erase(ToLower(part));
        return nullptr;
      }
      child = std::make_unique<Node>();
      child->name = part;
    }
    node = child.get();
  }
  return node;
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
  if (status) *status = reg::kSuccess;
  return std::make_unique<Key>(*this, *node);
}

std::int32_t MemoryRegistry::DeleteKey(RegRoot root, TextView path, std::uint32_t access) {
  std::lock_guard lock(mutex_);
  const auto parts = SplitKeyPath(RealPath(root, path, access));
  if (parts.empty()) return reg::kAccessDenied;
  Text parent;
  // For "A\B\C" the parent is "A\B". For a single part it is empty, and Find then gives the root.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent += (i ? u"\\" : u"") + parts[i];
  Node* node = Find(root, parent, false);
  if (!node) return reg::kFileNotFound;
  // The node owns its children, so the whole subtree goes with it.
  return node->children.erase(ToLower(parts.back())) ? reg::kSuccess : reg::kFileNotFound;
}

void MemoryRegistry::Put(RegRoot root, TextView path, TextView name, std::uint32_t type, const std::string& data) {
  std::lock_guard lock(mutex_);
  Node* node = Find(root, path, true);
  node->values[ToLower(name)] = {Text(name), RegValue{type, data}};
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
