/*
 * Checks the store calls and their helpers against the fake platform's in-memory store. The calls
 * under test reach that store through the current platform, while some tests look into
 * platform.settingStore directly to see keys and raw bytes without relying on the readers. The
 * cases cover opening and creating, null keys, the accepted root, types and byte order, buffer
 * limits, presence, refused arguments and the "Separate" override. GoogleTest builds a new fixture
 * for each test, so values written in one are not carried to the next by the fixture.
 */
#include "outside/setting_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "base/utf.h"
#include "platform/fake/fake_platform.h"

namespace vq {
namespace {

constexpr auto kHkcu = store::kCurrentUser;
constexpr auto kAll = store::kFullAccess;

// Built from a range and not from a C string, so zero bytes are kept.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Use goes through StoreKeyUse, so a key that is missing gets created and tests can write to it at
// once.
class SettingStoreTest : public ::testing::Test {
 protected:
  // Opens `subkey` as every caller does; the key stays open until the test ends.
  StoreKey Use(TextView subkey) {
    uses_.push_back(std::make_unique<StoreKeyUse>(subkey));
    return uses_.back()->get();
  }

  FakePlatform platform;
  // Declared after `platform` and therefore destroyed before it: the handles close while the store
  // they point to still exists. StoreKeyUse cannot be copied or moved, hence the unique_ptr.
  std::vector<std::unique_ptr<StoreKeyUse>> uses_;
};

TEST_F(SettingStoreTest, OpeningAMissingKeyFailsAndCreatingLeavesItInPlace) {
  // Starts as a non-null junk pointer, so the null check below proves that the failed open wrote
  // to it.
  StoreKey key = reinterpret_cast<StoreKey>(1);
  EXPECT_EQ(OpenKey(kHkcu, u"\\UpdateDetector", 0, kAll, &key), store::kNotFound);
  EXPECT_EQ(key, nullptr);
  ASSERT_EQ(CreateKey(kHkcu, u"\\UpdateDetector", &key), store::kSuccess);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(CloseKey(key), store::kSuccess);

  // Nothing was written, yet the key is there for the next use, in any letter case.
  EXPECT_TRUE(platform.settingStore.KeyExists(u"UpdateDetector"));
  // The trailing backslash is trimmed before the lookup; the store itself has to match the letter
  // case.
  ASSERT_EQ(OpenKey(kHkcu, u"\\updatedetector\\", 0, kAll, &key), store::kSuccess);
  CloseKey(key);

  std::uint32_t disposition = 0;
  ASSERT_EQ(CreateKeyEx(kHkcu, u"\\Settings", 0, nullptr, 0, kAll, nullptr, &key, &disposition), store::kSuccess);
  EXPECT_EQ(disposition, store::kCreatedNewKey);
  CloseKey(key);
  // The same call again must report the other disposition, because the first one left the key in
  // place.
  ASSERT_EQ(CreateKeyEx(kHkcu, u"\\Settings", 0, nullptr, 0, kAll, nullptr, &key, &disposition), store::kSuccess);
  EXPECT_EQ(disposition, store::kOpenedExistingKey);
  CloseKey(key);
}

TEST_F(SettingStoreTest, ANullKeyFailsEveryOperationWithoutEffect) {
  StoreKey key = nullptr;
  std::uint32_t size = 4;
  std::uint32_t number = 7;
  EXPECT_NE(QueryValue(key, u"A", 0, nullptr, &number, &size), store::kSuccess);
  // Still the starting 7: the refused read did not write to the buffer.
  EXPECT_EQ(number, 7u);
  EXPECT_NE(SetValue(key, u"A", 0, store::kNumber32, &number, 4), store::kSuccess);
  EXPECT_NE(DeleteValue(key, u"A"), store::kSuccess);
  EXPECT_NE(CloseKey(key), store::kSuccess);
  // The helpers have no status to return, so the invalid handle shows as nullopt or false.
  EXPECT_FALSE(QueryText(key, u"A"));
  EXPECT_FALSE(QueryPresence(key, u"A"));

  // Without a store at all, opening and creating both fail and leave the handle null.
  ScopedPlatform none(Platform{});
  EXPECT_NE(OpenKey(kHkcu, u"\\Velquist", 0, kAll, &key), store::kSuccess);
  EXPECT_NE(CreateKey(kHkcu, u"\\Velquist", &key), store::kSuccess);
  EXPECT_EQ(key, nullptr);
  // The constructor tries to open, then to create, and reports neither failure; the null handle is
  // the only sign.
  StoreKeyUse use(u"\\Velquist");
  EXPECT_EQ(use.get(), nullptr);
  EXPECT_NE(SetNumber32(use.get(), u"A", 1), store::kSuccess);
}

TEST_F(SettingStoreTest, OnlyTheCurrentUsersRootIsOffered) {
  StoreKey key = nullptr;
  EXPECT_EQ(CreateKey(0x80000002u, u"\\Velquist", &key), store::kInvalidParameter);
  EXPECT_EQ(key, nullptr);
  // The root is checked before the store is touched, so the refused create leaves no key behind.
  EXPECT_FALSE(platform.settingStore.KeyExists(u"Velquist"));
}

TEST_F(SettingStoreTest, ValuesKeepTheirTypeAndBytes) {
  StoreKey key = Use(u"\\Velquist");
  const std::string mark = RegTextBytes(u"only show update");
  // 16 characters and the NUL, two bytes each: 17 x 2 = 34.
  ASSERT_EQ(mark.size(), 34u);
  struct Case {
    const char16_t* name;
    std::uint32_t type;
    std::string data;
  } cases[] = {
      {u"Text", store::kText, RegTextBytes(u"http://host/")},
      {u"Number", store::kNumber32, Bytes({0x78, 0x56, 0x34, 0x12})},
      {u"Wide", store::kNumber64, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
      {u"Mark", store::kNumber32, mark},  // a type-4 value holding 34 bytes of text
      {u"Empty", store::kText, std::string()},
  };
  // Everything is written before anything is read back, so a value that overwrote another would
  // show up in the second loop.
  for (const auto& c : cases)
    ASSERT_EQ(SetValue(key, c.name, 0, c.type, c.data.data(), static_cast<std::uint32_t>(c.data.size())),
              store::kSuccess);
  for (const auto& c : cases) {
    std::array<unsigned char, 64> buffer{};
    // Set anew in each round, since QueryValue replaces it with the length of the value. The 64
    // bytes hold the longest case, 34.
    std::uint32_t size = buffer.size();
    std::uint32_t type = 0;
    ASSERT_EQ(QueryValue(key, c.name, 0, &type, buffer.data(), &size), store::kSuccess) << Utf16ToUtf8(c.name);
    EXPECT_EQ(type, c.type);
    // Compared over the returned length, so zero bytes and the closing NUL count too.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), size), c.data);
  }
  EXPECT_EQ(QueryNumber32(key, u"Number"), 0x12345678u);
  EXPECT_EQ(QueryNumber64(key, u"Wide"), 0x0807060504030201ull);
  EXPECT_EQ(QueryText(key, u"Text"), Text(u"http://host/"));
  // A value of zero bytes exists and reads as empty text, which is different from nullopt for a
  // missing one.
  EXPECT_EQ(QueryText(key, u"Empty"), Text());
}

TEST_F(SettingStoreTest, NumberHelpersWriteLittleEndianBytesOfTheRightSize) {
  StoreKey key = Use(u"\\Velquist");
  ASSERT_EQ(SetNumber32(key, u"Count", 0x01020304u), store::kSuccess);
  ASSERT_EQ(SetNumber64(key, u"Time", 0x1122334455667788ull), store::kSuccess);
  ASSERT_EQ(SetText(key, u"Url", u"ab"), store::kSuccess);
  RegValue value;
  // Read from the store directly: if SetNumber and QueryNumber shared the same byte-order mistake,
  // a round trip through both would hide it.
  platform.settingStore.QueryValue(u"Velquist", u"Count", value);
  EXPECT_EQ(value.type, store::kNumber32);
  EXPECT_EQ(value.data, Bytes({4, 3, 2, 1}));
  platform.settingStore.QueryValue(u"Velquist", u"Time", value);
  EXPECT_EQ(value.type, store::kNumber64);
  EXPECT_EQ(value.data, Bytes({0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  platform.settingStore.QueryValue(u"Velquist", u"Url", value);
  EXPECT_EQ(value.data, Bytes({'a', 0, 'b', 0, 0, 0}));  // (length + 1) x 2 bytes
}

TEST_F(SettingStoreTest, BuffersDecideWhatCanBeRead) {
  StoreKey key = Use(u"\\Velquist");
  // The edge of the default buffer: (499 + 1) x 2 = 1000 bytes fit exactly, one character more
  // needs 1002.
  const Text fits(499, u'x');
  const Text tooLong(500, u'x');
  SetText(key, u"Fits", fits);
  SetText(key, u"TooLong", tooLong);
  EXPECT_EQ(QueryText(key, u"Fits"), fits);
  EXPECT_FALSE(QueryText(key, u"TooLong"));  // 1002 bytes do not fit 1000: missing
  // The same value that was read above is missing here, because 1000 bytes do not fit 256.
  EXPECT_EQ(QueryText(key, u"Fits", 256), std::nullopt);

  // A smaller buffer is left as it was and told the size needed.
  std::array<unsigned char, 8> buffer{};
  // A non-zero pattern, so that an untouched buffer can be told from one that was cleared.
  buffer.fill(0xAA);
  std::uint32_t size = buffer.size();
  EXPECT_EQ(QueryValue(key, u"Fits", 0, nullptr, buffer.data(), &size), store::kMoreData);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(buffer[0], 0xAA);

  // The read stops at the first NUL in the zero-filled buffer.
  const std::string twoTexts = Bytes({'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0});
  SetValue(key, u"Two", 0, store::kText, twoTexts.data(), static_cast<std::uint32_t>(twoTexts.size()));
  // "c" lies after the NUL and is dropped, although the query copied all ten bytes.
  EXPECT_EQ(QueryText(key, u"Two"), Text(u"ab"));
  // A text without its NUL still ends, at the end of its data.
  const std::string bare = Bytes({'h', 0, 'i', 0});
  SetValue(key, u"Bare", 0, store::kText, bare.data(), 4);
  EXPECT_EQ(QueryText(key, u"Bare"), Text(u"hi"));
  // A two-byte number reads into the zero-filled four.
  const std::string shortNumber = Bytes({5, 1});
  SetValue(key, u"Short", 0, store::kNumber32, shortNumber.data(), 2);
  // 05 01 followed by two zero bytes is 5 + 1 x 256 = 0x105.
  EXPECT_EQ(QueryNumber32(key, u"Short"), 0x105u);
  // 1000 bytes do not fit the four-byte buffer, so the number counts as missing.
  EXPECT_FALSE(QueryNumber32(key, u"Fits"));
}

TEST_F(SettingStoreTest, APresenceTestSeesAnyTypeAndSize) {
  StoreKey key = Use(u"\\Velquist");
  EXPECT_FALSE(QueryPresence(key, u"IsShowBeta"));
  // Larger than QueryText's default 1000 bytes, so a presence test that read into such a buffer
  // would wrongly find nothing.
  const std::string large(5000, 'z');
  SetValue(key, u"IsShowBeta", 0, 3, large.data(), static_cast<std::uint32_t>(large.size()));
  EXPECT_TRUE(QueryPresence(key, u"IsShowBeta"));
  std::uint32_t size = 0;
  // A size of 0 is no obstacle here: without a buffer it is not compared, only filled in.
  EXPECT_EQ(QueryValue(key, u"IsShowBeta", 0, nullptr, nullptr, &size), store::kSuccess);
  EXPECT_EQ(size, 5000u);
  // Another letter case removes the same value, and the second delete then finds nothing.
  EXPECT_EQ(DeleteValue(key, u"isshowbeta"), store::kSuccess);
  EXPECT_FALSE(QueryPresence(key, u"IsShowBeta"));
  EXPECT_EQ(DeleteValue(key, u"IsShowBeta"), store::kNotFound);
}

TEST_F(SettingStoreTest, ReservedArgumentsAndMissingSizesAreRefused) {
  StoreKey key = Use(u"\\Velquist");
  std::uint32_t number = 1;
  EXPECT_EQ(SetValue(key, u"A", 1, store::kNumber32, &number, 4), store::kInvalidParameter);
  // Four bytes are announced but no data is given; null data is accepted only with size 0.
  EXPECT_EQ(SetValue(key, u"A", 0, store::kNumber32, nullptr, 4), store::kInvalidParameter);
  // The value is written first, so the refusal below comes from the missing size and not from a
  // missing value.
  SetNumber32(key, u"A", 1);
  EXPECT_EQ(QueryValue(key, u"A", 0, nullptr, &number, nullptr), store::kInvalidParameter);
  std::uint32_t disposition = 0;
  // Non-null at the start, to show that CreateKeyEx clears the handle even when it refuses
  // `reserved`.
  StoreKey other = reinterpret_cast<StoreKey>(1);
  EXPECT_EQ(CreateKeyEx(kHkcu, u"\\Settings", 1, nullptr, 0, kAll, nullptr, &other, &disposition),
            store::kInvalidParameter);
  EXPECT_EQ(other, nullptr);
}

TEST_F(SettingStoreTest, SeparateProductUnlessTheTopSaysOtherwise) {
  // Nothing has been written yet, so this is the default.
  EXPECT_EQ(CXCIsSeparate(), 1);
  // CXCIsSeparate opens a handle of its own, yet sees what is written through this one, as both
  // lead to the same store.
  StoreKey top = Use(u"\\");
  SetNumber32(top, store::kSeparateValue, 0);
  EXPECT_EQ(CXCIsSeparate(), 0);
  // Not only 1 counts: a value other than zero gives 1.
  SetNumber32(top, store::kSeparateValue, 5);
  EXPECT_EQ(CXCIsSeparate(), 1);
  // The right length and all zero, so the answer would be 0 if the type were not checked.
  const std::string zero(4, '\0');
  SetValue(top, store::kSeparateValue, 0, store::kText, zero.data(), 4);  // not type 4: ignored
  EXPECT_EQ(CXCIsSeparate(), 1);
}

}  // namespace
}  // namespace vq
