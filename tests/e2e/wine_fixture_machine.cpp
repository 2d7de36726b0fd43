// velquist-e2e-machine DIR USER: the fixture machine of the Windows end-to-end test, written as
// a Wine prefix in DIR for the user USER: uninstall entries of both hives and views, executables
// with version resources and Start Menu shortcuts, against the reference service's catalogue.
// The test grafts its uninstall keys and its drive_c onto a real Wine prefix. Also writes the
// user's hidden versions (PuTTY: all versions) into the data folder ($XDG_CONFIG_HOME/...).
#include <cstdio>
#include <filesystem>

#include "base/utf.h"
#include "fixture_machine.h"
#include "platform/app_paths.h"
#include "platform/platform.h"
#include "service/result_files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velquist-e2e-machine DIR USER\n");
    return 2;
  }
  using namespace vq;
  using testing::Version;
  testing::FixtureMachine m{std::filesystem::path(argv[1]), true, Utf8ToUtf16(argv[2])};
  const Text programs = u"C:\\Program Files\\";
  const Text programs32 = u"C:\\Program Files (x86)\\";

  // The machine's 64-bit view, an executable named by the icon.
  m.Uninstall(u"7-Zip", {u"7-Zip 23.01 (x64)", u"23.01", u"Igor Pavlov", u"\"" + programs + u"7-Zip\\7zFM.exe\""});
  m.Exe(programs + u"7-Zip\\7zFM.exe", true,
        Version(23, 1, 0, 0, {{u"ProductName", u"7-Zip"}, {u"FileVersion", u"23.01"}, {u"CompanyName", u"Igor Pavlov"}}));
  // The machine's 32-bit view; its executable found through a Start Menu shortcut.
  m.Uninstall(u"VLC media player", {u"VLC media player", u"3.0.21", u"VideoLAN", u""}, RegRoot::LocalMachine, true);
  m.Exe(programs32 + u"VideoLAN\\VLC\\vlc.exe", false,
        Version(3, 0, 21, 0, {{u"ProductName", u"VLC media player"}, {u"ProductVersion", u"3.0.21"}}));
  m.Shortcut(m.StartMenu() + u"\\Programs\\VideoLAN\\VLC media player.lnk", programs32 + u"VideoLAN\\VLC\\vlc.exe");
  m.Shortcut(m.StartMenu() + u"\\Programs\\VideoLAN\\Uninstall VLC.lnk", programs32 + u"VideoLAN\\VLC\\uninstall.exe");
  m.Uninstall(u"GIMP-2_is1", {u"GIMP 2.10.36", u"2.10.36", u"The GIMP Team", programs + u"GIMP 2\\bin\\gimp.exe,0"});
  m.Uninstall(u"PuTTY", {u"PuTTY release 0.80 (64-bit)", u"0.80.0.0", u"Simon Tatham", programs + u"PuTTY\\putty.exe"});
  m.Uninstall(u"Wireshark", {u"Wireshark 4.4.1 x64", u"4.4.1", u"The Wireshark developer community", u""});
  // The user's own hive.
  m.Uninstall(u"Notepad++", {u"Notepad++", u"8.6.9", u"Notepad++ Team", programs + u"Notepad++\\notepad++.exe"},
              RegRoot::CurrentUser);
  m.Exe(programs + u"Notepad++\\notepad++.exe", true, Version(8, 6, 9, 0, {{u"ProductName", u"Notepad++"}}));
  // Deep on the desktop, beside the hostile shortcuts the test puts there.
  m.Shortcut(m.Desktop() + u"\\nested\\deeper\\Notepad++.lnk", programs + u"Notepad++\\notepad++.exe");
  m.Uninstall(u"FooEditor", {u"Foo Editor 2.1", u"2.1", u"Foo Inc", u""}, RegRoot::CurrentUser);
  m.Exe(programs + u"Foo Editor\\foo.exe", false, Version(2, 1, 0, 7, {{u"ProductName", u"Foo Editor"}}));
  m.Shortcut(m.StartMenu() + u"\\Programs\\Foo Editor.lnk", programs + u"Foo Editor\\foo.exe");
  // A shortcut that would give 7-Zip its shortcut wherever the scan found it: the test moves it
  // out of the machine, to places the scan must not reach.
  m.Shortcut(u"C:\\marker\\7-Zip.lnk", programs + u"7-Zip\\7zFM.exe");
  // Left out by the scan's filters.
  m.Uninstall(u"KB5034441", {u"Security Update for Windows (KB5034441)", u"1", u"Microsoft Corporation", u""});
  m.Write();

  Platform platform;
  platform.paths = &NativeAppPaths();
  ScopedPlatform scope(platform);
  HiddenVersionEntry putty;
  putty.Version = u"0.80.0.0";
  putty.Name = u"putty";
  putty.StabVersion = u"0.81";
  putty.StabSet = HideAllVersions;
  if (!SaveHiddenVersions({putty})) {
    std::fprintf(stderr, "velquist-e2e-machine: the hidden-versions file could not be written\n");
    return 1;
  }
  return 0;
}
