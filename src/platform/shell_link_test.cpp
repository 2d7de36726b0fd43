#include "platform/shell_link.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "binary_builders.h"

namespace vq {
namespace {

using testing::BuildShellLink;
using testing::LinkSpec;

LinkSpec Link(Text target) {
  LinkSpec spec;
  spec.target = std::move(target);
  return spec;
}

TEST(ShellLink, TheLocationBlockGivesTheTarget) {
  const Text target = U("C:\\Program Files\\Föö\\app.exe");
  LinkSpec ansi = Link(target);
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(ansi)), target);

  LinkSpec unicode = Link(U("C:\\P\\日本\\app.exe"));
  unicode.unicodeInfo = true;
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(unicode)), U("C:\\P\\日本\\app.exe"));

  LinkSpec suffix = Link(u"C:\\P\\");
  suffix.suffix = u"app.exe";
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(suffix)), u"C:\\P\\app.exe");
}

TEST(ShellLink, WithoutALocationBlockTheIdListGivesThePath) {
  LinkSpec spec = Link(u"C:\\Program Files\\Foo Editor\\foo.exe");
  spec.linkInfo = false;
  spec.idList = true;
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(spec)), u"C:\\Program Files\\Foo Editor\\foo.exe");
  spec.linkInfo = true;
  spec.target = u"C:\\Both\\x.exe";
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(spec)), u"C:\\Both\\x.exe");
}

TEST(ShellLink, AnythingElseHasNoTarget) {
  EXPECT_EQ(ReadShortcutTarget(""), u"");
  EXPECT_EQ(ReadShortcutTarget("[InternetShortcut]\r\nURL=http://x/\r\n"), u"");
  LinkSpec none = Link(u"C:\\x.exe");
  none.linkInfo = false;
  EXPECT_EQ(ReadShortcutTarget(BuildShellLink(none)), u"");
}

TEST(ShellLink, TruncatedOrCorruptLinksNeverReadOutside) {
  LinkSpec spec = Link(u"C:\\Program Files\\Foo\\foo.exe");
  spec.idList = true;
  spec.unicodeInfo = true;
  const std::string bytes = BuildShellLink(spec);
  for (std::size_t n = 0; n < bytes.size(); ++n) ReadShortcutTarget(bytes.substr(0, n));
  for (std::size_t i = 0x14; i < bytes.size(); ++i) {
    std::string flipped = bytes;
    flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
    ReadShortcutTarget(flipped);
  }
}

}  // namespace
}  // namespace vq
