#include "shell/check_outcome.h"

#include "base/utf.h"
#include "outside/string_catalog.h"
#include "pipeline/update_records.h"
#include "settings/settings_keys.h"

namespace vq {

StoredOutcome ReadStoredOutcome(std::int64_t now) {
  StoredOutcome o;
  o.LastStableCount = settings::ReadNumber32(settings::kNeedUpdateCount).value_or(0);
  o.LastBetaCount = settings::ReadNumber32(settings::kNeedUpdateBetaCount).value_or(0);
  o.SavedResultsUrl = settings::ReadText(settings::kVelquistUrl).value_or(Text());
  o.LastCheckTime = static_cast<std::int64_t>(settings::ReadNumber64(settings::kNeedUpdateTime).value_or(0));
  const auto isFirst = settings::ReadNumber32(settings::kIsFirst);
  o.IsFirst = !isFirst || *isFirst != 0;
  // Without this branch a time of 0 would count as long past and set Stale; it means a first start
  // instead.
  if (o.LastCheckTime == 0) {
    o.IsFirst = true;
    o.Stale = false;
  } else {
    o.Stale = IsStale(o.LastCheckTime, now);
  }
  return o;
}

CheckOutcome CurrentCheckOutcome() {
  const auto s = Summary().Get();
  CheckOutcome o{s.TotalCount, s.StableCount, s.BetaCount, s.ResultsUrl};
  o.Stable = ParseLeadingInt(o.StableCountText);
  o.Beta = ParseLeadingInt(o.BetaCountText);
  return o;
}

CheckOutcome StoreCheckOutcome(std::int64_t now, TextView problemTextId, std::vector<std::string>& notStored,
                               const std::function<void()>& refresh) {
  const auto note = [&notStored](bool stored, const settings::Setting& setting) {
    if (!stored) notStored.push_back(Utf16ToUtf8(setting.name));
  };
  note(settings::WriteNumber32(settings::kIsFirst, 0), settings::kIsFirst);
  const CheckOutcome o = CurrentCheckOutcome();
  if (!WritePendingCounts(o.Stable, o.Beta, refresh))  // the beta count is written only after the other
    notStored.push_back(Utf16ToUtf8(settings::kNeedUpdateCount.name) + "/" +
                        Utf16ToUtf8(settings::kNeedUpdateBetaCount.name));
  note(settings::WriteText(settings::kVelquistUrl, o.ResultsUrl), settings::kVelquistUrl);
  note(settings::WriteNumber64(settings::kNeedUpdateTime, static_cast<std::uint64_t>(now)), settings::kNeedUpdateTime);
  if (problemTextId.empty())
    note(settings::Remove(settings::kCheckProblem) || !settings::IsPresent(settings::kCheckProblem),
         settings::kCheckProblem);
  else
    note(settings::WriteText(settings::kCheckProblem, problemTextId), settings::kCheckProblem);
  return o;
}

// Counts of 0 and 1 have texts of their own and are not inserted; only larger ones are, so (7, 1)
// inserts 7 and (5, 3) inserts both. Negative counts are treated as 0.
Text BuildSummaryText(int stable, int beta) {
  const Text s = ToText(stable), b = ToText(beta);
  if (beta <= 0) {
    if (stable <= 0) return GetText(u"4001030");
    if (stable == 1) return GetText(u"4001022");
    return GetText(u"4001023", s);
  }
  if (beta == 1) {
    if (stable <= 0) return GetText(u"4001024");
    if (stable == 1) return GetText(u"4001026");
    return GetText(u"4001028", s);
  }
  if (stable <= 0) return GetText(u"4001025", b);
  if (stable == 1) return GetText(u"4001027", b);
  return GetText(u"4001029", s, b);
}

}  // namespace vq
