#include "service/catalogue.h"

#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/url.h"
#include "base/utf.h"
#include "outside/setting_store.h"
#include "pipeline/check_problems.h"
#include "pipeline/update_records.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "service/catalogue_reader.h"
#include "service/result_files.h"
#include "service/service_address.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kVelQuistKey[] = u"\\Vel Quist";
constexpr char16_t kUpdateVersion[] = u"UpdateVersion";
constexpr std::size_t kAnnouncementLimit = 64u << 10;

// The link library's address formatting; with 15 the address is fetched as it is.
Text URLFormat(const Text& address, int) { return address; }

// A GET of `address`; with a sink, the body goes to it as it arrives.
HttpResponse Get(const Text& address, std::size_t maxBytes, const HttpBodySink* sink = nullptr) {
  Http* http = CurrentPlatform().http;
  if (!http || !IsWebAddress(address)) return {};
  const ServiceTimeouts timeouts = CurrentServiceTimeouts();
  HttpOptions options;
  options.connectTimeoutMs = timeouts.httpConnectMs;
  options.transferTimeoutMs = timeouts.httpTransferMs;
  options.maxBodyBytes = maxBytes;
  return sink ? http->GetStreamed(Utf16ToUtf8(address), *sink, options) : http->Get(Utf16ToUtf8(address), options);
}

// The text after the first "=" of the line, or the whole line.
Text LineValue(const std::vector<Text>& lines, std::size_t index) {
  // A short or empty announcement gives empty text here, which ends up as version 0 and an address
  // that Get refuses.
  if (index >= lines.size()) return {};
  const Text& line = lines[index];
  const auto eq = line.find(u'=');
  return eq == Text::npos ? line : line.substr(eq + 1);
}

// Gives at least one line, even for empty text; "a\r\nb\n" gives "a", "b" and a final empty line.
std::vector<Text> SplitLines(const Text& text) {
  std::vector<Text> lines;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(u'\n', start);
    Text line = text.substr(start, end == Text::npos ? Text::npos : end - start);
    // Without this, an address from a CRLF announcement would end in a carriage return.
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == Text::npos) return lines;
    start = end + 1;
  }
}

// Downloads the catalogue and returns its programs, only when a complete 200 answer that is a
// catalogue replaced the file. Anything else keeps the previous file, which still serves this
// check. The answer's bytes go to a temporary file beside the catalogue as they arrive, never
// held whole; the entries are read back from that file in pieces while it is flushed to the
// disk, and it takes the catalogue's place only once the reading has shown a catalogue.
std::optional<std::vector<CatalogueEntry>> DownloadCatalogue(const Text& address) {
  const fs::path file = CatalogueFile();
  if (file.empty()) return std::nullopt;
  // Made with the first piece, so an answer that never comes leaves the folder as it was.
  std::optional<AtomicFileWriter> writer;
  const HttpBodySink sink = [&](std::string_view piece) {
    if (!writer) writer.emplace(file);
    writer->Write(piece);
  };
  const HttpResponse response = Get(address, kDataFileReadLimit, &sink);
  if (!response.Ok()) return std::nullopt;  // the writer takes its temporary file away
  if (!writer) writer.emplace(file);        // an empty answer
  bool flushed = false;
  CatalogueFileRead fileRead;
  {
    std::optional<std::jthread> flush;
    try {
      flush.emplace([&] { flushed = writer->Flush(); });
    } catch (const std::system_error&) {  // no thread to spare: flushed after the reading
    }
    fileRead = ReadCatalogueFile(writer->temporary(), kDataFileReadLimit);
    if (!flush) flushed = writer->Flush();
  }
  if (!flushed || fileRead.status != ReadStatus::kOk) {
    RecordCheckProblem({CheckProblemKind::FileNotWritten, "catalogue"});
    return std::nullopt;
  }
  std::optional<CatalogueRead>& read = fileRead.read;
  if (!read || !IsCatalogue(read->shape)) {
    RecordCheckProblem({CheckProblemKind::AnswerUnreadable, "catalogue", 0, "the answer is no catalogue"});
    return std::nullopt;
  }
  if (!writer->Commit()) {
    RecordCheckProblem({CheckProblemKind::FileNotWritten, "catalogue"});
    return std::nullopt;
  }
  return std::move(read->entries);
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

// Empties CatalogueList. The list's room goes too: cleared, it would keep the previous
// catalogue's size in memory while the next one is read beside it.
void DropCatalogue() { CatalogueList().Take(); }

// Replaces CatalogueList with `entries`.
void UseCatalogue(std::vector<CatalogueEntry> entries) {
  DropCatalogue();
  CatalogueList().Assign(std::move(entries));
}

}  // namespace

void LoadCatalogue() {
  DropCatalogue();  // before the file is read
  const fs::path file = CatalogueFile();
  if (file.empty()) return;
  CatalogueFileRead read = ReadCatalogueFile(file, kDataFileReadLimit);
  if (read.status != ReadStatus::kOk) return;  // missing, or unreadable for now: nothing is deleted
  if (!read.read) {
    RemoveFile(file);  // the next check downloads it again
    return;
  }
  UseCatalogue(std::move(read.read->entries));
}

void RefreshCatalogue() {
  DropCatalogue();  // before a download is read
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
