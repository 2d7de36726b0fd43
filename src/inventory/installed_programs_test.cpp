/*
 * Pins how uninstall entries are read, filtered and turned into records. Tests that need a
 * registry fill a FakeMachine first and scan afterwards; the stage functions take no machine as an
 * argument, so they find it through shared state. Tests of the early stages call
 * ReadUninstallEntries, and FilterUninstallEntries after it, on one InventoryScan and look at its
 * entries in pass order. The others use m.Scan() for finished, sorted records, or call a text
 * helper directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "base/utf.h"
#include "inventory/inventory_fixture.h"

namespace vq {
namespace {

using testing::FakeMachine;
using testing::kUninstall;
using testing::kUninstall32;
using testing::Values;

std::vector<Text> Names(const std::vector<LocalProgram>& list) {
  std::vector<Text> names;
  for (const auto& p : list) names.push_back(p.DisplayName);
  return names;
}

// Seven entries leave four. Mine is met in both user views and kept once, Foo64 repeats Foo32 from
// the earlier 32-bit pass, "bar 2.0 a" equals "BAR 2.0 A" because case is ignored, and NoName has
// no display name.
TEST(InstalledPrograms, PassesRunInOrderAndTheFirstOfANameAndVersionStays) {
  FakeMachine m;
  const Values foo{u"Foo", u"1.0", u"", u"", u"u.exe"};
  m.Entry(RegRoot::LocalMachine, kUninstall, u"Foo64", foo);
  m.Entry(RegRoot::LocalMachine, kUninstall32, u"Foo32", foo);
  m.Entry(RegRoot::LocalMachine, kUninstall32, u"Bar", {u"BAR", u"2.0 A", u"", u"", u"u.exe"});
  m.Entry(RegRoot::LocalMachine, kUninstall, u"bar", {u"bar", u"2.0 a", u"", u"", u"u.exe"});
  m.Entry(RegRoot::LocalMachine, kUninstall, u"Bar3", {u"bar", u"3.0", u"", u"", u"u.exe"});
  m.Entry(RegRoot::CurrentUser, kUninstall, u"Mine", {u"Mine", u"1", u"", u"", u"u.exe"});
  m.Entry(RegRoot::LocalMachine, kUninstall, u"NoName", {u"", u"1", u"", u"", u"u.exe"});

  InventoryScan scan;
  ReadUninstallEntries(scan, u"64bit");
  ASSERT_EQ(scan.entries.size(), 4u);
  // Current user (64-bit view, then its 32-bit view: the same keys), machine 32-bit, machine 64-bit.
  EXPECT_EQ(scan.entries[0].RegPath, u"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mine");
  EXPECT_EQ(scan.entries[0].NativeView, 1);
  // The 64-bit pass leaves the bitness open as -1, to be settled later; the 32-bit pass sets 0 at
  // once, as for Foo32 below.
  EXPECT_EQ(scan.entries[0].Bitness, -1);
  EXPECT_EQ(scan.entries[1].RegPath,
            u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Bar");
  EXPECT_EQ(scan.entries[2].RegKeyName, u"Foo32");
  EXPECT_EQ(scan.entries[2].NativeView, 0);
  EXPECT_EQ(scan.entries[2].Bitness, 0);
  EXPECT_EQ(scan.entries[3].RegKeyName, u"Bar3");  // same name, other version: stays
}

// The subkeys past kMaxUninstallSubkeys, over every pass together, are not read, and the scan
// says so; a machine at the limit is read whole. The current user's keys are one key in both
// views, read twice.
TEST(InstalledPrograms, UninstallSubkeysPastTheLimitAreNotReadAndTheScanSaysSo) {
  // Padding to five digits makes the names sort as their numbers do, and the checks on the last
  // entry below depend on that.
  const auto name = [](const char* prefix, std::size_t i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%05zu", prefix, i);
    return Utf8ToUtf16(buffer);
  };
  const std::size_t most = kMaxUninstallSubkeys;
  struct Case {
    const char* what;
    std::size_t user, machine32, machine64;
    bool cut;
    // In the third case 4 user keys read twice take 8 of the 10000 and the 9992 keys of the 32-bit
    // view take the rest, so the one 64-bit key stays unread. The second reading of the user keys
    // gives only duplicates: 4 + 9992 = 9996 entries stay.
    std::size_t kept;
  } cases[] = {
      {"at the limit", 0, 0, most, false, most},
      {"past it", 0, 0, most + 3, true, most},
      {"reached in the first pass of the machine", 4, most - 8, 1, true, most - 4},
  };
  for (const Case& c : cases) {
    FakeMachine m;
    for (std::size_t i = 0; i < c.user; ++i)
      m.Entry(RegRoot::CurrentUser, kUninstall, name("U", i), {name("User ", i), u"1", u"", u"", u"u.exe"});
    for (std::size_t i = 0; i < c.machine32; ++i)
      m.Entry(RegRoot::LocalMachine, kUninstall32, name("A", i), {name("Old ", i), u"1", u"", u"", u"u.exe"});
    for (std::size_t i = 0; i < c.machine64; ++i)
      m.Entry(RegRoot::LocalMachine, kUninstall, name("P", i), {name("Program ", i), u"1", u"", u"", u"u.exe"});
    InventoryScan scan;
    ReadUninstallEntries(scan, u"64bit");
    EXPECT_EQ(scan.uninstallCut, c.cut) << c.what;
    EXPECT_EQ(scan.entries.size(), c.kept) << c.what;
    EXPECT_EQ(scan.subkeysRead, std::min(most, 2 * c.user + c.machine32 + c.machine64)) << c.what;
    EXPECT_EQ(DescribeUninstallCut(scan).empty(), !c.cut) << c.what;
    // What was read is the first of each pass in enumeration order.
    if (c.machine64 > most) {
      // With 10003 keys the last one read is P09999; P10000 to P10002 are left out.
      EXPECT_EQ(scan.entries.back().RegKeyName, name("P", most - 1)) << c.what;
    }
    if (c.user) {
      EXPECT_EQ(scan.entries.back().RegKeyName, name("A", c.machine32 - 1)) << c.what;
    }
  }
}

// NativeView is 0 here, yet the path gets no Wow6432Node: with a single view the key is recorded
// where it was read.
TEST(InstalledPrograms, AThirtyTwoBitSystemReadsOneViewAndRecordsThePathAsRead) {
  FakeMachine m;
  m.os.architecture = processor_architecture::kIntel;
  m.Entry(RegRoot::CurrentUser, kUninstall, u"Mine", {u"Mine", u"1", u"", u"", u"u.exe"});
  m.Entry(u"Foo", {u"Foo", u"1", u"", u"", u"u.exe"});
  const auto list = m.Scan();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].RegPath, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Foo");
  EXPECT_EQ(list[0].NativeView, 0);
  EXPECT_EQ(list[1].RegPath, u"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mine");
}

// 126 code units is the longest text that is read. B loses only its version and stays, while C
// loses its name and is dropped as an entry without one.
TEST(InstalledPrograms, ValuesLongerThan126CharactersReadAsEmpty) {
  FakeMachine m;
  m.Entry(u"A", {u"A", Text(126, u'1'), u"", u"", u"u.exe"});
  m.Entry(u"B", {u"B", Text(127, u'1'), u"", u"", u"u.exe"});
  m.Entry(u"C", {Text(127, u'C'), u"1", u"", u"", u"u.exe"});
  const auto list = m.Scan();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].DisplayVersion.size(), 126u);
  EXPECT_EQ(list[1].DisplayVersion, u"");
}

// A word inside the name is enough: Microsoft-free goes too. The msiexec.exe check on the icon
// heeds case, as Installer2 stays. Pub and Pub3 have the same publisher, but only Pub, which has
// no icon, is dropped. Empty has neither icon nor uninstall string.
TEST(InstalledPrograms, SweepADropsTheSystemsOwnAndEmptyEntries) {
  const struct {
    Values v;
    bool kept;
  } cases[] = {
      {{u"Security Update for Foo (KB123456)", u"", u"", u"", u"u.exe"}, false},
      {{u"Kbase Reader", u"", u"", u"", u"u.exe"}, true},
      {{u"My WINDOWS Tool", u"", u"", u"", u"u.exe"}, false},
      {{u"Microsoft-free", u"", u"", u"", u"u.exe"}, false},
      {{u"Empty", u"", u"", u"", u""}, false},
      {{u"Installer", u"", u"", u"C:\\Windows\\msiexec.exe", u"u.exe"}, false},
      {{u"Installer2", u"", u"", u"C:\\Windows\\MSIEXEC.exe", u"u.exe"}, true},
      {{u"Pub", u"", u"Microsoft Corporation", u"", u"u.exe"}, false},
      {{u"Pub2", u"", u"microsoft corp", u"", u"u.exe"}, true},
      {{u"Pub3", u"", u"Microsoft Corporation", u"C:\\P\\x.exe", u""}, true},
  };
  for (const auto& c : cases) {
    FakeMachine m;
    m.Entry(u"K", c.v);
    EXPECT_EQ(m.Scan().size(), c.kept ? 1u : 0u) << Utf16ToUtf8(c.v.name);
  }
}

// Quotes go only as a pair around the whole text, and before a trailing ",0" is cut, so the quoted
// path with ",0" keeps its quotes. Another index such as ",1" stays. One "\..\" is folded per
// call: C:\A\B\..\..\c.exe becomes C:\A\..\c.exe. With no backslash before the folder, everything
// through "\..\" is dropped.
TEST(InstalledPrograms, SweepBCleansTheIcon) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"\"C:\\P\\app.exe\"", u"C:\\P\\app.exe"},
      {u"\"C:\\P\\app.exe\",0", u"\"C:\\P\\app.exe\""},
      {u"C:\\P\\app.exe,0", u"C:\\P\\app.exe"},
      {u"C:\\P\\app.exe,1", u"C:\\P\\app.exe,1"},
      {u"C:\\A\\B\\..\\c.exe", u"C:\\A\\c.exe"},
      {u"C:\\A\\B\\..\\..\\c.exe", u"C:\\A\\..\\c.exe"},
      {u"B\\..\\c.exe", u"c.exe"},
      {u"\\..\\c.exe", u"c.exe"},
      {u"\"", u"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanDisplayIcon(c.in), c.out) << Utf16ToUtf8(c.in);
}

// The executables are registered in lower case and the icons are not, so this also holds the file
// lookup to ignoring case.
TEST(InstalledPrograms, SweepCTakesTheBitnessFromTheIconsExecutable) {
  FakeMachine m;
  m.Exe(u"c:\\p\\app64.exe", true);
  m.Exe(u"c:\\p\\app32.exe", false);
  m.files.AddFile(u"C:\\P\\app.dll");
  m.executables.SetBinaryType(u"C:\\P\\app.dll", binary_type::k32Bit);
  m.Entry(RegRoot::LocalMachine, kUninstall32, u"A", {u"A", u"", u"", u"\"C:\\P\\App64.exe\"", u""});
  m.Entry(RegRoot::LocalMachine, kUninstall, u"B", {u"B", u"", u"", u"C:\\P\\app32.exe", u""});
  m.Entry(RegRoot::LocalMachine, kUninstall32, u"C", {u"C", u"", u"", u"C:\\P\\app.dll", u""});
  m.Entry(RegRoot::LocalMachine, kUninstall, u"D", {u"D", u"", u"", u"C:\\P\\app64.exe,1", u""});
  // A finished record shows 1 where nothing decides the bitness, so D's open -1 can be seen only
  // at this stage.
  InventoryScan scan;
  ReadUninstallEntries(scan, u"64bit");
  FilterUninstallEntries(scan);
  // In pass order: A and C from the 32-bit view, then B and D from the 64-bit one.
  ASSERT_EQ(scan.entries.size(), 4u);
  EXPECT_EQ(scan.entries[0].Bitness, 1);   // 32-bit view, 64-bit file
  EXPECT_EQ(scan.entries[1].Bitness, 0);   // the pass's own
  EXPECT_EQ(scan.entries[2].Bitness, 0);   // 64-bit view, 32-bit file
  EXPECT_EQ(scan.entries[3].Bitness, -1);  // icon index: no file
}

// A number counts even at the end of longer digits, so "Foo 132" tells 32. It does not when a dot
// follows, as in 1.64.2, or when it is the whole name. Where both 32 and 64 occur, as in "Foo
// 3264", the answer is 1.
TEST(InstalledPrograms, BitnessFromTheDisplayName) {
  const struct {
    const char16_t* name;
    int bitness;
  } cases[] = {
      {u"Foo (32-bit)", 0}, {u"Foo x86", 0},       {u"Foo x64 Edition", 1}, {u"Foo 2.32", 0},
      {u"Foo 1.64.2", -1},  {u"64 Foo", 1},        {u"64", -1},             {u"64.1 Foo", -1},
      {u"  Foo x64  ", 1},  {u"Foo 1.32 x64", 1},  {u"Foo 132", 0},         {u"Foo 3264", 1},
      {u"Foo", -1},         {u"Foo 64bit", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(BitnessFromDisplayName(c.name), c.bitness) << Utf16ToUtf8(c.name);
}

// The name is asked only when neither the pass nor the icon has set a bitness, and 1 is the last
// resort.
TEST(InstalledPrograms, TheRecordTakesItsBitnessFromTheNameElseSixtyFour) {
  FakeMachine m;
  m.Entry(u"A", {u"Alpha x86", u"", u"", u"", u"u.exe"});
  m.Entry(u"B", {u"Beta", u"", u"", u"", u"u.exe"});
  m.Entry(RegRoot::LocalMachine, kUninstall32, u"C", {u"Gamma x64", u"", u"", u"", u"u.exe"});
  const auto list = m.Scan();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(testing::Find(list, u"Alpha x86")->Bitness, 0);
  EXPECT_EQ(testing::Find(list, u"Beta")->Bitness, 1);
  EXPECT_EQ(testing::Find(list, u"Gamma x64")->Bitness, 0);  // the 32-bit view decided
}

// No language rules apply: Z (5A) precedes a (61), and the accented capital (C4) follows every
// ASCII letter.
TEST(InstalledPrograms, SortedByCodeUnits) {
  FakeMachine m;
  int i = 0;
  for (const char16_t* name : {u"alpha", u"Zeta", u"beta", u"\u00C4rger", u"Alpha"})
    m.Entry(u"K" + ToText(++i), {name, ToText(i), u"", u"", u"u.exe"});
  EXPECT_EQ(Names(m.Scan()), (std::vector<Text>{u"Alpha", u"Zeta", u"alpha", u"beta", u"\u00C4rger"}));
}

// Wow6432Node goes in after the first component, only for the non-native view and only below
// Microsoft, in whatever case that is written. The given spelling is kept.
TEST(InstalledPrograms, RegistryPathText) {
  EXPECT_EQ(UninstallRegPath(false, u"Software\\MICROSOFT\\Windows\\X", false),
            u"HKEY_CURRENT_USER\\Software\\Wow6432Node\\MICROSOFT\\Windows\\X");
  EXPECT_EQ(UninstallRegPath(true, u"Software\\Other\\X", false), u"HKEY_LOCAL_MACHINE\\Software\\Other\\X");
  EXPECT_EQ(UninstallRegPath(true, u"Software\\Microsoft\\Windows\\X", true),
            u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\X");
}

}  // namespace
}  // namespace vq
