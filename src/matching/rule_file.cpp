#include "matching/rule_file.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/url.h"
#include "base/utf.h"
#include "matching/ini_file.h"
#include "matching/text_edit.h"
#include "pipeline/check_problems.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "service/service_address.h"

namespace vq {
namespace {

constexpr std::size_t kWebAnswerLimit = 64u << 10;
constexpr int kConnectTimeoutMs = 15000;

// The process-wide rule set and the two hooks, behind one mutex.
struct Shared {
  std::mutex mutex;
  std::shared_ptr<const RuleSet> rules = std::make_shared<RuleSet>();
  std::function<void(const Text&)> notice;
};

Shared& State() {
  static Shared state;
  return state;
}

void DefaultNotice(const Text& message) {
  std::fprintf(stderr, "velquist: %s\n", Utf16ToUtf8(message).c_str());
}

bool ReadFlag(const IniFile& ini, TextView section, TextView key, TextView defaultValue) {
  return ParseLeadingInt(ini.GetString(section, key, defaultValue, 5)) != 0;
}

// Exactly four digits 1..4 (repeats allowed); anything else is no order at all.
std::vector<int> ParseFindVerOrder(TextView value) {
  std::vector<int> order;
  if (value.size() != 4) return order;
  for (char16_t c : value) {
    if (c < u'1' || c > u'4') return {};
    order.push_back(c - u'0');
  }
  return order;
}

RuleSection ReadSection(const IniFile& ini, const Text& section) {
  auto text = [&](TextView key, std::size_t buffer) { return ini.GetString(section, key, u"", buffer); };
  auto list = [&](TextView key) { return SplitList(text(key, 260)); };

  RuleSection r;
  r.sectionName = section;
  r.alias = list(u"alias");
  r.hasAlias = !r.alias.empty();
  r.exclude = list(u"exclude");
  r.hasExclude = !r.exclude.empty();
  r.name = text(u"name", 64);
  r.delVerAfter = ReadFlag(ini, section, u"delVerAfter", u"1");
  r.specialDelWith = list(u"specialDelWith");
  r.specialDelAfter = list(u"specialDelAfter");
  r.specialReplaceWithLast = list(u"specialReplaceWithLast");
  r.specialKeep = list(u"specialKeep");
  r.noDelBigVer = ReadFlag(ini, section, u"NoDelBigVer", u"0");
  r.findVerOrder = ParseFindVerOrder(text(u"findVerOrder", 20));
  r.formatNameRenameFrom = list(u"formatNameRenameFrom");
  r.formatNameRenameTo = list(u"formatNameRenameTo");
  r.formatVersionReviseFrom = list(u"formatVersionReviseFrom");
  r.formatVersionReviseTo = list(u"formatVersionReviseTo");
  r.useNormFileVer = ReadFlag(ini, section, u"useNormFileVer", u"0");
  r.regValueAsVer = text(u"regValueAsVer", 260);
  r.reserveExe = text(u"reserveExe", 260);
  return r;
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
    std::lock_guard lock(State().mutex);
    notice = State().notice;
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

RuleSet::RuleSet(std::vector<RuleSection> sections) : sections_(std::move(sections)) {
  std::vector<Text> lowerNames;
  lowerNames.reserve(sections_.size());
  for (const RuleSection& r : sections_) lowerNames.push_back(ToLower(r.sectionName));
  names_ = OccurrenceIndex(std::move(lowerNames));
}

const RuleSection* RuleSet::FirstOccurringIn(TextView lowerText) const {
  const std::size_t first = names_.FirstIn(lowerText);
  return first == OccurrenceIndex::kNone ? nullptr : &sections_[first];
}

void ApplyRenameLists(const std::vector<Text>& from, const std::vector<Text>& to, Text& text) {
  if (from.empty() || from.size() != to.size()) return;
  for (std::size_t k = 0; k < from.size(); ++k) {
    if (EqualsNoCase(from[k], text)) {
      text = to[k];
      return;
    }
  }
}

RuleSet ReadRuleSet(const IniFile& ini) {
  std::vector<RuleSection> sections;
  for (const Text& name : ini.SectionNames(8449)) sections.push_back(ReadSection(ini, name));
  return RuleSet(std::move(sections));
}

std::optional<RuleSet> ReadRuleFile(const std::filesystem::path& path) {
  auto ini = IniFile::Read(path, kRuleFileReadLimit);
  if (!ini) return std::nullopt;
  return ReadRuleSet(*ini);
}

std::shared_ptr<const RuleSet> CurrentRuleSet() {
  std::lock_guard lock(State().mutex);
  return State().rules;
}

void ReplaceRuleSet(RuleSet rules) {
  auto fresh = std::make_shared<const RuleSet>(std::move(rules));
  std::lock_guard lock(State().mutex);
  State().rules = std::move(fresh);
}

std::filesystem::path RuleFilePath() {
  AppPaths* paths = CurrentPlatform().paths;
  if (!paths) return {};
  const auto folder = paths->RuleFolder();
  if (folder.empty()) return {};
  return folder / "data" / "rule.ini";
}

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
  std::lock_guard lock(State().mutex);
  State().notice = std::move(notice);
}

}  // namespace vq
