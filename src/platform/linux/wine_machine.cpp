/*
 * Presents a Wine prefix on disk as a Windows machine with registry, files, executables and system
 * version. Open reads system.reg first, because the in-memory registry is built for either 32 or
 * 64 bits, then fills that registry and picks the user's profile folder. Services hands out one
 * Impl object under three interfaces, beside the registry. File questions pass through NativePath,
 * which maps a drive letter and a Windows path in any case to a name on disk; special folders and
 * version numbers come from the registry, the folders with fallback paths.
 */
#include "platform/linux/wine_machine.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <unordered_map>

#include "base/files.h"
#include "base/utf.h"
#include "platform/linux/host_executables.h"
#include "platform/linux/wine_registry_file.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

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

}  // namespace

fs::path DefaultWinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".wine";
}

class WineMachine::Impl final : public MachineFiles, public Executables, public OsInfo {
 public:
  Impl(fs::path prefix, bool win64) : prefix_(std::move(prefix)), registry_(win64), win64_(win64) {}

  fs::path prefix_;
  MemoryRegistry registry_;
  bool win64_;
  Text user_;  // the profile folder name below C:\users
  // Per native folder: lower-cased entry name -> the name on disk.
  std::unordered_map<std::string, std::unordered_map<Text, std::string>> folders_;

  // Reads a folder once and answers from memory afterwards, so later changes on disk are not seen
  // here. Of two names that differ only in case the first one listed wins, and a folder that
  // cannot be opened is remembered as empty.
  const std::unordered_map<Text, std::string>& Entries(const fs::path& folder) {
    auto [it, added] = folders_.try_emplace(folder.string());
    if (added) {
      std::error_code ec;
      for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
        const std::string name = d->path().filename().string();
        it->second.try_emplace(ToLower(Utf8ToUtf16(name)), name);
      }
    }
    return it->second;
  }

  // Expects a lower-case letter and returns an empty path for an unknown drive. drive_c stands in
  // for c: only when the whole dosdevices folder is missing, so a prefix that maps its drives but
  // has no c: gets none.
  fs::path Drive(char16_t letter) {
    const std::string name = std::string(1, static_cast<char>(letter)) + ":";
    std::error_code ec;
    const fs::path device = prefix_ / "dosdevices" / name;
    if (fs::exists(device, ec)) return device;
    if (letter == u'c' && !fs::exists(prefix_ / "dosdevices", ec)) return prefix_ / "drive_c";
    return {};
  }

  fs::path NativePath(TextView path) {
    if (path.size() < 2 || path[1] != u':' || !IsAsciiLetter(path[0])) return {};
    const fs::path drive = Drive(ToLowerChar(path[0]));
    if (drive.empty()) return {};
    std::vector<Text> parts;
    // Splits at either slash and resolves dots before looking at the folders on disk: C:\a\..\b
    // leaves just b, and a .. with nothing before it is ignored.
    std::size_t start = 2;
    while (start <= path.size()) {
      std::size_t end = path.find_first_of(u"\\/", start);
      if (end == npos) end = path.size();
      const Text part(path.substr(start, end - start));
      if (part == u"..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != u".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
    fs::path native = drive;
    for (const Text& part : parts) {
      const std::string exact = Utf16ToUtf8(part);
      std::error_code ec;
      // The spelling as given is tried first, which also finds files newer than the cached
      // listing. Next comes a cached name that differs in case; a part found neither way is kept
      // as it is, so a path to something missing still comes out non-empty.
      if (fs::exists(native / exact, ec)) {
        native /= exact;
        continue;
      }
      const auto& entries = Entries(native);
      auto it = entries.find(ToLower(part));
      native /= it == entries.end() ? exact : it->second;
    }
    return native;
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
    // Both signs are legal in names on a Linux disk but not in Windows names, so a pattern must
    // not match a file here.
    if (path.find_first_of(u"*?") != npos) return false;
    const fs::path native = NativePath(path);
    std::error_code ec;
    return !native.empty() && fs::exists(native, ec);
  }

  bool ListFolder(TextView folder, std::vector<FolderEntry>& entries) override {
    const fs::path native = NativePath(folder);
    std::error_code ec;
    if (native.empty() || !fs::is_directory(native, ec)) return false;
    // Cleared only once the folder is known to exist, so the caller's list is untouched if it does
    // not. If reading breaks off later, false comes back with the entries found so far.
    entries.clear();
    for (fs::directory_iterator d(native, ec), end; !ec && d != end; d.increment(ec)) {
      std::error_code typeError;
      entries.push_back({Utf8ToUtf16(d->path().filename().string()), d->is_directory(typeError)});
    }
    return !ec;
  }

  // Executables
  std::optional<std::uint32_t> QueryBinaryType(TextView path) override { return ReadBinaryType(NativePath(path)); }
  std::unique_ptr<VersionResource> LoadVersionInfo(TextView path) override { return ReadVersionInfo(NativePath(path)); }
  Text GetShortcutsTargetPath(TextView path) override { return ReadShortcutFile(NativePath(path)); }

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
  const auto system = ReadFileBytes(prefix / "system.reg");
  if (!system) {
    error = "\"" + prefix.string() + "\" is not a Wine prefix: its system.reg cannot be read";
    return nullptr;
  }
  std::string arch = WineRegistryArch(*system);
  std::error_code ec;
  // When the file does not name its architecture, the disk decides: syswow64 is the folder for
  // 32-bit system files that 64-bit Windows has.
  if (arch.empty()) arch = fs::exists(prefix / "drive_c" / "windows" / "syswow64", ec) ? "win64" : "win32";
  auto impl = std::make_unique<Impl>(prefix, arch == "win64");
  if (!ReadWineRegistryFile(*system, RegRoot::LocalMachine, impl->registry_)) {
    error = "\"" + (prefix / "system.reg").string() + "\" is not a Wine registry file";
    return nullptr;
  }
  // user.reg may be missing; the per-user folders then come from the fallback paths.
  if (const auto user = ReadFileBytes(prefix / "user.reg")) ReadWineRegistryFile(*user, RegRoot::CurrentUser, impl->registry_);

  // The profile folder: the one below C:\users that is not Public, else the login name.
  std::vector<std::string> users;
  for (fs::directory_iterator d(prefix / "drive_c" / "users", ec), end; !ec && d != end; d.increment(ec))
    if (d->path().filename() != "Public") users.push_back(d->path().filename().string());
  const char* login = std::getenv("USER");
  // A single folder is taken as the user. With none or several the USER variable decides, and user
  // is the last resort.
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
