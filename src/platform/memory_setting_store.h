// A setting store held in memory: the tests' store, and the tree the Linux file backend reads
// its file into and writes back from.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/setting_store.h"

namespace vq {

class MemorySettingStore final : public SettingStore {
 public:
  struct Node {
    Text name;                                        // as first written
    std::map<Text, Node> children;                    // by lower-cased name
    std::map<Text, std::pair<Text, RegValue>> values;  // lower-cased name -> (name, value)
  };

  bool KeyExists(TextView path) override;
  std::int32_t CreateKey(TextView path, bool* created) override;
  std::int32_t QueryValue(TextView path, TextView name, RegValue& out) override;
  std::int32_t SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) override;
  std::int32_t DeleteValue(TextView path, TextView name) override;

  // The whole tree, for callers that save or load it; not locked, so only for a store that
  // one thread owns.
  Node& root() { return root_; }
  const Node& root() const { return root_; }

 private:
  Node* Find(TextView path, bool create, bool* created = nullptr);

  std::mutex mutex_;
  Node root_;
};

}  // namespace vq
