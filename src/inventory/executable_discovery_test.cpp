#include <gtest/gtest.h>

#include "base/utf.h"
#include "inventory/inventory_fixture.h"

namespace vq {
namespace {

using testing::FakeMachine;
using testing::Find;
using testing::kUninstall;
using testing::kUninstall32;
using testing::Values;

constexpr TextView kMenu = u"C:\\users\\me\\Start Menu";
constexpr TextView kDesk = u"C:\\users\\me\\Desktop";
constexpr TextView kPublicDesk = u"C:\\users\\Public\\Desktop";
constexpr TextView kCommonMenu = u"C:\\ProgramData\\Start Menu";

Text In(TextView folder, TextView name) { return Text(folder) + u"\\" + Text(name); }

TEST(CollectShortcuts, SearchesTheFourRootsAndKeepsTheFirstShortcutOfATarget) {
  FakeMachine m;
  m.Exe(u"C:\\P\\Foo\\foo.exe", false, {{u"ProductName", u"Foo"}, {u"FileVersion", u"1.2 beta"}});
  m.Exe(u"C:\\P\\Bar\\bar.exe", true, {{u"ProductName", u"Bar"}});
  m.Exe(u"C:\\P\\Ms\\ms.exe", false, {{u"ProductName", u"Microsoft Office"}});
  m.files.AddFile(u"C:\\P\\Dos\\dos.exe");
  // A DOS program yields no bitness, so its shortcut is dropped although the file exists.
  m.executables.SetBinaryType(u"C:\\P\\Dos\\dos.exe", binary_type::kDos);
  m.Shortcut(In(kCommonMenu, u"Bar.lnk"), u"C:\\P\\Bar\\bar.exe");
  m.Shortcut(In(kDesk, u"Foo Desktop.LNK"), u"C:\\P\\FOO\\foo.exe");  // same target, other case
  m.Shortcut(In(kMenu, u"Programs\\Foo\\Foo Editor.lnk"), u"C:\\P\\Foo\\foo.exe");
  m.Shortcut(In(kMenu, u"Programs\\Foo\\Uninstall Foo.lnk"), u"C:\\P\\Foo\\unins000.exe");
  // This shortcut and the next lead to the same target as Foo Editor.lnk. Without the name filter,
  // one of them could be met first and take its place.
  m.Shortcut(In(kMenu, u"Programs\\Foo\\Foo HELP.lnk"), u"C:\\P\\Foo\\foo.exe");
  m.Shortcut(In(kMenu, u"\u5378\u8F7D Foo.lnk"), u"C:\\P\\Foo\\foo.exe");
  // This target is a valid executable with a harmless shortcut name; only its product name removes
  // it from the list.
  m.Shortcut(In(kPublicDesk, u"Office.lnk"), u"C:\\P\\Ms\\ms.exe");
  m.Shortcut(In(kPublicDesk, u"Dos.lnk"), u"C:\\P\\Dos\\dos.exe");
  m.Shortcut(In(kPublicDesk, u"Web.url"), u"C:\\P\\Bar\\bar.exe");
  m.Shortcut(In(kPublicDesk, u"Gone.lnk"), u"");

  InventoryScan scan;
  CollectShortcuts(scan);
  // Foo and Bar remain. Foo Desktop.LNK is a duplicate, because its target differs from Foo
  // Editor.lnk's only in case and the desktop is searched after the Start Menu.
  ASSERT_EQ(scan.shortcuts.size(), 2u);
  const ShortcutRecord& foo = scan.shortcuts[0];
  EXPECT_EQ(foo.fileName, u"Foo Editor.lnk");
  EXPECT_EQ(foo.shortcutPath, In(kMenu, u"Programs\\Foo\\Foo Editor.lnk"));
  EXPECT_EQ(foo.targetPath, u"C:\\P\\Foo\\foo.exe");
  EXPECT_EQ(foo.folder, 11);
  EXPECT_EQ(foo.bitness, 0);
  // The file version is the text from the version strings, while the numeric version is built from
  // the file's version numbers, so the two can differ.
  EXPECT_EQ(foo.fileVersion, u"1.2 beta");
  EXPECT_EQ(foo.numericVersion, u"1.2.3.4");
  EXPECT_EQ(foo.productName, u"Foo");
  // Bar was added to the machine first but comes second, since the common Start Menu is the last
  // root searched.
  EXPECT_EQ(scan.shortcuts[1].folder, 22);
  EXPECT_EQ(scan.shortcuts[1].bitness, 1);
}

// Entry A matches because its name contains "foo editor", B because a folder in its icon path
// does, and C because its trimmed, lower-cased name equals the product name. D matches in none of
// these ways.
TEST(ChooseExecutable, AShortcutMatchesByNameIconOrProduct) {
  FakeMachine m;
  m.Exe(u"C:\\P\\Foo\\foo.exe", false, {{u"ProductName", u"Foo Suite"}, {u"FileVersion", u"5.0 beta"},
                                        {u"ProductVersion", u"5.0"}, {u"CompanyName", u"Foo Inc"}});
  m.Shortcut(In(kMenu, u"Foo Editor.lnk"), u"C:\\P\\Foo\\foo.exe");
  m.Entry(RegRoot::LocalMachine, kUninstall32, u"A", {u"Foo Editor 2", u"2", u"", u"", u"C:\\P\\Foo\\unins000.exe"});
  m.Entry(RegRoot::LocalMachine, kUninstall32, u"B", {u"Something", u"3", u"", u"C:\\Q\\foo editor\\x.ico", u"u.exe"});
  m.Entry(RegRoot::LocalMachine, kUninstall32, u"C", {u" FOO suite ", u"4", u"", u"", u"u.exe"});
  m.Entry(RegRoot::LocalMachine, kUninstall32, u"D", {u"Other", u"5", u"", u"", u"u.exe"});
  const auto list = m.Scan();
  for (const char16_t* name : {u"Foo Editor 2", u"Something", u" FOO suite "}) {
    const LocalProgram* p = Find(list, name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ShortcutPath, In(kMenu, u"Foo Editor.lnk")) << Utf16ToUtf8(name);
    // The shortcut's target replaces the icon, even for the entry that named an .ico file of its
    // own.
    EXPECT_EQ(p->DisplayIcon, u"C:\\P\\Foo\\foo.exe");
    EXPECT_EQ(p->ExeFullPath, u"C:\\P\\Foo\\foo.exe");
    // No rules are given to this scan, so FileVersion takes the numeric form and the text form
    // appears only in ExeFileVersion.
    EXPECT_EQ(p->FileVersion, u"1.2.3.4");
    EXPECT_EQ(p->ExeFileVersion, u"5.0 beta");
    EXPECT_EQ(p->ExeFileVersionByDigits, u"1.2.3.4");
    EXPECT_EQ(p->ProductVersion, u"5.0");
    EXPECT_EQ(p->ProductName, u"Foo Suite");
    EXPECT_EQ(p->CompanyName, u"Foo Inc");
    EXPECT_EQ(p->ShortcutFolder, 11);
    EXPECT_EQ(p->Bitness, 0);
  }
  // Without a match the shortcut fields keep their defaults.
  const LocalProgram* other = Find(list, u"Other");
  EXPECT_EQ(other->ShortcutPath, u"");
  EXPECT_EQ(other->ShortcutFolder, 0);
}

TEST(ChooseExecutable, AKnownBitnessOnlyTakesAShortcutOfTheSameBitness) {
  FakeMachine m;
  m.Exe(u"C:\\P\\Foo\\foo.exe", false);
  m.Exe(u"C:\\P\\Foo64\\foo.exe", true, {{u"ProductName", u"Foo"}});
  m.Shortcut(In(kMenu, u"Foo.lnk"), u"C:\\P\\Foo\\foo.exe");
  // The icon is a 64-bit executable, while Foo.lnk leads to a 32-bit one, so the equal name is not
  // enough for a match.
  m.Entry(RegRoot::LocalMachine, kUninstall, u"A", {u"Foo", u"1", u"", u"C:\\P\\Foo64\\foo.exe", u""});
  m.Entry(RegRoot::LocalMachine, kUninstall, u"B", {u"Foo x86", u"1", u"", u"", u"u.exe"});
  const auto list = m.Scan();
  const LocalProgram* foo = Find(list, u"Foo");
  EXPECT_EQ(foo->ShortcutPath, u"");
  EXPECT_EQ(foo->Bitness, 1);
  // Step 1 read the icon's own executable.
  EXPECT_EQ(foo->FileVersion, u"1.2.3.4");
  EXPECT_EQ(foo->ProductName, u"Foo");
  // A bitness told only by the name does not filter: the shortcut is taken.
  EXPECT_EQ(Find(list, u"Foo x86")->ShortcutPath, In(kMenu, u"Foo.lnk"));
}

TEST(ChooseExecutable, TheIconsExecutableIsReadUnlessItIsAnInstaller) {
  FakeMachine m;
  // Each file carries its own path as product name, so the result tells which file was read.
  for (const char16_t* path : {u"C:\\P\\Foo\\foo.exe", u"C:\\P\\Foo\\unins000.exe", u"C:\\P\\Foo\\Setup.exe"})
    m.Exe(path, false, {{u"ProductName", path}});
  m.Entry(u"A", {u"A", u"1", u"", u"C:\\P\\Foo\\foo.exe", u""});
  m.Entry(u"B", {u"B", u"1", u"", u"C:\\P\\Foo\\unins000.exe", u""});
  m.Entry(u"C", {u"C", u"1", u"", u"C:\\P\\Foo\\Setup.exe", u""});
  m.Entry(u"D", {u"D", u"1", u"", u"C:\\P\\Foo\\missing.exe", u""});
  const auto list = m.Scan();
  EXPECT_EQ(Find(list, u"A")->ProductName, u"C:\\P\\Foo\\foo.exe");
  EXPECT_EQ(Find(list, u"B")->ProductName, u"");
  // The file is named "Setup.exe" with a capital, so this also checks that the name is lower-cased
  // before the test.
  EXPECT_EQ(Find(list, u"C")->ProductName, u"");
  // The missing file fails the existence check, so no version is read and the field stays empty.
  EXPECT_EQ(Find(list, u"D")->FileVersion, u"");
}

// Entry A finds the folder through its icon, and B through a quoted uninstall command with an
// argument. C names only msiexec, which tells nothing about the program's folder, so its rule
// finds no file.
TEST(ChooseExecutable, TheRulesReserveExecutableIsFoundBesideTheProgram) {
  FakeMachine m;
  m.Exe(u"C:\\P\\Foo\\foo.exe", false, {{u"FileVersion", u"icon"}});
  m.Exe(u"C:\\P\\Foo\\bin\\app.exe", false, {{u"FileVersion", u"7.1 final"}, {u"ProductVersion", u"7.1"}},
        {7, 1, 0, 0});
  m.Exe(u"C:\\P\\Bar\\bin\\app.exe", false, {{u"FileVersion", u"bar"}}, {8, 0, 0, 0});
  m.Entry(u"A", {u"Foo Tool", u"1", u"", u"C:\\P\\Foo\\foo.exe", u""});
  m.Entry(u"B", {u"Bar Tool", u"1", u"", u"", u"\"C:\\P\\Bar\\uninst.exe\" /S"});
  m.Entry(u"C", {u"Baz Tool", u"1", u"", u"MsiExec.exe /X{1}", u"MsiExec.exe /X{1}"});
  m.Entry(u"D", {u"Foo Tool Norm", u"2", u"", u"C:\\P\\Foo\\foo.exe", u""});
  // "Foo Tool Norm" contains the names of both of the first two sections, so their order decides
  // which rule it gets.
  const auto list = m.Scan(MakeInventoryRuleLookup({
      {u"foo tool norm", true, u"bin\\app.exe"},
      {u"FOO TOOL", false, u"\\bin\\app.exe"},
      {u"bar", false, u"\\bin\\app.exe"},
      {u"baz", false, u"bin\\app.exe"},
  }));
  const LocalProgram* foo = Find(list, u"Foo Tool");
  EXPECT_EQ(foo->ReserveExePath, u"C:\\P\\Foo\\bin\\app.exe");
  // Step 1 had stored the version of foo.exe; the reserve executable, with numbers 7, 1, 0, 0,
  // replaces it.
  EXPECT_EQ(foo->FileVersion, u"7.1.0.0");
  EXPECT_EQ(foo->ProductVersion, u"7.1");
  EXPECT_EQ(Find(list, u"Bar Tool")->ReserveExePath, u"C:\\P\\Bar\\bin\\app.exe");
  EXPECT_EQ(Find(list, u"Bar Tool")->FileVersion, u"8.0.0.0");
  EXPECT_EQ(Find(list, u"Baz Tool")->ReserveExePath, u"");
  // The first section in file order that the name contains: "foo tool norm" with useNormFileVer.
  EXPECT_EQ(Find(list, u"Foo Tool Norm")->FileVersion, u"7.1 final");
}

TEST(ChooseExecutable, AReserveExecutableOutsideTheProgramsFolderIsRefused) {
  const struct {
    const char16_t* value;
    const char16_t* safe;
  } cases[] = {
      {u"bin\\app.exe", u"bin\\app.exe"}, {u"\\bin\\app.exe", u"bin\\app.exe"}, {u"/app.exe", u"app.exe"},
      {u".\\app.exe", u".\\app.exe"},     {u"..\\app.exe", u""},                {u"bin\\..\\..\\x.exe", u""},
      {u"bin/../x.exe", u""},             {u"C:\\x.exe", u""},                  {u"\\\\server\\share\\x.exe", u""},
      {u"c:x.exe", u""},                  {u"bin\\ .. \\x.exe", u""},           {u"..app.exe", u"..app.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeReserveExe(c.value), c.safe) << Utf16ToUtf8(c.value);

  FakeMachine m;
  m.Exe(u"C:\\P\\Foo\\foo.exe", false);
  // This file exists, so an empty ReserveExePath below comes from the refusal of the value and not
  // from a missing file.
  m.Exe(u"C:\\P\\secret.exe", false);
  m.Entry(u"A", {u"Foo", u"1", u"", u"C:\\P\\Foo\\foo.exe", u""});
  const auto list = m.Scan(MakeInventoryRuleLookup({{u"foo", false, u"..\\secret.exe"}}));
  EXPECT_EQ(list[0].ReserveExePath, u"");
  // The joined path must not even be asked about, which shows that the value is refused before any
  // lookup.
  EXPECT_EQ(m.files.existsCalls.count(u"c:\\p\\foo\\..\\secret.exe"), 0u);
}

TEST(ChooseExecutable, EachFileIsReadOncePerScan) {
  FakeMachine m;
  m.Exe(u"C:\\P\\Foo\\foo.exe", false);
  m.Shortcut(In(kMenu, u"Foo.lnk"), u"C:\\P\\Foo\\foo.exe");
  m.Shortcut(In(kDesk, u"Foo.lnk"), u"C:\\P\\Foo\\foo.exe");
  for (const char16_t* key : {u"A", u"B", u"C"})
    m.Entry(key, {Text(u"Foo ") + key, key, u"", u"C:\\P\\FOO\\foo.exe", u""});
  const auto list = m.Scan(MakeInventoryRuleLookup({{u"foo", false, u"foo.exe"}}));
  ASSERT_EQ(list.size(), 3u);
  for (const auto& p : list) EXPECT_EQ(p.ReserveExePath, u"C:\\P\\Foo\\foo.exe");
  // One look for its type and version information (the fake answers the two queries); a file
  // read as an executable exists without being asked again.
  EXPECT_EQ(m.executables.reads[u"c:\\p\\foo\\foo.exe"], 2);
  EXPECT_LE(m.files.existsCalls[u"c:\\p\\foo\\foo.exe"], 1);
}

}  // namespace
}  // namespace vq
