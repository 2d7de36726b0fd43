/*
 * Turns an UpdateReport into what a command prints: lines for a reader, or one JSON document for
 * other programs. Both forms walk the same updates and share VisibilityName, so the wording of a
 * hidden update agrees between them. The text form measures the names first and prints afterwards,
 * to line up the versions. Neither form changes the report, and each ends with a line break.
 */
#include "update_report.h"

#include <algorithm>

#include "base/utf.h"
#include "output_text.h"
#include "service/json.h"

namespace vq::cli {

std::string VisibilityName(int state) {
  switch (state) {
    case HideThisVersion: return "this version hidden";
    case HideAllVersions: return "all versions hidden";
    default: return "shown";
  }
}

std::string ReportText(const UpdateReport& report) {
  std::string out = Utf16ToUtf8(report.summary) + "\n";
  for (const auto& p : report.problems) out += "  (" + TerminalText(p) + ")\n";
  // Names are measured after TerminalText, because an escaped character takes more room than the
  // original. With names of 3 and 7 bytes the width is 7, so they get 6 and 2 spaces below.
  std::size_t width = 4;
  for (const auto& u : report.updates) width = std::max(width, TerminalText(Utf16ToUtf8(u.Name)).size());
  for (const auto& u : report.updates) {
    const std::string name = TerminalText(Utf16ToUtf8(u.Name));
    out += "  " + name + std::string(width - name.size() + 2, ' ') + TerminalText(Utf16ToUtf8(u.Version)) + " -> " +
           TerminalText(Utf16ToUtf8(u.UpVersion)) + (u.IsBeta ? "  beta" : "  stable");
    // Only hidden updates carry a note, so a line without one means the update is shown.
    if (u.State == HideThisVersion || u.State == HideAllVersions) out += "  (" + VisibilityName(u.State) + ")";
    out += "\n";
  }
  if (!report.resultsUrl.empty()) out += "Results page: " + TerminalText(Utf16ToUtf8(report.resultsUrl)) + "\n";
  return out;
}

std::string ReportJson(const UpdateReport& report) {
  JsonArray updates;
  for (const auto& u : report.updates) {
    JsonObject item;
    item.Set(u"name", JsonValue(u.Name));
    item.Set(u"installed", JsonValue(u.Version));
    item.Set(u"offered", JsonValue(u.UpVersion));
    item.Set(u"track", JsonValue(Text(u.IsBeta ? u"beta" : u"stable")));
    item.Set(u"visibility", JsonValue(Utf8ToUtf16(VisibilityName(u.State))));
    item.Set(u"id", JsonValue(u.ID));
    updates.Add(JsonValue(std::move(item)));
  }
  JsonObject doc;
  doc.Set(u"summary", JsonValue(report.summary));
  doc.Set(u"total", JsonValue(report.total));
  doc.Set(u"stable", JsonValue(report.stable));
  doc.Set(u"beta", JsonValue(report.beta));
  doc.Set(u"resultsUrl", JsonValue(report.resultsUrl));
  doc.Set(u"updates", JsonValue(std::move(updates)));
  doc.Set(u"serviceFailed", JsonValue(report.serviceFailed));
  // Stored as the opposite of notStored: true is the good case here, whereas serviceFailed is true
  // for the bad one.
  doc.Set(u"outcomeStored", JsonValue(!report.notStored));
  JsonArray problems;
  for (const auto& p : report.problems) problems.Add(JsonValue(Utf8ToUtf16(p)));
  doc.Set(u"problems", JsonValue(std::move(problems)));
  return Utf16ToUtf8(Stringify(JsonValue(std::move(doc)))) + "\n";
}

}  // namespace vq::cli
