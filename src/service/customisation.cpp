#include "service/customisation.h"

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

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

// Sends `body` until an answer comes, at most `attempts` times with `pauseMs` between.
Text Exchange(const Text& body, int attempts, int pauseMs) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) CurrentPlatform().clock->SleepMs(pauseMs);
    Text answer = PostCustomiseForm(body);
    if (!answer.empty()) return answer;
  }
  return {};
}

// The answer as a JSON object; null for anything else.
std::unique_ptr<JsonValue> ParseAnswer(const Text& answer) {
  if (answer.empty()) return nullptr;
  auto value = ParseJson(answer);
  if (!value || value->Type() != JsonType::Object) return nullptr;
  return value;
}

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

bool NumberMemberIs(const JsonValue& object, TextView key, int expected) {
  const JsonValue* value = MemberOfType(object, key, JsonType::Number);
  return value && Truncate(value->Number()) == expected;
}

// "hbv" "0": only stable updates are shown; any other text: beta updates too.
void ApplyBetaSetting(const JsonValue& data) {
  const JsonValue* hbv = MemberOfType(data, u"hbv", JsonType::String);
  if (!hbv) return;
  if (hbv->String() == u"0") {
    StoreBetaHidden();
  } else {
    ClearBetaHidden();
  }
}

// The "cr" text is an array of one-member objects; without the braces, and with the brackets
// made braces, it is one object of all the members.
std::unique_ptr<JsonValue> ParseChoices(const JsonValue& data) {
  const JsonValue* cr = MemberOfType(data, u"cr", JsonType::String);
  if (!cr) return nullptr;
  Text text;
  text.reserve(cr->String().size());
  for (char16_t c : cr->String()) {
    if (c == u'{' || c == u'}') continue;
    text.push_back(c == u'[' ? u'{' : c == u']' ? u'}' : c);
  }
  auto choices = ParseJson(text);
  if (!choices || choices->Type() != JsonType::Object) return nullptr;
  return choices;
}

VisibilityBits BitsOf(const JsonValue& value) {
  if (value.Type() == JsonType::String) return ParseLeadingInt(value.String());
  if (value.Type() == JsonType::Number) return Truncate(value.Number());
  return 0;
}

// What a pull remembers of one choice, under the program's catalogue name.
struct Choice {
  VisibilityBits bits = 0;
  Text shsv;
  Text shbv;
};

void ApplyChoice(HiddenVersionEntry& entry, const Choice& choice) {
  using namespace visibility;
  if (choice.bits & kStableShown) {
    entry.StabSet = ShowAllVersions;
  } else if (choice.bits & kStableThisHidden) {
    entry.StabSet = HideThisVersion;
    entry.StabVersion = choice.shsv;
  } else if (choice.bits & kStableAllHidden) {
    entry.StabSet = HideAllVersions;
  }
  if (choice.bits & kBetaShown) {
    entry.BetaSet = ShowAllVersions;
  } else if (choice.bits & kBetaThisHidden) {
    entry.BetaSet = HideThisVersion;
    entry.BetaVersion = choice.shbv;
  } else if (choice.bits & kBetaAllHidden) {
    entry.BetaSet = HideAllVersions;
  }
}

void MergeIntoHideList(const std::map<Text, Choice>& choices) {
  HideList().WithItems([&](std::vector<HiddenVersionEntry>& entries) {
    if (entries.empty()) {
      for (const auto& [name, choice] : choices) {
        HiddenVersionEntry entry;
        entry.Name = ToLower(name);
        ApplyChoice(entry, choice);
        entries.push_back(std::move(entry));
      }
      return;
    }
    for (const auto& [name, choice] : choices)
      for (auto& entry : entries)
        if (EqualsNoCase(entry.Name, name)) ApplyChoice(entry, choice);
  });
}

// The State a result takes from its program's bits, on its own track.
int StateFromBits(VisibilityBits bits, bool beta) {
  const int shown = beta ? visibility::kBetaShown : visibility::kStableShown;
  if (bits & shown) return ShowAllVersions;
  if (bits & (shown << 1)) return HideThisVersion;
  if (bits & (shown << 2)) return HideAllVersions;
  return ShowAllVersions;
}

// The VisibilityBits one result contributes to a push.
VisibilityBits BitOf(const UpdateResult& result) {
  const int shown = result.IsBeta ? visibility::kBetaShown : visibility::kStableShown;
  if (result.State == HideThisVersion) return shown << 1;
  if (result.State == HideAllVersions) return shown << 2;
  return shown;
}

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

Text FormEncode(const Text& value) { return PercentEncode(ToNarrow(value)); }

Text PullRequestBody(const Text& id) { return u"ver=v2&type=pull&from=win&id=" + FormEncode(id); }

Text PushRequestBody(const Text& id, const Text& document) {
  return u"ver=v2&type=push&from=win&wc=1&id=" + FormEncode(id) + u"&data=" + FormEncode(document);
}

Text PostCustomiseForm(const Text& body) {
  try {
    if (body.empty()) return {};
    Http* http = CurrentPlatform().http;
    const std::string url = ServiceUrl(kCustomiseEndpoint);
    if (!http || !settings::IsWebAddress(Utf8ToUtf16(url))) return {};
    const ServiceTimeouts timeouts = CurrentServiceTimeouts();
    HttpOptions options;
    options.connectTimeoutMs = timeouts.httpConnectMs;
    options.transferTimeoutMs = timeouts.httpTransferMs;
    const HttpResponse response = http->PostForm(url, ToNarrow(body), options);
    if (!response.Ok()) return {};
    return Utf8ToUtf16(response.body);
  } catch (...) {
    return {};
  }
}

namespace {

// The pull exchange and what it changes. `visit(fn)` calls fn with the catalogue; only the
// entries of the chosen identifiers are copied out of it, so the list is never copied whole.
template <typename Visit>
bool Pull(const Text& id, Visit visit) {
  try {
    const auto answer = ParseAnswer(Exchange(PullRequestBody(id), kPullAttempts, kPullPauseMs));
    if (!answer) return true;
    if (!NumberMemberIs(*answer, u"ot", 1)) return false;
    if (NumberMemberIs(*answer, u"dy", 0)) return true;
    const JsonValue* data = MemberOfType(*answer, u"data", JsonType::Object);
    if (!data) return true;
    ApplyBetaSetting(*data);
    const auto choices = ParseChoices(*data);
    if (!choices) return true;

    std::map<TextView, std::optional<CatalogueEntry>> bySrid;  // the first entry of each identifier
    for (const auto& [identifier, bits] : choices->Object()) bySrid.emplace(identifier, std::nullopt);
    visit([&](const std::vector<CatalogueEntry>& catalogue) {
      for (const auto& entry : catalogue) {
        const auto found = bySrid.find(entry.srid);
        if (found != bySrid.end() && !found->second) found->second = entry;
      }
    });
    std::map<Text, Choice> byName;
    for (const auto& [identifier, bits] : choices->Object()) {
      const std::optional<CatalogueEntry>& entry = bySrid.find(identifier)->second;
      if (!entry) continue;
      byName[entry->sname] = Choice{BitsOf(bits), entry->shsv, entry->shbv};
    }
    MergeIntoHideList(byName);
    SaveHideFileQuietly();
    return true;
  } catch (...) {
    return true;
  }
}

}  // namespace

bool PullCustomisations(const Text& id, const std::vector<CatalogueEntry>& catalogue) {
  return Pull(id, [&](const auto& fn) { fn(catalogue); });
}

bool PullCustomisations(const Text& id) {
  return Pull(id, [](const auto& fn) {
    CatalogueList().Read([&](const std::vector<CatalogueEntry>& items, auto) { fn(items); });
  });
}

void PollCustomisations(bool& slow) {
  try {
    const auto answer = ParseAnswer(PostCustomiseForm(PullRequestBody(ReadUserFlagId())));
    if (!answer) return;
    if (NumberMemberIs(*answer, u"wc", 0)) slow = true;
    const JsonValue* data = MemberOfType(*answer, u"data", JsonType::Object);
    if (!NumberMemberIs(*answer, u"dy", 1) || !data) return;
    ApplyBetaSetting(*data);
    const auto choices = ParseChoices(*data);
    if (!choices) return;

    {
      // As the results window's OK: one writer of the two files across processes.
      std::string lockError;
      const auto lock = LockDataFolder({}, DataFolderLockedHere, lockError);
      ResultList().Modify([&](UpdateResult& result) {
        for (const auto& [identifier, bits] : choices->Object())
          if (result.ID == identifier) result.State = StateFromBits(BitsOf(bits), result.IsBeta != 0);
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
  for (const auto& result : results) bitsById[result.ID] |= BitOf(result);
  JsonObject document;
  if (!bitsById.empty()) {
    JsonArray cr;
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

void PushCustomisations(bool onlyStable, const std::vector<UpdateResult>& results) {
  try {
    Exchange(PushRequestBody(ReadUserFlagId(), PushDocument(onlyStable, results)), kPushAttempts, kPushPauseMs);
  } catch (...) {
  }
}

void CopyVisibilityToHideList() {
  try {
    const std::vector<UpdateResult> results = ResultList().Snapshot();
    HideList().Modify([&](HiddenVersionEntry& entry) {
      for (const auto& result : results) {
        if (!EqualsNoCase(entry.Name, result.Name)) continue;
        // 0 counts as shown; anything outside 0..3 leaves the entry's code as it is.
        if (result.State < 0 || result.State > HideAllVersions) continue;
        const int code = result.State == 0 ? ShowAllVersions : result.State;
        if (EqualsNoCase(result.UpVersion, entry.StabVersion)) entry.StabSet = code;
        if (EqualsNoCase(result.UpVersion, entry.BetaVersion)) entry.BetaSet = code;
      }
    });
    SaveUpdateResults(results);
  } catch (...) {
  }
}

}  // namespace vq
