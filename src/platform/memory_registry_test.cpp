/*
 * Checks the in-memory registry from outside, through its public calls and the key handles it
 * returns. Each test builds its own registry, fills it by the direct set-up calls or by CreateKey,
 * then opens keys and compares the names, values and status codes read back. Since set-up bypasses
 * the 32-bit view and OpenKey applies it, a test can place data at a real path and see which view
 * reaches it. Several cases depend on call order, because a key handle keeps an enumeration cursor
 * and the registry keeps the last parent found.
 */
#include "platform/memory_registry.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

const char16_t kUninstall[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

TEST(MemoryRegistry, ViewsOfTheMachineSoftwareKey) {
  MemoryRegistry r(true);
  r.PutText(RegRoot::LocalMachine, Text(kUninstall) + u"\\Native", u"DisplayName", u"Native");
  r.PutText(RegRoot::LocalMachine, u"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Old",
            u"DisplayName", u"Old");

  // Gives the subkey names seen through one view, or an empty list when the key does not open. The
  // loop stops only at kNoMoreItems, so a name over 255 units would add the previous name again;
  // the names here are short.
  auto names = [&](RegRoot root, std::uint32_t view) {
    std::vector<Text> out;
    auto key = r.OpenKey(root, kUninstall, reg::kAllAccess | view);
    if (!key) return out;
    Text name;
    for (std::uint32_t i = 0; key->EnumSubkey(i, 255, name) != reg::kNoMoreItems; ++i) out.push_back(name);
    return out;
  };
  EXPECT_EQ(names(RegRoot::LocalMachine, reg::kWow64_64Key), std::vector<Text>{u"Native"});
  // The 32-bit flag inserts Wow6432Node after the first name, so SOFTWARE\Microsoft\... is looked
  // up as SOFTWARE\Wow6432Node\Microsoft\..., where only Old was put.
  EXPECT_EQ(names(RegRoot::LocalMachine, reg::kWow64_32Key), std::vector<Text>{u"Old"});
  EXPECT_EQ(names(RegRoot::LocalMachine, 0), std::vector<Text>{u"Native"});
  // Only LocalMachine paths are redirected, and nothing was put below CurrentUser, so the key does
  // not open.
  EXPECT_TRUE(names(RegRoot::CurrentUser, reg::kWow64_32Key).empty());

  MemoryRegistry one(false);  // a 32-bit machine has one view
  one.PutText(RegRoot::LocalMachine, Text(kUninstall) + u"\\A", u"DisplayName", u"A");
  EXPECT_TRUE(one.OpenKey(RegRoot::LocalMachine, Text(kUninstall) + u"\\A", reg::kWow64_32Key) != nullptr);
}

TEST(MemoryRegistry, NamesAreCaseInsensitiveAndEnumeratedInOrder) {
  MemoryRegistry r;
  r.PutKey(RegRoot::CurrentUser, u"Soft\\beta");
  r.PutKey(RegRoot::CurrentUser, u"Soft\\Alpha");
  r.PutKey(RegRoot::CurrentUser, u"soft\\" + Text(300, u'x'));
  // Differs from the earlier path only in case, so the value lands in the existing key and the
  // count of subkeys stays three.
  r.PutText(RegRoot::CurrentUser, u"SOFT\\Alpha", u"Name", u"value");

  auto key = r.OpenKey(RegRoot::CurrentUser, u"soft", reg::kRead);
  ASSERT_TRUE(key);
  Text name;
  EXPECT_EQ(key->EnumSubkey(0, 255, name), reg::kSuccess);
  EXPECT_EQ(name, u"Alpha");
  EXPECT_EQ(key->EnumSubkey(1, 255, name), reg::kSuccess);
  EXPECT_EQ(name, u"beta");
  // The 300-unit name exceeds the limit of 255. Its index still counts, so a caller can step past
  // it.
  EXPECT_EQ(key->EnumSubkey(2, 255, name), reg::kMoreData);
  EXPECT_EQ(key->EnumSubkey(3, 255, name), reg::kNoMoreItems);

  auto alpha = r.OpenKey(RegRoot::CurrentUser, u"SOFT\\ALPHA", reg::kRead);
  ASSERT_TRUE(alpha);
  EXPECT_EQ(ReadRegText(*alpha, u"name", 255), u"value");
}

// A key opened below an open one is the key its whole path names, whether or not it is the
// subkey just enumerated; texts read together read as each does alone.
TEST(MemoryRegistry, SubkeysOfAnOpenKeyAndTextsReadTogether) {
  MemoryRegistry r;
  r.PutText(RegRoot::CurrentUser, u"Soft\\Vendor\\App", u"Name", u"app");
  r.PutText(RegRoot::CurrentUser, u"Soft\\Vendor\\App", u"Long", Text(200, u'x'));
  r.PutText(RegRoot::CurrentUser, u"Soft\\Zed", u"Name", u"zed");
  auto soft = r.OpenKey(RegRoot::CurrentUser, u"soft", reg::kRead);
  ASSERT_TRUE(soft);
  Text name;
  ASSERT_EQ(soft->EnumSubkey(0, 255, name), reg::kSuccess);
  EXPECT_EQ(name, u"Vendor");
  // The cursor stands on Vendor, so this name misses it and is found by a walk from the open key.
  auto zed = soft->OpenSubkey(u"zed", reg::kRead);
  ASSERT_TRUE(zed);
  EXPECT_EQ(ReadRegText(*zed, u"Name", 255), u"zed");
  // Spelled exactly as enumerated, so the cursor itself supplies the key.
  auto vendor = soft->OpenSubkey(name, reg::kRead);
  ASSERT_TRUE(vendor);
  EXPECT_TRUE(vendor->OpenSubkey(u"APP", reg::kRead));
  std::int32_t status = 0;
  EXPECT_FALSE(soft->OpenSubkey(u"Vendor\\Other", reg::kRead, &status));
  EXPECT_EQ(status, reg::kFileNotFound);

  auto app = soft->OpenSubkey(u"vendor\\app", reg::kRead);
  ASSERT_TRUE(app);
  const TextView names[] = {u"name", u"Missing", u"Long"};
  Text texts[] = {u"", u"kept", u"kept"};
  app->QueryTexts(names, 3, 255, texts);
  EXPECT_EQ(texts[0], u"app");
  EXPECT_EQ(texts[1], u"kept");  // missing
  EXPECT_EQ(texts[2], u"kept");  // 402 bytes do not fit 255
}

TEST(MemoryRegistry, TextThatDoesNotFitItsBufferReadsEmpty) {
  MemoryRegistry r;
  r.PutText(RegRoot::CurrentUser, u"K", u"Fits", Text(126, u'a'));      // 254 bytes with NUL
  r.PutText(RegRoot::CurrentUser, u"K", u"TooLong", Text(127, u'a'));   // 256 bytes
  auto key = r.OpenKey(RegRoot::CurrentUser, u"K", reg::kRead);
  ASSERT_TRUE(key);
  // The limit is in bytes and includes the terminator: 126 * 2 + 2 = 254 fits in 255, while 127
  // units need 256.
  EXPECT_EQ(ReadRegText(*key, u"Fits", 255).size(), 126u);
  EXPECT_EQ(ReadRegText(*key, u"TooLong", 255), u"");
  EXPECT_EQ(ReadRegText(*key, u"Missing", 255), u"");
}

TEST(MemoryRegistry, CreateSetDeleteAndMissingKeys) {
  MemoryRegistry r;
  std::int32_t status = 0;
  EXPECT_EQ(r.OpenKey(RegRoot::CurrentUser, u"A\\B", reg::kRead, &status), nullptr);
  EXPECT_EQ(status, reg::kFileNotFound);
  auto key = r.CreateKey(RegRoot::CurrentUser, u"A\\B", reg::kAllAccess);
  ASSERT_TRUE(key);
  // The explicit length keeps the three zero bytes; without it the string would end at the first
  // one.
  EXPECT_EQ(key->SetValue(u"V", reg::kDword, std::string("\x01\0\0\0", 4)), reg::kSuccess);
  RegValue v;
  EXPECT_EQ(key->QueryValue(u"v", 4, v), reg::kSuccess);
  EXPECT_EQ(v.type, reg::kDword);
  EXPECT_EQ(key->DeleteValue(u"V"), reg::kSuccess);
  EXPECT_EQ(key->QueryValue(u"V", 4, v), reg::kFileNotFound);
  // Removes only the last name of the path, so A stays. The handle still open on B stays usable
  // because nodes live as long as the registry.
  EXPECT_EQ(r.DeleteKey(RegRoot::CurrentUser, u"A\\B", 0), reg::kSuccess);
  EXPECT_EQ(r.OpenKey(RegRoot::CurrentUser, u"A\\B", reg::kRead), nullptr);
  EXPECT_TRUE(r.OpenKey(RegRoot::CurrentUser, u"A", reg::kRead) != nullptr);
}

// Keys are found from the parent of the key asked before; that parent must never outlive a
// deletion, nor stand in for another root or a differently written path.
TEST(MemoryRegistry, KeysBelowTheLastParentAfterDeletionsAndAcrossRoots) {
  MemoryRegistry r;
  r.PutKey(RegRoot::CurrentUser, u"A\\B\\C");
  r.PutKey(RegRoot::CurrentUser, u"A\\B\\D");
  EXPECT_EQ(r.DeleteKey(RegRoot::CurrentUser, u"A\\B", 0), reg::kSuccess);
  EXPECT_EQ(r.OpenKey(RegRoot::CurrentUser, u"A\\B\\C", reg::kRead), nullptr);
  // Creates a new B that holds only E; C and D went with the old node.
  r.PutText(RegRoot::CurrentUser, u"A\\B\\E", u"V", u"e");
  auto b = r.OpenKey(RegRoot::CurrentUser, u"a\\b", reg::kRead);
  ASSERT_TRUE(b);
  Text name;
  EXPECT_EQ(b->EnumSubkey(0, 255, name), reg::kSuccess);
  EXPECT_EQ(name, u"E");
  EXPECT_EQ(b->EnumSubkey(1, 255, name), reg::kNoMoreItems);

  EXPECT_EQ(r.OpenKey(RegRoot::LocalMachine, u"A\\B\\E", reg::kRead), nullptr);
  // Empty names are skipped. The trailing backslash makes the whole key the parent path and leaves
  // an empty last name, which resolves to that parent.
  EXPECT_TRUE(r.OpenKey(RegRoot::CurrentUser, u"A\\\\B\\\\E\\", reg::kRead) != nullptr);
  EXPECT_EQ(r.OpenKey(RegRoot::CurrentUser, u"A\\X\\E", reg::kRead), nullptr);
}

TEST(MemoryRegistry, EnumerationFollowsChangesBetweenCalls) {
  MemoryRegistry r;
  for (const char16_t* name : {u"b", u"d", u"f"}) r.PutKey(RegRoot::CurrentUser, Text(u"K\\") + name);
  auto key = r.OpenKey(RegRoot::CurrentUser, u"K", reg::kRead);
  Text name;
  ASSERT_EQ(key->EnumSubkey(1, 254, name), reg::kSuccess);
  EXPECT_EQ(name, u"d");
  // The insertion changes the key's generation, so the cursor on "d" is dropped and index 2 is
  // counted from the start; one step on from "d" would give "f".
  r.PutKey(RegRoot::CurrentUser, u"K\\c");  // sorts before "d": index 2 is now "d"
  ASSERT_EQ(key->EnumSubkey(2, 254, name), reg::kSuccess);
  EXPECT_EQ(name, u"d");
  ASSERT_EQ(key->EnumSubkey(0, 254, name), reg::kSuccess);
  EXPECT_EQ(name, u"b");
  // The cursor is on the erased entry, whose iterator is now invalid. The changed generation makes
  // the next call restart before using it, over c, d, f.
  EXPECT_EQ(r.DeleteKey(RegRoot::CurrentUser, u"K\\b", 0), reg::kSuccess);
  ASSERT_EQ(key->EnumSubkey(1, 254, name), reg::kSuccess);
  EXPECT_EQ(name, u"d");
  EXPECT_EQ(key->EnumSubkey(3, 254, name), reg::kNoMoreItems);
}

TEST(MemoryRegistry, KeysAreAtMostWindowsDepth) {
  // Each name ends in a backslash, the last too; depth counts names, so path(512) is exactly 512
  // levels.
  auto path = [](std::size_t depth) {
    Text p;
    for (std::size_t i = 0; i < depth; ++i) p += u"k\\";
    return p;
  };
  MemoryRegistry r;
  r.PutKey(RegRoot::LocalMachine, path(MemoryRegistry::kMaxKeyDepth));
  EXPECT_TRUE(r.OpenKey(RegRoot::LocalMachine, path(MemoryRegistry::kMaxKeyDepth), reg::kRead));
  // Depth is checked before the walk, so a refused path creates none of its keys.
  EXPECT_FALSE(r.CreateKey(RegRoot::LocalMachine, path(MemoryRegistry::kMaxKeyDepth + 1), reg::kAllAccess));
  EXPECT_FALSE(r.OpenKey(RegRoot::LocalMachine, path(MemoryRegistry::kMaxKeyDepth + 1), reg::kRead));
}

}  // namespace
}  // namespace vq
