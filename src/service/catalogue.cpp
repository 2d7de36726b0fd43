#include "service/catalogue.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/files.h"
#include "base/url.h"
#include "base/utf.h"
#include "base/xml.h"
#include "matching/catalogue_index.h"
#include "outside/setting_store.h"
#include "pipeline/check_problems.h"
#include "pipeline/update_records.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "service/result_files.h"
#include "service/service_address.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kVelQuistKey[] = u"\\Vel Quist";
constexpr char16_t kUpdateVersion[] = u"UpdateVersion";
constexpr std::size_t kAnnouncementLimit = 64u << 10;

constexpr char16_t kCatalogueRoot[] = u"WebUpdate";

}  // namespace

bool IsCatalogue(const xml::Document& doc) {
  const xml::Element root = doc.Root();
  if (root.Name() != kCatalogueRoot) return false;
  std::size_t programs = 0;
  bool named = false;
  for (const xml::Element program : root.Children()) {
    ++programs;
    named = named || (program.Child(u"srid") && program.Child(u"sname"));
  }
  const std::optional<Text> count = root.Attribute(u"count");
  if (!count) return named;
  // A declared count must be met; "0" is how a catalogue says that it is empty.
  const Text digits = Trim(*count);
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), IsDigit)) return false;
  return static_cast<std::size_t>(ParseLeadingInt(digits)) == programs && (programs == 0 || named);
}

namespace {

// The link library's address formatting; with 15 the address is fetched as it is.
Text URLFormat(const Text& address, int) { return address; }

HttpResponse Get(const Text& address, std::size_t maxBytes) {
  Http* http = CurrentPlatform().http;
  if (!http || !IsWebAddress(address)) return {};
  const ServiceTimeouts timeouts = CurrentServiceTimeouts();
  HttpOptions options;
  options.connectTimeoutMs = timeouts.httpConnectMs;
  options.transferTimeoutMs = timeouts.httpTransferMs;
  options.maxBodyBytes = maxBytes;
  return http->Get(Utf16ToUtf8(address), options);
}

// The text after the first "=" of the line, or the whole line.
Text LineValue(const std::vector<Text>& lines, std::size_t index) {
  if (index >= lines.size()) return {};
  const Text& line = lines[index];
  const auto eq = line.find(u'=');
  return eq == Text::npos ? line : line.substr(eq + 1);
}

std::vector<Text> SplitLines(const Text& text) {
  std::vector<Text> lines;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(u'\n', start);
    Text line = text.substr(start, end == Text::npos ? Text::npos : end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == Text::npos) return lines;
    start = end + 1;
  }
}

int PlatformOf(const Text& text) {
  if (text == u"x32") return 0;
  if (text == u"x64") return 1;
  return 2;
}

// One entry per element child of the root, in document order. The list is sized first: a
// catalogue is large, and a growing list would hold two copies of itself at each step.
std::vector<CatalogueEntry> ReadPrograms(const xml::Element& root) {
  std::size_t count = 0;
  for (auto it = root.Children().begin(); it != root.Children().end(); ++it) ++count;
  std::vector<CatalogueEntry> entries;
  entries.reserve(count);
  for (const xml::Element program : root.Children()) {
    CatalogueEntry& entry = entries.emplace_back();
    for (const xml::Element field : program.Children()) {
      if (field.NameIs("srid")) entry.srid = field.GetText();
      else if (field.NameIs("sname")) entry.sname = field.GetText();
      else if (field.NameIs("shsv")) entry.shsv = field.GetText();
      else if (field.NameIs("shbv")) entry.shbv = field.GetText();
      else if (field.NameIs("platform")) entry.platform = PlatformOf(field.GetText());
    }
  }
  return entries;
}

// Downloads the catalogue and returns its programs, only when a complete 200 answer that is a
// catalogue replaced the file. Anything else keeps the previous file, which still serves this
// check. The answer is parsed once, where it lies: its bytes go to a file beside the catalogue
// first, since the parse overwrites them, and that file takes the catalogue's place only once
// the parse has shown a catalogue.
std::optional<std::vector<CatalogueEntry>> DownloadCatalogue(const Text& address) {
  const fs::path file = CatalogueFile();
  if (file.empty()) return std::nullopt;
  HttpResponse response = Get(address, kDataFileReadLimit);
  if (!response.Ok()) return std::nullopt;
  fs::path received = file;
  received += ".download";
  if (!WriteFileAtomically(received, response.body)) {
    RecordCheckProblem({CheckProblemKind::FileNotWritten, "catalogue"});
    return std::nullopt;
  }
  xml::Document doc;
  if (!doc.ParseInPlace(std::move(response.body)) || !IsCatalogue(doc)) {
    RemoveFile(received);
    RecordCheckProblem({CheckProblemKind::AnswerUnreadable, "catalogue", 0, "the answer is no catalogue"});
    return std::nullopt;
  }
  if (!MoveFileOver(received, file)) {
    RemoveFile(received);
    RecordCheckProblem({CheckProblemKind::FileNotWritten, "catalogue"});
    return std::nullopt;
  }
  return ReadPrograms(doc.Root());
}

}  // namespace

Text FetchCatalogueUrl(const Text& address, const Text& mode) {
  if (mode.find(u"XML") != Text::npos) {
    DownloadCatalogue(address);  // its programs are read at the next load
    return {};
  }
  if (mode.find(u"Web") == Text::npos) return {};
  const HttpResponse response = Get(address, kAnnouncementLimit);
  if (!response.Ok()) return {};
  return FromNarrow(ToNarrow(Utf8ToUtf16(response.body)));
}

Text CatalogueFolder() {
  const Text data = GetDataFolder();
  if (data.empty()) return {};
  try {
    return (fs::path(data) / "WebUpdate").u16string();
  } catch (...) {
    return {};
  }
}

fs::path CatalogueFile() {
  const Text folder = CatalogueFolder();
  return folder.empty() ? fs::path() : fs::path(folder) / "WebUpdate.xml";
}

std::uint32_t ReadCatalogueVersion() {
  StoreKeyUse key(kVelQuistKey);
  return QueryNumber32(key.get(), kUpdateVersion).value_or(0);
}

void WriteCatalogueVersion(std::uint32_t version) {
  StoreKeyUse key(kVelQuistKey);
  SetNumber32(key.get(), kUpdateVersion, version);
}

namespace {

// Replaces CatalogueList with `entries` and indexes them; the old index goes first.
void UseCatalogue(std::vector<CatalogueEntry> entries) {
  CatalogueList().Clear();
  IndexCatalogueList();
  CatalogueList().Assign(std::move(entries));
  IndexCatalogueList();
}

}  // namespace

void LoadCatalogue() {
  CatalogueList().Clear();
  IndexCatalogueList();  // lets go of the old index before the file is read
  const fs::path file = CatalogueFile();
  if (file.empty()) return;
  FileRead read = ReadWholeFile(file, kDataFileReadLimit);
  if (!read.ok()) return;  // missing, or unreadable for now: nothing is deleted
  std::vector<CatalogueEntry> entries;
  {
    xml::Document doc;
    if (!doc.ParseInPlace(std::move(read.bytes))) {
      RemoveFile(file);  // the next check downloads it again
      return;
    }
    entries = ReadPrograms(doc.Root());
  }  // the document goes before the index comes
  UseCatalogue(std::move(entries));
}

void RefreshCatalogue() {
  const Text announcement = URLFormat(Utf8ToUtf16(ServiceUrl("sf.php?pv=6.1.0.1")), 15);
  const std::vector<Text> lines = SplitLines(FetchCatalogueUrl(announcement, u"Web"));
  const auto version = static_cast<std::uint32_t>(ParseLeadingInt(LineValue(lines, 1)));
  const Text address = LineValue(lines, 2);
  std::error_code ec;
  const fs::path file = CatalogueFile();
  std::optional<std::vector<CatalogueEntry>> downloaded;
  if (!file.empty() && fs::exists(file, ec)) {
    // The version is stored only once the newer file is in place.
    if (ReadCatalogueVersion() < version && (downloaded = DownloadCatalogue(address))) WriteCatalogueVersion(version);
  } else {
    // Without a file the version is 0 unless a catalogue came in, so the two always agree.
    downloaded = DownloadCatalogue(address);
    WriteCatalogueVersion(downloaded ? version : 0);
  }
  // A new file's programs come from the parse that checked the download, not from a second read.
  if (downloaded) UseCatalogue(std::move(*downloaded));
  else LoadCatalogue();
}

}  // namespace vq
