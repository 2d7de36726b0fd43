#include "platform/linux/setting_store_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "base/files.h"
#include "platform/setting_store_conformance.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) { return ReadFileBytes(file).value_or("(missing)"); }

std::vector<fs::path> Aside(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(entry.path());
  return out;
}

class FileSettingStoreTest : public ::testing::Test {
 protected:
  testing::TempDir temp;
  // The Tessevant folder does not exist at first, so the first change has to create it along with
  // the file. temp must be declared above, since this initializer reads it.
  fs::path file = temp.path() / "Tessevant" / "SettingStore.reg";
};

TEST_F(FileSettingStoreTest, BehavesLikeEveryStore) {
  auto store = OpenFileSettingStore(file);
  testing::ExpectSettingStoreConformance(*store);
}

TEST_F(FileSettingStoreTest, EveryProcessSeesTheFileAsLastWritten) {
  auto first = OpenFileSettingStore(file);
  auto second = OpenFileSettingStore(file);
  ASSERT_EQ(first->CreateKey(u"UpdateDetector", nullptr), reg::kSuccess);  // an empty key persists too
  ASSERT_EQ(first->CreateKey(u"Velquist", nullptr), reg::kSuccess);
  // The type says number but the data is text, a pair the store has to carry unchanged. It does
  // not fit the four bytes of a dword, so it is written as sz with the type number 4 beside it.
  ASSERT_EQ(first->SetValue(u"Velquist", u"IsShowBeta", reg::kDword, RegTextBytes(u"only show update")),
            reg::kSuccess);
  ASSERT_EQ(second->SetValue(u"Velquist", u"NeedUpdateCount", reg::kDword, std::string("\x03\0\0\0", 4)),
            reg::kSuccess);
  EXPECT_TRUE(second->KeyExists(u"UpdateDetector"));
  RegValue value;
  ASSERT_EQ(second->QueryValue(u"Velquist", u"IsShowBeta", value), reg::kSuccess);
  // 16 characters and the closing NUL make 17 UTF-16 units of two bytes, 34 in all.
  EXPECT_EQ(value.data.size(), 34u);
  ASSERT_EQ(first->QueryValue(u"Velquist", u"NeedUpdateCount", value), reg::kSuccess);

  // People can read it, and nobody else may.
  const std::string text = FileText(file);
  EXPECT_NE(text.find("[\\UpdateDetector]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"IsShowBeta\"=sz(4):\"only show update\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"NeedUpdateCount\"=dword:00000003\n"), std::string::npos) << text;
  EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(FileSettingStoreTest, TheFormatReadsBackWhatItWrote) {
  MemorySettingStore tree;
  testing::ExpectSettingStoreConformance(tree);
  // The name holds a space and a closing bracket. The parser takes the last character of the line
  // as the end of the section, so the inner bracket stays part of the name.
  tree.CreateKey(u"Vel Quist\\A]B", nullptr);
  // A value on the top key forces a [\] section, which the formatter leaves out while the top key
  // has no values.
  tree.SetValue(u"", u"Separate", reg::kDword, std::string(4, '\0'));
  const std::string text = FormatSettingStoreFile(tree.root());
  MemorySettingStore again;
  ASSERT_TRUE(ParseSettingStoreFile(text, again)) << text;
  EXPECT_EQ(FormatSettingStoreFile(again.root()), text);
  EXPECT_TRUE(again.KeyExists(u"Vel Quist\\A]B"));
  RegValue value;
  EXPECT_EQ(again.QueryValue(u"", u"Separate", value), reg::kSuccess);
}

TEST_F(FileSettingStoreTest, TextThatIsNoStoreFileIsRefused) {
  const char* const bad[] = {
      "\"Name\"=dword:00000001\n",                 // a value before any key
      "[\\Velquist]\nName=dword:00000001\n",       // unquoted name
      "[\\Velquist]\n\"Name\"=word:1\n",           // unknown type
      "[\\Velquist]\n\"Name\"=dword:123456789\n",  // too many digits
      "[\\Velquist]\n\"Name\"=sz:\"open\n",        // unterminated text
      "[\\Velquist]\n\"Name\"=sz:\"a\\qb\"\n",     // unknown escape
      "[\\Velquist]\n\"Name\"=hex:0,1\n",          // bytes need two digits
      "[\\Velquist]\n\"Name\"=hex:01,\n",          // trailing comma
      "[\\Velquist]\n\"Name\"=hex(99999999999):01\n",
      "[Velquist]\n",                              // a key path starts at the top
      "[\\Velquist\n",
      "[\\Velquist]\n\"Name\"=sz:\"x\" trailing\n",
      "[\\Velquist]\n\"Name\"=sz:\"\xff\xfe\"\n",  // not UTF-8
      "garbage\n",
  };
  for (const char* text : bad) {
    MemorySettingStore tree;
    EXPECT_FALSE(ParseSettingStoreFile(text, tree)) << text;
  }
  MemorySettingStore tree;
  // Allowed here are a byte order mark, CRLF line ends, both comment signs, a value on the top
  // key, and spaces around a line. Trimming leaves hex: with nothing after it, which is a value of
  // zero bytes.
  EXPECT_TRUE(ParseSettingStoreFile("\xEF\xBB\xBF; comment\r\n\r\n# another\r\n[\\]\r\n  \"A\"=hex:  \r\n", tree));
}

TEST_F(FileSettingStoreTest, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
  ASSERT_TRUE(WriteFileAtomically(file, "[\\Velquist]\n\"NeedUpdateCount\"=dword:0000000\x01\n"));
  auto store = OpenFileSettingStore(file);
  ::testing::internal::CaptureStderr();
  RegValue value;
  // A plain read is enough to start the rescue: the parse fails, the store takes the lock, reads
  // once more, renames the file and answers from an empty tree.
  EXPECT_EQ(store->QueryValue(u"Velquist", u"NeedUpdateCount", value), reg::kFileNotFound);
  const std::string report = ::testing::internal::GetCapturedStderr();
  const auto aside = Aside(file.parent_path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(FileText(aside[0]).find("NeedUpdateCount"), std::string::npos);  // kept as it was
  EXPECT_FALSE(fs::exists(file));
  // Reported once per process; an earlier test may already have had the report.
  if (!report.empty()) {
    EXPECT_NE(report.find(aside[0].string()), std::string::npos) << report;
  }

  // Later calls work on a fresh file.
  ASSERT_EQ(store->CreateKey(u"Velquist", nullptr), reg::kSuccess);
  ASSERT_EQ(store->SetValue(u"Velquist", u"NeedUpdateCount", reg::kDword, std::string(4, '\0')), reg::kSuccess);
  MemorySettingStore tree;
  EXPECT_TRUE(ParseSettingStoreFile(FileText(file), tree));
  EXPECT_EQ(Aside(file.parent_path()).size(), 1u);
}

// What cannot be read is no corrupt store: the file stays as it is and so does every value.
TEST_F(FileSettingStoreTest, AStoreThatCannotBeReadChangesNothing) {
  ::testing::internal::CaptureStderr();
  // A folder in the file's place.
  fs::create_directories(file);
  auto store = OpenFileSettingStore(file);
  RegValue value;
  EXPECT_EQ(store->QueryValue(u"Velquist", u"FirstRun", value), kStoreReadFailed);
  EXPECT_FALSE(store->KeyExists(u"Velquist"));
  EXPECT_NE(store->CreateKey(u"Velquist", nullptr), reg::kSuccess);
  EXPECT_TRUE(fs::is_directory(file));
  fs::remove(file);

  // No free file descriptor, in a child so that the limit stays there.
  const std::string before = "[\\Velquist]\n\"FirstRun\"=dword:00000001\n\"UserFlagId\"=sz:\"3f2a\"\n";
  ASSERT_TRUE(WriteFileAtomically(file, before));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto child = OpenFileSettingStore(file);
    const rlimit none{3, 3};
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) ::_exit(2);
    RegValue v;
    const bool refused = child->QueryValue(u"Velquist", u"FirstRun", v) != reg::kSuccess &&
                         child->SetValue(u"Velquist", u"CheckUpdate", reg::kSz, RegTextBytes(u"Auto")) != reg::kSuccess;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(FileText(file), before);
  EXPECT_TRUE(Aside(file.parent_path()).empty());
  ASSERT_EQ(store->QueryValue(u"Velquist", u"UserFlagId", value), reg::kSuccess);
  EXPECT_EQ(value.data, RegTextBytes(u"3f2a"));
}

// A file may hold what no store would write: a key far too deep, a value far too big. The rest
// reads, nothing is crashed on, and the file as it was is kept aside once before a write drops it.
TEST_F(FileSettingStoreTest, DeepOrHugeContentIsPassedOverNotCrashedOn) {
  std::string text = "[\\Velquist]\n\"FirstRun\"=dword:00000001\n\"VelquistURL\"=sz:\"" +
                     std::string(3u << 20, 'x') + "\"\n[\\";
  for (int i = 0; i < 100000; ++i) text += "a\\";
  text += "a]\n\"Deep\"=dword:00000001\n[\\UpdateDetector]\n\"IsExit\"=dword:00000000\n";
  ASSERT_TRUE(WriteFileAtomically(file, text));
  ::testing::internal::CaptureStderr();
  auto store = OpenFileSettingStore(file);
  RegValue value;
  EXPECT_EQ(store->QueryValue(u"Velquist", u"FirstRun", value), reg::kSuccess);
  EXPECT_EQ(store->QueryValue(u"UpdateDetector", u"IsExit", value), reg::kSuccess);
  EXPECT_EQ(store->QueryValue(u"Velquist", u"VelquistURL", value), reg::kFileNotFound);

  // Nothing beyond the bounds goes in.
  Text deep = u"K";
  for (std::size_t i = 0; i < store_limits::kMaxKeyDepth; ++i) deep += u"\\K";
  EXPECT_EQ(store->CreateKey(deep, nullptr), reg::kInvalidParameter);
  EXPECT_EQ(store->CreateKey(Text(256, u'k'), nullptr), reg::kInvalidParameter);
  EXPECT_EQ(store->SetValue(u"Velquist", u"Big", reg::kBinary, std::string(store_limits::kMaxValueBytes + 1, 'x')),
            reg::kInvalidParameter);
  EXPECT_EQ(store->SetValue(u"Velquist", u"Count", reg::kDword, std::string(4, '\0')), reg::kSuccess);
  ::testing::internal::GetCapturedStderr();

  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().find(".oversized-") != std::string::npos) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(FileText(kept[0]), text);
  EXPECT_LT(FileText(file).size(), 1000u);
  EXPECT_EQ(store->QueryValue(u"Velquist", u"FirstRun", value), reg::kSuccess);
}

TEST_F(FileSettingStoreTest, WithoutAFileEveryChangeFails) {
  auto store = OpenFileSettingStore(fs::path());
  EXPECT_NE(store->CreateKey(u"Velquist", nullptr), reg::kSuccess);
  EXPECT_FALSE(store->KeyExists(u"Velquist"));
  RegValue value;
  EXPECT_EQ(store->QueryValue(u"Velquist", u"A", value), reg::kFileNotFound);

  // Control characters in key names would not survive the file.
  auto real = OpenFileSettingStore(file);
  EXPECT_EQ(real->CreateKey(u"Bad\nName", nullptr), reg::kInvalidParameter);
}

// Two processes, each with two threads, write their own values into the same key at the same
// time, over and over; every value must be there at the end.
TEST_F(FileSettingStoreTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
  constexpr int kProcesses = 2;
  constexpr int kThreads = 2;
  constexpr int kValues = 60;
  ASSERT_EQ(OpenFileSettingStore(file)->CreateKey(u"Velquist", nullptr), reg::kSuccess);

  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // The fork comes before this test starts any thread, and each child opens its own store
    // afterwards, so no lock or descriptor of a store is shared between them.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Both threads of a child use this one store, so its mutex is tested along with the file
      // lock between the processes.
      auto store = OpenFileSettingStore(file);
      bool ok = true;
      auto writer = [&](int t) {
        for (int i = 0; i < kValues; ++i) {
          const Text name = u"P" + ToText(p) + u"T" + ToText(t) + u"V" + ToText(i);
          if (store->SetValue(u"Velquist", name, reg::kSz, RegTextBytes(name)) != reg::kSuccess) ok = false;
          // Re-reading between writes keeps readers busy too.
          RegValue value;
          if (store->QueryValue(u"Velquist", name, value) != reg::kSuccess) ok = false;
        }
      };
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) threads.emplace_back(writer, t);
      // The threads must end before _exit, which stops the process at once. It also skips
      // destructors, so a child does not run the fixture's cleanup while the parent still needs
      // the folder.
      for (auto& thread : threads) thread.join();
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  auto store = OpenFileSettingStore(file);
  int found = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kValues; ++i) {
        const Text name = u"P" + ToText(p) + u"T" + ToText(t) + u"V" + ToText(i);
        RegValue value;
        if (store->QueryValue(u"Velquist", name, value) == reg::kSuccess && value.data == RegTextBytes(name)) ++found;
      }
  EXPECT_EQ(found, kProcesses * kThreads * kValues);
  // A reader that met a half-written file would have moved it aside. Readers take no lock at first
  // and rely on the rename to show them a whole file.
  EXPECT_TRUE(Aside(file.parent_path()).empty());
}

}  // namespace
}  // namespace vq
