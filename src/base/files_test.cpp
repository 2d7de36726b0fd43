#include "base/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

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

TEST(Files, AFinishedFileMovesOverTheTargetOrLeavesItAsItWas) {
  testing::TempDir dir;
  const fs::path file = dir / "keep.xml";
  const fs::path received = dir / "keep.xml.download";
  ASSERT_TRUE(WriteFileAtomically(file, "old"));
  ASSERT_TRUE(WriteFileAtomically(received, "new"));
  EXPECT_TRUE(MoveFileOver(received, file));
  EXPECT_EQ(ReadFileBytes(file), "new");
  EXPECT_FALSE(fs::exists(received));

  EXPECT_FALSE(MoveFileOver(received, file));  // nothing to move
  ASSERT_TRUE(WriteFileAtomically(received, "other"));
  fs::create_directories(dir / "target" / "inside");
  EXPECT_FALSE(MoveFileOver(received, dir / "target"));  // a folder that is not empty stays
  EXPECT_TRUE(fs::is_directory(dir / "target" / "inside"));
  EXPECT_EQ(ReadFileBytes(file), "new");
}

// Readers get a status for everything that is no readable regular file; nothing throws.
TEST(Files, ReadsOnlyRegularFilesWithinTheirCap) {
  testing::TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir / "small", "12345"));
  fs::create_directories(dir / "folder");
  struct Case {
    fs::path path;
    std::size_t cap;
    ReadStatus status;
  } cases[] = {
      {dir / "small", 5, ReadStatus::kOk},
      {dir / "small", 4, ReadStatus::kTooLarge},
      {dir / "missing", 100, ReadStatus::kMissing},
      {dir / "small" / "below a file", 100, ReadStatus::kMissing},
      {dir / "folder", 100, ReadStatus::kNotAFile},
#ifndef _WIN32
      {"/dev/zero", 100, ReadStatus::kNotAFile},  // endless: a reader without the check never stops
#endif
  };
  for (const Case& c : cases) {
    const FileRead read = ReadWholeFile(c.path, c.cap);
    EXPECT_EQ(read.status, c.status) << c.path;
    EXPECT_EQ(FileReader(c.path, c.cap).status(), c.status) << c.path;
    EXPECT_EQ(ReadFileBytes(c.path, c.cap).has_value(), c.status == ReadStatus::kOk) << c.path;
    EXPECT_EQ(read.stamp.empty(), c.status != ReadStatus::kOk) << c.path;
  }
  EXPECT_EQ(ReadWholeFile(dir / "small").bytes, "12345");
}

TEST(Files, AReaderGivesTheFileInPiecesUpToItsEnd) {
  testing::TempDir dir;
  std::string bytes;
  for (int i = 0; bytes.size() < 100000; ++i) bytes += std::to_string(i) + '\0';
  ASSERT_TRUE(WriteFileAtomically(dir / "f", bytes));
  FileReader reader(dir / "f", bytes.size());
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(reader.size(), bytes.size());
  std::string read = "kept";
  std::optional<std::size_t> got;
  while ((got = reader.Append(read, 4096)) && *got > 0) EXPECT_LE(*got, 4096u);
  ASSERT_TRUE(got);
  EXPECT_EQ(read, "kept" + bytes);
  EXPECT_EQ(reader.Append(read, 10), 0u);  // still the end

  // A file that grew past the cap after it was opened fails when the cap is passed.
  ASSERT_TRUE(WriteFileAtomically(dir / "g", bytes));
  FileReader small(dir / "g", bytes.size());
  {
    std::FILE* f = std::fopen((dir / "g").string().c_str(), "ab");
    ASSERT_TRUE(f);
    std::fputs("more", f);
    std::fclose(f);
  }
  std::string all;
  while ((got = small.Append(all, 1u << 20)) && *got > 0) {
  }
  EXPECT_FALSE(got);
  EXPECT_EQ(small.status(), ReadStatus::kTooLarge);
}

TEST(Files, AWriterPutsItsPiecesInPlaceOnlyWhenCommitted) {
  testing::TempDir dir;
  const fs::path file = dir / "f.xml";
  ASSERT_TRUE(WriteFileAtomically(file, "old"));
  {
    AtomicFileWriter abandoned(file);
    EXPECT_TRUE(abandoned.Write("never"));
  }
  EXPECT_EQ(ReadFileBytes(file), "old");
  {
    AtomicFileWriter writer(file);
    EXPECT_TRUE(writer.Write("one ") && writer.Write("") && writer.Write(std::string("two\0", 4)));
    EXPECT_EQ(ReadFileBytes(file), "old");  // nothing shows before the commit
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(ReadFileBytes(writer.temporary()), std::string("one two\0", 4 + 4));  // readable meanwhile
    EXPECT_TRUE(writer.Commit());
    EXPECT_FALSE(writer.Commit());
  }
  EXPECT_EQ(ReadFileBytes(file), std::string("one two\0", 8));
  // A folder in the target's place: the commit fails and the folder stays as it was.
  fs::create_directories(dir / "target" / "inside");
  AtomicFileWriter blocked(dir / "target");
  EXPECT_TRUE(blocked.Write("x"));
  EXPECT_FALSE(blocked.Commit());
  EXPECT_TRUE(fs::is_directory(dir / "target" / "inside"));
  // Nothing but the file and the folder is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST(Files, TheStampChangesWithEveryReplace) {
  testing::TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir / "f", "one"));
  const std::string first = FileStamp(dir / "f");
  EXPECT_EQ(ReadWholeFile(dir / "f").stamp, first);
  ASSERT_TRUE(WriteFileAtomically(dir / "f", "two"));  // same size, a new file
  EXPECT_NE(FileStamp(dir / "f"), first);
  EXPECT_EQ(FileStamp(dir / "missing"), "");
}

TEST(Files, TemporaryFilesOfDeadWritersGoWithTheNextWrite) {
  testing::TempDir dir;
  const fs::path file = dir / "x.xml";
#ifdef _WIN32
  const std::string self = std::to_string(GetCurrentProcessId());
#else
  const std::string self = std::to_string(::getpid());
#endif
  const std::string dead = "2147483646";  // above any process id in use
  for (const std::string& name : std::vector<std::string>{"x.xml.tmp" + dead + "-0", "x.xml.tmp" + dead + ".3", "x.xml.tmp" + dead,
                                  "x.xml.tmp" + self + "-77", "x.xml.tmpnotes", "y.xml.tmp" + dead + "-0"})
    ASSERT_TRUE(WriteFileAtomically(dir / name, "partial"));
  ASSERT_TRUE(WriteFileAtomically(file, "whole"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // A running writer's file and names that are no temporary file of ours stay.
  std::vector<std::string> expected = {"x.xml", "x.xml.tmp" + self + "-77", "x.xml.tmpnotes", "y.xml.tmp" + dead + "-0"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

#ifndef _WIN32
TEST(Files, ARewriteKeepsTheFileRightsOrMakesItPrivate) {
  testing::TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir / "f", "a"));
  fs::permissions(dir / "f", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteFileAtomically(dir / "f", "b"));
  EXPECT_EQ(fs::status(dir / "f").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteFileAtomically(dir / "p", "secret", FileRights::kOwnerOnly));
  EXPECT_EQ(fs::status(dir / "p").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
#endif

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
