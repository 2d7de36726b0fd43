#include "customisation_service.h"

#include <pugixml.hpp>

#include <climits>
#include <cmath>
#include <set>

#include "base/text.h"
#include "base/utf.h"
#include "service/json.h"

namespace vq::service {

// Converting a double outside the range of int is undefined in C++, so large values are clamped to
// the limits and NaN becomes 0 before the cast.
int ToInt(double number) {
  if (std::isnan(number)) return 0;
  if (number >= INT_MAX) return INT_MAX;
  if (number <= INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

namespace {

// The low three bits belong to the stable track and the next three to the beta track. Within a
// track they mean, from the lowest up, shown, this version hidden and all versions hidden.
constexpr int kAllBits = 63;
constexpr int kStableBits = 1 | 2 | 4;
constexpr int kBetaBits = 8 | 16 | 32;

int LeadingInt(const std::string& text) { return ParseLeadingInt(Utf8ToUtf16(text)); }

// The state one track takes from the bits: the first set bit of its three.
int StateOf(int bits, bool beta) {
  // The lowest bit of the track; the other two are reached by shifting it. With bits 34 (2 and
  // 32), the stable track gives 2 and the beta track gives 3. A track with no bit set counts as
  // shown.
  const int shown = beta ? 8 : 1;
  if (bits & shown) return 1;
  if (bits & (shown << 1)) return 2;
  if (bits & (shown << 2)) return 3;
  return 1;
}

// Clears the three bits of one track and sets the one for the state, leaving the other track
// alone. Bits 9 with stable state 3 become 8 | 4 = 12. The state must be 1 to 3, as a larger one
// would shift a stable bit into the beta track.
int WithState(int bits, bool beta, int state) {
  const int shown = beta ? 8 : 1;
  return (bits & ~(beta ? kBetaBits : kStableBits)) | (shown << (state - 1));
}

// The prefix keeps the stable and beta choices of one program apart. The page and ApplyPageForm
// both take their names from here, so a change of the form reaches both.
std::string FieldName(const OfferedVersion& version) { return (version.beta ? "b-" : "s-") + version.srid; }

constexpr const char* kStateLabels[] = {"Show", "Hide this version", "Hide all versions"};

constexpr const char* kStyle =
    "body{font:15px/1.45 system-ui,sans-serif;margin:0;background:#f4f5f7;color:#1d2330}"
    "main{max-width:960px;margin:0 auto;padding:24px}"
    "h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:24px 0 8px}"
    ".machine{color:#667;margin:0 0 16px}"
    ".saved{background:#e5f4e8;border:1px solid #9bd0a6;padding:8px 12px;border-radius:6px}"
    "table{width:100%;border-collapse:collapse;background:#fff;border-radius:8px;overflow:hidden}"
    "th,td{text-align:left;padding:9px 12px;border-bottom:1px solid #eceef2;vertical-align:top}"
    "th{background:#fafbfc;font-weight:600;font-size:13px;color:#556}"
    ".tag{font-size:11px;background:#5895f9;color:#fff;border-radius:4px;padding:1px 6px;margin-left:6px}"
    "fieldset{border:0;margin:0;padding:0;display:flex;gap:14px;flex-wrap:wrap}"
    "label{white-space:nowrap}"
    ".switch{display:inline-flex;align-items:center;gap:8px;margin:8px 0 16px;font-weight:600}"
    "button{font:inherit;margin-top:16px;padding:8px 18px;border:0;border-radius:6px;background:#5895f9;color:#fff;"
    "cursor:pointer}"
    ".none{color:#667}";

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::map<std::string, std::string> ParseFormBody(const std::string& body) {
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Runs on names and values after they were split, so an encoded "&" or "=" stays part of its
  // text. A percent sign without two hex digits after it is copied as it stands.
  const auto decode = [&](std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out.push_back(' ');
      } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
        out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
        i += 2;
      } else {
        out.push_back(text[i]);
      }
    }
    return out;
  };
  std::map<std::string, std::string> fields;
  std::string_view rest(body);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    // The check for npos is needed: npos + 1 wraps to 0, and the last pair would be read again
    // without end.
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    // A field without "=" gets an empty value, and emplace leaves the first value of a repeated
    // name in place.
    fields.emplace(decode(pair.substr(0, eq)), eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1)));
  }
  return fields;
}

std::map<std::string, CatalogueName> ReadCatalogueNames(const std::filesystem::path& catalogue) {
  std::map<std::string, CatalogueName> names;
  pugi::xml_document doc;
  if (!doc.load_file(catalogue.c_str())) return names;
  for (const pugi::xml_node soft : doc.document_element().children()) {
    if (soft.type() != pugi::node_element) continue;
    // A missing child element reads as an empty text, so an incomplete program is still listed.
    names.emplace(soft.child_value("srid"),
                  CatalogueName{soft.child_value("sname"), soft.child_value("shsv"), soft.child_value("shbv")});
  }
  return names;
}

ResultsView BuildResultsView(const Report& report, const std::map<std::string, CatalogueName>& catalogue,
                             const Customisation& customisation) {
  ResultsView view;
  // An hbv of -1 means that the user made no choice, and the report's setting then holds.
  view.showBeta = (customisation.hbv == -1 ? report.hbv : customisation.hbv) != 0;
  std::set<std::string> seen;
  for (const auto& [srid, installed, statusText, flags] : report.programs) {
    if (!seen.insert(srid).second) continue;
    const auto chosen = customisation.bits.find(srid);
    // A stored choice wins over the flags in the report. The mask drops anything above the six
    // bits.
    const int bits = (chosen != customisation.bits.end() ? chosen->second : LeadingInt(flags)) & kAllBits;
    // Stored before the status is looked at, so that programs that are up to date have bits too.
    view.bits[srid] = bits;
    const auto known = catalogue.find(srid);
    const CatalogueName name = known != catalogue.end() ? known->second : CatalogueName{"Program " + srid, "", ""};
    const int status = LeadingInt(statusText);
    if (status <= 0) {
      view.upToDate.emplace_back(name.sname, installed);
      continue;
    }
    // Bit 1 of the status offers the stable version and bit 2 the beta, so status 3 gives two rows
    // that share one set of bits.
    if (status & 1) view.offered.push_back({srid, name.sname, installed, name.shsv, false, StateOf(bits, false)});
    if (status & 2) view.offered.push_back({srid, name.sname, installed, name.shbv, true, StateOf(bits, true)});
  }
  return view;
}

std::string RenderResultsPage(const ResultsView& view, const Report& report, bool saved) {
  std::string html =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>Your updates</title><style>";
  html += kStyle;
  html += "</style></head><body><main><h1>Your updates</h1><p class=\"machine\">" + HtmlEscape(report.os) + " " +
          HtmlEscape(report.bit) + "</p>";
  if (saved) html += "<p class=\"saved\" role=\"status\">Your choices are saved. Velquist picks them up shortly.</p>";
  // The action is relative, so the form is posted below the page's own address, which holds the
  // user's identifier.
  html += "<form method=\"post\" action=\"choices\"><input type=\"hidden\" name=\"form\" value=\"1\">";
  html += "<label class=\"switch\"><input type=\"checkbox\" name=\"beta\" value=\"1\" role=\"switch\"";
  if (view.showBeta) html += " checked";
  html += "> Show beta versions</label>";
  if (view.offered.empty()) {
    html += "<p class=\"none\">No updates are offered.</p>";
  } else {
    html += "<table><thead><tr><th>Program</th><th>Installed</th><th>Offered</th><th>Visibility</th></tr></thead><tbody>";
    for (const OfferedVersion& version : view.offered) {
      // The name may hold any text the report sent as srid, so it is escaped. The browser undoes
      // this, and the submitted name matches FieldName again.
      const std::string field = HtmlEscape(FieldName(version));
      html += "<tr data-field=\"" + field + "\"><td>" + HtmlEscape(version.name) + "</td><td>" +
              HtmlEscape(version.installed) + "</td><td>" + HtmlEscape(version.offered);
      if (version.beta) html += "<span class=\"tag\">beta</span>";
      html += "</td><td><fieldset>";
      for (int state = 1; state <= 3; ++state) {
        html += "<label><input type=\"radio\" name=\"" + field + "\" value=\"" + std::to_string(state) + "\"";
        if (version.state == state) html += " checked";
        html += "> " + std::string(kStateLabels[state - 1]) + "</label>";
      }
      html += "</fieldset></td></tr>";
    }
    html += "</tbody></table>";
  }
  html += "<button type=\"submit\">Save choices</button></form>";
  if (!view.upToDate.empty()) {
    html += "<h2>Up to date</h2><table><thead><tr><th>Program</th><th>Installed</th></tr></thead><tbody>";
    for (const auto& [name, installed] : view.upToDate)
      html += "<tr><td>" + HtmlEscape(name) + "</td><td>" + HtmlEscape(installed) + "</td></tr>";
    html += "</tbody></table>";
  }
  return html + "</main></body></html>";
}

void ApplyPageForm(ResultsView& view, const std::function<std::string(const std::string&)>& field) {
  // A browser leaves an unchecked box out of the form, so a missing field means off. A form that
  // sends just a few choices therefore also turns beta versions off.
  view.showBeta = !field("beta").empty();
  for (OfferedVersion& version : view.offered) {
    const std::string value = field(FieldName(version));
    if (value != "1" && value != "2" && value != "3") continue;
    version.state = value[0] - '0';
    // A reference, because both tracks of a program change the same number. From 9, stable 3 gives
    // 12, and beta 2 then gives 4 | 16 = 20. Programs that are not offered are never looked up.
    int& bits = view.bits[version.srid];
    bits = WithState(bits, version.beta, version.state);
  }
}

std::string PullAnswer(bool knownUser, bool watching, const Customisation& customisation, int reportHbv) {
  JsonObject answer;
  answer.Set(u"ot", JsonValue(knownUser ? 1 : 0));
  answer.Set(u"wc", JsonValue(watching ? 1 : 0));
  // An unknown user never has changes waiting, whatever the customisation passed in holds.
  answer.Set(u"dy", JsonValue(knownUser && customisation.Pending() ? 1 : 0));
  if (knownUser) {
    JsonArray cr;
    for (const auto& [srid, bits] : customisation.bits) {
      JsonObject item;
      item.Set(Utf8ToUtf16(srid), JsonValue(ToText(bits)));
      cr.Add(JsonValue(std::move(item)));
    }
    const int hbv = customisation.hbv == -1 ? reportHbv : customisation.hbv;
    JsonObject data;
    data.Set(u"hbv", JsonValue(Text(hbv != 0 ? u"1" : u"0")));
    // The array is turned into text first and then set as a string, so its quotes are escaped
    // again when the whole answer is written.
    data.Set(u"cr", JsonValue(Stringify(JsonValue(std::move(cr)))));
    answer.Set(u"data", JsonValue(std::move(data)));
  }
  return Utf16ToUtf8(Stringify(JsonValue(std::move(answer))));
}

bool ParsePushDocument(const std::string& document, std::map<std::string, int>& bits, int& hbv) {
  // Both results are reset before parsing, so a failed call leaves no values of an earlier
  // document behind.
  bits.clear();
  hbv = -1;
  const auto value = ParseJson(Utf8ToUtf16(document));
  if (!value || value->Type() != JsonType::Object) return false;
  if (const JsonValue* cr = value->Find(u"cr"); cr && cr->Type() == JsonType::Array) {
    for (const JsonValue& item : cr->Array()) {
      if (item.Type() != JsonType::Object) continue;
      for (const auto& [srid, number] : item.Object()) {
        int b = 0;
        if (number.Type() == JsonType::Number) b = ToInt(number.Number());
        else if (number.Type() == JsonType::String) b = ParseLeadingInt(number.String());
        else continue;
        // Masking turns 127 into 63. A program that comes twice keeps its last bits, and an empty
        // identifier is dropped.
        if (!srid.empty()) bits[Utf16ToUtf8(srid)] = b & kAllBits;
      }
    }
  }
  // Any number other than 0 after conversion counts as 1. An hbv sent as text is ignored and
  // leaves -1.
  if (const JsonValue* h = value->Find(u"hbv"); h && h->Type() == JsonType::Number) hbv = ToInt(h->Number()) != 0;
  return true;
}

}  // namespace vq::service
