/*
 * Builds a Wine prefix from registry values and from files given by Windows path. The two halves
 * reach the disk at different times: the registry setters format their data and store it through
 * Put in one map per root, which stays in memory until Write turns both maps into system.reg and
 * user.reg, while files go through File and NativePath to drive_c at once. A scan of the prefix
 * must therefore come after Write. The maps are kept after writing, so more changes and another
 * Write give complete files again.
 */
#include "fixture_machine.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "base/utf.h"

namespace vq::testing {
namespace {

namespace fs = std::filesystem;

constexpr TextView kUninstall = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr TextView kShellFolders = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// As Wine writes them: backslash escapes, everything outside printable ASCII as \x.
std::string Escape(TextView text, char quote) {
  // Works on UTF-16 units, so a character outside the basic plane becomes two escapes. U+00E9
  // gives \x00e9; the fixed four digits keep a following "a" from being read as part of the
  // number. `quote` is the character that ends the caller's field: a double quote for names and
  // data, ] for keys.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\\' || c == static_cast<char16_t>(quote)) {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%04x", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

}  // namespace

VersionSpec Version(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d,
                    std::vector<std::pair<Text, Text>> strings) {
  VersionSpec recipe;
  recipe.fileVersion = std::array<std::uint16_t, 4>{a, b, c, d};
  // The pair and the table's name must agree: "040904b0" is 0x0409 followed by 0x04B0 in hex.
  recipe.translations = {{0x0409, 0x04B0}};
  recipe.tables = {{u"040904b0", std::move(strings)}};
  return recipe;
}

FixtureMachine::FixtureMachine(fs::path prefix, bool win64, Text user)
    : prefix_(std::move(prefix)), win64_(win64), user_(std::move(user)) {
  SetText(RegRoot::CurrentUser, kShellFolders, u"Start Menu", StartMenu());
  SetText(RegRoot::CurrentUser, kShellFolders, u"Desktop", Desktop());
  SetText(RegRoot::CurrentUser, kShellFolders, u"AppData", AppData());
  SetText(RegRoot::LocalMachine, kShellFolders, u"Common Start Menu", CommonStartMenu());
  SetText(RegRoot::LocalMachine, kShellFolders, u"Common Desktop", CommonDesktop());
  SetText(RegRoot::LocalMachine, u"System\\CurrentControlSet\\Control\\ProductOptions", u"ProductType", u"WinNT");
  // Inside the class this calls the member, not the free function above. With `major` left at 0 it
  // stores CurrentVersion alone.
  Version(u"6.1");
  // AppData needs no entry here: the user's Start Menu lies below it, and missing parents are
  // created too.
  for (const Text& folder : {StartMenu(), Desktop(), CommonStartMenu(), CommonDesktop()})
    fs::create_directories(NativePath(folder));
}

Text FixtureMachine::StartMenu() const { return u"C:\\users\\" + user_ + u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"; }
Text FixtureMachine::Desktop() const { return u"C:\\users\\" + user_ + u"\\Desktop"; }
Text FixtureMachine::AppData() const { return u"C:\\users\\" + user_ + u"\\AppData\\Roaming"; }
Text FixtureMachine::CommonStartMenu() const { return u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu"; }
Text FixtureMachine::CommonDesktop() const { return u"C:\\users\\Public\\Desktop"; }

void FixtureMachine::Put(RegRoot root, TextView key, TextView name, std::string data) {
  // A root other than LocalMachine lands in the current user's map. Setting a value again replaces
  // it, if key and name are spelled alike, case included.
  auto& hive = root == RegRoot::LocalMachine ? machine_ : currentUser_;
  hive[Text(key)][Text(name)] = std::move(data);
}

void FixtureMachine::Key(RegRoot root, TextView key) {
  auto& hive = root == RegRoot::LocalMachine ? machine_ : currentUser_;
  // The lookup alone adds the key, so it is written even without values; an existing key keeps its
  // values.
  hive[Text(key)];
}

void FixtureMachine::SetText(RegRoot root, TextView key, TextView name, TextView value) {
  Put(root, key, name, "\"" + Escape(value, '"') + "\"");
}

void FixtureMachine::SetDword(RegRoot root, TextView key, TextView name, std::uint32_t value) {
  char buffer[20];
  // 33 becomes dword:00000021.
  std::snprintf(buffer, sizeof buffer, "dword:%08x", value);
  Put(root, key, name, buffer);
}

void FixtureMachine::Uninstall(TextView subkey, const UninstallValues& v, RegRoot root, bool view32) {
  Text key = view32 ? u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall" : Text(kUninstall);
  key += u"\\" + Text(subkey);
  // Adds the key first, so that an entry whose fields are all empty still exists.
  Key(root, key);
  const std::pair<TextView, const Text*> values[] = {{u"DisplayName", &v.displayName},
                                                     {u"DisplayVersion", &v.displayVersion},
                                                     {u"Publisher", &v.publisher},
                                                     {u"DisplayIcon", &v.displayIcon},
                                                     {u"UninstallString", &v.uninstallString}};
  // An empty field is left out, not written as an empty text; a value stored earlier for the same
  // subkey then stays.
  for (const auto& [name, value] : values)
    if (!value->empty()) SetText(root, key, name, *value);
}

void FixtureMachine::Version(TextView currentVersion, std::uint32_t major, std::uint32_t minor) {
  constexpr TextView kKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion";
  SetText(RegRoot::LocalMachine, kKey, u"CurrentVersion", currentVersion);
  // Without a major number the minor one is ignored, and numbers set by an earlier call remain.
  if (major) {
    SetDword(RegRoot::LocalMachine, kKey, u"CurrentMajorVersionNumber", major);
    SetDword(RegRoot::LocalMachine, kKey, u"CurrentMinorVersionNumber", minor);
  }
}

fs::path FixtureMachine::NativePath(TextView path) const {
  fs::path native = prefix_ / "drive_c";
  std::size_t start = 3;  // after "C:\"
  while (start < path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == npos) end = path.size();
    if (end > start) native /= Utf16ToUtf8(path.substr(start, end - start));
    start = end + 1;
  }
  return native;
}

void FixtureMachine::File(TextView path, std::string_view bytes) {
  const fs::path native = NativePath(path);
  fs::create_directories(native.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(native, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FixtureMachine::Exe(TextView path, bool is64, const VersionSpec& version) {
  PeSpec recipe;
  recipe.is64 = is64;
  recipe.versionResource = BuildVersionBlock(version);
  File(path, BuildPe(recipe));
}

void FixtureMachine::ExeWithoutVersion(TextView path, bool is64) {
  PeSpec recipe;
  recipe.is64 = is64;
  File(path, BuildPe(recipe));
}

void FixtureMachine::Shortcut(TextView path, TextView target) {
  LinkSpec recipe;
  recipe.target = Text(target);
  recipe.idList = true;
  recipe.unicodeInfo = true;
  File(path, BuildShellLink(recipe));
}

void FixtureMachine::WriteHive(const fs::path& file, const std::map<Text, Values>& keys, const char* relativeTo) const {
  std::string out = "WINE REGISTRY Version 2\n;; All keys relative to ";
  out += relativeTo;
  out += "\n\n#arch=";
  out += win64_ ? "win64" : "win32";
  out += "\n\n";
  for (const auto& [key, values] : keys) {
    // Both time stamps are fixed and the maps are sorted, so the same calls give the same bytes.
    out += "[" + Escape(key, ']') + "] 1700000000\n#time=1d9a0000000000\n";
    // An empty name is the key's default value, which the format writes as a bare @. `data` goes
    // out as it is, because the setters have already quoted and escaped it.
    for (const auto& [name, data] : values) out += (name.empty() ? "@" : "\"" + Escape(name, '"') + "\"") + "=" + data + "\n";
    out += "\n";
  }
  std::ofstream(file, std::ios::binary) << out;
}

void FixtureMachine::Write() {
  fs::create_directories(prefix_ / "dosdevices");
  std::error_code ec;
  // On a second Write the link already exists; taking the error in `ec` keeps that from throwing.
  // The target is relative to dosdevices, so it holds wherever the prefix lies.
  fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:", ec);
  WriteHive(prefix_ / "system.reg", machine_, "\\\\Machine");
  WriteHive(prefix_ / "user.reg", currentUser_, "\\\\User\\\\S-1-5-21-0-0-0-1000");
}

}  // namespace vq::testing
