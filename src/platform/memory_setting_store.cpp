/*
 * Keeps settings in a tree of nodes, where each operation takes the mutex, walks down from the
 * root with Find and works on the node it reaches. Keys and values are matched by lower-cased
 * name. Only CreateKey adds keys, so a key has to be created before SetValue can succeed on it.
 */
#include "platform/memory_setting_store.h"

namespace vq {

// Does not lock, so the caller must hold mutex_ for as long as it uses the returned node. An empty
// path gives the root.
MemorySettingStore::Node* MemorySettingStore::Find(TextView path, bool create, bool* created) {
  if (created) *created = false;
  Node* node = &root_;
  for (const auto& part : SplitKeyPath(path)) {
    const Text lower = ToLower(part);
    auto it = node->children.find(lower);
    if (it == node->children.end()) {
      if (!create) return nullptr;
      it = node->children.emplace(lower, Node{part, {}, {}}).first;
      // Set when at least one part was new: with A present, creating A\B\C adds two nodes and
      // reports true.
      if (created) *created = true;
    }
    node = &it->second;
  }
  return node;
}

bool MemorySettingStore::KeyExists(TextView path) {
  std::lock_guard lock(mutex_);
  return Find(path, false) != nullptr;
}

std::int32_t MemorySettingStore::CreateKey(TextView path, bool* created) {
  std::lock_guard lock(mutex_);
  Find(path, true, created);
  return reg::kSuccess;
}

std::int32_t MemorySettingStore::QueryValue(TextView path, TextView name, RegValue& out) {
  std::lock_guard lock(mutex_);
  const Node* node = Find(path, false);
  if (!node) return reg::kFileNotFound;
  auto it = node->values.find(ToLower(name));
  if (it == node->values.end()) return reg::kFileNotFound;
  out = it->second.second;
  return reg::kSuccess;
}

std::int32_t MemorySettingStore::SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) {
  std::lock_guard lock(mutex_);
  Node* node = Find(path, false);
  if (!node) return reg::kFileNotFound;
  // An existing entry is left alone here, so the first spelling of the name survives; the next
  // line replaces type and data in both cases.
  auto [it, inserted] = node->values.try_emplace(ToLower(name), Text(name), RegValue{});
  it->second.second = RegValue{type, std::string(data)};
  return reg::kSuccess;
}

std::int32_t MemorySettingStore::DeleteValue(TextView path, TextView name) {
  std::lock_guard lock(mutex_);
  Node* node = Find(path, false);
  if (!node) return reg::kFileNotFound;
  return node->values.erase(ToLower(name)) ? reg::kSuccess : reg::kFileNotFound;
}

}  // namespace vq
