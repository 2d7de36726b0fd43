// A test machine written as a Wine prefix: registry files, files below drive_c, executables
// with version resources and shortcuts, from a few calls. Used by the backend's and the
// inventory's tests and by end-to-end tests that scan a whole machine.
//
//   FixtureMachine m(dir.path());
//   m.Uninstall(u"Foo", {u"Foo Editor", u"2.1", u"Foo Inc", u"C:\\Program Files\\Foo\\foo.exe"});
//   m.Exe(u"C:\\Program Files\\Foo\\foo.exe", true, Version(2, 1, 0, 7, {{u"ProductName", u"Foo"}}));
//   m.Shortcut(m.StartMenu() + u"\\Programs\\Foo.lnk", u"C:\\Program Files\\Foo\\foo.exe");
//   m.Write();
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "binary_builders.h"
#include "platform/registry.h"

namespace vq::testing {

struct UninstallValues {
  Text displayName;
  Text displayVersion;
  Text publisher;
  Text displayIcon;
  Text uninstallString = u"C:\\uninstall.exe";
};

// A version resource with one English table.
VersionSpec Version(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d,
                    std::vector<std::pair<Text, Text>> strings = {});

class FixtureMachine {
 public:
  explicit FixtureMachine(std::filesystem::path prefix, bool win64 = true, Text user = u"tester");

  void Key(RegRoot root, TextView key);
  void SetText(RegRoot root, TextView key, TextView name, TextView value);
  void SetDword(RegRoot root, TextView key, TextView name, std::uint32_t value);
  // An uninstall entry; `view32` puts it below the machine's 32-bit view (Wow6432Node).
  void Uninstall(TextView subkey, const UninstallValues& values, RegRoot root = RegRoot::LocalMachine,
                 bool view32 = false);
  void Version(TextView currentVersion, std::uint32_t major = 0, std::uint32_t minor = 0);

  // Files on drive C:, by Windows path.
  void File(TextView path, std::string_view bytes);
  void Exe(TextView path, bool is64, const VersionSpec& version);
  void ExeWithoutVersion(TextView path, bool is64);
  void Shortcut(TextView path, TextView target);

  Text StartMenu() const;       // the user's, as the registry names it
  Text Desktop() const;
  Text AppData() const;         // the user's roaming application data
  Text CommonStartMenu() const;
  Text CommonDesktop() const;

  // Writes system.reg, user.reg and dosdevices/c:. May be called again after more changes.
  void Write();
  const std::filesystem::path& prefix() const { return prefix_; }
  std::filesystem::path NativePath(TextView path) const;

 private:
  using Values = std::map<Text, std::string>;  // value name -> its line after "="
  void Put(RegRoot root, TextView key, TextView name, std::string data);
  void WriteHive(const std::filesystem::path& file, const std::map<Text, Values>& keys, const char* relativeTo) const;

  std::filesystem::path prefix_;
  bool win64_;
  Text user_;
  std::map<Text, Values> machine_;
  std::map<Text, Values> currentUser_;
};

}  // namespace vq::testing
