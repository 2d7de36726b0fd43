// The scanned machine in memory: files and folders by Windows path (case-insensitive, listed in
// the order they were added), executables with their type and version block, shortcuts with
// their targets, and the OS facts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/executables.h"
#include "platform/machine_files.h"
#include "platform/os_info.h"

namespace vq {

class FakeMachineFiles final : public MachineFiles {
 public:
  void SetSpecialFolder(int csidl, TextView path) { special_[csidl] = Text(path); }
  // Adds a file and every folder above it.
  void AddFile(TextView path);
  void AddFolder(TextView path);

  Text SpecialFolder(int csidl) override;
  bool FileExists(TextView path) override;
  bool ListFolder(TextView folder, std::vector<FolderEntry>& entries) override;

  // How often each path was looked up, lower-cased.
  std::unordered_map<Text, int> existsCalls;

 private:
  struct Folder {
    std::vector<FolderEntry> entries;
  };
  void AddEntry(TextView path, bool isFolder);

  std::map<int, Text> special_;
  std::unordered_map<Text, bool> entries_;   // lower-cased path -> is a folder
  std::unordered_map<Text, Folder> folders_; // lower-cased folder path
};

class FakeExecutables final : public Executables {
 public:
  void SetBinaryType(TextView path, std::uint32_t type) { types_[ToLower(path)] = type; }
  void SetVersionBlock(TextView path, std::string block) { blocks_[ToLower(path)] = std::move(block); }
  void SetShortcutTarget(TextView shortcut, TextView target) { targets_[ToLower(shortcut)] = Text(target); }

  std::optional<std::uint32_t> QueryBinaryType(TextView path) override;
  std::unique_ptr<VersionResource> LoadVersionInfo(TextView path) override;
  Text GetShortcutsTargetPath(TextView shortcutPath) override;

  // How often each file was opened by any of the three queries, lower-cased.
  std::unordered_map<Text, int> reads;

 private:
  std::unordered_map<Text, std::uint32_t> types_;
  std::unordered_map<Text, std::string> blocks_;
  std::unordered_map<Text, Text> targets_;
};

class FakeOsInfo final : public OsInfo {
 public:
  int architecture = processor_architecture::kAmd64;
  std::optional<OsVersionInfo> versionEx = OsVersionInfo{2, 1};
  std::optional<NtVersionNumbers> ntVersion = NtVersionNumbers{6, 1};
  int serverR2 = 0;
  int r2Queries = 0;

  int NativeProcessorArchitecture() override { return architecture; }
  std::optional<OsVersionInfo> QueryVersionEx() override { return versionEx; }
  std::optional<NtVersionNumbers> GetNtVersionNumbers() override { return ntVersion; }
  int ServerR2Metric() override {
    ++r2Queries;
    return serverR2;
  }
};

}  // namespace vq
