// velquist-demo-machine PREFIX: writes the demo machine, a Wine prefix with a dozen programs
// (some outdated, some with a newer beta, one whose update the user has hidden, one the
// catalogue does not know), with its user's hidden-versions file where that user keeps it on
// Windows (drive_c/users/tester/AppData/Roaming/Tessevant/Velquist/XMLTEST.xml), and says what it
// holds. It writes nothing outside PREFIX.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>

#include "fixture_machine.h"
#include "base/utf.h"
#include "platform/app_paths.h"
#include "platform/platform.h"
#include "service/result_files.h"

namespace {

struct DemoProgram {
  const char16_t* key;
  const char16_t* name;
  const char16_t* version;
  const char16_t* publisher;
  const char16_t* folder;
  const char* offered;  // what the demo catalogue of the reference service offers for it
};

constexpr DemoProgram kPrograms[] = {
    {u"7-Zip", u"7-Zip 23.01 (x64)", u"23.01", u"Igor Pavlov", u"7-Zip", "a stable update"},
    {u"VLC media player", u"VLC media player", u"3.0.21", u"VideoLAN", u"VideoLAN\\VLC", "a beta update only"},
    {u"Notepad++", u"Notepad++", u"8.6.9", u"Notepad++ Team", u"Notepad++", "a stable update"},
    {u"GIMP-2_is1", u"GIMP 2.10.36", u"2.10.36", u"The GIMP Team", u"GIMP 2", "a stable and a beta update"},
    {u"Audacity_is1", u"Audacity 3.6.4", u"3.6.4", u"Audacity Team", u"Audacity", "up to date"},
    {u"Mozilla Firefox", u"Mozilla Firefox", u"128.0", u"Mozilla", u"Mozilla Firefox", "a stable and a beta update"},
    {u"Inkscape", u"Inkscape", u"1.3.2", u"Inkscape Project", u"Inkscape", "a stable update"},
    {u"KeePassPasswordSafe2_is1", u"KeePass Password Safe 2.57.1", u"2.57.1", u"Dominik Reichl",
     u"KeePass Password Safe 2", "up to date"},
    {u"PuTTY", u"PuTTY release 0.80 (64-bit)", u"0.80.0.0", u"Simon Tatham", u"PuTTY",
     "a stable update, every version hidden by the user"},
    {u"Git_is1", u"Git", u"2.46.0", u"The Git Development Community", u"Git", "a stable update"},
    {u"Python 3.12", u"Python 3.12.5 (64-bit)", u"3.12.5150.0", u"Python Software Foundation", u"Python312",
     "a stable and a beta update"},
    {u"Wireshark", u"Wireshark 4.4.1 x64", u"4.4.1", u"The Wireshark developer community", u"Wireshark",
     "up to date"},
    {u"FooEditor", u"Foo Editor 2.1", u"2.1", u"Foo Inc", u"Foo Editor", "not in the catalogue"},
};

// The data folder of the machine's own user, inside the prefix.
class DemoUserPaths : public vq::AppPaths {
 public:
  explicit DemoUserPaths(std::filesystem::path data) : data_(std::move(data)) {}
  std::filesystem::path ExecutablePath() override { return {}; }
  std::filesystem::path DataFolder() override { return data_; }
  std::filesystem::path RuleFolder() override { return data_; }
  std::filesystem::path ResourceFolder() override { return {}; }

 private:
  std::filesystem::path data_;
};

void Describe(const char* prefix) {
  std::size_t nameWidth = 0, versionWidth = 0;
  for (const auto& p : kPrograms) {
    nameWidth = std::max(nameWidth, vq::Utf16ToUtf8(p.name).size());
    versionWidth = std::max(versionWidth, vq::Utf16ToUtf8(p.version).size());
  }
  std::printf("The demo machine %s, a Wine prefix with %zu programs, and what the demo catalogue offers:\n", prefix,
              std::size(kPrograms));
  for (const auto& p : kPrograms)
    std::printf("  %-*s  %-*s  %s\n", static_cast<int>(nameWidth), vq::Utf16ToUtf8(p.name).c_str(),
                static_cast<int>(versionWidth), vq::Utf16ToUtf8(p.version).c_str(), p.offered);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velquist-demo-machine PREFIX\n");
    return 2;
  }
  using namespace vq;
  testing::FixtureMachine machine{std::filesystem::path(argv[1])};
  for (const auto& p : kPrograms) {
    const Text exe = Text(u"C:\\Program Files\\") + p.folder + u"\\" + p.key + u".exe";
    machine.Uninstall(p.key, {p.name, p.version, p.publisher, exe,
                              Text(u"\"C:\\Program Files\\") + p.folder + u"\\uninstall.exe\""});
  }
  machine.Write();

  // The user has hidden every PuTTY update.
  DemoUserPaths paths(machine.NativePath(machine.AppData() + u"\\Tessevant\\Velquist"));
  Platform platform;
  platform.paths = &paths;
  ScopedPlatform scope(platform);
  HiddenVersionEntry putty;
  putty.Version = u"0.80.0.0";
  putty.Name = u"putty";
  putty.StabVersion = u"0.81";
  putty.StabSet = HideAllVersions;
  if (!SaveHiddenVersions({putty})) {
    std::fprintf(stderr, "velquist-demo-machine: the hidden-versions file could not be written\n");
    return 1;
  }
  Describe(argv[1]);
  return 0;
}
