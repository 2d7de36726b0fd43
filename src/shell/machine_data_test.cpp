/*
 * Checks that prefixes map to distinct, stable folders, that results, outcome values and identity
 * stay apart per machine while other settings are shared, and that older single-machine data moves
 * over once. Everything runs on a fake platform rooted in a temporary folder. Code under test
 * reaches its services through the current platform, so a test installs a machine's services for a
 * scope, writes or reads through the ordinary functions, and then looks at the user's side after
 * the scope ends.
 */
#include "shell/machine_data.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/utf.h"
#include "platform/fake/fake_platform.h"
#include "service/catalogue.h"
#include "service/result_files.h"
#include "service/service_query.h"
#include "settings/settings_keys.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

class MachineDataTest : public ::testing::Test {
 protected:
  // The two prefixes exist on disk so that the link to one of them can be resolved to its real
  // path. The adapter gives the identity computation fixed input.
  MachineDataTest() {
    platform_.paths.SetRoot(dir_.path());
    platform_.adapters.adapters = {{"eth0", {0x00, 0x16, 0x3e, 0x12, 0x34, 0x56}}};
    fs::create_directories(dir_ / "games" / "a");
    fs::create_directories(dir_ / "games" / "b");
  }
  fs::path UserData() { return platform_.paths.DataFolder(); }

  testing::TempDir dir_;
  FakePlatform platform_;
};

TEST_F(MachineDataTest, EachPrefixHasAFolderOfItsOwnHoweverItIsReached) {
  const fs::path a = MachineDataFolder(UserData(), dir_ / "games" / "a");
  EXPECT_EQ(a.parent_path(), UserData() / "machines");
  EXPECT_EQ(a.filename().string().substr(0, 2), "a-");
  // "a-" and eight hex digits make ten characters.
  EXPECT_EQ(a.filename().string().size(), 2u + 8u);
  EXPECT_NE(MachineDataFolder(UserData(), dir_ / "games" / "b"), a);
  fs::create_directory_symlink(dir_ / "games" / "a", dir_ / "link");
  EXPECT_EQ(MachineDataFolder(UserData(), dir_ / "link"), a);
  EXPECT_EQ(MachineDataFolder(UserData(), dir_ / "games" / "." / "a"), a);
  // Names from outside become plain folder names; Proton's prefixes by their game's number.
  const fs::path odd = MachineDataFolder(UserData(), dir_ / "..hidden $(x) é");
  // The leading dots go and each byte outside the plain set becomes an underscore: " $(" gives
  // three, ")", the space and the two UTF-8 bytes of "é" give four. With "hidden", "x" and the
  // dash that is 15 characters.
  EXPECT_EQ(odd.filename().string().substr(0, 15), "hidden___x____-");
  EXPECT_EQ(MachineDataFolder(UserData(), dir_ / "compatdata" / "1245620" / "pfx").filename().string().substr(0, 12),
            "1245620-pfx-");
}

TEST_F(MachineDataTest, AMachineKeepsItsFilesOutcomeAndIdentityTheRestIsShared) {
  // Taken before any machine is installed, so each MachineData below starts from the user's
  // services and not from those of the machine before it.
  const Platform user = CurrentPlatform();
  const Text computerId = ComputeMachineId();
  std::vector<Text> ids;
  for (const char* name : {"a", "b"}) {
    MachineData data(user, dir_ / "games" / name);
    ScopedPlatform scope(data.Services(user));
    EXPECT_EQ(GetDataFolder(), data.folder().u16string());
    EXPECT_EQ(GetSharedDataFolder(), UserData().u16string());
    EXPECT_EQ(CatalogueFile(), UserData() / "WebUpdate" / "WebUpdate.xml");
    UpdateResult result;
    result.Name = Utf8ToUtf16(name);
    ASSERT_TRUE(SaveUpdateResults({result}));
    EXPECT_TRUE(fs::exists(data.folder() / "XMLTESTAll.xml"));
    // Different values, 1 for "a" and 2 for "b": reading 1 back for "a" further down shows that
    // the later write for "b" went to another store.
    ASSERT_TRUE(settings::WriteNumber64(settings::kNeedUpdateTime, name[0] == 'a' ? 1 : 2));
    ASSERT_TRUE(settings::WriteText(settings::kServiceUrl, u"http://example.test/"));
    ids.push_back(ComputeMachineId());
  }
  // The scopes have ended here, so these reads go to the user's store again.
  EXPECT_FALSE(fs::exists(UserData() / "XMLTESTAll.xml"));
  EXPECT_FALSE(settings::ReadNumber64(settings::kNeedUpdateTime));  // the user's store holds none
  EXPECT_EQ(settings::ReadText(settings::kServiceUrl), u"http://example.test/");
  // Told apart at the service, from each other and from the computer itself.
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[0], computerId);

  // The outcome outlives the process: a new MachineData of the same prefix reads it back.
  MachineData again(user, dir_ / "games" / "a");
  ScopedPlatform scope(again.Services(user));
  EXPECT_EQ(settings::ReadNumber64(settings::kNeedUpdateTime), 1u);
  LoadUpdateResults();
  ASSERT_EQ(ResultList().Snapshot().size(), 1u);
  EXPECT_EQ(ResultList().Snapshot()[0].Name, u"a");
  EXPECT_EQ(ComputeMachineId(), ids[0]);
}

TEST_F(MachineDataTest, DataOfTheSingleMachineIsTakenOverOnce) {
  fs::create_directories(UserData());
  for (const char* file : {"XMLTEST.xml", "XMLTESTAll.xml", "LocalSoftwareInfo.xml"})
    std::ofstream(UserData() / file) << "<Velquist/>";
  ASSERT_TRUE(settings::WriteNumber64(settings::kNeedUpdateTime, 1700000000));
  ASSERT_TRUE(settings::WriteText(settings::kUserFlagId, u"abc"));
  ASSERT_TRUE(settings::WriteText(settings::kServiceUrl, u"http://example.test/"));
  // The values above were written through the user's store, as they were before machines had their
  // own.
  const Platform user = CurrentPlatform();

  ASSERT_TRUE(AdoptSingleMachineData(user, dir_ / "games" / "a"));
  MachineData data(user, dir_ / "games" / "a");
  for (const char* file : {"XMLTEST.xml", "XMLTESTAll.xml", "LocalSoftwareInfo.xml"}) {
    EXPECT_FALSE(fs::exists(UserData() / file)) << file;
    EXPECT_TRUE(fs::exists(data.folder() / file)) << file;
  }
  EXPECT_FALSE(settings::ReadNumber64(settings::kNeedUpdateTime));
  EXPECT_EQ(settings::ReadText(settings::kServiceUrl), u"http://example.test/");  // the user's stays
  {
    ScopedPlatform scope(data.Services(user));
    EXPECT_EQ(settings::ReadNumber64(settings::kNeedUpdateTime), 1700000000u);
    EXPECT_EQ(settings::ReadText(settings::kUserFlagId), u"abc");
  }
  // Once: files left at the top later belong to nobody's machine.
  std::ofstream(UserData() / "XMLTEST.xml") << "<Velquist/>";
  // The machines/ folder made by the first call decides this, so a different prefix with a file
  // waiting at the top is refused too.
  EXPECT_FALSE(AdoptSingleMachineData(user, dir_ / "games" / "b"));
  EXPECT_TRUE(fs::exists(UserData() / "XMLTEST.xml"));
}

// An empty machines/ folder left behind would block a later takeover, since its presence alone
// means that it has been done.
TEST_F(MachineDataTest, NothingToTakeOverLeavesNoFolder) {
  EXPECT_FALSE(AdoptSingleMachineData(CurrentPlatform(), dir_ / "games" / "a"));
  EXPECT_FALSE(fs::exists(UserData() / "machines"));
}

}  // namespace
}  // namespace vq
