/*
 * Builds small Wine prefixes in temporary folders, opens them with WineMachine and checks the
 * registry, file, executable and OS answers the machine gives. Most tests stage keys and files on
 * a FixtureMachine, call Write, and open the prefix after that, since Open is what reads the
 * registry files. Expectations then go through NativePath or the services returned by
 * Services({}). The last two tests put devices, FIFOs and oversized files where ordinary ones
 * belong, and expect a prompt refusal or an empty answer.
 */
#include "platform/linux/wine_machine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "base/utf.h"
#include "fixture_machine.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

using testing::FixtureMachine;

// Records a failure with Open's own message and still returns the pointer, null in that case.
// ASSERT_TRUE cannot be used here because it needs a function returning void.
std::unique_ptr<WineMachine> OpenOrFail(const std::filesystem::path& prefix) {
  std::string error;
  auto machine = WineMachine::Open(prefix, error);
  EXPECT_TRUE(machine) << error;
  return machine;
}

TEST(WineMachine, DriveLettersMapIntoThePrefixWithoutRegardToCase) {
  vq::testing::TempDir dir;
  FixtureMachine fixture(dir.path());
  fixture.File(u"C:\\Program Files\\Foo Bar\\App.EXE", "x");
  fixture.Write();
  auto machine = OpenOrFail(dir.path());
  // The path runs through dosdevices/c: and keeps the spelling on disk, so the lower-case and
  // upper-case queries below also prove that the answer takes its names from the folder, not from
  // the query.
  const auto expected = dir.path() / "dosdevices" / "c:" / "Program Files" / "Foo Bar" / "App.EXE";
  EXPECT_EQ(machine->NativePath(u"C:\\Program Files\\Foo Bar\\App.EXE"), expected);
  EXPECT_EQ(machine->NativePath(u"c:\\program files\\FOO BAR\\app.exe"), expected);
  // Forward slashes separate components too. No folder "x" was staged: "x/.." has to cancel out as
  // text, leaving Program Files/Foo Bar/app.exe.
  EXPECT_EQ(machine->NativePath(u"C:/Program Files/x/../Foo Bar/./app.exe"), expected);
  // ".." stops at the drive's root, as on Windows.
  EXPECT_EQ(machine->NativePath(u"C:\\..\\..\\Program Files\\Foo Bar\\app.exe"), expected);
  // An unmapped drive, a network share and a path without a drive have no place in the prefix; the
  // answer is an empty path.
  EXPECT_EQ(machine->NativePath(u"Q:\\x"), std::filesystem::path());
  EXPECT_EQ(machine->NativePath(u"\\\\server\\share\\x"), std::filesystem::path());
  EXPECT_EQ(machine->NativePath(u"relative\\x"), std::filesystem::path());

  const Platform services = machine->Services({});
  EXPECT_TRUE(services.files->FileExists(u"c:\\PROGRAM FILES\\foo bar\\app.exe"));
  // A wildcard is not expanded: App.EXE would match "*.exe", yet no file has that literal name.
  EXPECT_FALSE(services.files->FileExists(u"C:\\Program Files\\Foo Bar\\*.exe"));
  EXPECT_FALSE(services.files->FileExists(u"C:\\Program Files\\Foo Bar\\other.exe"));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(services.files->ListFolder(u"C:\\program files", entries));
  // Exactly one entry also shows that "." and ".." are not reported.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"Foo Bar");
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_FALSE(services.files->ListFolder(u"C:\\Program Files\\Foo Bar\\App.EXE", entries));
}

TEST(WineMachine, SpecialFoldersComeFromTheRegistryElseWinesDefaults) {
  vq::testing::TempDir dir;
  FixtureMachine fixture(dir.path(), true, u"alice");
  // The stored value ends in a backslash and the expected answer does not, so callers can append
  // "\\name" to any folder they get.
  fixture.SetText(RegRoot::CurrentUser, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  u"Start Menu", u"D:\\Menu\\");
  fixture.Write();
  auto machine = OpenOrFail(dir.path());
  // The Platform is a temporary that ends with this statement. The reference is used afterwards,
  // so the test relies on the service living as long as the machine.
  MachineFiles& files = *machine->Services({}).files;
  EXPECT_EQ(files.SpecialFolder(shell_folder::kStartMenu), u"D:\\Menu");
  EXPECT_EQ(files.SpecialFolder(shell_folder::kDesktopDirectory), u"C:\\users\\alice\\Desktop");
  EXPECT_EQ(files.SpecialFolder(shell_folder::kCommonDesktopDirectory), u"C:\\users\\Public\\Desktop");

  // A prefix whose registry names no folders: Wine's own locations for its one user.
  std::ofstream(dir / "user.reg") << "WINE REGISTRY Version 2\n";
  // Opening the streams truncates both files, and the temporaries close at the end of their
  // statements, so Open below sees complete files. Neither file mentions alice any more; the user
  // has to be found without the registry.
  std::ofstream(dir / "system.reg") << "WINE REGISTRY Version 2\n#arch=win64\n";
  auto bare = OpenOrFail(dir.path());
  MachineFiles& bareFiles = *bare->Services({}).files;
  EXPECT_EQ(bareFiles.SpecialFolder(shell_folder::kStartMenu),
            u"C:\\users\\alice\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu");
  EXPECT_EQ(bareFiles.SpecialFolder(shell_folder::kCommonStartMenu), u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu");
  EXPECT_EQ(bareFiles.SpecialFolder(shell_folder::kAppData), u"C:\\users\\alice\\AppData\\Roaming");
}

TEST(WineMachine, OsFactsComeFromTheArchitectureAndTheVersionKeys) {
  vq::testing::TempDir dir;
  {
    FixtureMachine fixture(dir.path(), true);
    // The version text and the numbers disagree on purpose: with text 6.3 and numbers 10 and 0,
    // the reported major must be 10, so the numbers win over the text.
    fixture.Version(u"6.3", 10, 0);
    fixture.Write();
    auto machine = OpenOrFail(dir.path());
    OsInfo& os = *machine->Services({}).os;
    EXPECT_EQ(os.NativeProcessorArchitecture(), 9);
    ASSERT_TRUE(os.GetNtVersionNumbers());
    EXPECT_EQ(os.GetNtVersionNumbers()->major, 10u);
    EXPECT_EQ(os.QueryVersionEx()->productType, 1);
    EXPECT_EQ(os.QueryVersionEx()->platformId, 2u);
  }
  {
    // The opposite case: a prefix that is not 64-bit, with a version given as text alone, so "5.2"
    // must split into major 5 and minor 2. ProductType "ServerNT" must turn the product type from
    // the 1 seen above into 3.
    FixtureMachine fixture(dir.path(), false);
    fixture.SetText(RegRoot::LocalMachine, u"System\\CurrentControlSet\\Control\\ProductOptions", u"ProductType",
                    u"ServerNT");
    fixture.Version(u"5.2");
    fixture.Write();
    auto machine = OpenOrFail(dir.path());
    OsInfo& os = *machine->Services({}).os;
    EXPECT_EQ(os.NativeProcessorArchitecture(), 0);
    EXPECT_EQ(os.GetNtVersionNumbers()->major, 5u);
    EXPECT_EQ(os.GetNtVersionNumbers()->minor, 2u);
    EXPECT_EQ(os.QueryVersionEx()->productType, 3);
    EXPECT_FALSE(machine->win64());
  }
}

TEST(WineMachine, ReadsExecutablesAndShortcutsWithOurReaders) {
  vq::testing::TempDir dir;
  FixtureMachine fixture(dir.path());
  fixture.Exe(u"C:\\P\\app64.exe", true, testing::Version(2, 0, 1, 0, {{u"ProductName", u"App"}}));
  // A valid executable without a version resource, so a missing resource can be told apart from an
  // unreadable file: its binary type is known while LoadVersionInfo gives null.
  fixture.ExeWithoutVersion(u"C:\\P\\app32.exe", false);
  fixture.File(u"C:\\P\\readme.txt", "hello");
  fixture.Shortcut(fixture.Desktop() + u"\\App.lnk", u"C:\\P\\app64.exe");
  fixture.Write();
  auto machine = OpenOrFail(dir.path());
  Executables& exe = *machine->Services({}).executables;
  EXPECT_EQ(exe.QueryBinaryType(u"C:\\p\\APP64.exe"), binary_type::k64Bit);
  EXPECT_EQ(exe.QueryBinaryType(u"C:\\P\\app32.exe"), binary_type::k32Bit);
  // A file that is no executable and a file that does not exist give the same answer, no type.
  EXPECT_EQ(exe.QueryBinaryType(u"C:\\P\\readme.txt"), std::nullopt);
  EXPECT_EQ(exe.QueryBinaryType(u"C:\\P\\missing.exe"), std::nullopt);
  auto info = exe.LoadVersionInfo(u"C:\\P\\app64.exe");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->QueryText(u"\\StringFileInfo\\040904B0\\ProductName"), u"App");
  EXPECT_FALSE(exe.LoadVersionInfo(u"C:\\P\\app32.exe"));
  // The shortcut was staged as App.lnk and is asked for as app.lnk, so shortcut lookup ignores
  // case as well. A file that is no shortcut yields an empty target.
  EXPECT_EQ(exe.GetShortcutsTargetPath(fixture.Desktop() + u"\\app.lnk"), u"C:\\P\\app64.exe");
  EXPECT_EQ(exe.GetShortcutsTargetPath(u"C:\\P\\readme.txt"), u"");
}

TEST(WineMachine, AMissingOrForeignFolderIsNoPrefix) {
  vq::testing::TempDir dir;
  std::string error;
  EXPECT_FALSE(WineMachine::Open(dir / "nothing", error));
  EXPECT_NE(error.find("not a Wine prefix"), std::string::npos);
  // The file now exists but starts with another format's header, so the complaint must be about
  // its content and no longer about the folder.
  std::ofstream(dir / "system.reg") << "REGEDIT4\n";
  // Cleared so that the next check cannot pass on text left by the first Open.
  error.clear();
  EXPECT_FALSE(WineMachine::Open(dir.path(), error));
  EXPECT_NE(error.find("not a Wine registry file"), std::string::npos);
}

// Registry files as the scanned machine may hold them: the prefix is refused with a clear
// message, at once, or read without the part no Windows registry could hold.
TEST(WineMachine, HostileRegistryFilesAreRefusedOrCut) {
  namespace fs = std::filesystem;
  // Each row replaces one registry file of a good prefix with what `make` creates at that path.
  const struct {
    const char* name;
    const char* file;  // "system.reg" or "user.reg"
    std::function<void(const fs::path&)> make;
    const char* message;  // empty: the prefix opens
  } cases[] = {
      {"a link to a device", "system.reg", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "is not a regular file"},
      {"a FIFO", "system.reg", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "is not a regular file"},
      {"a FIFO as user.reg", "user.reg", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
       "is not a regular file"},
      {"a folder", "system.reg", [](const fs::path& p) { fs::create_directory(p); }, "is not a regular file"},
      {"larger than the limit", "system.reg",
       [](const fs::path& p) {
         std::ofstream(p) << "WINE REGISTRY Version 2\n";
         // Growing the file by resizing avoids writing the data. The size is 134,217,729 bytes,
         // one more than 128 MiB, which pins the limit to the byte.
         fs::resize_file(p, (128u << 20) + 1);
       },
       "is larger than 128 MiB"},
      {"a key two million levels deep", "system.reg",
       [](const fs::path& p) {
         std::string deep = "WINE REGISTRY Version 2\n[";
         // Each round adds three bytes, "a" and an escaped backslash, so the file is about 6 MB
         // and stays far below the size limit: depth alone is tested. The ordinary key after it
         // must still be readable.
         for (int i = 0; i < 2000000; ++i) deep += "a\\\\";
         deep += "b]\n\"DisplayName\"=\"x\"\n[Software\\\\Ok]\n\"V\"=\"1\"\n";
         std::ofstream(p, std::ios::binary) << deep;
       },
       ""},
  };
  for (const auto& c : cases) {
    // A new prefix per row keeps one row's leftovers out of the next.
    vq::testing::TempDir dir;
    FixtureMachine fixture(dir.path());
    fixture.Write();
    // The good file has to go first, because creating a link or a FIFO fails when the name is
    // taken.
    fs::remove(dir / c.file);
    c.make(dir / c.file);
    std::string error;
    auto machine = WineMachine::Open(dir.path(), error);
    if (*c.message) {
      EXPECT_FALSE(machine) << c.name;
      EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
      // The message must also name the file at fault, system.reg or user.reg.
      EXPECT_NE(error.find(c.file), std::string::npos) << c.name << ": " << error;
    } else {
      // ASSERT because the machine is dereferenced next; the refused rows use EXPECT, so later
      // rows still run.
      ASSERT_TRUE(machine) << c.name << ": " << error;
      EXPECT_TRUE(machine->registry().OpenKey(RegRoot::LocalMachine, u"Software\\Ok", reg::kRead)) << c.name;
    }
  }
}

// Shortcuts and executables that are not regular files, or too large, are skipped without being
// read: the scan neither hangs nor exhausts memory.
TEST(WineMachine, HostileShortcutsAndExecutablesAreSkipped) {
  namespace fs = std::filesystem;
  vq::testing::TempDir dir;
  FixtureMachine fixture(dir.path());
  fixture.Exe(u"C:\\P\\app.exe", false, testing::Version(1, 0, 0, 0));
  fixture.Write();
  // The native folder is needed because the links and FIFOs are made with system calls, behind the
  // fixture's back. Opening a FIFO without a writer can block, and /dev/zero has no end, so a
  // reader must look at the type first.
  const fs::path desktop = fixture.NativePath(fixture.Desktop());
  ::mkfifo((desktop / "fifo.lnk").c_str(), 0600);
  fs::create_symlink("/dev/zero", desktop / "zero.lnk");
  std::ofstream(desktop / "huge.lnk") << "L";
  // One real byte grown to 2 MiB: a regular file whose size alone must rule it out.
  fs::resize_file(desktop / "huge.lnk", 2u << 20);
  ::mkfifo(fixture.NativePath(u"C:\\P\\fifo.exe").c_str(), 0600);
  fs::create_symlink("/dev/zero", fixture.NativePath(u"C:\\P\\zero.exe"));
  auto machine = OpenOrFail(dir.path());
  Executables& exe = *machine->Services({}).executables;
  for (const char16_t* link : {u"fifo.lnk", u"zero.lnk", u"huge.lnk"})
    EXPECT_EQ(exe.GetShortcutsTargetPath(fixture.Desktop() + u"\\" + link), u"") << Utf16ToUtf8(link);
  for (const char16_t* file : {u"C:\\P\\fifo.exe", u"C:\\P\\zero.exe"}) {
    EXPECT_EQ(exe.QueryBinaryType(file), std::nullopt) << Utf16ToUtf8(file);
    EXPECT_FALSE(exe.LoadVersionInfo(file)) << Utf16ToUtf8(file);
    EXPECT_FALSE(exe.Inspect(file).binaryType) << Utf16ToUtf8(file);
  }
  // The control case: an ordinary executable beside the bad ones is still read, so the empty
  // answers above do not come from a broken setup.
  EXPECT_EQ(exe.Inspect(u"C:\\P\\app.exe").binaryType, binary_type::k32Bit);
}

}  // namespace
}  // namespace vq
