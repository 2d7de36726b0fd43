// The Linux setting store: one text file, changed under an advisory lock (setting_store_file.h).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <mutex>
#include <system_error>

#include "base/files.h"
#include "platform/app_paths.h"
#include "platform/linux/setting_store_file.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Holds an exclusive flock on the lock file for its lifetime.
class FileLock {
 public:
  explicit FileLock(const fs::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int rc;
    do rc = ::flock(fd_, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Temporary file, fsync, rename: a crash leaves the old file or the new one, never a mix.
// Only called under the lock, so the temporary name needs no more than the process id.
bool ReplaceFile(const fs::path& file, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path temp = file;
  temp += ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

class FileSettingStore final : public SettingStore {
 public:
  explicit FileSettingStore(fs::path file) : file_(std::move(file)) {
    lockFile_ = file_;
    lockFile_ += ".lock";
  }

  bool KeyExists(TextView path) override {
    MemorySettingStore tree;
    Load(tree, false);
    return tree.KeyExists(path);
  }

  std::int32_t QueryValue(TextView path, TextView name, RegValue& out) override {
    MemorySettingStore tree;
    Load(tree, false);
    return tree.QueryValue(path, name, out);
  }

  std::int32_t CreateKey(TextView path, bool* created) override {
    for (const auto& part : SplitKeyPath(path))
      if (!IsStorableKeyName(part)) return reg::kInvalidParameter;
    bool isNew = false;
    const std::int32_t status = Change([&](MemorySettingStore& tree, bool& changed) {
      tree.CreateKey(path, &isNew);
      changed = isNew;
      return reg::kSuccess;
    });
    if (created) *created = status == reg::kSuccess && isNew;
    return status;
  }

  std::int32_t SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) override {
    return Change([&](MemorySettingStore& tree, bool& changed) {
      RegValue old;
      changed = !(tree.QueryValue(path, name, old) == reg::kSuccess && old.type == type && old.data == data);
      return changed ? tree.SetValue(path, name, type, data) : reg::kSuccess;
    });
  }

  std::int32_t DeleteValue(TextView path, TextView name) override {
    return Change([&](MemorySettingStore& tree, bool& changed) {
      const std::int32_t status = tree.DeleteValue(path, name);
      changed = status == reg::kSuccess;
      return status;
    });
  }

 private:
  // Reads the file into an empty tree. A file that is there but cannot be read or parsed is
  // moved aside (under the lock, after reading it once more) and the tree stays empty.
  void Load(MemorySettingStore& tree, bool locked) {
    if (file_.empty()) return;
    std::error_code ec;
    if (!fs::exists(file_, ec) && !ec) return;
    const auto bytes = ReadFileBytes(file_);
    if (bytes && ParseSettingStoreFile(*bytes, tree)) return;
    tree.root() = {};
    if (locked) {
      MoveAside();
      return;
    }
    FileLock lock(lockFile_);
    if (!lock.held()) return;
    Load(tree, true);
  }

  void MoveAside() {
    static std::atomic<bool> reported{false};
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    fs::path aside = file_;
    aside += ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) {
      aside = file_;
      aside += ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
    }
    const bool moved = ::rename(file_.c_str(), aside.c_str()) == 0;
    if (reported.exchange(true)) return;
    if (moved)
      std::cerr << "velquist: the setting store " << file_.string() << " could not be read; it was kept as "
                << aside.string() << " and the settings start empty\n";
    else
      std::cerr << "velquist: the setting store " << file_.string()
                << " could not be read nor moved aside; the settings start empty\n";
  }

  // One change: lock, read the file as it is now, change, write back when anything changed.
  template <typename ChangeFn>
  std::int32_t Change(ChangeFn change) {
    if (file_.empty()) return reg::kAccessDenied;
    std::lock_guard inProcess(mutex_);
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    FileLock lock(lockFile_);
    if (!lock.held()) return reg::kAccessDenied;
    MemorySettingStore tree;
    Load(tree, true);
    bool changed = false;
    const std::int32_t status = change(tree, changed);
    if (status != reg::kSuccess || !changed) return status;
    return ReplaceFile(file_, FormatSettingStoreFile(tree.root())) ? reg::kSuccess : reg::kAccessDenied;
  }

  fs::path file_;
  fs::path lockFile_;
  std::mutex mutex_;  // flock orders processes; this orders the threads of one process
};

}  // namespace

std::unique_ptr<SettingStore> OpenFileSettingStore(fs::path file) {
  return std::make_unique<FileSettingStore>(std::move(file));
}

SettingStore& NativeSettingStore() {
  // Beside the program's data folder: $XDG_CONFIG_HOME/Tessevant/SettingStore.reg.
  static const auto store = [] {
    const fs::path data = NativeAppPaths().DataFolder();
    return OpenFileSettingStore(data.empty() ? fs::path() : data.parent_path() / "SettingStore.reg");
  }();
  return *store;
}

}  // namespace vq
