// Program folders below one test sandbox folder.
#pragma once

#include "platform/app_paths.h"

namespace vq {

// Builds each program folder from one root, with the rule folder and the default resource folder
// both at "program" beside the executable. A resource folder set by the test takes precedence over
// that default. With no root, the data and rule folders stay empty, which callers read as unknown,
// instead of becoming relative paths.
class FakeAppPaths final : public AppPaths {
 public:
  explicit FakeAppPaths(std::filesystem::path root = {}) : root_(std::move(root)) {}
  void SetRoot(std::filesystem::path root) { root_ = std::move(root); }

  std::filesystem::path ExecutablePath() override { return root_ / "program" / "velquist.exe"; }
  std::filesystem::path DataFolder() override { return root_.empty() ? root_ : root_ / "appdata" / "Tessevant" / "Velquist"; }
  std::filesystem::path RuleFolder() override { return root_.empty() ? root_ : root_ / "program"; }
  std::filesystem::path ResourceFolder() override { return resources_.empty() ? root_ / "program" : resources_; }
  void SetResourceFolder(std::filesystem::path folder) { resources_ = std::move(folder); }

 private:
  std::filesystem::path root_;
  std::filesystem::path resources_;
};

}  // namespace vq
