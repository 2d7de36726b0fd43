/*
 * Feeds shell links to ReadShortcutTarget and compares the path it returns. Most links come from
 * BuildShellLink, where a LinkSpec chooses which blocks the link carries and in which text form;
 * the rest are fixture files. The cases cover each source of the path, input without a path, and
 * damaged bytes.
 */
#include "platform/shell_link.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "binary_builders.h"
#include "fixture_files.h"

namespace vq {
namespace {

using testing::BuildShellLink;
using testing::LinkSpec;

LinkSpec Link(Text target) {
  LinkSpec recipe;
  recipe.target = std::move(target);
  return recipe;
}

TEST(ShellLink, TheLocationBlockGivesTheTarget) {
  const Text target = U("C:\\Program Files\\Föö\\app.exe");
  LinkSpec ansi = Link(target);
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(ansi)), target);

  LinkSpec unicode = Link(U("C:\\P\\日本\\app.exe"));
  unicode.unicodeInfo = true;
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(unicode)), U("C:\\P\\日本\\app.exe"));

  // The local base path and the suffix are put together as they stand, without a separator, so the
  // base has to end in a backslash here.
  LinkSpec suffix = Link(u"C:\\P\\");
  suffix.suffix = u"app.exe";
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(suffix)), u"C:\\P\\app.exe");
}

// The reader walks the items one by one: My Computer, the drive, then each folder and the file,
// adding a backslash where one is needed.
TEST(ShellLink, WithoutALocationBlockTheIdListGivesThePath) {
  LinkSpec recipe = Link(u"C:\\Program Files\\Foo Editor\\foo.exe");
  recipe.linkInfo = false;
  recipe.idList = true;
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(recipe)), u"C:\\Program Files\\Foo Editor\\foo.exe");
  recipe.linkInfo = true;
  recipe.target = u"C:\\Both\\x.exe";  // both blocks name the same file
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(recipe)), u"C:\\Both\\x.exe");
}

TEST(ShellLink, AnythingElseHasNoTarget) {
  EXPECT_EQ(ReadShortcutTarget(""), u"");
  // The first four bytes, "[Int", are read as the header size; they are not 0x4C, so the reader
  // stops there.
  EXPECT_EQ(ReadShortcutTarget("[InternetShortcut]\r\nURL=http://x/\r\n"), u"");
  // A valid header with neither an ID list nor a location block: the reader gets past the header
  // and finds no source for a path.
  LinkSpec none = Link(u"C:\\x.exe");
  none.linkInfo = false;
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(none)), u"");
}

TEST(ShellLink, TruncatedOrCorruptLinksNeverReadOutside) {
  LinkSpec recipe = Link(u"C:\\Program Files\\Foo\\foo.exe");
  recipe.idList = true;
  recipe.unicodeInfo = true;
  const std::string bytes = BuildShellLink(recipe);
  // The answers do not matter in these loops; what counts is that each call returns. An offset
  // past the end given to substr, for example, would throw.
  for (std::size_t n = 0; n < bytes.size(); ++n) ReadShortcutTarget(bytes.substr(0, n));
  // The first 0x14 bytes are the header size and the class id. A change there is refused at once,
  // so flipping starts at the flags, where it reaches the deeper parsing.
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

// The path comes from the link's bytes alone and the target is not opened, so missing.lnk is
// expected to give its path like the others.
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

}  // namespace
}  // namespace vq
