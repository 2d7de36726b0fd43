// The fixture of the results window's and list's tests: fake platform, a sandbox data folder,
// the program's own catalog texts, empty shared lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "outside/string_catalog.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"
#include "support/update_record_builders.h"

namespace vq::testing {

class ResultsFixture : public ::testing::Test {
 protected:
  ResultsFixture() {
    platform_.paths.SetRoot(temp_.path());
    const char* source = std::getenv("VELQUIST_SOURCE_DIR");
    LoadCatalog(std::filesystem::path(source ? source : ".") / "resources" / "lang");
    ResultList().Clear();
    HideList().Clear();
  }
  ~ResultsFixture() override {
    ResultList().Clear();
    HideList().Clear();
    UnloadCatalog();
  }

  static UpdateResult Update(Text name, Text upVersion, int isBeta, int platform, Text id = u"1",
                             int state = ShowAllVersions) {
    UpdateResult r = OfferedUpdate(std::move(name), std::move(id), std::move(upVersion), isBeta, state);
    r.nPlatform = platform;
    r.Icon = u"C:\\P\\" + r.Name + u".exe";
    return r;
  }

  TempDir temp_;
  FakePlatform platform_;
};

}  // namespace vq::testing
