// What every setting store backend must do, as GoogleTest checks; each backend's test runs it
// on a fresh, empty store of its kind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/utf.h"
#include "platform/setting_store.h"

namespace vq::testing {

// The checks run in order on one store and build on each other: the values written later go into
// the keys made first. The store must start empty, or the first creation would not report a new
// key. A failed ASSERT_ returns from this function only, so the calling test goes on after it.
inline void ExpectSettingStoreConformance(SettingStore& store) {
  bool created = false;
  ASSERT_EQ(store.CreateKey(u"Velquist\\Sub", &created), reg::kSuccess);
  EXPECT_TRUE(created);
  // created is still true from the first call, so the backend has to write false here and not just
  // leave it alone.
  ASSERT_EQ(store.CreateKey(u"velquist\\SUB", &created), reg::kSuccess);
  EXPECT_FALSE(created);
  EXPECT_TRUE(store.KeyExists(u"Velquist"));
  EXPECT_TRUE(store.KeyExists(u"VELQUIST\\sub"));
  EXPECT_FALSE(store.KeyExists(u"Missing"));
  // Any failure code will do, but the refused write must not create the key on the way.
  EXPECT_NE(store.SetValue(u"Missing", u"A", reg::kDword, std::string(4, '\1')), reg::kSuccess);
  EXPECT_FALSE(store.KeyExists(u"Missing"));

  // A high surrogate without its partner is not valid UTF-16; the store must still give back the
  // same bytes.
  const std::string lone = RegTextBytes(Text(u"a") + char16_t(0xD800) + u"b");
  // The explicit lengths keep NUL bytes that would end a plain literal. Data need not suit its
  // type: "Odd" is text of three bytes, half a code unit over.
  struct Case {
    Text name;
    std::uint32_t type;
    std::string data;
  } cases[] = {
      {u"Text", reg::kSz, RegTextBytes(U("Zürich ✓ 😀\t\"quoted\" back\\slash\nnext line"))},
      {u"", reg::kSz, RegTextBytes(u"the key's default value")},
      {u"Count", reg::kDword, std::string("\x78\x56\x34\x12", 4)},
      {u"Time", reg::kQword, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {u"IsShowBeta", reg::kDword, RegTextBytes(u"only show update")},  // type 4, 34 bytes
      {u"Blob", reg::kBinary, std::string("\x00\xff\x10\x00", 4)},
      {u"Empty", reg::kSz, std::string()},
      {u"Odd", reg::kSz, std::string("abc", 3)},
      {u"Lone", reg::kSz, lone},
      {U("Name with \"quotes\" and ünïcode"), 7, RegTextBytes(u"first") + RegTextBytes(u"")},
  };
  for (const auto& c : cases)
    ASSERT_EQ(store.SetValue(u"Velquist", c.name, c.type, c.data), reg::kSuccess) << Utf16ToUtf8(c.name);
  // Reading starts only after all writes, so a write that damages an earlier value shows up here.
  for (const auto& c : cases) {
    RegValue value;
    ASSERT_EQ(store.QueryValue(u"velquist", c.name, value), reg::kSuccess) << Utf16ToUtf8(c.name);
    EXPECT_EQ(value.type, c.type) << Utf16ToUtf8(c.name);
    EXPECT_EQ(value.data, c.data) << Utf16ToUtf8(c.name);
  }

  // Names ignore case; a new write replaces type and data.
  ASSERT_EQ(store.SetValue(u"Velquist", u"COUNT", reg::kSz, RegTextBytes(u"7")), reg::kSuccess);
  RegValue value;
  ASSERT_EQ(store.QueryValue(u"Velquist", u"count", value), reg::kSuccess);
  EXPECT_EQ(value.type, reg::kSz);
  EXPECT_EQ(value.data, RegTextBytes(u"7"));

  EXPECT_EQ(store.DeleteValue(u"Velquist", u"isshowbeta"), reg::kSuccess);
  EXPECT_EQ(store.DeleteValue(u"Velquist", u"IsShowBeta"), reg::kFileNotFound);
  EXPECT_EQ(store.QueryValue(u"Velquist", u"IsShowBeta", value), reg::kFileNotFound);
  EXPECT_EQ(store.QueryValue(u"Missing", u"Count", value), reg::kFileNotFound);
  EXPECT_EQ(store.QueryValue(u"Velquist\\Sub", u"Count", value), reg::kFileNotFound);  // values belong to one key

  // The registry's bounds hold everywhere.
  Text deep = u"Velquist";
  // "Velquist" and 512 times "\K" make 513 names, one more than kMaxKeyDepth.
  for (std::size_t i = 1; i <= store_limits::kMaxKeyDepth; ++i) deep += u"\\K";
  EXPECT_EQ(store.CreateKey(deep, &created), reg::kInvalidParameter);
  EXPECT_FALSE(created);
  EXPECT_EQ(store.CreateKey(u"Velquist\\" + Text(store_limits::kMaxKeyNameLength + 1, u'k'), nullptr),
            reg::kInvalidParameter);
  // 255 units is the longest name accepted, and a null created must be accepted too.
  EXPECT_EQ(store.CreateKey(u"Velquist\\" + Text(store_limits::kMaxKeyNameLength, u'k'), nullptr), reg::kSuccess);
  EXPECT_EQ(store.SetValue(u"Velquist", u"Huge", reg::kBinary, std::string(store_limits::kMaxValueBytes + 1, 'x')),
            reg::kInvalidParameter);
  EXPECT_EQ(store.SetValue(u"Velquist", Text(store_limits::kMaxValueNameLength + 1, u'n'), reg::kDword,
                           std::string(4, '\0')),
            reg::kInvalidParameter);
  // A refused write leaves no value behind, not even a shortened one.
  EXPECT_EQ(store.QueryValue(u"Velquist", u"Huge", value), reg::kFileNotFound);
}

}  // namespace vq::testing
