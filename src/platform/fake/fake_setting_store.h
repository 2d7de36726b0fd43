// A setting store in memory whose changes can be refused, as a full disk or a store folder
// without write access refuses them: reads go on, every change fails and changes nothing. With
// `only` set, only changes of the value of that name are refused.
#pragma once

#include <atomic>

#include "platform/memory_setting_store.h"

namespace vq {

class RefusingSettingStore final : public SettingStore {
 public:
  bool KeyExists(TextView path) override { return tree.KeyExists(path); }
  std::int32_t CreateKey(TextView path, bool* created) override {
    if (!refuse || !only.empty() || tree.KeyExists(path)) return tree.CreateKey(path, created);
    return reg::kAccessDenied;
  }
  std::int32_t QueryValue(TextView path, TextView name, RegValue& out) override {
    return tree.QueryValue(path, name, out);
  }
  std::int32_t SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) override {
    return Refused(name) ? reg::kAccessDenied : tree.SetValue(path, name, type, data);
  }
  std::int32_t DeleteValue(TextView path, TextView name) override {
    return Refused(name) ? reg::kAccessDenied : tree.DeleteValue(path, name);
  }

  MemorySettingStore tree;
  std::atomic<bool> refuse{true};
  Text only;

 private:
  bool Refused(TextView name) const { return refuse && (only.empty() || name == only); }
};

}  // namespace vq
