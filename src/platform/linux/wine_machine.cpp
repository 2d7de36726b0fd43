#include "platform/linux/wine_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include "base/files.h"
#include "base/utf.h"
#include "platform/linux/host_executables.h"
#include "platform/linux/wine_registry_file.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Registry files of real prefixes are a few MiB, rarely some tens; more is no registry file.
constexpr std::uint64_t kMaxRegistryFileBytes = 128u << 20;

Text RegText(MemoryRegistry& registry, RegRoot root, TextView path, TextView name) {
  auto key = registry.OpenKey(root, path, reg::kRead);
  return key ? ReadRegText(*key, name, 1u << 16) : Text();
}

std::optional<std::uint32_t> RegDword(MemoryRegistry& registry, RegRoot root, TextView path, TextView name) {
  auto key = registry.OpenKey(root, path, reg::kRead);
  RegValue value;
  if (!key || key->QueryValue(name, 8, value) != reg::kSuccess || value.type != reg::kDword || value.data.size() != 4)
    return std::nullopt;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[i]);
  return v;
}

// Texts looked up by a view: no text is made for a lookup.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(TextView text) const { return std::hash<TextView>()(text); }
};
template <typename V>
using TextMap = std::unordered_map<Text, V, TextHash, std::equal_to<>>;

void AppendUtf8(std::string& out, TextView text) {
  // ASCII as it comes; from the first other character on, the full conversion.
  std::size_t i = 0;
  while (i < text.size() && text[i] < 0x80) ++i;
  std::size_t at = out.size();
  out.resize(at + i);
  for (std::size_t k = 0; k < i; ++k) out[at++] = static_cast<char>(text[k]);
  if (i < text.size()) out += Utf16ToUtf8(text.substr(i));
}

}  // namespace

fs::path DefaultWinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".wine";
}

class WineMachine::Impl final : public MachineFiles, public Executables, public OsInfo, public NativePathFinder {
 public:
  Impl(fs::path prefix, bool win64) : prefix_(std::move(prefix)), registry_(win64), win64_(win64) {}
  ~Impl() override {
    for (const OpenFolder& open : openFolders_) ::close(open.fd);
    for (const auto& [letter, real] : realDrives_)
      if (real.fd >= 0) ::close(real.fd);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  fs::path prefix_;
  MemoryRegistry registry_;
  bool win64_;
  Text user_;  // the profile folder name below C:\users

  // A native folder as listed once: its identity and entries in listing order, found by their
  // exact name or their lower-cased name. The names lie end to end in one text: a scan lists
  // thousands of them.
  struct Listed {
    std::size_t at = 0, size = 0;  // the name in NativeFolder::names
    bool isFolder = false;
    bool isLink = false;
  };
  struct NativeFolder {
    bool ok = false;
    FolderId id;
    std::string names;
    std::vector<Listed> entries;
    std::string_view Name(const Listed& e) const { return std::string_view(names).substr(e.at, e.size); }
    // Made on the first lookup by name, once the listing is complete: most folders of a search
    // are only listed, and most lookups find the name as written.
    mutable std::unordered_map<std::string_view, std::size_t> exact;
    mutable std::unordered_map<Text, std::size_t> folded;
    mutable bool indexed = false, foldedIndexed = false;
    const Listed* Find(TextView part) const {
      if (!indexed) {
        indexed = true;
        exact.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) exact.emplace(Name(entries[i]), i);
      }
      std::string name;
      AppendUtf8(name, part);
      auto it = exact.find(std::string_view(name));
      if (it != exact.end()) return &entries[it->second];
      if (!foldedIndexed) {
        foldedIndexed = true;
        folded.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) folded.try_emplace(ToLower(Utf8ToUtf16(Name(entries[i]))), i);
      }
      auto f = folded.find(ToLower(part));
      return f == folded.end() ? nullptr : &entries[f->second];
    }
    bool Has(std::string_view name) const {
      for (const Listed& e : entries)
        if (Name(e) == name) return true;
      return false;
    }
  };
  std::unordered_map<std::string, NativeFolder> folders_;
  std::unordered_map<std::string, std::string> realRoots_;
  std::unordered_map<char16_t, std::string> drives_;
  // A drive's real folder, and that folder open: its files are opened relative to it.
  struct RealDriveFolder {
    std::string path;
    int fd = -1;
  };
  std::unordered_map<char16_t, RealDriveFolder> realDrives_;  // by lower-case drive letter
  std::vector<TextView> parts_;
  std::string shortcutBytes_;  // each shortcut's bytes in turn
  std::string window_;         // each executable's headers in turn
  std::string exact_;          // the last exact path made
  TextMap<std::string> searchTrees_;  // per search root, its real folder
  TextMap<std::string> resolved_;     // Windows paths found in the listings

  const NativeFolder& Listing(const std::string& native) {
    auto [it, added] = folders_.try_emplace(native);
    if (added) {
      const auto [parent, nameAt] = OpenParent(native);
      KeepOpen(it->first, ReadFolder(native, parent, nameAt, it->second));
    }
    return it->second;
  }

  // The folder listed last and the listed folders above it stay open: a search lists a folder's
  // sub-folders and reads its shortcuts right after listing it, and opening those relative to
  // their folder spares the walk down their whole paths.
  struct OpenFolder {
    const std::string* native;  // its key in folders_
    int fd;
  };
  std::vector<OpenFolder> openFolders_;  // each below the one before it

  void KeepOpen(const std::string& native, int fd) {
    while (!openFolders_.empty() && !Inside(native, *openFolders_.back().native)) {
      ::close(openFolders_.back().fd);
      openFolders_.pop_back();
    }
    if (fd >= 0) openFolders_.push_back({&native, fd});
  }

  // The open folder `native` is an entry of, and where the entry's name starts in it; -1 when
  // its folder is not open.
  std::pair<int, std::size_t> OpenParent(const std::string& native) const {
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == native.size()) return {-1, 0};
    for (auto open = openFolders_.rbegin(); open != openFolders_.rend(); ++open)
      if (open->native->size() == slash && native.compare(0, slash, *open->native) == 0) return {open->fd, slash + 1};
    return {-1, 0};
  }

  // The folder's entries; its descriptor, still open, or -1 when it could not be listed. It is
  // opened relative to `parent` when that is open (from `nameAt` on, `native` is its name there).
  static int ReadFolder(const std::string& native, int parent, std::size_t nameAt, NativeFolder& folder) {
    // O_DIRECTORY refuses anything else before it could block.
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    const int fd = parent >= 0 ? ::openat(parent, native.c_str() + nameAt, kFlags) : ::open(native.c_str(), kFlags);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
      folder.ok = true;
      folder.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    alignas(dirent64) char buffer[16 * 1024];
    for (ssize_t n; folder.ok && (n = ::getdents64(fd, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
        at += d->d_reclen;
        const std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        Listed entry{folder.names.size(), name.size(), d->d_type == DT_DIR, d->d_type == DT_LNK};
        folder.names += name;
        if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
          struct stat target {};
          entry.isFolder = ::fstatat(fd, d->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
          if (d->d_type == DT_UNKNOWN) {
            struct stat self {};
            entry.isLink = ::fstatat(fd, d->d_name, &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode);
          }
        }
        folder.entries.push_back(std::move(entry));
      }
    }
    if (folder.ok) return fd;
    ::close(fd);
    return -1;
  }


  fs::path Drive(char16_t letter) {
    const std::string name = std::string(1, static_cast<char>(letter)) + ":";
    const NativeFolder& devices = Listing((prefix_ / "dosdevices").string());
    if (devices.Has(name)) return prefix_ / "dosdevices" / name;
    if (letter == u'c' && !devices.ok) return prefix_ / "drive_c";
    return {};
  }

  // The drive's folder and the path's parts below it, "." and ".." resolved as Windows does.
  // The parts are views into `path`.
  bool Split(TextView path, std::string& drive, std::vector<TextView>& parts) {
    if (path.size() < 2 || path[1] != u':' || !IsAsciiLetter(path[0])) return false;
    const char16_t letter = ToLowerChar(path[0]);
    auto [known, added] = drives_.try_emplace(letter);
    if (added) known->second = Drive(letter).string();
    drive = known->second;
    if (drive.empty()) return false;
    std::size_t start = 2;
    while (start <= path.size()) {
      std::size_t end = start;
      while (end < path.size() && path[end] != u'\\' && path[end] != u'/') ++end;
      const TextView part = path.substr(start, end - start);
      if (part == u"..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != u".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
    return true;
  }

  // The native path with each part as written, below the drive's real folder, so that opening
  // it does not follow the drive's link each time; empty when the drive is unknown. Made in the
  // same room each time (a scan asks thousands of paths): good until the next call. The file
  // is opened relative to the drive's folder (exactFolder_, its parts from exactNameAt_ on).
  const std::string& ExactPath(TextView path) {
    std::string& native = exact_;
    exactFolder_ = -1;
    if (PlainExactPath(path, native)) return native;
    parts_.clear();
    native.clear();
    if (!Split(path, native, parts_)) {
      native.clear();
      return native;
    }
    const RealDriveFolder& real = RealDrive(path[0], native);
    native.reserve(real.path.size() + 2 * path.size());
    native = real.path;
    for (const TextView part : parts_) {
      native.push_back('/');
      AppendUtf8(native, part);
    }
    if (!parts_.empty()) OpenBelow(real);
    return native;
  }
  int exactFolder_ = -1;
  std::size_t exactNameAt_ = 0;
  void OpenBelow(const RealDriveFolder& real) {
    exactFolder_ = real.fd;
    exactNameAt_ = real.path.size() + 1;
  }

  // The drive's real folder, found and opened once.
  const RealDriveFolder& RealDrive(char16_t letter, const std::string& drive) {
    auto [real, added] = realDrives_.try_emplace(ToLowerChar(letter));
    if (added) {
      std::error_code ec;
      real->second.path = fs::canonical(drive, ec).string();
      if (ec) real->second.path = drive;
      // Only a place to open files from: it is never read.
      real->second.fd = ::open(real->second.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    return real->second;
  }

  // A part of a plain path: not empty, not "." or "..".
  static bool IsPlainPart(TextView part) { return !part.empty() && part != u"." && part != u".."; }

  // A plain path in one pass: "X:" of a drive already found, then only "\\name" parts of
  // ASCII, none empty, "." or "..", and no "/": the drive's real folder and the parts as they
  // are, the separators turned. False (and `native` of no meaning) for any other path.
  bool PlainExactPath(TextView path, std::string& native) {
    if (path.size() < 4 || path[1] != u':' || path[2] != u'\\' || !IsAsciiLetter(path[0])) return false;
    const auto known = realDrives_.find(ToLowerChar(path[0]));
    if (known == realDrives_.end()) return false;  // the first path of a drive takes the long way
    const std::string& real = known->second.path;
    native.resize(real.size() + path.size() - 2);
    std::memcpy(native.data(), real.data(), real.size());
    char* out = native.data() + real.size();
    *out++ = '/';
    std::size_t partStart = 3;
    for (std::size_t i = 3; i < path.size(); ++i) {
      const char16_t c = path[i];
      if (c >= 0x80 || c == u'/' || c == 0) return false;
      if (c == u'\\') {
        if (!IsPlainPart(path.substr(partStart, i - partStart))) return false;
        partStart = i + 1;
      }
      *out++ = c == u'\\' ? '/' : static_cast<char>(c);
    }
    if (!IsPlainPart(path.substr(partStart))) return false;
    OpenBelow(known->second);
    return true;
  }

  // The native path of a Windows path through the folder listings, and whether its last part
  // was found there.
  std::string Resolve(TextView path, bool* found = nullptr) {
    if (found) *found = false;
    std::string native;
    bool present = true;
    // A folder's entries are resolved one after another: from the folder's own resolution,
    // a plain last name is one more step.
    const std::size_t sep = path.find_last_of(u"\\/");
    const TextView last = sep == TextView::npos ? TextView() : path.substr(sep + 1);
    auto parent = last.empty() || last == u"." || last == u".." ? resolved_.end() : resolved_.find(path.substr(0, sep));
    if (parent != resolved_.end()) {
      native = parent->second;
      const NativeFolder& folder = Listing(native);
      const Listed* entry = folder.Find(last);
      present = entry != nullptr;
      native.push_back('/');
      if (entry)
        native += folder.Name(*entry);
      else
        AppendUtf8(native, last);
    } else {
      std::vector<TextView> parts;
      parts.reserve(16);
      if (!Split(path, native, parts)) return {};
      for (const TextView part : parts) {
        const NativeFolder* folder = present ? &Listing(native) : nullptr;
        const Listed* entry = folder ? folder->Find(part) : nullptr;
        present = entry != nullptr;
        native.push_back('/');
        if (entry)
          native += folder->Name(*entry);
        else
          AppendUtf8(native, part);
      }
    }
    if (present) resolved_.try_emplace(Text(path), native);
    if (found) *found = present;
    return native;
  }

  // As a string: a path object would split itself into parts for nothing.
  std::string NativePath(TextView path) { return Resolve(path); }

  const std::string& RealRoot(const std::string& native) {
    auto [it, added] = realRoots_.try_emplace(native);
    if (added) {
      std::error_code ec;
      it->second = fs::canonical(native, ec).string();
    }
    return it->second;
  }

  static bool Inside(const std::string& path, const std::string& tree) {
    return !tree.empty() && (path == tree || (path.size() > tree.size() && path.compare(0, tree.size(), tree) == 0 &&
                                              (tree.back() == '/' || path[tree.size()] == '/')));
  }

  bool IsPrefix(const NativeFolder& folder) const { return folder.Has("system.reg") && folder.Has("dosdevices"); }

  // A link met during a search is followed only inside the searched tree, never out of a drive
  // mapping or into one, and never into another prefix inside the tree.
  bool Follows(const std::string& folder, std::string_view link, const std::string& tree) {
    if (fs::path(folder).filename() == "dosdevices") return false;
    std::error_code ec;
    const fs::path linkPath = fs::path(folder) / link;
    const fs::path text = fs::read_symlink(linkPath, ec);
    if (ec) return false;
    for (const auto& part : text)
      if (part == "dosdevices") return false;
    const std::string target = fs::canonical(linkPath, ec).string();
    if (ec || !Inside(target, tree)) return false;
    for (fs::path above = fs::path(target); above.string().size() > tree.size(); above = above.parent_path())
      if (IsPrefix(Listing(above.string()))) return false;
    return true;
  }

  // MachineFiles
  Text SpecialFolder(int csidl) override {
    constexpr TextView kShellFolders = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    const Text profile = u"C:\\users\\" + user_;
    switch (csidl) {
      case shell_folder::kStartMenu:
        return Folder(RegRoot::CurrentUser, kShellFolders, u"Start Menu",
                      profile + u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu");
      case shell_folder::kDesktopDirectory:
        return Folder(RegRoot::CurrentUser, kShellFolders, u"Desktop", profile + u"\\Desktop");
      case shell_folder::kAppData:
        return Folder(RegRoot::CurrentUser, kShellFolders, u"AppData", profile + u"\\AppData\\Roaming");
      case shell_folder::kCommonStartMenu:
        return Folder(RegRoot::LocalMachine, kShellFolders, u"Common Start Menu",
                      u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu");
      case shell_folder::kCommonDesktopDirectory:
        return Folder(RegRoot::LocalMachine, kShellFolders, u"Common Desktop", u"C:\\users\\Public\\Desktop");
      default:
        return {};
    }
  }

  Text Folder(RegRoot root, TextView key, TextView name, Text fallback) {
    Text folder = RegText(registry_, root, key, name);
    if (folder.empty()) folder = std::move(fallback);
    while (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    return folder;
  }

  bool FileExists(TextView path) override {
    if (path.find_first_of(u"*?") != npos) return false;
    const std::string& exact = ExactPath(path);
    if (exact.empty()) return false;
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) return true;
    bool found = false;
    Resolve(path, &found);
    return found;
  }

  bool ListFolder(TextView folder, std::vector<FolderEntry>& entries) override {
    const NativeFolder& listed = Listing(NativePath(folder));
    if (!listed.ok) return false;
    entries.clear();
    for (const Listed& e : listed.entries) entries.push_back({Utf8ToUtf16(listed.Name(e)), e.isFolder});
    return true;
  }

  bool ListSearchFolder(TextView root, TextView folder, FolderListing& listing) override {
    return ListSearch(root, NativePath(folder), listing);
  }

  // The folder's native path came with its entry: no need to find it again through the listings.
  bool ListSearchSubfolder(TextView root, TextView folder, const FolderEntry& entry, FolderListing& listing) override {
    return entry.native.empty() ? ListSearchFolder(root, folder, listing) : ListSearch(root, entry.native, listing);
  }

  bool ListSearch(TextView root, const std::string& native, FolderListing& listing) {
    listing = {};
    const NativeFolder& listed = Listing(native);
    if (!listed.ok) return false;
    listing.id = listed.id;
    if (IsPrefix(listed)) {
      listing.otherMachine = true;
      return true;
    }
    auto known = searchTrees_.find(root);
    if (known == searchTrees_.end()) known = searchTrees_.emplace(Text(root), RealRoot(NativePath(root))).first;
    const std::string& tree = known->second;
    listing.entries.reserve(listed.entries.size());
    for (const Listed& e : listed.entries) {
      const std::string_view name = listed.Name(e);
      FolderEntry entry{Utf8ToUtf16(name), e.isFolder};
      entry.hiddenDotFolder = e.isFolder && name.front() == '.';
      entry.linkNotFollowed = e.isFolder && !entry.hiddenDotFolder && e.isLink && !Follows(native, name, tree);
      // Only the entries a search goes on with: the folders it enters and the shortcuts.
      if ((e.isFolder && !entry.hiddenDotFolder && !entry.linkNotFollowed) || IsShortcutName(name)) {
        entry.native.reserve(native.size() + 1 + name.size());
        entry.native.append(native).append(1, '/').append(name);
      }
      listing.entries.push_back(std::move(entry));
    }
    return true;
  }

  static bool IsShortcutName(std::string_view name) {
    const std::size_t n = name.size();
    return n >= 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'l' && (name[n - 2] | 0x20) == 'n' &&
           (name[n - 1] | 0x20) == 'k';
  }

  // Executables
  // The exact path first; the listings only when nothing is there.
  NativeFile Existing(TextView path) {
    const std::string& exact = ExactPath(path);
    return NativeFile(exact, this, path, exactFolder_, exactNameAt_);
  }
  std::string Find(TextView path) override {
    bool found = false;
    std::string native = Resolve(path, &found);
    return found ? native : std::string();
  }
  std::optional<std::uint32_t> QueryBinaryType(TextView path) override { return ReadBinaryType(Existing(path)); }
  std::unique_ptr<VersionResource> LoadVersionInfo(TextView path) override { return ReadVersionInfo(Existing(path)); }
  Text GetShortcutsTargetPath(TextView path) override { return ReadShortcutFile(Existing(path), shortcutBytes_); }
  Text GetListedShortcutsTargetPath(TextView path, const std::string& native) override {
    if (native.empty()) return GetShortcutsTargetPath(path);
    const auto [folder, nameAt] = OpenParent(native);
    return ReadShortcutFile(NativeFile(native, this, path, folder, nameAt), shortcutBytes_);
  }
  ExecutableFacts Inspect(TextView path) override { return InspectExecutable(Existing(path), window_); }

  // OsInfo
  int NativeProcessorArchitecture() override {
    return win64_ ? processor_architecture::kAmd64 : processor_architecture::kIntel;
  }

  std::optional<OsVersionInfo> QueryVersionEx() override {
    Text type = RegText(registry_, RegRoot::LocalMachine, u"System\\CurrentControlSet\\Control\\ProductOptions", u"ProductType");
    if (type.empty())
      type = RegText(registry_, RegRoot::LocalMachine, u"System\\ControlSet001\\Control\\ProductOptions", u"ProductType");
    OsVersionInfo info;
    info.platformId = 2;
    info.productType = EqualsNoCase(type, u"ServerNT") ? 3 : EqualsNoCase(type, u"LanmanNT") ? 2 : 1;
    return info;
  }

  std::optional<NtVersionNumbers> GetNtVersionNumbers() override {
    constexpr TextView kKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion";
    const auto major = RegDword(registry_, RegRoot::LocalMachine, kKey, u"CurrentMajorVersionNumber");
    const auto minor = RegDword(registry_, RegRoot::LocalMachine, kKey, u"CurrentMinorVersionNumber");
    // The numeric pair wins, with a missing minor read as 0. Otherwise the text CurrentVersion is
    // split at its first dot, so 6.1 gives 6 and 1; text without a leading digit or without a dot
    // gives no version.
    if (major) return NtVersionNumbers{*major, minor.value_or(0)};
    const Text version = RegText(registry_, RegRoot::LocalMachine, kKey, u"CurrentVersion");
    const std::size_t dot = version.find(u'.');
    if (version.empty() || !IsDigit(version[0]) || dot == npos) return std::nullopt;
    return NtVersionNumbers{static_cast<std::uint32_t>(ParseDigitRun(version, 0)),
                            static_cast<std::uint32_t>(ParseDigitRun(version, dot + 1))};
  }

  int ServerR2Metric() override { return 0; }
};

WineMachine::WineMachine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WineMachine::~WineMachine() = default;

std::unique_ptr<WineMachine> WineMachine::Open(const fs::path& prefix, std::string& error) {
  std::string system, reason;
  if (!ReadRegularFile(prefix / "system.reg", kMaxRegistryFileBytes, system, reason)) {
    error = "\"" + prefix.string() + "\" is not a Wine prefix: its system.reg " +
            (reason == "is not a regular file" || reason.rfind("is larger", 0) == 0 ? reason : "cannot be read (" + reason + ")");
    return nullptr;
  }
  std::string arch = WineRegistryArch(system);
  std::error_code ec;
  if (arch.empty()) arch = fs::exists(prefix / "drive_c" / "windows" / "syswow64", ec) ? "win64" : "win32";
  auto impl = std::make_unique<Impl>(prefix, arch == "win64");
  const auto tooMany = [](const fs::path& file) {
    return "\"" + file.string() + "\" holds more than " + std::to_string(kMaxRegistryFileItems) + " keys and values";
  };
  switch (ReadWineRegistryFile(system, RegRoot::LocalMachine, impl->registry_, kMaxRegistryFileItems)) {
    case RegistryFileRead::kNotARegistryFile:
      error = "\"" + (prefix / "system.reg").string() + "\" is not a Wine registry file";
      return nullptr;
    case RegistryFileRead::kTooManyItems:
      error = tooMany(prefix / "system.reg");
      return nullptr;
    case RegistryFileRead::kRead:
      break;
  }
  // A missing user.reg is a prefix nobody has logged on to; a hostile one is refused whole.
  std::string user;
  if (ReadRegularFile(prefix / "user.reg", kMaxRegistryFileBytes, user, reason)) {
    if (ReadWineRegistryFile(user, RegRoot::CurrentUser, impl->registry_, kMaxRegistryFileItems) ==
        RegistryFileRead::kTooManyItems) {
      error = tooMany(prefix / "user.reg");
      return nullptr;
    }
  } else if (std::error_code exists; fs::exists(fs::symlink_status(prefix / "user.reg", exists))) {
    error = "\"" + (prefix / "user.reg").string() + "\" " + reason;
    return nullptr;
  }

  // The profile folder: the one below C:\users that is not Public, else the login name.
  std::vector<std::string> users;
  for (fs::directory_iterator d(prefix / "drive_c" / "users", ec), end; !ec && d != end; d.increment(ec))
    if (d->path().filename() != "Public") users.push_back(d->path().filename().string());
  const char* login = std::getenv("USER");
  impl->user_ = Utf8ToUtf16(users.size() == 1 ? users[0] : login && *login ? login : "user");
  return std::unique_ptr<WineMachine>(new WineMachine(std::move(impl)));
}

Platform WineMachine::Services(Platform base) {
  // The other members of base pass through unchanged. These four are plain pointers into this
  // object, so it must outlive the use of the Platform returned.
  base.registry = &impl_->registry_;
  base.files = impl_.get();
  base.executables = impl_.get();
  base.os = impl_.get();
  return base;
}

MemoryRegistry& WineMachine::registry() { return impl_->registry_; }
bool WineMachine::win64() const { return impl_->win64_; }
fs::path WineMachine::NativePath(TextView windowsPath) { return impl_->NativePath(windowsPath); }

}  // namespace vq
