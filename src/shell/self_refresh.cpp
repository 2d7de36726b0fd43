/*
 * Asks the update service for the newest version of a product and turns a newer one into a notice.
 * The answer is parsed line by line, its version is checked for form and then compared with the
 * caller's own. A missing HTTP service, a failed request or an unusable answer ends in no notice,
 * so the caller need not tell these apart.
 */
#include "shell/self_refresh.h"

#include "base/url.h"
#include "base/utf.h"
#include "matching/compare_versions.h"
#include "outside/string_catalog.h"
#include "platform/http.h"
#include "platform/platform.h"
#include "service/service_address.h"
#include "settings/settings_keys.h"

namespace vq {
namespace {

constexpr std::size_t kMaxVersionLength = 32;

// Accepts "10.2.1" but not "10.2b", an empty text or one above 32 characters.
bool IsVersion(TextView text) {
  if (text.empty() || text.size() > kMaxVersionLength) return false;
  for (char16_t c : text)
    if (c != u'.' && (c < u'0' || c > u'9')) return false;
  return true;
}

}  // namespace

std::optional<ProgramAnnouncement> ParseProgramAnnouncement(std::string_view body) {
  ProgramAnnouncement announced;
  while (!body.empty()) {
    const std::size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    // A last line without a line break is still read: `end` is npos, the line takes all that is
    // left and the emptied body ends the loop.
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, equals);
    const Text value = Trim(Utf8ToUtf16(line.substr(equals + 1)));
    // A repeated name overrides the earlier line, except that a url which is no web address leaves
    // the earlier one in place.
    if (name == "version") announced.version = value;
    if (name == "url" && IsWebAddress(value)) announced.address = value;
  }
  if (!IsVersion(announced.version)) return std::nullopt;
  return announced;
}

std::optional<SelfUpdateNotice> SelfRefresh(TextView product, bool /*automatic*/, TextView ownVersion) {
  Http* http = CurrentPlatform().http;
  if (!http) return std::nullopt;
  HttpOptions options;
  options.connectTimeoutMs = 10000;
  options.transferTimeoutMs = 10000;
  options.maxBodyBytes = 4096;
  const HttpResponse answer =
      http->Get(ServiceUrl("version.php") + "?product=" + Utf16ToUtf8(PercentEncode(Utf16ToUtf8(product))), options);
  if (!answer.Ok()) return std::nullopt;
  const auto announced = ParseProgramAnnouncement(answer.body);
  // Equal versions compare as 0 and give no notice.
  if (!announced || CompareVersions(announced->version, ownVersion) <= 0) return std::nullopt;
  SelfUpdateNotice notice;
  notice.title = Text(GetText(u"4000006"));
  notice.text = Text(GetText(u"4001172", announced->version));
  notice.address = announced->address.empty() ? DownloadSiteUrl() : announced->address;
  return notice;
}

}  // namespace vq
