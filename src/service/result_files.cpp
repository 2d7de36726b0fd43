/*
 * Keeps the hide list and the result list on disk as small XML files and hands out the lock that
 * guards changes to them. A save goes through SaveList with a fill function for the record type; a
 * load parses the file, turns each child of the root into a record and replaces the list in memory
 * with one Assign. Exceptions met while saving, loading or asking for a folder end there as false,
 * an empty list or an empty text. Savers and loaders do not take the lock, so holding it around
 * them is up to the caller. The files lie in the data folder but the lock belongs to the shared
 * one.
 */
#include "service/result_files.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "base/files.h"
#include "base/xml.h"
#include "platform/platform.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHideFile = "XMLTEST.xml";
constexpr const char* kResultsFile = "XMLTESTAll.xml";

// Number of CountedLock objects alive in this process. Atomic, so a thread other than the holder's
// can ask.
std::atomic<int> g_locksHeldHere{0};

// A data folder lock of this process, counted while held.
class CountedLock final : public FileLock {
 public:
  // Takes a lock that is already held, so a failed attempt is not counted.
  explicit CountedLock(std::unique_ptr<FileLock> lock) : lock_(std::move(lock)) { ++g_locksHeldHere; }
  // The file lock goes before the count. In the other order another thread could read 0 while this
  // process still holds the lock, and then wait for it.
  ~CountedLock() override {
    lock_.reset();
    --g_locksHeldHere;
  }

 private:
  std::unique_ptr<FileLock> lock_;
};

// Empty when the platform has no paths. Callers test for that before adding a file name, since an
// empty folder joined with a name is a path relative to the working directory.
fs::path DataFolderPath() {
  AppPaths* paths = CurrentPlatform().paths;
  return paths ? paths->DataFolder() : fs::path();
}

fs::path SharedDataFolderPath() {
  AppPaths* paths = CurrentPlatform().paths;
  return paths ? paths->SharedDataFolder() : fs::path();
}

// Writes one "presion" element per item below a "Velquist" root. The file is replaced only
// once the new one is complete, so a failed save keeps what the user had.
template <typename T, typename Fill>
bool SaveList(const char* fileName, const std::vector<T>& items, Fill fill) {
  try {
    const fs::path folder = DataFolderPath();
    if (folder.empty()) return false;
    std::error_code ec;
    // The overload with an error code does not throw when the folder cannot be made; the answer
    // comes from the removal or the save below.
    fs::create_directories(folder, ec);
    const fs::path file = folder / fileName;
    // No empty root is written, because a missing file loads as an empty list anyway.
    if (items.empty()) return RemoveFile(file);

    xml::Document doc;
    xml::Element root = doc.CreateRoot(u"Velquist");
    for (const T& item : items) fill(root.AppendChild(u"presion"), item);
    return doc.Save(file);
  } catch (...) {
    return false;
  }
}

// The parsed file, or nothing when it is missing, cannot be read or does not parse (the file
// stays in every case).
std::optional<xml::Document> LoadFile(const fs::path& file) {
  if (file.empty()) return std::nullopt;
  const FileRead read = ReadWholeFile(file, kDataFileReadLimit);
  if (!read.ok()) return std::nullopt;
  xml::Document doc;
  if (!doc.Parse(read.bytes)) return std::nullopt;
  return doc;
}

std::size_t CountChildren(const xml::Element& e) {
  std::size_t n = 0;
  for ([[maybe_unused]] xml::Element child : e.Children()) ++n;
  return n;
}

// Writes all six fields, empty ones too. LoadHiddenVersions takes an entry with five or fewer
// children for the older layout, so leaving out an empty field would cost the user the file.
void FillHidden(xml::Element e, const HiddenVersionEntry& entry) {
  e.AppendChild(u"Version", entry.Version);
  e.AppendChild(u"Name", entry.Name);
  e.AppendChild(u"BetaVersion", entry.BetaVersion);
  e.AppendChild(u"StabVersion", entry.StabVersion);
  e.AppendChild(u"BetaSet", ToText(entry.BetaSet));
  e.AppendChild(u"StabSet", ToText(entry.StabSet));
}

void FillResult(xml::Element e, const UpdateResult& result) {
  e.AppendChild(u"Version", result.Version);
  e.AppendChild(u"UpVersion", result.UpVersion);
  e.AppendChild(u"Name", result.Name);
  e.AppendChild(u"Icon", result.Icon);
  e.AppendChild(u"ID", result.ID);
  e.AppendChild(u"unstall", result.unstall);
  // Folded to one digit: an IsBeta of 7 is saved as 1 and reads back as 1.
  e.AppendChild(u"IsBeta", result.IsBeta != 0 ? u"1" : u"0");
  e.AppendChild(u"nPlatform", ToText(result.nPlatform));
}

// Fields are matched by exact name, so their order is free, unknown ones are skipped and a
// repeated one keeps its last value.
HiddenVersionEntry ReadHidden(const xml::Element& e) {
  HiddenVersionEntry entry;
  for (xml::Element field : e.Children()) {
    const Text name = field.Name();
    if (name == u"Version") entry.Version = field.GetText();
    else if (name == u"Name") entry.Name = field.GetText();
    else if (name == u"BetaVersion") entry.BetaVersion = field.GetText();
    else if (name == u"StabVersion") entry.StabVersion = field.GetText();
    else if (name == u"BetaSet") entry.BetaSet = ParseLeadingInt(field.GetText());
    else if (name == u"StabSet") entry.StabSet = ParseLeadingInt(field.GetText());
  }
  return entry;
}

// IsBeta and nPlatform are read by different rules: any IsBeta text but exactly "0" gives 1, even
// " 0" or an empty element, while nPlatform takes the leading number, so " 7 " gives 7 and "x1"
// gives 0.
UpdateResult ReadResult(const xml::Element& e) {
  UpdateResult result;  // State: shown, rebuilt from the hide list by the results window
  for (xml::Element field : e.Children()) {
    const Text name = field.Name();
    if (name == u"Version") result.Version = field.GetText();
    else if (name == u"UpVersion") result.UpVersion = field.GetText();
    else if (name == u"Name") result.Name = field.GetText();
    else if (name == u"Icon") result.Icon = field.GetText();
    else if (name == u"ID") result.ID = field.GetText();
    else if (name == u"unstall") result.unstall = field.GetText();
    else if (name == u"IsBeta") result.IsBeta = field.GetText() == u"0" ? 0 : 1;
    else if (name == u"nPlatform") result.nPlatform = ParseLeadingInt(field.GetText());
  }
  return result;
}

}  // namespace

Text GetDataFolder() {
  try {
    return DataFolderPath().u16string();
  } catch (...) {
    return {};  // a folder name that is not valid in the file system's encoding
  }
}

Text GetSharedDataFolder() {
  try {
    return SharedDataFolderPath().u16string();
  } catch (...) {
    return {};
  }
}

bool SaveHiddenVersions(const std::vector<HiddenVersionEntry>& entries) {
  return SaveList(kHideFile, entries, FillHidden);
}

bool SaveUpdateResults(const std::vector<UpdateResult>& results) {
  return SaveList(kResultsFile, results, FillResult);
}

void LoadHiddenVersions() {
  std::vector<HiddenVersionEntry> entries;
  try {
    const fs::path folder = DataFolderPath();
    const fs::path file = folder.empty() ? fs::path() : folder / kHideFile;
    if (std::optional<xml::Document> doc = LoadFile(file)) {
      for (xml::Element e : doc->Root().Children()) {
        // Tested on each entry, not just the first. With entries of six, five and six fields, the
        // first is kept, the second removes the file and the third is not read.
        if (CountChildren(e) <= 5) {
          // An older layout: drop the file so the next save writes the current one.
          RemoveFile(file);
          break;
        }
        HiddenVersionEntry entry = ReadHidden(e);
        if (!entry.Name.empty()) entries.push_back(std::move(entry));
      }
    }
  } catch (...) {
  }
  // Outside the try, so the list is replaced on every path: after an exception it holds the
  // entries read until then, and without a file it becomes empty.
  HideList().Assign(std::move(entries));
}

// Unlike the hide file there is no layout test here: an entry with fewer fields keeps the defaults
// for the rest.
void LoadUpdateResults() {
  std::vector<UpdateResult> results;
  try {
    const fs::path folder = DataFolderPath();
    if (std::optional<xml::Document> doc = LoadFile(folder.empty() ? fs::path() : folder / kResultsFile)) {
      for (xml::Element e : doc->Root().Children()) {
        UpdateResult result = ReadResult(e);
        if (!result.Name.empty()) results.push_back(std::move(result));
      }
    }
  } catch (...) {
  }
  ResultList().Assign(std::move(results));
}

// A null result has two meanings, told apart by `error`: filled in when locking failed, empty when
// `stop` ended the wait.
std::unique_ptr<FileLock> LockDataFolder(const std::function<void()>& onWaiting, const std::function<bool()>& stop,
                                         std::string& error) {
  // One lock for all the user's data: the machines share the store and the catalogue.
  const auto folder = SharedDataFolderPath();
  if (folder.empty()) {
    error = "the data folder is unknown";
    return nullptr;
  }
  const auto path = DataFolderLockPath(folder);
  auto lock = LockFile(path, LockWait::No, error);
  if (lock) return std::make_unique<CountedLock>(std::move(lock));
  // Null without an error means that another holder has the lock; only then is waiting of use.
  if (!error.empty()) return nullptr;
  if (onWaiting) onWaiting();
  // Polled rather than blocking, so a cancel is taken while waiting.
  while (!(lock = LockFile(path, LockWait::No, error)) && error.empty()) {
    // Asked only after a failed attempt, so a lock that has just become free wins over a cancel.
    // The sleep below sets how late a cancel is noticed, about 100 ms.
    if (stop && stop()) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return lock ? std::make_unique<CountedLock>(std::move(lock)) : nullptr;
}

// Tells about the process, not the calling thread, and only for the moment of the call.
bool DataFolderLockedHere() { return g_locksHeldHere.load() > 0; }

}  // namespace vq
