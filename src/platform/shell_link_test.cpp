/*
 * Checks ReadShortcutTarget against links that BuildShellLink assembles in memory from a LinkSpec,
 * and against shortcut fixtures read from disk. The built links switch the location block and the
 * ID list on and off, so that each route to the target is taken by itself. Damaged copies of one
 * link check that parsing ends on broken input. Outside Windows, the last test also runs the
 * lnkinfo program on files and compares its output with the reader's result, so that program has
 * to be installed.
 */
#include "platform/shell_link.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "binary_builders.h"
#include "fixture_files.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace vq {
namespace {

using testing::BuildShellLink;
using testing::LinkSpec;

// Sets the target alone; each test then switches on the blocks and layouts it needs.
LinkSpec Link(Text target) {
  LinkSpec recipe;
  recipe.target = std::move(target);
  return recipe;
}

TEST(ShellLink, TheLocationBlockGivesTheTarget) {
  const Text target = U("C:\\Program Files\\Föö\\app.exe");
  // Windows-1252 has all of these letters, so the ANSI form can carry the path. The Japanese name
  // below needs the Unicode form.
  LinkSpec ansi = Link(target);
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(ansi)), target);

  LinkSpec unicode = Link(U("C:\\P\\日本\\app.exe"));
  unicode.unicodeInfo = true;
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(unicode)), U("C:\\P\\日本\\app.exe"));

  // The reader appends the suffix to a local base path as it stands, without adding a backslash,
  // so the base has to end in one.
  LinkSpec suffix = Link(u"C:\\P\\");
  suffix.suffix = u"app.exe";
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(suffix)), u"C:\\P\\app.exe");
}

TEST(ShellLink, WithoutALocationBlockTheIdListGivesThePath) {
  LinkSpec recipe = Link(u"C:\\Program Files\\Foo Editor\\foo.exe");
  recipe.linkInfo = false;
  recipe.idList = true;
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(recipe)), u"C:\\Program Files\\Foo Editor\\foo.exe");
  // With both blocks present the reader returns the ID list's path and does not go on to the
  // location block.
  recipe.linkInfo = true;
  recipe.target = u"C:\\Both\\x.exe";  // both blocks name the same file
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(recipe)), u"C:\\Both\\x.exe");
}

TEST(ShellLink, TheIdListGivesTheLongNamesInEveryItemLayout) {
  // Wine's own layout (0), XP's (3 to 6) with the long name after its size field, and the
  // later ones with the file reference (7) and more fields (8, 9).
  for (std::uint16_t version : {0, 3, 4, 5, 6, 7, 8, 9}) {
    // These names do not fit 8.3, so a path put together from short names could not match. The
    // reader expects the long name at byte 20 of the extension block for versions 3 to 6, at 38
    // for 7, at 42 for 8 and at 46 for 9.
    LinkSpec recipe = Link(U("C:\\Program Files\\Foo Editor 日本\\foo-long-name.exe"));
    recipe.linkInfo = false;
    recipe.idList = true;
    recipe.itemVersion = version;
    EXPECT_EQ(ReadShortcutTarget(BuildShellLink(recipe)), recipe.target) << "item layout " << version;
  }
}

TEST(ShellLink, AnythingElseHasNoTarget) {
  EXPECT_EQ(ReadShortcutTarget(""), u"");
  EXPECT_EQ(ReadShortcutTarget("[InternetShortcut]\r\nURL=http://x/\r\n"), u"");
  // A valid header with neither block: the reader gets past the signature and finds nothing to
  // take a path from.
  LinkSpec none = Link(u"C:\\x.exe");
  none.linkInfo = false;
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(none)), u"");
}

// The results are not compared; the test passes when every call returns.
TEST(ShellLink, TruncatedOrCorruptLinksNeverReadOutside) {
  LinkSpec recipe = Link(u"C:\\Program Files\\Foo\\foo.exe");
  recipe.idList = true;
  recipe.unicodeInfo = true;
  const std::string bytes = BuildShellLink(recipe);
  for (std::size_t n = 0; n < bytes.size(); ++n) ReadShortcutTarget(bytes.substr(0, n));
  // A change before 0x14 would hit the header size or the class identifier, and the reader would
  // return at once. Inverting all bits turns small sizes and offsets into large ones, such as 0x14
  // into 0xEB.
  for (std::size_t i = 0x14; i < bytes.size(); ++i) {
    std::string flipped = bytes;
    flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
    ReadShortcutTarget(flipped);
  }
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(ShellLink, ReadsWhatTheShellItselfWrote) {
  const struct {
    const char* file;
    const char* target;
  } cases[] = {
      {"app64.lnk", "C:\\Program Files\\Fixture App\\app.exe"},
      {"app32.lnk", "C:\\Program Files (x86)\\Fixture App\\app.exe"},
      {"unicode.lnk", "C:\\Program Files\\Ünïcödé 日本\\tool.exe"},
      {"missing.lnk", "C:\\Program Files\\Missing\\gone.exe"},
  };
  for (const auto& c : cases) {
    const auto bytes = testing::FixtureBytes(testing::SourceFixture(std::string("shortcuts/") + c.file));
    ASSERT_TRUE(bytes) << c.file;
    EXPECT_EQ(ReadShortcutTarget(*bytes), U(c.target)) << c.file;
  }
}

#ifndef _WIN32
// A second, independent reader of the format: for every shortcut fixture, the system-made ones
// and those of our builder in each layout, the local path and the names of the ID list items it
// reports must be what ours reads.
struct LnkInfo {
  std::string localPath;
  std::vector<std::string> names;  // the file entries' names
};

// A missing lnkinfo does not make popen fail, because the shell itself starts; the output is then
// empty, and so is localPath, which the caller checks.
LnkInfo RunLnkInfo(const std::filesystem::path& file) {
  LnkInfo info;
  const std::string command = "lnkinfo '" + file.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return info;
  char line[4096];
  // Remembers from one line to the next whether the current item is a file entry, since names of
  // other items must not be collected.
  bool fileEntry = false;
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The text after the first ": " that follows the label, or nothing when the line lacks either.
    // For a missing label the second search starts at npos and finds nothing.
    auto value = [&](const char* label) -> std::optional<std::string> {
      const std::size_t at = text.find(label);
      const std::size_t colon = text.find(": ", at);
      if (at == std::string::npos || colon == std::string::npos) return std::nullopt;
      return text.substr(colon + 2);
    };
    if (auto v = value("Local path")) info.localPath = *v;
    if (text.find("Item type") != std::string::npos) fileEntry = text.find("File entry") != std::string::npos;
    if (auto v = value("\tName\t"); v && fileEntry) info.names.push_back(*v);
    // The long name replaces the short one just added, so each item leaves one name.
    if (auto v = value("Long name"); v && fileEntry && !info.names.empty()) info.names.back() = *v;
  }
  ::pclose(pipe);
  return info;
}

TEST(ShellLink, AgreesWithAnIndependentReaderOnEveryFixture) {
  vq::testing::TempDir dir;
  // An empty expected path means that the link is compared with lnkinfo's output only.
  std::vector<std::pair<std::filesystem::path, Text>> links;
  for (const char* name : {"app64.lnk", "app32.lnk", "missing.lnk"})
    links.emplace_back(testing::SourceFixture(std::string("shortcuts/") + name), Text());
  // The layouts it knows; it reads neither Wine's own nor versions 4 to 6.
  for (std::uint16_t version : {3, 7, 8, 9}) {
    LinkSpec recipe = Link(u"C:\\Program Files\\Foo Editor\\foo-long-name.exe");
    recipe.idList = true;
    recipe.itemVersion = version;
    const auto file = dir / ("layout" + std::to_string(version) + ".lnk");
    const std::string bytes = BuildShellLink(recipe);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    // Closing writes out what is still buffered, before lnkinfo opens the file.
    std::fclose(out);
    links.emplace_back(file, recipe.target);
  }
  for (const auto& [file, expected] : links) {
    const auto bytes = testing::FixtureBytes(file);
    ASSERT_TRUE(bytes) << file;
    const Text ours = ReadShortcutTarget(*bytes);
    const LnkInfo theirs = RunLnkInfo(file);
    ASSERT_FALSE(theirs.localPath.empty()) << "lnkinfo (liblnk-utils) gave no local path for " << file;
    EXPECT_EQ(Utf16ToUtf8(ours), theirs.localPath) << file;
    // The ID list alone: the path its items name, joined as ours joins them.
    std::string joined;
    // The drive is not a file entry, so joined is only the tail of the path, such as "\Program
    // Files\Foo Editor\foo-long-name.exe".
    for (const auto& name : theirs.names) joined += "\\" + name;
    // The size is compared first, because the subtraction after it would wrap around if joined
    // were the longer one.
    EXPECT_TRUE(!theirs.names.empty() && Utf16ToUtf8(ours).size() >= joined.size() &&
                Utf16ToUtf8(ours).compare(Utf16ToUtf8(ours).size() - joined.size(), joined.size(), joined) == 0)
        << file << ": " << joined;
    if (!expected.empty()) {
      EXPECT_EQ(ours, expected) << file;
    }
  }
}
#endif

}  // namespace
}  // namespace vq
