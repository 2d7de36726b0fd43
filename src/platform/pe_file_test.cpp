/*
 * Runs the PE reader on images assembled in memory, on damaged copies of them and on fixture files
 * from a real toolchain. Version blocks it returns are compared byte for byte or passed on to the
 * version queries, which shows that the two parts fit together. The damage tests patch fixed
 * offsets, so they depend on the layout that BuildPe produces.
 */
#include "platform/pe_file.h"

#include <gtest/gtest.h>

#include "binary_builders.h"
#include "fixture_files.h"
#include "platform/version_block.h"

namespace vq {
namespace {

using pe::ImageKind;
using testing::BuildPe;
using testing::PeSpec;

// Tests call this once to build an image and again for the expected value, so it must give the
// same bytes each time. The table key 040904b0 is the translation pair 0x0409, 0x04B0 written in
// hex.
std::string VersionBlock() {
  testing::VersionSpec recipe;
  recipe.fileVersion = std::array<std::uint16_t, 4>{2, 5, 0, 7};
  recipe.translations = {{0x0409, 0x04B0}};
  recipe.tables = {{u"040904b0", {{u"ProductName", u"Foo"}}}};
  return testing::BuildVersionBlock(recipe);
}

// MemoryByteSource holds only a view, so the string must outlive the call.
ImageKind KindOf(const std::string& bytes) { return pe::ReadImageKind(pe::MemoryByteSource(bytes)); }

TEST(PeFile, TellsTheExecutableType) {
  PeSpec dll;
  // The default image is 32-bit, but the reader tests the DLL flag before machine and magic, so
  // the answer is kDll and not kWin32.
  dll.dll = true;
  PeSpec win64;
  win64.is64 = true;
  const struct {
    std::string bytes;
    ImageKind kind;
  } cases[] = {
      {BuildPe({}), ImageKind::kWin32},
      {BuildPe(win64), ImageKind::kWin64},
      {BuildPe(dll), ImageKind::kDll},
      {testing::BuildDosExe(), ImageKind::kDos},
      {testing::BuildWin16Exe(), ImageKind::kWin16},
      {"#!/bin/sh\n", ImageKind::kNotExecutable},
      {"", ImageKind::kNotExecutable},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOf(c.bytes), c.kind);
}

TEST(PeFile, AHeaderThatContradictsItselfIsNoExecutable) {
  std::string bytes = BuildPe({});
  // With the signature at 0x40, the optional header starts after 4 signature bytes and 20 COFF
  // bytes. Its magic is stored low byte first, so 0x0B, 0x02 reads as 0x20B.
  bytes[0x40 + 24] = 0x0B;  // PE32+ magic on an i386 image
  bytes[0x40 + 25] = 0x02;
  EXPECT_EQ(KindOf(bytes), ImageKind::kNotExecutable);
  std::string machine = BuildPe({});
  machine[0x44] = 0x66;  // an unknown machine
  machine[0x45] = 0x06;
  EXPECT_EQ(KindOf(machine), ImageKind::kNotExecutable);
}

TEST(PeFile, ReadsTheVersionResourceOfEitherForm) {
  // The data directories sit 16 bytes further on in the 64-bit form (count at 108, not 92), so
  // both paths to the resource need a run.
  for (bool is64 : {false, true}) {
    PeSpec recipe;
    recipe.is64 = is64;
    recipe.versionResource = VersionBlock();
    const std::string bytes = BuildPe(recipe);
    const auto block = pe::ReadVersionResource(pe::MemoryByteSource(bytes));
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, VersionBlock());
    EXPECT_EQ(QueryVersionText(*block, u"\\StringFileInfo\\040904b0\\ProductName"), u"Foo");
  }
  EXPECT_EQ(pe::ReadVersionResource(pe::MemoryByteSource(BuildPe({}))), std::nullopt);
  EXPECT_EQ(pe::ReadVersionResource(pe::MemoryByteSource(testing::BuildDosExe())), std::nullopt);
}

TEST(PeFile, EveryTruncationOrCorruptionEndsInNoneOrTheTrueAnswer) {
  PeSpec recipe;
  recipe.versionResource = VersionBlock();
  const std::string bytes = BuildPe(recipe);
  for (std::size_t n = 0; n < bytes.size(); n += 7) {
    const std::string cut = bytes.substr(0, n);
    const auto block = pe::ReadVersionResource(pe::MemoryByteSource(cut));
    // A cut behind the resource data leaves the block intact, so success is allowed. A shortened
    // block is not, because ReadAt delivers all the bytes asked for or fails.
    if (block) {
      EXPECT_EQ(*block, VersionBlock());
    }
    pe::ReadImageKind(pe::MemoryByteSource(cut));
  }
  // Flipping any header or directory byte may change the answer but never crashes or hangs.
  for (std::size_t i = 0; i < 0x200 + 100; ++i) {
    // The range covers everything before 0x200, where the resource directory starts, and the first
    // 100 bytes from there.
    std::string flipped = bytes;
    flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
    pe::ReadVersionResource(pe::MemoryByteSource(flipped));
    pe::ReadImageKind(pe::MemoryByteSource(flipped));
  }
  // A directory entry that points back at the root is not followed round and round.
  std::string cyclic = bytes;
  // A directory has a 16-byte head, then entries of a 4-byte id and a 4-byte offset. Clearing the
  // two low offset bytes leaves the subdirectory flag in the top byte set, so the second level
  // reads the root again, now looking for name 1 instead of type 16.
  cyclic[0x200 + 16 + 4] = 0;  // type entry -> offset 0 (the root) as a subdirectory
  cyclic[0x200 + 16 + 5] = 0;
  EXPECT_EQ(pe::ReadVersionResource(pe::MemoryByteSource(cyclic)), std::nullopt);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// Images the resource compiler and linker of the MinGW-w64 tools wrote.
TEST(PeFile, ReadsWhatTheToolchainWrote) {
  const struct {
    const char* file;
    ImageKind kind;
    bool hasVersion;
  } cases[] = {
      {"app32.exe", ImageKind::kWin32, true},       {"app64.exe", ImageKind::kWin64, true},
      {"lib64.dll", ImageKind::kDll, true},         {"two_translations.exe", ImageKind::kWin64, true},
      {"no_version.exe", ImageKind::kWin32, false},
  };
  for (const auto& c : cases) {
    const auto bytes = testing::FixtureBytes(testing::BuiltFixture(std::string("pe/") + c.file));
    ASSERT_TRUE(bytes) << c.file;
    const pe::MemoryByteSource source(*bytes);
    EXPECT_EQ(pe::ReadImageKind(source), c.kind) << c.file;
    const auto block = pe::ReadVersionResource(source);
    ASSERT_EQ(block.has_value(), c.hasVersion) << c.file;
    if (!block) continue;
    // The root query gives the fixed version structure; 16 bytes reach to the end of its file
    // version number.
    const auto fixed = QueryVersionValue(*block, u"\\");
    ASSERT_TRUE(fixed && fixed->size() >= 16) << c.file;
  }
  const auto app = testing::FixtureBytes(testing::BuiltFixture("pe/app32.exe"));
  // The loop above has already asserted that this file can be read and has a version block, hence
  // no check before dereferencing.
  const auto block = pe::ReadVersionResource(pe::MemoryByteSource(*app));
  EXPECT_EQ(QueryVersionText(*block, u"\\StringFileInfo\\040904b0\\CompanyName"), u"Fixture Makers");
  const auto two = testing::FixtureBytes(testing::BuiltFixture("pe/two_translations.exe"));
  const auto twoBlock = pe::ReadVersionResource(pe::MemoryByteSource(*two));
  EXPECT_EQ(QueryVersionText(*twoBlock, u"\\StringFileInfo\\040704e4\\CompanyName"), u"Beispiel GmbH");
  // Only the exact language and code page key matches; there is no fallback to the table that does
  // exist.
  EXPECT_EQ(QueryVersionText(*twoBlock, u"\\StringFileInfo\\040904b0\\CompanyName"), std::nullopt);
}

}  // namespace
}  // namespace vq
