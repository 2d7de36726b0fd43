#include "base/files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

TEST(Files, AtomicWriteCreatesFoldersAndReplacesTheOldFile) {
  testing::TempDir dir;
  const fs::path file = dir / "a" / "b" / "x.xml";
  ASSERT_TRUE(WriteFileAtomically(file, "first"));
  ASSERT_TRUE(WriteFileAtomically(file, std::string("second\0bytes", 12)));
  EXPECT_EQ(ReadFileBytes(file), std::string("second\0bytes", 12));
  // Nothing but the file itself is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(Files, FailedWriteKeepsThePreviousFile) {
  testing::TempDir dir;
  const fs::path file = dir / "keep.xml";
  ASSERT_TRUE(WriteFileAtomically(file, "precious"));
  // A folder standing where the temporary file's folder would have to be makes the write fail.
  ASSERT_TRUE(WriteFileAtomically(dir / "blocker.txt", "file"));
  EXPECT_FALSE(WriteFileAtomically(dir / "blocker.txt" / "x.xml", "new"));
  // A folder in the place of the target makes the rename fail: the folder survives untouched.
  fs::create_directories(dir / "target");
  EXPECT_FALSE(WriteFileAtomically(dir / "target", "new"));
  EXPECT_TRUE(fs::is_directory(dir / "target"));
  EXPECT_EQ(ReadFileBytes(file), "precious");
}

TEST(Files, ReadAndRemove) {
  testing::TempDir dir;
  EXPECT_FALSE(ReadFileBytes(dir / "missing").has_value());
  EXPECT_TRUE(RemoveFile(dir / "missing"));
  ASSERT_TRUE(WriteFileAtomically(dir / "f", ""));
  EXPECT_EQ(ReadFileBytes(dir / "f"), "");
  EXPECT_TRUE(RemoveFile(dir / "f"));
  EXPECT_FALSE(fs::exists(dir / "f"));
}

}  // namespace
}  // namespace vq
