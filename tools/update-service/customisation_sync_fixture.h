// A client and the reference service on loopback, for tests of the customisation sync: the
// service runs on a free port with a copy of the bundled data; one check's report has made the
// user (stored as the client's "UserFlagId") and its results page; the client's lists hold
// the offered updates of that report: GIMP 2.10.38 (1005), VLC media player 3.0.21 and beta
// 4.0.0 (1003).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/utf.h"
#include "pipeline/check_run.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "platform/native_http.h"
#include "service/customisation.h"
#include "service/service_address.h"
#include "service/service_query.h"
#include "support/temp_dir.h"
#include "update_service.h"

namespace vq::service {

class CustomisationSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousBase_ = ServiceAddress();
    StartService(600);
  }
  void TearDown() override {
    scope_.reset();
    service_.reset();
    SetServiceAddress(previousBase_);
    SetServiceTimeouts({});
    ResultList().Clear();
    HideList().Clear();
  }

  void StartService(int watchSeconds) {
    scope_.reset();
    service_.reset();
    std::filesystem::remove_all(dir_.path() / "data");
    std::filesystem::copy(VELQUIST_SERVICE_DATA, dir_.path() / "data");
    ServiceOptions options{"127.0.0.1", 0, dir_.path() / "data", ":memory:"};
    options.watchSeconds = watchSeconds;
    service_ = std::make_unique<UpdateService>(options);
    std::string error;
    ASSERT_TRUE(service_->Start(error)) << error;
    SetServiceAddress(service_->BaseUrl());
    SetServiceTimeouts({2, 2, 1, 2000, 2000});
    platform_.paths.SetRoot(dir_.path() / "client");
    scope_ = std::make_unique<ScopedPlatform>(Platform{.clock = &platform_.clock, .http = &NativeHttp(),
                                                       .paths = &platform_.paths, .settingStore = &platform_.settingStore,
                                                       .adapters = &platform_.adapters, .windows = &platform_.windows});
    // A check's report makes the user and the page.
    ServiceQueryContext context{{{u"1003", u"3.0.20", u"3", u"9"}, {u"1005", u"2.10.30", u"1", u"1"},
                                 {u"1001", u"24.08", u"0", u"9"}},
                                {}};
    QueryService(context, u"", MachineDescription{u"Windows 10 Pro", u"64bit", false});
    ASSERT_EQ(context.AnswerTexts.size(), 2u);
    page_ = Utf16ToUtf8(context.AnswerTexts[1]);
    id_ = IdentifierFromResultsUrl(context.AnswerTexts[1]);
    WriteUserFlagId(id_);
    ResultList().Assign({Result(u"GIMP", u"1005", u"2.10.38", 0), Result(u"VLC media player", u"1003", u"3.0.21", 0),
                         Result(u"VLC media player", u"1003", u"4.0.0", 1)});
    HideList().Assign({Entry(u"vlc media player", u"3.0.21", u"4.0.0"), Entry(u"gimp", u"2.10.38", u"")});
  }

  static UpdateResult Result(Text name, Text id, Text upVersion, int isBeta) {
    UpdateResult r;
    r.Name = std::move(name);
    r.ID = std::move(id);
    r.UpVersion = std::move(upVersion);
    r.IsBeta = isBeta;
    return r;
  }
  static HiddenVersionEntry Entry(Text name, Text stab, Text beta) {
    HiddenVersionEntry e;
    e.Name = std::move(name);
    e.StabVersion = std::move(stab);
    e.BetaVersion = std::move(beta);
    e.StabSet = 1;
    e.BetaSet = 1;
    return e;
  }
  std::string Page() {
    const HttpResponse response = NativeHttp().Get(page_, {2000, 2000});
    EXPECT_EQ(response.status, 200);
    return response.body;
  }
  // What a browser sends when the page's form is submitted.
  int Submit(const std::string& form, const std::string& page = {}) {
    return NativeHttp().PostForm((page.empty() ? page_ : page) + "choices", "form=1&" + form, {2000, 2000}).status;
  }
  std::vector<int> States() const {
    std::vector<int> states;
    for (const auto& r : ResultList().Snapshot()) states.push_back(r.State);
    return states;
  }
  bool Poll() {
    bool slow = false;
    PollCustomisations(slow);
    return slow;
  }

  testing::TempDir dir_;
  FakePlatform platform_;
  std::unique_ptr<UpdateService> service_;
  std::unique_ptr<ScopedPlatform> scope_;
  std::string previousBase_;
  std::string page_;
  Text id_;
  bool merged_ = false;  // what the last check pull said
};

}  // namespace vq::service
