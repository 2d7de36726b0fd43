#include "service/rule_download.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/url.h"
#include "base/utf.h"
#include "matching/ini_file.h"
#include "matching/rule_file.h"
#include "pipeline/check_problems.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "service/service_address.h"

namespace vq {
namespace {

constexpr std::size_t kWebAnswerLimit = 64u << 10;
constexpr int kConnectTimeoutMs = 15000;

struct NoticeHook {
  std::mutex mutex;
  std::function<void(const Text&)> notice;
};

NoticeHook& Hook() {
  static NoticeHook hook;
  return hook;
}

void DefaultNotice(const Text& message) {
  std::fprintf(stderr, "velquist: %s\n", Utf16ToUtf8(message).c_str());
}

Text PathText(const std::filesystem::path& path) {
  const auto s = path.u16string();
  return Text(s.begin(), s.end());
}

// An answer replaces the file only when it reads as a rule file: text with at least one
// section. An empty body, an error page or junk keeps the file the check already has.
bool IsRuleFile(const std::string& body) {
  if (body.empty()) return false;
  // Text has no control characters but line ends and tabs (UTF-16 LE with its mark, or bytes).
  const bool wide = body.size() >= 2 && body[0] == '\xFF' && body[1] == '\xFE';
  if (wide && body.size() % 2 != 0) return false;
  for (std::size_t i = wide ? 2 : 0; i < body.size(); i += wide ? 2 : 1) {
    const unsigned unit = wide ? static_cast<unsigned char>(body[i]) | (static_cast<unsigned char>(body[i + 1]) << 8)
                               : static_cast<unsigned char>(body[i]);
    if (unit < 0x20 && unit != '\t' && unit != '\r' && unit != '\n') return false;
  }
  return !IniFile::Parse(body).SectionNames(8449).empty();
}

void ShowRuleFileNotice(const Text& message) {
  std::function<void(const Text&)> notice;
  {
    std::lock_guard lock(Hook().mutex);
    notice = Hook().notice;
  }
  if (notice) {
    notice(message);
  } else {
    DefaultNotice(message);
  }
}

void SaveDownloadedRuleFile(const std::string& body) {
  if (!IsRuleFile(body)) return;
  const auto path = RuleFilePath();
  if (!path.empty() && WriteFileAtomically(path, body)) return;
  // The check goes on with the rules it has; its outcome says the new ones were not kept.
  RecordCheckProblem({CheckProblemKind::FileNotWritten, "rule file", 0, Utf16ToUtf8(PathText(path))});
  ShowRuleFileNotice(u"Cannot save the rule file \"" + PathText(path) + u"\".");
}

bool FileExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

Text FetchUrl(TextView url, FetchMode mode) {
  if (!IsWebAddress(url)) return {};
  Http* http = CurrentPlatform().http;
  if (!http) return {};
  const ServiceTimeouts timeouts = CurrentServiceTimeouts();
  HttpOptions options;
  options.connectTimeoutMs = std::min(kConnectTimeoutMs, timeouts.httpConnectMs);
  options.transferTimeoutMs = timeouts.httpTransferMs;
  options.maxBodyBytes = mode == FetchMode::Web ? kWebAnswerLimit : kRuleFileReadLimit;
  const HttpResponse response = http->Get(ToNarrow(url), options);
  if (!response.Ok()) return {};
  if (mode == FetchMode::Web) {
    // The answer is plain ASCII; what the narrow code page lacks is replaced on the way.
    return FromNarrow(ToNarrow(Utf8ToUtf16(response.body)));
  }
  SaveDownloadedRuleFile(response.body);
  return {};
}

void LoadRuleFile() {
  const auto path = RuleFilePath();
  if (path.empty()) return;

  Text address = Utf8ToUtf16(ServiceUrl("ini_request.php"));
  if (FileExists(path)) {
    Text version = u"0";
    if (auto ini = IniFile::Read(path, kRuleFileReadLimit)) version = ini->GetString(u"-SelfInfo-", u"ver", u"0", 30);
    address += u"?v=" + PercentEncode(Utf16ToUtf8(version));
  }

  // "url=" alone: no newer file. Otherwise the address follows the first four characters.
  const Text answer = FetchUrl(address, FetchMode::Web);
  if (!answer.empty() && answer != u"url=")
    FetchUrl(answer.size() > 4 ? TextView(answer).substr(4) : TextView(), FetchMode::Ini);

  if (!FileExists(path)) return;
  if (auto rules = ReadRuleFile(path)) {
    ReplaceRuleSet(std::move(*rules));
  } else {
    // Unreadable, larger than a download may be, or past the reader's limits: the rules of the last good file stay.
    ShowRuleFileNotice(u"Cannot read the rule file \"" + PathText(path) + u"\".");
  }
}

void SetRuleFileNotice(std::function<void(const Text& message)> notice) {
  std::lock_guard lock(Hook().mutex);
  Hook().notice = std::move(notice);
}

}  // namespace vq
