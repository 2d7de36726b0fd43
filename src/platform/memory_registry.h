// A registry held in memory: the tests' registry, and the tree the Wine-prefix backend fills
// from a prefix's registry files. Key and value names are case-insensitive; subkeys enumerate in
// case-insensitive name order as on Windows. With `win64` set, the 32-bit view of
// HKEY_LOCAL_MACHINE\Software is Software\Wow6432Node; without it there is one view.
#pragma once

#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <vector>

#include "platform/registry.h"

namespace vq {

class MemoryRegistry final : public Registry {
 public:
  // Windows' own limit of key levels below a root; deeper keys cannot be created or opened.
  static constexpr std::size_t kMaxKeyDepth = 512;

  explicit MemoryRegistry(bool win64 = true);
  ~MemoryRegistry() override;

  std::unique_ptr<RegistryKey> OpenKey(RegRoot root, TextView path, std::uint32_t access,
                                       std::int32_t* status = nullptr) override;
  std::unique_ptr<RegistryKey> CreateKey(RegRoot root, TextView path, std::uint32_t access,
                                         std::int32_t* status = nullptr) override;
  std::int32_t DeleteKey(RegRoot root, TextView path, std::uint32_t access) override;

  // Direct set-up, bypassing views: `path` is the key's real location. A key deeper than
  // kMaxKeyDepth is not created.
  void Put(RegRoot root, TextView path, TextView name, std::uint32_t type, const std::string& data);
  void PutText(RegRoot root, TextView path, TextView name, TextView text);
  void PutDword(RegRoot root, TextView path, TextView name, std::uint32_t value);
  void PutKey(RegRoot root, TextView path);

  bool win64() const { return win64_; }

  struct Node;

  // Fills the tree from a file's keys and values, in the file's order, under the registry's
  // lock for its whole life and without a handle per key: each key's path is walked on from
  // the part it shares with the key before it. Paths are real locations, as for Put.
  class Loader {
   public:
    Loader(MemoryRegistry& registry, RegRoot root);
    // The key the following values go to, created when missing. False, and no key, when it
    // is deeper than kMaxKeyDepth.
    bool Key(TextView path);
    // A value of that key (none without a key).
    void Value(TextView name, std::uint32_t type, std::string_view data);
    // A text value: the text's UTF-16LE bytes with their terminator.
    void TextValue(TextView name, std::uint32_t type, TextView text);

   private:
    MemoryRegistry& registry_;
    std::lock_guard<std::mutex> lock_;
    Node* root_;
    Node* key_ = nullptr;
    Text path_;  // the last key's path
    // The end of each name in path_ and the key it names.
    std::vector<std::pair<std::size_t, Node*>> along_;
  };

 private:
  class Key;
  Node* Find(RegRoot root, TextView realPath, bool create);
  Node* Walk(Node& from, TextView path, bool create);
  // The subkey `name` of `parent`; created when missing with `create`, else null.
  Node* Child(Node& parent, TextView name, bool create);
  Node* Root(RegRoot root);
  Node* NewNode(TextView name);
  // A copy of `units` or `bytes` in the arena.
  TextView Keep(TextView units);
  std::string_view Keep(std::string_view bytes);
  // The UTF-16LE bytes of `text` and its terminator, in the arena.
  std::string_view KeepTextBytes(TextView text);
  // Sets a value to bytes already in the arena.
  void Set(Node& node, TextView name, std::uint32_t type, std::string_view kept);
  // The path itself, or the 32-bit view's path in a buffer kept until the next call.
  TextView RealPath(RegRoot root, TextView path, std::uint32_t access);

  bool win64_;
  std::mutex mutex_;
  // Holds the whole tree; nothing is given back before the registry goes (a value written
  // again or a key deleted leaves its old bytes here), which suits a tree filled once from
  // files and then read.
  std::pmr::monotonic_buffer_resource arena_;
  std::map<RegRoot, Node*> roots_;
  Text realPath_;
  // The parent of the last key found, by its real path as asked; cleared when a key goes.
  Node* lastParent_ = nullptr;
  RegRoot lastRoot_{};
  Text lastParentPath_;
};

}  // namespace vq
