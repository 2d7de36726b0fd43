// A save that fails half-way (the disk is full) must keep the user's previous file. A file size
// limit makes every write past a few bytes fail, as a full disk does.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "base/files.h"
#include "platform/fake/fake_platform.h"
#include "service/result_files.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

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

TEST(ResultFilesDiskFull, FailedSaveKeepsThePreviousFiles) {
  testing::TempDir dir;
  FakePlatform platform;
  platform.paths.SetRoot(dir.path());
  const auto folder = dir / "appdata" / "Tessevant" / "Velquist";

  HiddenVersionEntry hidden{u"1.0", u"kept", u"", u"1.1", 0, 2};
  UpdateResult result;
  result.Name = u"kept";
  ASSERT_TRUE(SaveHiddenVersions({hidden}));
  ASSERT_TRUE(SaveUpdateResults({result}));
  const auto hideBefore = ReadFileBytes(folder / "XMLTEST.xml");
  const auto resultsBefore = ReadFileBytes(folder / "XMLTESTAll.xml");

  std::vector<HiddenVersionEntry> many(2000, hidden);
  std::vector<UpdateResult> manyResults(2000, result);
  {
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(SaveHiddenVersions(many));
    EXPECT_FALSE(SaveUpdateResults(manyResults));
  }
  EXPECT_EQ(ReadFileBytes(folder / "XMLTEST.xml"), hideBefore);
  EXPECT_EQ(ReadFileBytes(folder / "XMLTESTAll.xml"), resultsBefore);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 2u);  // no temporary file left behind
}

}  // namespace
}  // namespace vq
