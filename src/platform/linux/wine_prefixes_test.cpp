/*
 * Builds a whole user's home in a temporary folder and checks what FindWinePrefixes lists for it.
 * The fixture's SetUp writes real folders, links, Steam files and Lutris game files, and fills a
 * PrefixSearch by hand, so the tester's own environment and home play no part. SetUp runs anew
 * before each fixture test, so a test may remove a link or set winePrefix without touching the
 * others. The Steam and Lutris parsers are then tested by themselves on texts held in memory,
 * including cut off and malformed ones.
 */
#include "platform/linux/wine_prefixes.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/lutris_game_file.h"
#include "platform/linux/steam_files.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// A file stream does not create folders, so the parents come first. The stream is a temporary that
// closes at the end of its statement, so the text is written out before the next step reads or
// links to it.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// With `userReg` false the result has system.reg and drive_c but lacks user.reg, which is the case
// the "no user.reg" problem needs.
void MakePrefix(const fs::path& prefix, bool userReg = true) {
  fs::create_directories(prefix / "drive_c" / "windows");
  Write(prefix / "system.reg", "WINE REGISTRY Version 2\n#arch=win64\n");
  if (userReg) Write(prefix / "user.reg", "WINE REGISTRY Version 2\n");
}

// A home with one prefix of each kind and what goes wrong at such places.
class WinePrefixesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // winePrefix is left empty here, as when $WINEPREFIX is not set; a test that needs it sets it
    // itself.
    search_.home = dir_ / "home";
    search_.dataHome = search_.home / ".local" / "share";
    search_.configHome = search_.home / ".config";
    const fs::path& home = search_.home;
    MakePrefix(home / ".wine");
    MakePrefix(search_.dataHome / "wineprefixes" / "office");
    // Steam's own folder, reached also by its usual link, and a library on a second disk.
    const fs::path steam = search_.dataHome / "Steam";
    MakePrefix(steam / "steamapps" / "compatdata" / "1245620" / "pfx");
    Write(steam / "steamapps" / "appmanifest_1245620.acf",
          "\"AppState\"\n{\n\t\"appid\"\t\t\"1245620\"\n\t\"name\"\t\t\"ELDEN RING\"\n}\n");
    // This id gets no appmanifest either, so its title is expected to be empty.
    fs::create_directories(steam / "steamapps" / "compatdata" / "228980");  // Proton has not made it yet
    fs::create_directories(home / ".steam");
    // From here on the same Steam folder can be reached by two paths, and its games must still be
    // listed once.
    fs::create_directory_symlink(steam, home / ".steam" / "steam");
    const fs::path disk = dir_ / "disk2" / "SteamLibrary";
    MakePrefix(disk / "steamapps" / "compatdata" / "70" / "pfx");
    // A manifest on one line and without an appid: the 70 in the expected name can only come from
    // the path.
    Write(disk / "steamapps" / "appmanifest_70.acf", "\"AppState\" { \"name\" \"Half-Life\" }");
    // Entry "0" names Steam's own folder again, which must add nothing; entry "1" is the only
    // thing that leads to the second disk.
    Write(steam / "steamapps" / "libraryfolders.vdf",
          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.string() +
              "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"1245620\"\t\t\"1\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
              disk.string() + "\"\n\t}\n}\n");
    // Bottles as a Flatpak; a bottle that is a link out of its place is not followed.
    const fs::path bottles = home / ".var/app/com.usebottles.bottles/data/bottles/bottles";
    MakePrefix(bottles / "Gaming");
    MakePrefix(dir_ / "elsewhere");
    // The target is a whole prefix, so nothing but the link's leaving the bottles folder can keep
    // it out of the list.
    fs::create_directory_symlink(dir_ / "elsewhere", bottles / "Outside");
    // A Lutris game whose prefix lies outside the usual places.
    MakePrefix(dir_ / "Games" / "some-game");
    // The expected name is "lutris:some-game", without the number that ends the file's name.
    Write(search_.dataHome / "lutris" / "games" / "some-game-1700000000.yml",
          "game:\n  exe: " + (dir_ / "Games/some-game/drive_c/game.exe").string() + "\n  prefix: '" +
              (dir_ / "Games" / "some-game").string() + "'\nname: Some Game\ngame_slug: some-game\nrunner: wine\n");
    // A game with no "prefix:" must give no entry at all, not one with a problem.
    Write(search_.dataHome / "lutris" / "games" / "native-1.yml", "game:\n  exe: /usr/bin/true\nname: Native\nrunner: linux\n");
    // PlayOnLinux, with a broken prefix beside a whole one.
    MakePrefix(home / ".PlayOnLinux" / "wineprefix" / "Office2007");
    // Expected in the list with its problem told, not dropped.
    MakePrefix(home / ".PlayOnLinux" / "wineprefix" / "Broken", false);
    // A link loop at a place is passed over.
    fs::create_directory_symlink(search_.dataHome / "wineprefixes" / "loop", search_.dataHome / "wineprefixes" / "loop");
  }

  testing::TempDir dir_;
  PrefixSearch search_;
};

TEST_F(WinePrefixesTest, FindsEachKindAtItsPlaceAndNothingElse) {
  const auto found = FindWinePrefixes(search_);
  struct Expected {
    MachineKind kind;
    std::string name, title, problem;
  };
  // The order counts, as the lists are compared index by index. The Proton ids stand in text
  // order, not by number: 1245620, 228980, 70. The outside bottle, the native game and the link
  // loop are missing on purpose.
  const std::vector<Expected> expected = {
      {MachineKind::Wine, "wine", "", ""},
      {MachineKind::Winetricks, "winetricks:office", "", ""},
      {MachineKind::Proton, "proton:1245620", "ELDEN RING", ""},
      {MachineKind::Proton, "proton:228980", "", "no pfx (not made yet)"},
      {MachineKind::Proton, "proton:70", "Half-Life", ""},
      {MachineKind::Bottles, "bottles:Gaming", "", ""},
      {MachineKind::Lutris, "lutris:some-game", "Some Game", ""},
      {MachineKind::PlayOnLinux, "playonlinux:Broken", "", "no user.reg"},
      {MachineKind::PlayOnLinux, "playonlinux:Office2007", "", ""},
  };
  // ASSERT, not EXPECT: the loop indexes `expected` by the size of `found`, so a difference in
  // size has to end the test here.
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].kind, expected[i].kind) << found[i].name;
    EXPECT_EQ(found[i].name, expected[i].name);
    EXPECT_EQ(found[i].title, expected[i].title) << found[i].name;
    EXPECT_EQ(found[i].problem, expected[i].problem) << found[i].name;
  }
  // Entries 6 and 4 are the Lutris game and proton:70 of the list above. Both lie outside the
  // home, so their paths can only come from the game file and from libraryfolders.vdf.
  EXPECT_EQ(found[6].prefix, dir_ / "Games" / "some-game");
  EXPECT_EQ(found[4].prefix, dir_ / "disk2" / "SteamLibrary" / "steamapps" / "compatdata" / "70" / "pfx");
}

// Steam's folder reached only once (no ~/.steam link) still has its libraries read.
TEST_F(WinePrefixesTest, LibrariesOfASteamFolderReachedOnce) {
  // Removing a symlink removes the link itself; the Steam folder it points to stays.
  fs::remove(search_.home / ".steam" / "steam");
  int libraryGames = 0;
  // Counted rather than searched for, so that a game listed twice fails as well as a missing one.
  for (const auto& m : FindWinePrefixes(search_)) libraryGames += m.name == "proton:70";
  EXPECT_EQ(libraryGames, 1);
}

TEST_F(WinePrefixesTest, APrefixFoundTwiceIsListedOnceUnderItsPlace) {
  // $WINEPREFIX now names a prefix that is also found as a bottle.
  search_.winePrefix = search_.home / ".var/app/com.usebottles.bottles/data/bottles/bottles/Gaming";
  const auto found = FindWinePrefixes(search_);
  int gaming = 0;
  // Compares the folder's name, since the entry's name depends on the place it is listed under.
  for (const auto& m : found) gaming += m.prefix.filename() == "Gaming";
  EXPECT_EQ(gaming, 1);
  // The link to this folder among the bottles is not followed, so winePrefix is the only way to
  // it. It is expected ahead of ~/.wine and with its folder name added, as plain "wine" belongs to
  // ~/.wine.
  search_.winePrefix = dir_ / "elsewhere";  // not at any place: a Wine prefix of its own
  const auto withOwn = FindWinePrefixes(search_);
  ASSERT_GE(withOwn.size(), 2u);
  EXPECT_EQ(withOwn[0].name, "wine:elsewhere");
  EXPECT_EQ(withOwn[1].name, "wine");
}

TEST(SteamFiles, LibraryPathsOfBothLayoutsAndMalformedFiles) {
  // The newer layout has a block with a "path" per library, the older one the path right after the
  // number. Key names match in any case, and other top-level blocks are ignored. Where the text is
  // cut off, paths already complete stay: "/a" is kept, "/cut" without its closing quote is not.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"\"libraryfolders\" { \"0\" { \"path\" \"/a\" \"label\" \"\" } \"1\" { \"contentid\" \"5\" \"PATH\" \"/b\" } }", {"/a", "/b"}},
      {"\"LibraryFolders\"\n{\n\"TimeNextStatsReport\" \"1\"\n\"1\" \"/mnt/games\"\n}\n", {"/mnt/games"}},
      {"// comment\n\"libraryfolders\" { \"0\" { \"path\" \"/with \\\"quote\\\" \\\\ here\" } }", {"/with \"quote\" \\ here"}},
      {"\"other\" { \"0\" { \"path\" \"/no\" } } \"libraryfolders\" { \"0\" { \"path\" \"/yes\" } }", {"/yes"}},
      {"\"libraryfolders\" { \"0\" { \"path\" \"/cut", {}},
      {"\"libraryfolders\" { \"0\" { \"path\" \"/a\" } \"1\" { \"path\" ", {"/a"}},
      {"{{{{}}}}", {}},
      {std::string(100000, '{'), {}},
  };
  // The text of 100000 open braces checks that deep nesting is survived; the message shows just
  // the first 80 characters of a case.
  for (const auto& [text, paths] : cases) EXPECT_EQ(SteamLibraryPaths(text), paths) << text.substr(0, 80);
  EXPECT_EQ(SteamAppName("\"AppState\"\n{\n\"name\" \"Portal 2\"\n\"UserConfig\" { \"name\" \"x\" }\n}"), "Portal 2");
  // A "name" in a nested block is no name of the app, even when there is no other.
  EXPECT_EQ(SteamAppName("\"AppState\" { \"UserConfig\" { \"name\" \"x\" } }"), "");
}

TEST(LutrisGameFile, TakesThePrefixNameAndSlugAndNothingElse) {
  struct Case {
    std::string yaml, prefix, name, slug;
  };
  // game_slug wins over slug ("foo", not "foo-123"), and slug serves when it is alone ("bar-1"). A
  // null, an alias or a line indented by a tab gives no prefix. Text inside a block scalar or a
  // list item is passed over, and the real key after it is still found. A quoted text that is cut
  // off gives an empty name but leaves the prefix read before it.
  const Case cases[] = {
      {"game:\n  exe: /g/x.exe\n  prefix: /g/pfx\nname: Foo\ngame_slug: foo\nslug: foo-123\n", "/g/pfx", "Foo", "foo"},
      {"name: 'It''s'\ngame:\n  args: [\"-a\"]\n  prefix: \"/g/\\u00e9t\\u00e9\"  # comment\nslug: bar-1\n", "/g/été", "It's", "bar-1"},
      // Only "game: prefix:" counts, not a prefix of another section or level.
      {"wine:\n  prefix: /no\ngame:\n  nested:\n    prefix: /no\nsystem:\n  prefix: /no\n", "", "", ""},
      {"game:\n  prefix: ~\n", "", "", ""},
      {"game:\n  prefix: *anchor\n", "", "", ""},
      {"game:\n  prefix: $(rm -rf ~)\n", "$(rm -rf ~)", "", ""},  // taken as text, never run
      {"game:\n  working_dir: |\n    prefix: /no\n  prefix: /yes\n", "/yes", "", ""},
      {"game:\n  libs:\n  - prefix: /no\n  - x\n  prefix: /yes\n", "/yes", "", ""},
      {"game:\n\tprefix: /tab\n", "", "", ""},
      {"game:\r\n  prefix: /crlf\r\nname: \"cut", "/crlf", "", ""},
  };
  for (const Case& c : cases) {
    const LutrisGameFile game = ReadLutrisGameFile(c.yaml);
    EXPECT_EQ(game.prefix, c.prefix) << c.yaml;
    EXPECT_EQ(game.name, c.name) << c.yaml;
    EXPECT_EQ(game.slug, c.slug) << c.yaml;
  }
}

}  // namespace
}  // namespace vq
