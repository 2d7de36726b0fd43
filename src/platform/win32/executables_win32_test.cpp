// The system's own answers against our readers, for the same files: the PE and shell-link
// fixtures, and files written by the fixture builders.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "binary_builders.h"
#include "fixture_files.h"
#include "platform/pe_file.h"
#include "platform/shell_link.h"
#include "platform/version_block.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/win32_machine.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

// The path is made absolute so that no system call depends on the current directory. wchar_t and
// char16_t are both 16 bits wide on Windows, so copying unit by unit keeps surrogate pairs whole.
Text WindowsPath(const std::filesystem::path& path) {
  const std::wstring wide = std::filesystem::absolute(path).wstring();
  return Text(wide.begin(), wide.end());
}

// The target as the system's own shell-link loader reports it: only for the fixtures here, whose
// bytes are sound; the backend never hands it a file from the machine.
Text ShellsShortcutTarget(const Text& path) {
  // Declared before the interface pointers, so it is destroyed after them and they are released
  // while the COM scope still stands.
  const ComScope com;
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
    return {};
  // A second interface of the same object: what Load reads through it is what GetPath then reports
  // through the link.
  const ComPtr<IPersistFile> file = link.As<IPersistFile>(IID_IPersistFile);
  const std::wstring name(path.begin(), path.end());
  // 4 * MAX_PATH is 1040 characters, zero-filled so that the text is terminated whatever is
  // written.
  std::vector<wchar_t> buffer(4 * MAX_PATH, L'\0');
  // GetPath answers S_FALSE, which FAILED does not catch, when the link holds no path; hence the
  // comparison with S_OK itself.
  if (!file || FAILED(file->Load(name.c_str(), STGM_READ)) ||
      link->GetPath(buffer.data(), static_cast<int>(buffer.size()), nullptr, 0) != S_OK)
    return {};
  return Text(reinterpret_cast<const char16_t*>(buffer.data()));
}

// Puts our reader's image kind into the constants the system answers with, so the two can be
// compared directly. Every other kind becomes no value, which is also what ExpectSameAnswers makes
// of the system's other types.
std::optional<std::uint32_t> OurBinaryType(const std::string& bytes) {
  switch (pe::ReadImageKind(pe::MemoryByteSource(bytes))) {
    case pe::ImageKind::kWin32: return binary_type::k32Bit;
    case pe::ImageKind::kWin64: return binary_type::k64Bit;
    default: return std::nullopt;
  }
}

// Asks the system by path and our readers by the file's bytes, then compares type, version block
// and strings. A failed ASSERT leaves only this function, so a caller's loop still goes on to its
// next file.
void ExpectSameAnswers(const std::filesystem::path& file) {
  // Names the file in each failure below, since the callers run this in a loop.
  SCOPED_TRACE(file.string());
  const auto bytes = testing::FixtureBytes(file);
  ASSERT_TRUE(bytes);
  const Text path = WindowsPath(file);
  Executables& system = NativeExecutables();

  // Only the two Windows application types matter; DOS and 16-bit files count as none.
  auto type = system.QueryBinaryType(path);
  if (type && *type != binary_type::k32Bit && *type != binary_type::k64Bit) type.reset();
  EXPECT_EQ(type, OurBinaryType(*bytes));

  const auto ours = pe::ReadVersionResource(pe::MemoryByteSource(*bytes));
  auto theirs = system.LoadVersionInfo(path);
  // Either both sides find a version block or neither does. This has to stop the function on a
  // mismatch, because theirs is dereferenced further down.
  ASSERT_EQ(ours.has_value(), theirs != nullptr);
  if (!ours) return;
  // The root block is the fixed file information; a version block that was found must have one.
  const auto fixed = QueryVersionValue(*ours, u"\\");
  ASSERT_TRUE(fixed);
  // Compares the raw bytes of the structure, so a difference in any field shows.
  EXPECT_EQ(theirs->QueryBinary(u"\\"), std::string(*fixed));
  const auto translation = QueryVersionValue(*ours, u"\\VarFileInfo\\Translation");
  // A block without a translation list is acceptable, as long as the system finds none either.
  EXPECT_EQ(theirs->QueryBinary(u"\\VarFileInfo\\Translation"),
            translation ? std::optional<std::string>(std::string(*translation)) : std::nullopt);
  // A table name is the language and the code page in four hex digits each: 040904b0 is language
  // 0x0409 with code page 0x04B0. The first two names differ only in the case of the B, so both
  // sides must treat case alike. Tables or names a file lacks are compared too: both answers must
  // then be equally empty.
  for (const char16_t* table : {u"040904b0", u"040904B0", u"040704e4", u"041104b0"})
    for (const char16_t* name : {u"ProductName", u"FileVersion", u"ProductVersion", u"CompanyName", u"Comments"}) {
      const Text sub = Text(u"\\StringFileInfo\\") + table + u"\\" + name;
      EXPECT_EQ(theirs->QueryText(sub), QueryVersionText(*ours, sub)) << std::string(sub.begin(), sub.end());
    }
}

TEST(Win32Executables, TheSystemAgreesWithOurReaderOnTheToolchainsImages) {
  for (const char* file : {"app32.exe", "app64.exe", "lib64.dll", "two_translations.exe", "no_version.exe"})
    ExpectSameAnswers(testing::BuiltFixture(std::string("pe/") + file));
}

// One version block goes into a 32-bit, a 64-bit and a DLL image; the DOS and 16-bit files are
// built without it and test the answers for files that are no Windows application.
TEST(Win32Executables, TheSystemAgreesWithOurReaderOnBuiltImages) {
  vq::testing::TempDir dir;
  testing::VersionSpec version;
  version.fileVersion = std::array<std::uint16_t, 4>{3, 1, 4, 15};
  // Each pair is language and code page; the first, 0x0409 with 0x04B0, names the table 040904b0
  // below.
  version.translations = {{0x0409, 0x04B0}, {0x0407, 0x04B0}};
  version.tables = {{u"040904b0", {{u"ProductName", u"Built"}}}, {u"040704B0", {{u"CompanyName", u"Firma"}}}};
  testing::PeSpec with;
  with.versionResource = testing::BuildVersionBlock(version);
  // The copies are taken after the version resource is set, so all three images carry it.
  testing::PeSpec with64 = with;
  with64.is64 = true;
  testing::PeSpec dll = with;
  dll.dll = true;
  const std::pair<const char*, std::string> files[] = {
      {"built32.exe", testing::BuildPe(with)}, {"built64.exe", testing::BuildPe(with64)},
      {"built.dll", testing::BuildPe(dll)},    {"dos.exe", testing::BuildDosExe()},
      {"win16.exe", testing::BuildWin16Exe()},
  };
  for (const auto& [name, bytes] : files) {
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the system opens it.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    ExpectSameAnswers(dir / name);
  }
}

// Three answers are compared for each link: the backend's by path, our parser's on the bytes, and
// the shell's. The backend must always match the parser; only the shell is given some leeway.
TEST(Win32Executables, TheShellAgreesWithOurShortcutReader) {
  for (const char* file : {"app64.lnk", "app32.lnk", "unicode.lnk", "missing.lnk"}) {
    const auto path = testing::SourceFixture(std::string("shortcuts/") + file);
    const auto bytes = testing::FixtureBytes(path);
    ASSERT_TRUE(bytes) << file;
    const Text theirs = ShellsShortcutTarget(WindowsPath(path));
    const Text ours = NativeExecutables().GetShortcutsTargetPath(WindowsPath(path));
    EXPECT_EQ(ours, ReadShortcutTarget(*bytes)) << file;
    if (theirs == ours) continue;
    // Wine's shell answers from the ANSI location text, which lost what its code page lacks;
    // the ID list keeps the whole name, as Windows reports it.
    EXPECT_EQ(std::string(file), "unicode.lnk");
    // Each lost character stands as one question mark, so the lengths must match. Checking that
    // first also keeps theirs[i] in range.
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_TRUE(theirs[i] == ours[i] || theirs[i] == u'?') << file;
  }
  // Links from our builder: location block only, ID list only, both.
  vq::testing::TempDir dir;
  const Text target = WindowsPath(dir / "target.exe");
  std::ofstream(dir / "target.exe") << "MZ";
  for (int form = 0; form < 3; ++form) {
    testing::LinkSpec recipe;
    recipe.target = target;
    recipe.linkInfo = form != 1;
    recipe.idList = form != 0;
    const auto file = dir / ("built" + std::to_string(form) + ".lnk");
    std::ofstream(file, std::ios::binary) << testing::BuildShellLink(recipe);
    // The backend has to find the target in all three forms, whichever part holds it.
    EXPECT_EQ(NativeExecutables().GetShortcutsTargetPath(WindowsPath(file)), target) << form;
    // Wine's shell reads the location block alone: a link with only an ID list has no path there.
    const Text theirs = ShellsShortcutTarget(WindowsPath(file));
    // Only form 1, built without the location block, may come back empty; for forms 0 and 2 an
    // empty answer fails.
    EXPECT_TRUE(theirs == target || (!recipe.linkInfo && theirs.empty())) << form;
  }
}

// Whatever a shortcut file holds, reading it gives a target or nothing, never a crash.
TEST(Win32Executables, MalformedShortcutsAreSkipped) {
  vq::testing::TempDir dir;
  testing::LinkSpec recipe;
  recipe.target = u"C:\\P\\app.exe";
  recipe.idList = true;
  const std::string sound = testing::BuildShellLink(recipe);
  std::string hugeIdList = sound;
  // The link header takes 0x4C (76) bytes. The ID list follows, starting with its length as two
  // bytes, low byte first.
  hugeIdList[0x4C] = '\xFF';  // the ID list claims 65535 bytes
  hugeIdList[0x4D] = '\xFF';
  std::string tinyItem = sound;
  // At 0x4E stands the first item's own length, which counts its two length bytes, so 1 is less
  // than any real item can have.
  tinyItem[0x4E] = '\x01';  // a first item of one byte
  tinyItem[0x4F] = '\x00';
  // Faults the system's own loader under Wine.
  const auto hostile = testing::FixtureBytes(testing::SourceFixture("hostile/volume-label.lnk"));
  ASSERT_TRUE(hostile);
  std::string zeroItems = sound;
  // Clears up to 18 bytes, 0x4E to 0x5F. The first item's length becomes zero, which marks the end
  // of a list, while the list's announced length stays as it was.
  for (std::size_t i = 0x4E; i < 0x60 && i < zeroItems.size(); ++i) zeroItems[i] = '\0';
  const std::pair<const char*, std::string> files[] = {
      {"empty.lnk", ""},
      {"header.lnk", sound.substr(0, 0x4C)},
      {"cut.lnk", sound.substr(0, sound.size() / 2)},
      {"huge-idlist.lnk", hugeIdList},
      {"tiny-item.lnk", tinyItem},
      {"zero-items.lnk", zeroItems},
      {"noise.lnk", std::string(4096, '\xA5')},
      {"big.lnk", sound + std::string(2 << 20, '\0')},
      {"volume-label.lnk", *hostile},
  };
  // Only our own code reads these files; the shell's loader is not asked about them.
  for (const auto& [name, bytes] : files) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    const Text target = NativeExecutables().GetShortcutsTargetPath(WindowsPath(dir / name));
    // The expected target is the parser's own answer for the same bytes, except for big.lnk: it
    // begins with a sound link, but with 2 MiB of zeros behind it the backend is expected to give
    // nothing.
    EXPECT_EQ(target, std::string(name) == "big.lnk" ? Text() : ReadShortcutTarget(bytes)) << name;
  }
  // A folder with a shortcut's name and a file that does not exist must both give an empty target.
  std::filesystem::create_directory(dir / "folder.lnk");
  EXPECT_EQ(NativeExecutables().GetShortcutsTargetPath(WindowsPath(dir / "folder.lnk")), u"");
  EXPECT_EQ(NativeExecutables().GetShortcutsTargetPath(WindowsPath(dir / "missing.lnk")), u"");
}

TEST(Win32OsInfo, ReportsTheSystemsFacts) {
  OsInfo& os = NativeOsInfo();
  const auto version = os.QueryVersionEx();
  ASSERT_TRUE(version);
  // 2 is VER_PLATFORM_WIN32_NT, the platform of every NT-based Windows.
  EXPECT_EQ(version->platformId, 2u);
  const auto numbers = os.GetNtVersionNumbers();
  ASSERT_TRUE(numbers);
  EXPECT_GE(numbers->major, 5u);
}

TEST(Win32MachineFiles, FindsAndListsFiles) {
  vq::testing::TempDir dir;
  std::ofstream(dir / "a.lnk") << "x";
  std::filesystem::create_directory(dir / "sub");
  MachineFiles& files = NativeMachineFiles();
  EXPECT_TRUE(files.FileExists(WindowsPath(dir / "a.lnk")));
  EXPECT_FALSE(files.FileExists(WindowsPath(dir / "b.lnk")));
  // As a search pattern this would match a.lnk, so it shows that wildcards are refused and not
  // expanded.
  EXPECT_FALSE(files.FileExists(WindowsPath(dir / "*.lnk")));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(files.ListFolder(WindowsPath(dir.path()), entries));
  // The file and the subfolder; the entries "." and ".." must not be counted.
  ASSERT_EQ(entries.size(), 2u);
  // The folder differs from user to user, so only its presence can be checked.
  EXPECT_FALSE(files.SpecialFolder(shell_folder::kAppData).empty());
}

}  // namespace
}  // namespace vq
