#include "platform/memory_registry.h"

#include <vector>

namespace vq {

struct MemoryRegistry::Node {
  Text name;  // as first written
  std::map<Text, std::unique_ptr<Node>> children;         // by lower-cased name
  std::map<Text, std::pair<Text, RegValue>> values;       // lower-cased name -> (name, value)
  std::uint64_t generation = 0;                           // changes whenever `children` does

  // Deep trees are taken apart in a loop: a destructor that recursed would overflow the stack.
  ~Node() {
    std::vector<std::unique_ptr<Node>> pending;
    for (auto& [name, child] : children) pending.push_back(std::move(child));
    children.clear();
    while (!pending.empty()) {
      std::unique_ptr<Node> node = std::move(pending.back());
      pending.pop_back();
      for (auto& [name, child] : node->children) pending.push_back(std::move(child));
      node->children.clear();
    }
  }
};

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
    auto it = node_.values.find(ToLower(name));
    if (it == node_.values.end()) return reg::kFileNotFound;
    if (it->second.second.data.size() > bufferBytes) return reg::kMoreData;
    out = it->second.second;
    return reg::kSuccess;
  }

  std::int32_t SetValue(TextView name, std::uint32_t type, const std::string& data) override {
    std::lock_guard lock(owner_.mutex_);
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
  std::map<Text, std::unique_ptr<Node>>::iterator cursor_;
  std::uint32_t cursorIndex_ = 0;
  std::uint64_t cursorGeneration_ = 0;
  bool cursorValid_ = false;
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
  if (parts.size() > 1 && EqualsNoCase(parts[1], u"Wow6432Node")) return p;
  Text out = parts[0] + u"\\Wow6432Node";
  for (std::size_t i = 1; i < parts.size(); ++i) out += u"\\" + parts[i];
  return out;
}

MemoryRegistry::Node* MemoryRegistry::Find(RegRoot root, TextView realPath, bool create) {
  auto& top = roots_[root];
  if (!top) top = std::make_unique<Node>();
  Node* node = top.get();
  const auto parts = SplitKeyPath(realPath);
  if (parts.size() > kMaxKeyDepth) return nullptr;
  for (const auto& part : parts) {
    const Text folded = ToLower(part);
    auto it = node->children.find(folded);
    if (it == node->children.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<Node>();
      child->name = part;
      it = node->children.emplace(folded, std::move(child)).first;
      ++node->generation;
    }
    node = it->second.get();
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
  if (!node->children.erase(ToLower(parts.back()))) return reg::kFileNotFound;
  ++node->generation;
  return reg::kSuccess;
}

void MemoryRegistry::Put(RegRoot root, TextView path, TextView name, std::uint32_t type, const std::string& data) {
  std::lock_guard lock(mutex_);
  if (Node* node = Find(root, path, true)) node->values[ToLower(name)] = {Text(name), RegValue{type, data}};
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
