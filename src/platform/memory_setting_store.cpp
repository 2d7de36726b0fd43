#include "platform/memory_setting_store.h"

namespace vq {

bool IsStorableKeyPath(TextView path) {
  if (path.size() > store_limits::kMaxKeyDepth * (store_limits::kMaxKeyNameLength + 1)) return false;
  const auto parts = SplitKeyPath(path);
  if (parts.size() > store_limits::kMaxKeyDepth) return false;
  for (const auto& part : parts)
    if (part.size() > store_limits::kMaxKeyNameLength) return false;
  return true;
}

bool IsStorableValue(TextView name, std::size_t bytes) {
  return name.size() <= store_limits::kMaxValueNameLength && bytes <= store_limits::kMaxValueBytes;
}

MemorySettingStore::Node* MemorySettingStore::Find(TextView path, bool create, bool* created) {
  if (created) *created = false;
  if (!IsStorableKeyPath(path)) return nullptr;
  Node* node = &root_;
  for (const auto& part : SplitKeyPath(path)) {
    const Text lower = ToLower(part);
    auto it = node->children.find(lower);
    if (it == node->children.end()) {
      if (!create) return nullptr;
      it = node->children.emplace(lower, Node{part, {}, {}}).first;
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
  return Find(path, true, created) ? reg::kSuccess : reg::kInvalidParameter;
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
  if (!IsStorableValue(name, data.size())) return reg::kInvalidParameter;
  std::lock_guard lock(mutex_);
  Node* node = Find(path, false);
  if (!node) return reg::kFileNotFound;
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
