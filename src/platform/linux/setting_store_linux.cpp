// The Linux setting store: one text file, changed under an advisory lock (setting_store_file.h).
// The parsed file is kept and read again only when the file changed.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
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

class FileSettingStore final : public SettingStore {
 public:
  explicit FileSettingStore(fs::path file) : file_(std::move(file)) {
    lockFile_ = file_;
    lockFile_ += ".lock";
  }

  bool KeyExists(TextView path) override {
    std::lock_guard inProcess(mutex_);
    return Refresh(false) == reg::kSuccess && tree_.KeyExists(path);
  }

  std::int32_t QueryValue(TextView path, TextView name, RegValue& out) override {
    std::lock_guard inProcess(mutex_);
    if (const std::int32_t status = Refresh(false); status != reg::kSuccess) return status;
    return tree_.QueryValue(path, name, out);
  }

  std::int32_t CreateKey(TextView path, bool* created) override {
    if (created) *created = false;
    if (!IsStorableKeyPath(path)) return reg::kInvalidParameter;
    for (const auto& part : SplitKeyPath(path))
      if (!IsStorableKeyName(part)) return reg::kInvalidParameter;
    bool isNew = false;
    const std::int32_t status = Change([&](MemorySettingStore& tree, bool& changed) {
      const std::int32_t created = tree.CreateKey(path, &isNew);
      changed = isNew;
      return created;
    });
    if (created) *created = status == reg::kSuccess && isNew;
    return status;
  }

  std::int32_t SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) override {
    if (!IsStorableValue(name, data.size())) return reg::kInvalidParameter;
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
  // Brings tree_ in line with the file, reading it only when it changed since it was last
  // read. A missing file is an empty store. A file that cannot be read is an error that changes
  // nothing; only bytes that were read and are no store file are moved aside, and only under
  // the lock (a reader without it asks for it and looks again).
  std::int32_t Refresh(bool locked) {
    if (file_.empty()) {
      tree_.root() = {};
      return reg::kSuccess;
    }
    const std::string stamp = FileStamp(file_);
    if (loaded_ && !stamp.empty() && stamp == stamp_) return reg::kSuccess;
    FileRead read = ReadWholeFile(file_, kSettingStoreReadLimit);
    if (read.status == ReadStatus::kMissing) {
      tree_.root() = {};
      stamp_.clear();
      loaded_ = true;
      skipped_ = false;
      return reg::kSuccess;
    }
    if (!read.ok()) {
      loaded_ = false;
      ReportOnce(unreadableReported_, "velquist: the setting store " + file_.string() + " cannot be read (" +
                                          Reason(read) + "); nothing was changed\n");
      return kStoreReadFailed;
    }
    MemorySettingStore fresh;
    bool skipped = false;
    if (ParseSettingStoreFile(read.bytes, fresh, &skipped)) {
      tree_.root() = std::move(fresh.root());
      stamp_ = std::move(read.stamp);
      loaded_ = true;
      skipped_ = skipped;
      if (skipped)
        ReportOnce(skippedReported_, "velquist: the setting store " + file_.string() +
                                         " holds keys or values beyond the store's bounds; they are passed over\n");
      return reg::kSuccess;
    }
    if (!locked) {
      FileLock lock(lockFile_);
      if (!lock.held()) return kStoreReadFailed;
      return Refresh(true);
    }
    MoveAside(".corrupt-", true);
    tree_.root() = {};
    stamp_.clear();
    loaded_ = true;
    skipped_ = false;
    return reg::kSuccess;
  }

  static std::string Reason(const FileRead& read) {
    switch (read.status) {
      case ReadStatus::kNotAFile: return "it is not a file";
      case ReadStatus::kTooLarge: return "it is larger than " + std::to_string(kSettingStoreReadLimit >> 20) + " MiB";
      default: return std::strerror(read.systemError);
    }
  }

  static void ReportOnce(std::atomic<bool>& reported, const std::string& message) {
    if (!reported.exchange(true)) std::cerr << message;
  }

  // Moves the file (or with !move copies it) to a free name with `suffix` and the time.
  void MoveAside(const char* suffix, bool move) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    fs::path aside = file_;
    aside += suffix + std::to_string(stamp);
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) {
      aside = file_;
      aside += suffix + std::to_string(stamp) + "-" + std::to_string(n);
    }
    bool kept = false;
    if (move) {
      kept = ::rename(file_.c_str(), aside.c_str()) == 0;
    } else {
      kept = fs::copy_file(file_, aside, ec) && !ec;
    }
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    if (!move) {
      if (kept) std::cerr << "velquist: the setting store as it was is kept as " << aside.string() << '\n';
    } else if (kept) {
      std::cerr << "velquist: the setting store " << file_.string() << " could not be read; it was kept as "
                << aside.string() << " and the settings start empty\n";
    } else {
      std::cerr << "velquist: the setting store " << file_.string()
                << " could not be read nor moved aside; the settings start empty\n";
    }
  }

  // One change: lock, bring the tree in line with the file, change, write back when anything
  // changed. A failed write leaves the file as it was, and the tree is read from it again.
  template <typename ChangeFn>
  std::int32_t Change(ChangeFn change) {
    if (file_.empty()) return reg::kAccessDenied;
    std::lock_guard inProcess(mutex_);
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    FileLock lock(lockFile_);
    if (!lock.held()) return reg::kAccessDenied;
    RemoveStaleTemporaryFiles(file_);  // of writers killed while they held the lock
    if (const std::int32_t status = Refresh(true); status != reg::kSuccess) return status;
    bool changed = false;
    const std::int32_t status = change(tree_, changed);
    if (status != reg::kSuccess || !changed) return status;
    if (skipped_) {
      // What was passed over leaves the file with this write: keep the file as it was.
      MoveAside(".oversized-", false);
      skipped_ = false;
    }
    if (!WriteFileAtomically(file_, FormatSettingStoreFile(tree_.root()), FileRights::kOwnerOnly)) {
      loaded_ = false;
      return reg::kAccessDenied;
    }
    stamp_ = FileStamp(file_);
    loaded_ = !stamp_.empty();
    return reg::kSuccess;
  }

  fs::path file_;
  fs::path lockFile_;
  std::mutex mutex_;  // flock orders processes; this orders the threads of one process
  MemorySettingStore tree_;  // the file as last read or written, while loaded_
  std::string stamp_;
  bool loaded_ = false;
  bool skipped_ = false;  // the file holds entries the tree left out
  std::atomic<bool> unreadableReported_{false};
  std::atomic<bool> skippedReported_{false};
};

}  // namespace

std::unique_ptr<SettingStore> OpenFileSettingStore(fs::path file) {
  return std::make_unique<FileSettingStore>(std::move(file));
}

std::unique_ptr<SettingStore> OpenSettingStoreFile(const fs::path& file) { return OpenFileSettingStore(file); }

SettingStore& NativeSettingStore() {
  // Beside the program's data folder: $XDG_CONFIG_HOME/Tessevant/SettingStore.reg.
  static const auto store = [] {
    const fs::path data = NativeAppPaths().DataFolder();
    return OpenFileSettingStore(data.empty() ? fs::path() : data.parent_path() / "SettingStore.reg");
  }();
  return *store;
}

}  // namespace vq
