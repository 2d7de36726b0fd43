#include "service/customisation.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/mutex.h"
#include "base/url.h"
#include "base/utf.h"
#include "outside/setting_store.h"
#include "outside/string_catalog.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "service/json.h"
#include "service/result_files.h"
#include "service/service_address.h"
#include "settings/settings_keys.h"

namespace vq {
namespace {

constexpr int kPullAttempts = 3;
constexpr int kPullPauseMs = 300;
constexpr int kPushAttempts = 3;
constexpr int kPushPauseMs = 200;

// What one exchange may take: the longest answer, and (above 0) the milliseconds that all its
// attempts and pauses together may last.
struct FormLimits {
  std::size_t maxAnswerBytes = HttpOptions{}.maxBodyBytes;
  int deadlineMs = 0;
};

// What one form POST came to: the answer's bytes when the service answered 200, else why not.
struct FormAnswer {
  std::optional<std::string> body;
  std::string problem;
};

FormAnswer PostForm(const Text& body, std::size_t maxAnswerBytes, int totalTimeoutMs) {
  try {
    if (body.empty()) return {std::nullopt, "nothing to send"};
    Http* http = CurrentPlatform().http;
    const std::string url = ServiceUrl(kCustomiseEndpoint);
    if (!http || !settings::IsWebAddress(Utf8ToUtf16(url))) return {std::nullopt, "no update service address is set"};
    const ServiceTimeouts timeouts = CurrentServiceTimeouts();
    HttpOptions options;
    options.connectTimeoutMs = timeouts.httpConnectMs;
    options.transferTimeoutMs = timeouts.httpTransferMs;
    options.maxBodyBytes = maxAnswerBytes;
    if (totalTimeoutMs > 0) {
      options.connectTimeoutMs = std::min(options.connectTimeoutMs, totalTimeoutMs);
      options.transferTimeoutMs = std::min(options.transferTimeoutMs, totalTimeoutMs);
      options.totalTimeoutMs = totalTimeoutMs;
    }
    HttpResponse response = http->PostForm(url, ToNarrow(body), options);
    if (!response.transportOk) return {std::nullopt, "the update service could not be reached"};
    if (response.status != 200)
      return {std::nullopt, "the update service answered with status " + std::to_string(response.status)};
    return {std::move(response.body), {}};
  } catch (const std::exception& e) {  // out of memory
    return {std::nullopt, std::string("the request failed: ") + e.what()};
  }
}

// "20 s", "0.3 s".
std::string Seconds(int ms) {
  return std::to_string(ms / 1000) + (ms % 1000 >= 100 ? "." + std::to_string(ms % 1000 / 100) : "") + " s";
}

struct Exchanged {
  std::string answer;     // the first answer that was not empty (UTF-8)
  bool answered = false;  // the service answered 200 at least once
  std::string problem;    // when it never did: what the last attempt met
};

// Sends `body` until an answer comes, at most `attempts` times with `pauseMs` between, and
// within the limits' deadline.
Exchanged Exchange(const Text& body, int attempts, int pauseMs, const FormLimits& limits = {}) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto left = [&] {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return static_cast<int>(std::max<long long>(0, limits.deadlineMs - spent));
  };
  Exchanged out;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) {
      if (limits.deadlineMs > 0 && left() <= pauseMs) break;  // no time for another attempt
      CurrentPlatform().clock->SleepMs(pauseMs);
    }
    const int total = limits.deadlineMs > 0 ? left() : 0;
    if (limits.deadlineMs > 0 && total <= 0) break;
    FormAnswer answer = PostForm(body, limits.maxAnswerBytes, total);
    if (!answer.body) {
      out.problem = std::move(answer.problem);
      continue;
    }
    out.answered = true;
    if (!answer.body->empty()) {
      out.answer = std::move(*answer.body);
      break;
    }
  }
  if (!out.answered && limits.deadlineMs > 0 && left() <= pauseMs)
    out.problem = "no answer within " + Seconds(limits.deadlineMs) + " (" + out.problem + ")";
  return out;
}

// The answer as a JSON object; null for anything else. Read from its bytes as they came.
std::unique_ptr<JsonValue> ParseAnswer(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  auto value = ParseJsonUtf8(bytes);
  if (!value || value->Type() != JsonType::Object) return nullptr;
  return value;
}

// Converting a double outside the range of int is undefined in C++, so the limits are applied
// first: 2.9 gives 2, 1e10 gives INT_MAX, and NaN gives 0.
int Truncate(double number) {
  if (std::isnan(number)) return 0;
  if (number >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (number <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(number);
}

// A member of the wrong type counts as absent.
const JsonValue* MemberOfType(const JsonValue& object, TextView key, JsonType type) {
  const JsonValue* value = object.Find(key);
  return value && value->Type() == type ? value : nullptr;
}

// False for an absent member too, so a caller testing for 1 and a caller testing for 0 both see
// "no" when the service leaves it out.
bool NumberMemberIs(const JsonValue& object, TextView key, int expected) {
  const JsonValue* value = MemberOfType(object, key, JsonType::Number);
  return value && Truncate(value->Number()) == expected;
}

// "hbv" "0": only stable updates are shown; any other text: beta updates too.
void ApplyBetaSetting(const JsonValue& data) {
  // Without a text value the user's present setting stays untouched; a numeric "hbv" is not read
  // here.
  const JsonValue* hbv = MemberOfType(data, u"hbv", JsonType::String);
  if (!hbv) return;
  if (hbv->String() == u"0") {
    StoreBetaHidden();
  } else {
    ClearBetaHidden();
  }
}

// Accepts "2" as well as 2. Other types give 0, which ApplyChoice takes as no change and
// StateFromBits takes as shown.
VisibilityBits BitsOf(const JsonValue& value) {
  if (value.Type() == JsonType::String) return ParseLeadingInt(value.String());
  if (value.Type() == JsonType::Number) return Truncate(value.Number());
  return 0;
}

// The "cr" text of the answer's "data", made in place what it stands for: an array of
// one-member objects that is, without the braces and with the brackets made braces, one object
// of all the members. Null when there is no such text.
Text* JoinedChoices(JsonValue& answer) {
  JsonObject* top = answer.MutableObject();
  JsonValue* data = top ? top->Find(u"data") : nullptr;
  JsonObject* members = data ? data->MutableObject() : nullptr;
  JsonValue* cr = members ? members->Find(u"cr") : nullptr;
  Text* text = cr ? cr->MutableString() : nullptr;
  if (!text) return nullptr;
  std::size_t kept = 0;
  for (const char16_t c : *text) {
    if (c == u'{' || c == u'}') continue;
    (*text)[kept++] = c == u'[' ? u'{' : c == u']' ? u'}' : c;
  }
  text->resize(kept);
  return text;
}

// Reads the joined choices member by member: `choice(identifier, bits)` for each, in text order
// (a repeated identifier comes again and its last bits count). False when the text is no object;
// the members handed over before then count for nothing.
template <typename OnChoice>
bool ReadChoices(const Text& joined, OnChoice choice) {
  return ReadJsonObjectMembers(joined, [&](Text& identifier, const JsonValue& bits) { choice(identifier, BitsOf(bits)); });
}

// What a pull remembers of one choice: the program's catalogue name and offered versions.
struct Choice {
  Text name;
  // The versions travel with the bits because hiding "this version" must record which version was
  // meant.
  VisibilityBits bits = 0;
  Text shsv;
  Text shbv;
};

// What choices do to one track of a hide-list entry: its code, and the version a "this version
// hidden" choice names. Several choices, one after another, come to one such change.
struct TrackChange {
  std::optional<int> set;
  std::optional<Text> version;

  void Add(VisibilityBits bits, int shown, const Text& offered) {
    if (bits & shown) {
      set = ShowAllVersions;
    } else if (bits & (shown << 1)) {
      set = HideThisVersion;
      version = offered;
    } else if (bits & (shown << 2)) {
      set = HideAllVersions;
    }
  }
  void ApplyTo(int& entrySet, Text& entryVersion) const {
    if (set) entrySet = *set;
    if (version) entryVersion = *version;
  }
};

struct EntryChange {
  TrackChange stable, beta;
  void Add(const Choice& choice) {
    stable.Add(choice.bits, visibility::kStableShown, choice.shsv);
    beta.Add(choice.bits, visibility::kBetaShown, choice.shbv);
  }
  void ApplyTo(HiddenVersionEntry& entry) const {
    stable.ApplyTo(entry.StabSet, entry.StabVersion);
    beta.ApplyTo(entry.BetaSet, entry.BetaVersion);
  }
};

// Each choice goes to every entry whose name equals its program name without regard to case,
// the choices (one per name) in ascending name order. The names that differ only in case act on
// the same entries, so their choices come to one change per lower-case name, looked up once per
// entry: names plus entries, not names times entries.
void MergeIntoHideList(const std::vector<Choice>& choices) {
  HideList().WithItems([&](std::vector<HiddenVersionEntry>& entries) {
    if (entries.empty()) {
      for (const Choice& choice : choices) {
        HiddenVersionEntry entry;
        entry.Name = ToLower(choice.name);
        EntryChange change;
        change.Add(choice);
        change.ApplyTo(entry);
        entries.push_back(std::move(entry));
      }
      return;
    }
    std::unordered_map<Text, EntryChange> byName;
    byName.reserve(choices.size());
    for (const Choice& choice : choices) byName[ToLower(choice.name)].Add(choice);
    for (auto& entry : entries) {
      const auto change = byName.find(ToLower(entry.Name));
      if (change != byName.end()) change->second.ApplyTo(entry);
    }
  });
}

// The State a result takes from its program's bits, on its own track.
int StateFromBits(VisibilityBits bits, bool beta) {
  // The three bits of a track lie side by side, starting at its shown bit. If that bit were 1,
  // bits 2 would give HideThisVersion, 4 HideAllVersions, and 6 HideThisVersion because the lower
  // bit is tested first.
  const int shown = beta ? visibility::kBetaShown : visibility::kStableShown;
  if (bits & shown) return ShowAllVersions;
  if (bits & (shown << 1)) return HideThisVersion;
  if (bits & (shown << 2)) return HideAllVersions;
  return ShowAllVersions;
}

// The VisibilityBits one result contributes to a push.
VisibilityBits BitOf(const UpdateResult& result) {
  // The reverse of StateFromBits; a State other than the two hidden ones, 0 included, is sent as
  // shown.
  const int shown = result.IsBeta ? visibility::kBetaShown : visibility::kStableShown;
  if (result.State == HideThisVersion) return shown << 1;
  if (result.State == HideAllVersions) return shown << 2;
  return shown;
}

// A failed write must not stop the caller: in a poll, the message to the main window still has to
// follow.
void SaveHideFileQuietly() {
  try {
    SaveHiddenVersions(HideList().Snapshot());
  } catch (...) {
  }
}

void PostRecountToMainWindow() {
  WindowMessenger* windows = CurrentPlatform().windows;
  if (!windows) return;
  const Text title = GetText(kMainWindowTitleId);
  windows->PostToMainWindow(title, kRecountMessage, 0, kRecountLParam);
}

}  // namespace

namespace {

// The identifier the service assigned last, while the store has not taken it.
struct UnstoredUserFlagId {
  Mutex mutex;
  std::optional<Text> id VQ_GUARDED_BY(mutex);
};
UnstoredUserFlagId& Unstored() {
  static UnstoredUserFlagId unstored;
  return unstored;
}

}  // namespace

Text ReadUserFlagId() {
  {
    UnstoredUserFlagId& unstored = Unstored();
    MutexLock lock(unstored.mutex);
    if (unstored.id) {
      Text id = *unstored.id;
      if (settings::WriteText(settings::kUserFlagId, id)) unstored.id.reset();
      return id;
    }
  }
  StoreKey key = nullptr;
  if (OpenKey(store::kCurrentUser, settings::kUserFlagId.key, 0, store::kFullAccess, &key) != store::kSuccess) {
    StoreKey created = nullptr;
    CreateKey(store::kCurrentUser, settings::kUserFlagId.key, &created);
    CloseKey(created);
    return {};
  }
  const auto id = QueryText(key, settings::kUserFlagId.name, settings::kUserFlagId.bufferBytes);
  CloseKey(key);
  return id.value_or(Text());
}

bool WriteUserFlagId(const Text& id) {
  // Only an identifier that reads back from its buffer (with its NUL) is stored; a longer one
  // would be unreadable and replace a good one.
  if ((id.size() + 1) * 2 > settings::kUserFlagId.bufferBytes) return true;
  UnstoredUserFlagId& unstored = Unstored();
  MutexLock lock(unstored.mutex);
  const bool stored = settings::WriteText(settings::kUserFlagId, id);
  if (stored)
    unstored.id.reset();
  else
    unstored.id = id;
  return stored;
}

// The bytes encoded are those of the narrow code page, not UTF-8: under code page 1252 an "é"
// becomes "%E9".
Text FormEncode(const Text& value) { return PercentEncode(ToNarrow(value)); }

Text PullRequestBody(const Text& id) { return u"ver=v2&type=pull&from=win&id=" + FormEncode(id); }

// The document {"hbv":1} travels as "%7B%22hbv%22%3A1%7D".
Text PushRequestBody(const Text& id, const Text& document) {
  return u"ver=v2&type=push&from=win&wc=1&id=" + FormEncode(id) + u"&data=" + FormEncode(document);
}

Text PostCustomiseForm(const Text& body) {
  try {
    const FormAnswer answer = PostForm(body, HttpOptions{}.maxBodyBytes, 0);
    return answer.body ? Utf8ToUtf16(*answer.body) : Text();
  } catch (...) {
    return {};
  }
}

std::size_t PullAnswerLimit(std::size_t programs) {
  const std::size_t cap = HttpOptions{}.maxBodyBytes;
  if (programs >= (cap - kPullAnswerEnvelopeBytes) / kPullAnswerBytesPerProgram) return cap;
  return kPullAnswerEnvelopeBytes + programs * kPullAnswerBytesPerProgram;
}

namespace {

std::size_t CatalogueSize() { return CatalogueList().Size(); }

// What a pull keeps of the choices for one catalogue name while it reads them: the member that
// counts so far. Of several members for programs of one name the one of the greatest identifier
// counts (the members' order as one object), of a repeated identifier its last.
struct Pick {
  Text identifier;
  const CatalogueEntry* entry;
  VisibilityBits bits;
};

// The choices by catalogue name, in ascending name order, read from the joined "cr" text. Only
// members whose identifier the catalogue has are kept, so what this holds follows the
// catalogue, not the answer; nothing when the text is no object.
std::optional<std::vector<Choice>> ChoicesByName(const Text& joined, const std::vector<CatalogueEntry>& catalogue) {
  std::unordered_map<std::u16string_view, const CatalogueEntry*> bySrid;  // the first entry of each identifier
  bySrid.reserve(catalogue.size());
  for (const CatalogueEntry& entry : catalogue) bySrid.emplace(entry.srid, &entry);
  std::unordered_map<std::u16string_view, Pick> bySname;
  const bool read = ReadChoices(joined, [&](Text& identifier, VisibilityBits bits) {
    const auto found = bySrid.find(identifier);
    if (found == bySrid.end()) return;
    const CatalogueEntry* entry = found->second;
    const auto [pick, added] = bySname.try_emplace(entry->sname, Pick{identifier, entry, bits});
    if (!added && !(identifier < pick->second.identifier)) pick->second = Pick{std::move(identifier), entry, bits};
  });
  if (!read) return std::nullopt;
  std::vector<Choice> byName;
  byName.reserve(bySname.size());
  for (const auto& [sname, pick] : bySname) byName.push_back(Choice{Text(sname), pick.bits, pick.entry->shsv, pick.entry->shbv});
  std::sort(byName.begin(), byName.end(), [](const Choice& a, const Choice& b) { return a.name < b.name; });
  return byName;
}

// The pull exchange and what it changes. `visit(fn)` calls fn with the catalogue, which is
// never copied. The hide file is not written here (see PullCustomisations).
template <typename Visit>
bool Pull(const Text& id, Visit visit, bool& merged) {
  merged = false;
  try {
    std::size_t programs = 0;
    visit([&](const std::vector<CatalogueEntry>& catalogue) { programs = catalogue.size(); });
    FormLimits limits;
    limits.maxAnswerBytes = PullAnswerLimit(programs);
    const auto answer = ParseAnswer(Exchange(PullRequestBody(id), kPullAttempts, kPullPauseMs, limits).answer);
    if (!answer) return true;
    if (!NumberMemberIs(*answer, u"ot", 1)) return false;
    if (NumberMemberIs(*answer, u"dy", 0)) return true;
    const JsonValue* data = MemberOfType(*answer, u"data", JsonType::Object);
    if (!data) return true;
    ApplyBetaSetting(*data);
    const Text* joined = JoinedChoices(*answer);
    if (!joined) return true;
    std::optional<std::vector<Choice>> byName;
    visit([&](const std::vector<CatalogueEntry>& catalogue) { byName = ChoicesByName(*joined, catalogue); });
    if (!byName) return true;
    MergeIntoHideList(*byName);
    merged = true;
    return true;
  } catch (...) {
    return true;
  }
}

}  // namespace

bool PullCustomisations(const Text& id, const std::vector<CatalogueEntry>& catalogue, bool& merged) {
  return Pull(id, [&](const auto& fn) { fn(catalogue); }, merged);
}

bool PullCustomisations(const Text& id, bool& merged) {
  return Pull(id, [](const auto& fn) {
    CatalogueList().Read([&](const std::vector<CatalogueEntry>& items, auto) { fn(items); });
  }, merged);
}

void PollCustomisations(bool& slow) {
  try {
    FormLimits limits;
    limits.maxAnswerBytes = PullAnswerLimit(CatalogueSize());
    auto answer = ParseAnswer(Exchange(PullRequestBody(ReadUserFlagId()), 1, 0, limits).answer);
    if (!answer) return;
    if (NumberMemberIs(*answer, u"wc", 0)) slow = true;
    const JsonValue* data = MemberOfType(*answer, u"data", JsonType::Object);
    if (!NumberMemberIs(*answer, u"dy", 1) || !data) return;
    ApplyBetaSetting(*data);
    const Text* joined = JoinedChoices(*answer);
    if (!joined) return;
    // Only the bits of the shown results' identifiers are kept.
    std::unordered_set<Text> shown;
    ResultList().ForEach([&](const UpdateResult& result) { shown.insert(result.ID); });
    std::unordered_map<Text, VisibilityBits> bitsById;
    const bool read = ReadChoices(*joined, [&](Text& identifier, VisibilityBits bits) {
      if (shown.count(identifier)) bitsById[std::move(identifier)] = bits;
    });
    if (!read) return;

    {
      // As the results window's OK: one writer of the two files across processes.
      std::string lockError;
      const auto lock = LockDataFolder({}, DataFolderLockedHere, lockError);
      ResultList().Modify([&](UpdateResult& result) {
        const auto bits = bitsById.find(result.ID);
        if (bits != bitsById.end()) result.State = StateFromBits(bits->second, result.IsBeta != 0);
      });
      CopyVisibilityToHideList();
      SaveHideFileQuietly();
    }
    PostRecountToMainWindow();
  } catch (...) {
  }
}

Text PushDocument(bool onlyStable, const std::vector<UpdateResult>& results) {
  std::map<Text, VisibilityBits> bitsById;
  // A program with a stable and a beta result has one ID, so the OR puts both tracks in one
  // number; assigning instead would lose the first.
  for (const auto& result : results) bitsById[result.ID] |= BitOf(result);
  JsonObject document;
  if (!bitsById.empty()) {
    JsonArray cr;
    // The map orders identifiers as text, so "10" comes before "9".
    for (const auto& [id, bits] : bitsById) {
      JsonObject item;
      item.Set(id, JsonValue(bits));
      cr.Add(JsonValue(std::move(item)));
    }
    document.Set(u"cr", JsonValue(std::move(cr)));
  }
  document.Set(u"hbv", JsonValue(onlyStable ? 0 : 1));
  return Stringify(JsonValue(std::move(document)));
}

PushOutcome PushCustomisations(bool onlyStable, const std::vector<UpdateResult>& results, int deadlineMs) {
  try {
    FormLimits limits;
    limits.deadlineMs = deadlineMs;
    Exchanged exchanged = Exchange(PushRequestBody(ReadUserFlagId(), PushDocument(onlyStable, results)), kPushAttempts,
                                   kPushPauseMs, limits);
    return {exchanged.answered, std::move(exchanged.problem)};
  } catch (const std::exception& e) {  // out of memory while the document was made
    return {false, std::string("the push could not be made: ") + e.what()};
  } catch (...) {
    return {false, "the push could not be made"};
  }
}

void CopyVisibilityToHideList() {
  try {
    // The snapshot is taken before HideList is entered, so one list's lock is not held while
    // waiting for the other's.
    const std::vector<UpdateResult> results = ResultList().Snapshot();
    HideList().Modify([&](HiddenVersionEntry& entry) {
      for (const auto& result : results) {
        if (!EqualsNoCase(entry.Name, result.Name)) continue;
        // 0 counts as shown; anything outside 0..3 leaves the entry's code as it is.
        if (result.State < 0 || result.State > HideAllVersions) continue;
        const int code = result.State == 0 ? ShowAllVersions : result.State;
        // An entry changes only on the track whose recorded version equals the offered one. If
        // both recorded versions equal it, both tracks take the code.
        if (EqualsNoCase(result.UpVersion, entry.StabVersion)) entry.StabSet = code;
        if (EqualsNoCase(result.UpVersion, entry.BetaVersion)) entry.BetaSet = code;
      }
    });
    // Saves the same snapshot the hide entries were matched against, not the list as it may be by
    // now.
    SaveUpdateResults(results);
  } catch (...) {
  }
}

}  // namespace vq
