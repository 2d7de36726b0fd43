// The whole scan over a machine written as a Wine prefix and read back by the prefix backend.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "fixture_machine.h"
#include "base/files.h"
#include "inventory/inventory_scan.h"
#include "inventory/local_inventory_file.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/linux/wine_machine.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

using testing::FixtureMachine;
using testing::Version;
namespace fs = std::filesystem;

// Flattens a record into one line, for comparing and for a readable failure. The bar after each
// text keeps neighbours apart, so a value that slipped into the next field shows. A field not
// listed here can differ between scans unnoticed.
std::string Describe(const LocalProgram& p) {
  std::string out;
  for (const Text* t : {&p.RegPath, &p.RegKeyName, &p.DisplayName, &p.DisplayVersion, &p.Publisher, &p.DisplayIcon,
                        &p.UninstallString, &p.FileVersion, &p.ShortcutPath, &p.ReserveExePath, &p.ExeFullPath,
                        &p.ExeFileVersion, &p.ExeFileVersionByDigits, &p.ProductVersion, &p.ProductName,
                        &p.CompanyName})
    out += Utf16ToUtf8(*t) + "|";
  return out + std::to_string(p.Bitness) + "|" + std::to_string(p.NativeView) + "|" + std::to_string(p.ShortcutFolder);
}

// SetUp writes the machine to dir_ and each Scan opens it anew from disk, so two scans share no
// state in memory. The inventory file goes to data_, outside the scanned prefix.
class InventoryMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureMachine m(dir_.path());
    m.Uninstall(u"FooEditor", {u"Foo Editor 2", u"2.1", u"Foo Inc", u"C:\\Program Files\\Foo\\foo.exe"});
    m.Exe(u"C:\\Program Files\\Foo\\foo.exe", true,
          Version(2, 1, 0, 7, {{u"ProductName", u"Foo Editor"}, {u"FileVersion", u"2.1 build 7"}}));
    m.Shortcut(m.StartMenu() + u"\\Programs\\Foo\\Foo Editor.lnk", u"C:\\Program Files\\Foo\\foo.exe");
    // This shortcut holds the program's name as well, but the record must still end up with
    // foo.exe and not with this target.
    m.Shortcut(m.StartMenu() + u"\\Programs\\Foo\\Uninstall Foo Editor.lnk", u"C:\\Program Files\\Foo\\unins000.exe");

    // CleanDisplayIcon alone leaves the quotes on this form. The finished record has none, so the
    // scan takes them off too.
    m.Uninstall(u"Bar", {u"Bar Tool", u"5.0", u"Bar Ltd", u"\"C:\\Program Files (x86)\\Bar\\bar.exe\",0"},
                RegRoot::LocalMachine, true);
    m.Exe(u"C:\\Program Files (x86)\\Bar\\bar.exe", false, Version(5, 0, 0, 1, {{u"ProductName", u"Bar"}}));
    m.Exe(u"C:\\Program Files (x86)\\Bar\\bin\\helper.exe", false,
          Version(5, 0, 2, 0, {{u"FileVersion", u"5.0.2 final"}, {u"ProductVersion", u"5.0.2"}}));
    m.Shortcut(m.CommonDesktop() + u"\\Bar Tool.lnk", u"C:\\Program Files (x86)\\Bar\\bar.exe");

    const testing::UninstallValues twin{u"Twin", u"1.0", u"", u"", u"C:\\Twin\\u.exe"};
    m.Uninstall(u"Twin64", twin);
    m.Uninstall(u"Twin32", twin, RegRoot::LocalMachine, true);
    m.Uninstall(u"Mine", {u"user app", u"0.9", u"", u"", u"C:\\users\\tester\\u.exe"}, RegRoot::CurrentUser);
    // The filter drops this one and the twins count once, so six entries leave four programs.
    m.Uninstall(u"KB1", {u"Security Update for Foo (KB123456)", u"1", u"", u"", u"C:\\u.exe"});
    // Comes last, since Scan sees only what is on disk.
    m.Write();
  }

  std::vector<LocalProgram> Scan() {
    std::string error;
    auto machine = WineMachine::Open(dir_.path(), error);
    EXPECT_TRUE(machine) << error;
    Platform base;
    base.paths = &paths_;
    // Must stay in force through the save, which takes its folder from the current platform. The
    // machine is declared earlier and so outlives it.
    ScopedPlatform scope(machine->Services(base));
    InventoryScan scan;
    scan.rules = MakeInventoryRuleLookup({{u"bar tool", true, u"bin\\helper.exe"}});
    std::vector<LocalProgram> out;
    ScanInstalledPrograms(scan, out);
    EXPECT_TRUE(SaveLocalInventory(out));
    return out;
  }

  std::optional<std::string> InventoryFile() { return ReadFileBytes(paths_.DataFolder() / "LocalSoftwareInfo.xml"); }

  vq::testing::TempDir dir_;
  vq::testing::TempDir data_;
  // Built from data_, so it must stay declared after it.
  FakeAppPaths paths_{data_.path()};
};

TEST_F(InventoryMachine, ScansThePrefixLikeAWindowsMachine) {
  const auto list = Scan();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].DisplayName, u"Bar Tool");
  EXPECT_EQ(list[1].DisplayName, u"Foo Editor 2");
  EXPECT_EQ(list[2].DisplayName, u"Twin");
  EXPECT_EQ(list[3].DisplayName, u"user app");

  const LocalProgram& bar = list[0];
  EXPECT_EQ(bar.RegPath, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Bar");
  EXPECT_EQ(bar.DisplayIcon, u"C:\\Program Files (x86)\\Bar\\bar.exe");
  // 25 is the common desktop, where Bar's shortcut lies; Foo's 11 below is the user's Start Menu.
  EXPECT_EQ(bar.ShortcutFolder, 25);
  EXPECT_EQ(bar.Bitness, 0);
  EXPECT_EQ(bar.ExeFileVersionByDigits, u"5.0.0.1");
  EXPECT_EQ(bar.ReserveExePath, u"C:\\Program Files (x86)\\Bar\\bin\\helper.exe");
  EXPECT_EQ(bar.FileVersion, u"5.0.2 final");
  EXPECT_EQ(bar.ProductVersion, u"5.0.2");

  const LocalProgram& foo = list[1];
  EXPECT_EQ(foo.ShortcutFolder, 11);
  EXPECT_EQ(foo.ExeFullPath, u"C:\\Program Files\\Foo\\foo.exe");
  // No rule applies to Foo, so FileVersion takes the digits, while ExeFileVersion keeps the text
  // of the resource.
  EXPECT_EQ(foo.FileVersion, u"2.1.0.7");
  EXPECT_EQ(foo.ExeFileVersion, u"2.1 build 7");
  EXPECT_EQ(foo.ProductName, u"Foo Editor");
  EXPECT_EQ(foo.Bitness, 1);
  EXPECT_EQ(foo.NativeView, 1);

  // Both views hold it: the machine's 32-bit view is read first.
  EXPECT_EQ(list[2].RegKeyName, u"Twin32");
  EXPECT_EQ(list[3].RegPath, u"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mine");
}

TEST_F(InventoryMachine, TwoScansOfAnUnchangedMachineAgree) {
  const auto first = Scan();
  // Read before the second scan, which writes the same file again.
  const auto firstFile = InventoryFile();
  const auto second = Scan();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(Describe(first[i]), Describe(second[i]));
  ASSERT_TRUE(firstFile);
  // Compared byte for byte: nothing that changes from run to run, such as a time, may go into the
  // file.
  EXPECT_EQ(InventoryFile(), firstFile);
  EXPECT_NE(firstFile->find("<DisplayName>Bar Tool</DisplayName>"), std::string::npos);
}

// A prefix as wineboot makes it for a user without XDG folders: the profile's Desktop and
// Documents link to the home folder, z: maps the whole host. The home also holds another prefix,
// as every Wine user's does, with a shortcut of its own and its own z:.
class StockPrefix : public ::testing::Test {
 protected:
  // The order matters. The first builder makes the profile folders, links to the home then replace
  // them, and only after that are shortcuts put on the Desktop, so that they land in the home
  // folder itself.
  void SetUp() override {
    home_ = home.path();
    prefix_ = home_ / ".wine";
    FixtureMachine m(prefix_);
    m.Uninstall(u"App", {u"App", u"1.0", u"", u"", u"C:\\P\\unins.exe"});
    m.Exe(u"C:\\P\\app.exe", false, Version(1, 0, 0, 0, {{u"ProductName", u"App"}}));
    m.Exe(u"C:\\P\\menu.exe", false, Version(2, 0, 0, 0, {{u"ProductName", u"Menu"}}));
    m.Shortcut(m.StartMenu() + u"\\Programs\\Menu.lnk", u"C:\\P\\menu.exe");
    m.Exe(u"C:\\P\\common.exe", false, Version(3, 0, 0, 0, {{u"ProductName", u"Common"}}));
    m.Shortcut(m.CommonStartMenu() + u"\\Common.lnk", u"C:\\P\\common.exe");
    m.Write();
    desktop_ = m.Desktop();
    std::error_code ec;
    for (const char* folder : {"Desktop", "Documents", "Music"}) {
      const fs::path link = m.NativePath(u"C:\\users\\tester\\" + Utf8ToUtf16(folder));
      fs::remove_all(link);
      fs::create_directory_symlink(home_, link);
    }
    fs::create_directory_symlink("/", prefix_ / "dosdevices" / "z:");
    // The user's own desktop is the home folder: its shortcut is the machine's.
    FixtureMachine own(prefix_);
    own.Shortcut(u"C:\\users\\tester\\Desktop\\App.lnk", u"C:\\P\\app.exe");

    FixtureMachine other(home_ / "other-prefix");
    // Its product name is App too, so a search that strayed into this prefix would bring in a
    // rival for the real one.
    other.Exe(u"C:\\Other\\other.exe", false, Version(3, 0, 0, 0, {{u"ProductName", u"App"}}));
    other.Shortcut(other.Desktop() + u"\\App Other.lnk", u"C:\\Other\\other.exe");
    other.Write();
    fs::create_directory_symlink("/", home_ / "other-prefix" / "dosdevices" / "z:");
    // A home's caches: large trees, never the machine's shortcuts.
    FixtureMachine(prefix_).Shortcut(u"C:\\users\\tester\\Desktop\\.cache\\deep\\Cached.lnk", u"C:\\P\\menu.exe");
  }

  // Returns the scan and not the programs, because the tests look at the shortcuts found and at
  // the report of each root. Nothing is saved here.
  InventoryScan Scan() {
    std::string error;
    auto machine = WineMachine::Open(prefix_, error);
    EXPECT_TRUE(machine) << error;
    ScopedPlatform scope(machine->Services({}));
    InventoryScan scan;
    std::vector<LocalProgram> out;
    ScanInstalledPrograms(scan, out);
    return scan;
  }

  static std::vector<Text> Paths(const InventoryScan& scan) {
    std::vector<Text> paths;
    for (const auto& r : scan.shortcuts) paths.push_back(r.shortcutPath);
    return paths;
  }

  vq::testing::TempDir home;
  fs::path home_, prefix_;
  Text desktop_;
};

TEST_F(StockPrefix, TheSearchStaysInsideTheMachine) {
  const InventoryScan scan = Scan();
  EXPECT_EQ(Paths(scan), (std::vector<Text>{u"C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Menu.lnk",
                                            desktop_ + u"\\App.lnk",
                                            u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Common.lnk"}));
  // Index 1 is the user's desktop; 0 is the user's Start Menu and 3 the common one.
  const ShortcutSearchReport& desktop = scan.searches[1];
  EXPECT_EQ(desktop.folder, shell_folder::kDesktopDirectory);
  // The home holds the machine itself (".wine", hidden like the home's caches) and another
  // prefix: neither is entered.
  EXPECT_EQ(desktop.otherMachines, 1u);
  // These are .wine and .cache: the machine's own prefix counts as hidden and not under
  // otherMachines.
  EXPECT_EQ(desktop.hiddenDotFolders, 2u);
  EXPECT_LE(desktop.folders, 2u);
  EXPECT_FALSE(desktop.budgetSpent);
}

// The desktop is the home folder, so its search meets the links made there. Four lead out of the
// tree or through a drive mapping and are refused; two stay inside and are followed.
TEST_F(StockPrefix, LinksFoundDuringTheSearchStayInTheTree) {
  const struct {
    const char* link;
    std::string target;  // relative to the home
    bool followed;
  } cases[] = {
      {"to-root", "/", false},
      {"to-other-prefix-drive", "other-prefix/drive_c", false},
      {"to-drive-mapping", ".wine/dosdevices/c:", false},
      {"to-z", "other-prefix/dosdevices/z:", false},
      {"inside", "stuff", true},
      {"loop", ".", true},
  };
  fs::create_directories(home_ / "stuff");
  for (const auto& c : cases) {
    const fs::path target = c.target.front() == '/' ? fs::path(c.target) : home_ / c.target;
    fs::create_directory_symlink(target, home_ / c.link);
  }
  const InventoryScan scan = Scan();
  const ShortcutSearchReport& desktop = scan.searches[1];
  std::size_t refused = 0;
  for (const auto& c : cases) refused += c.followed ? 0 : 1;
  EXPECT_EQ(desktop.linksNotFollowed, refused);
  // "inside" leads to a folder listed once; "loop" back to the home, already searched.
  EXPECT_GE(desktop.foldersSeenBefore, 1u);
  // The same three as without the links: a folder reached twice adds no second record, and "App
  // Other.lnk" stays out.
  EXPECT_EQ(Paths(scan).size(), 3u);
}

// Each of the three links leads to a folder already searched: "up" to Start Menu, "here" to
// Programs and "back" to "a". That gives the 3 in foldersSeenBefore, and no shortcut is recorded
// twice.
TEST_F(StockPrefix, LoopsInAStartMenuLeaveTheOtherRootsTheirSearch) {
  const fs::path programs = prefix_ / "drive_c/users/tester/AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
  fs::create_directory_symlink("..", programs / "up");
  fs::create_directory_symlink(".", programs / "here");
  fs::create_directories(programs / "a" / "b");
  fs::create_directory_symlink("../../a", programs / "a" / "b" / "back");
  const InventoryScan scan = Scan();
  EXPECT_EQ(Paths(scan).size(), 3u);
  EXPECT_EQ(scan.searches[0].foldersSeenBefore, 3u);
  // The last root is still searched and finds Common.lnk.
  EXPECT_EQ(scan.searches[3].shortcuts, 1u);
}

}  // namespace
}  // namespace vq
