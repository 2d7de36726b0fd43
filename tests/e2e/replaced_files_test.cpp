// Every file the system replaces, written by a process that is killed at random points and by
// one that runs out of disk: afterwards the file is the old one or the new one, complete, and
// the leftovers of the dead writers go with the next write.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "base/files.h"
#include "base/utf.h"
#include "inventory/local_inventory_file.h"
#include "matching/rule_file.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/setting_store_file.h"
#include "service/catalogue.h"
#include "service/result_files.h"
#include "service/rule_download.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 4000;  // large enough that a write takes a while

// Generation g of each kind differs in every entry, so a mix of two shows.
Text Tag(int generation, int i) { return u"program " + ToText(generation) + u"-" + ToText(i); }

std::vector<HiddenVersionEntry> Hidden(int g) {
  std::vector<HiddenVersionEntry> entries;
  for (int i = 0; i < kEntries; ++i) entries.push_back({u"1.0", Tag(g, i), u"2.0 beta", u"1.5", 1, 2});
  return entries;
}

std::vector<UpdateResult> Results(int g) {
  std::vector<UpdateResult> results(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    results[i].Name = Tag(g, i);
    results[i].UpVersion = u"2.0";
  }
  return results;
}

std::vector<LocalProgram> Programs(int g) {
  std::vector<LocalProgram> programs(kEntries / 4);
  for (int i = 0; i < kEntries / 4; ++i) programs[i].DisplayName = Tag(g, i);
  return programs;
}

std::string CatalogueXml(int g) {
  std::string xml = "<WebUpdate>";
  for (int i = 0; i < kEntries; ++i)
    xml += "<soft><srid>" + std::to_string(i) + "</srid><sname>" + Utf16ToUtf8(Tag(g, i)) + "</sname></soft>";
  return xml + "</WebUpdate>";
}

std::string RuleIni(int g) {
  std::string ini = "[-SelfInfo-]\r\nver=" + std::to_string(g) + "\r\n";
  for (int i = 0; i < kEntries / 4; ++i) ini += "[" + Utf16ToUtf8(Tag(g, i)) + "]\r\nalias=a|b\r\n";
  return ini;
}

class ReplacedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform.paths.SetRoot(dir.path());
    for (int g = 0; g < 2; ++g) {
      platform.http.Serve("http://service.test/catalogue" + std::to_string(g) + ".xml", CatalogueXml(g));
      platform.http.Serve("http://service.test/rule" + std::to_string(g) + ".ini", RuleIni(g));
    }
    store = OpenFileSettingStore(dir.path() / "SettingStore.reg");
    ASSERT_EQ(store->CreateKey(u"Velquist", nullptr), reg::kSuccess);
  }

  struct Kind {
    const char* name;
    fs::path file;
    std::function<bool(int generation)> write;
  };

  std::vector<Kind> Kinds() {
    const fs::path data = platform.paths.DataFolder();
    return {
        {"hide file", data / "XMLTEST.xml", [](int g) { return SaveHiddenVersions(Hidden(g)); }},
        {"results file", data / "XMLTESTAll.xml", [](int g) { return SaveUpdateResults(Results(g)); }},
        {"inventory file", data / "LocalSoftwareInfo.xml", [](int g) { return SaveLocalInventory(Programs(g)); }},
        {"catalogue", CatalogueFile(),
         [](int g) {
           FetchCatalogueUrl(u"http://service.test/catalogue" + ToText(g) + u".xml", u"XML");
           return true;
         }},
        {"rule file", RuleFilePath(),
         [](int g) {
           FetchUrl(u"http://service.test/rule" + ToText(g) + u".ini", FetchMode::Ini);
           return true;
         }},
        {"setting store", dir.path() / "SettingStore.reg",
         [this](int g) {
           const std::string value = RegTextBytes(Text(100000, static_cast<char16_t>(u'a' + g)));
           return store->SetValue(u"Velquist", u"Big", reg::kSz, value) == reg::kSuccess;
         }},
    };
  }

  // The file's bytes after a complete write of each generation.
  std::vector<std::string> Generations(const Kind& kind) {
    std::vector<std::string> out;
    for (int g = 0; g < 2; ++g) {
      EXPECT_TRUE(kind.write(g)) << kind.name;
      out.push_back(ReadFileBytes(kind.file).value_or("(missing)"));
    }
    return out;
  }

  static std::size_t TemporaryFiles(const fs::path& file) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
      if (entry.path().filename().string().starts_with(file.filename().string() + ".tmp")) ++n;
    return n;
  }

  testing::TempDir dir;
  FakePlatform platform;
  std::unique_ptr<SettingStore> store;
};

TEST_F(ReplacedFilesTest, WritersKilledAtRandomPointsLeaveTheOldOrTheNewFile) {
  std::mt19937 random(20240611);
  int interrupted = 0;
  for (const Kind& kind : Kinds()) {
    const std::vector<std::string> generations = Generations(kind);
    ASSERT_NE(generations[0], generations[1]) << kind.name;
    for (int trial = 0; trial < 30; ++trial) {
      if (trial % 2 == 1) RemoveStaleTemporaryFiles(kind.file);  // so only this writer's count
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        for (int i = 0;; ++i) kind.write(i % 2);
      }
      if (trial % 2 == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
      } else {
        // Inside a write: a temporary file exists only for a short while of each write (on a
        // fast disk, or in a slow sanitizer build, random kills rarely land there).
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (TemporaryFiles(kind.file) == 0 && std::chrono::steady_clock::now() < until) {
        }
      }
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      const std::string now = ReadFileBytes(kind.file).value_or("(missing)");
      ASSERT_TRUE(now == generations[0] || now == generations[1])
          << kind.name << ", trial " << trial << ": " << now.size() << " bytes";
      interrupted += TemporaryFiles(kind.file) > 0;
    }
    // The next write takes the dead writers' temporary files away.
    ASSERT_TRUE(kind.write(0)) << kind.name;
    EXPECT_EQ(TemporaryFiles(kind.file), 0u) << kind.name;
  }
  // Some kills must have landed inside a write, or the test shows nothing.
  EXPECT_GT(interrupted, 0);
}

// A file size limit makes every write past a few bytes fail, as a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
  bool ok_ = false;
};

TEST_F(ReplacedFilesTest, AFullDiskKeepsTheOldFile) {
  for (const Kind& kind : Kinds()) {
    ASSERT_TRUE(kind.write(0)) << kind.name;
    const std::string before = ReadFileBytes(kind.file).value_or("(missing)");
    {
      FileSizeLimit limit(4096);
      ASSERT_TRUE(limit.ok());
      kind.write(1);
    }
    EXPECT_EQ(ReadFileBytes(kind.file).value_or("(missing)"), before) << kind.name;
    EXPECT_EQ(TemporaryFiles(kind.file), 0u) << kind.name;
  }
}

}  // namespace
}  // namespace vq
