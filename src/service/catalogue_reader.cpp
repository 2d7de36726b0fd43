#include "service/catalogue_reader.h"

#include <algorithm>

#include "base/files.h"
#include "base/utf.h"

namespace vq {

bool IsCatalogue(const CatalogueShape& shape) {
  if (!shape.count) return shape.named;
  // A declared count must be met; "0" is how a catalogue says that it is empty.
  const Text digits = Trim(*shape.count);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of(u"0123456789") != Text::npos) return false;
  return static_cast<std::size_t>(ParseLeadingInt(digits)) == shape.programs && (shape.programs == 0 || shape.named);
}

namespace {

// The field of a program element that a child element of this name (UTF-8) selects.
enum class ProgramField { kOther, kSrid, kSname, kShsv, kShbv, kPlatform };

ProgramField ProgramFieldOf(std::string_view name) {
  if (name == "srid") return ProgramField::kSrid;
  if (name == "sname") return ProgramField::kSname;
  if (name == "shsv") return ProgramField::kShsv;
  if (name == "shbv") return ProgramField::kShbv;
  if (name == "platform") return ProgramField::kPlatform;
  return ProgramField::kOther;
}

// The text a field's element is kept in as it is; nothing for "platform" and other elements.
Text* ProgramFieldText(CatalogueEntry& entry, ProgramField field) {
  switch (field) {
    case ProgramField::kSrid: return &entry.srid;
    case ProgramField::kSname: return &entry.sname;
    case ProgramField::kShsv: return &entry.shsv;
    case ProgramField::kShbv: return &entry.shbv;
    default: return nullptr;
  }
}

// Puts a field element's text into `entry`; a later element of the same field wins.
void SetProgramField(CatalogueEntry& entry, ProgramField field, Text text) {
  if (Text* target = ProgramFieldText(entry, field)) *target = std::move(text);
  else if (field == ProgramField::kPlatform) entry.platform = text == u"x32" ? 0 : text == u"x64" ? 1 : 2;
}

// Collects the shape and the entries of one program element after another.
class ProgramCollector {
 public:
  void Begin(std::size_t programs) { read_.entries.reserve(programs); }
  void Root(std::optional<Text> count) { read_.shape.count = std::move(count); }
  // What a program's reading changes, so a reading broken off by the end of the bytes at hand
  // can be undone and read again with more of them.
  struct Mark {
    std::size_t entries, programs;
    bool named;
  };
  Mark Here() const { return {read_.entries.size(), read_.shape.programs, read_.shape.named}; }
  void Rewind(const Mark& mark) {
    read_.entries.resize(mark.entries);
    read_.shape.programs = mark.programs;
    read_.shape.named = mark.named;
  }
  CatalogueEntry& NewProgram() {
    ++read_.shape.programs;
    srid_ = sname_ = false;
    return read_.entries.emplace_back();
  }
  void Saw(ProgramField field) {
    srid_ = srid_ || field == ProgramField::kSrid;
    sname_ = sname_ || field == ProgramField::kSname;
    read_.shape.named = read_.shape.named || (srid_ && sname_);
  }
  CatalogueRead Take() { return std::move(read_); }

 private:
  CatalogueRead read_;
  bool srid_ = false, sname_ = false;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters the parser takes in names: ASCII letters, "_", ":" and every byte from 0x80 to
// start one; digits, "-" and "." after that.
struct NameTable {
  bool start[256] = {}, inside[256] = {};
  constexpr NameTable() {
    for (int c = 0; c < 256; ++c) {
      start[c] = c >= 0x80 || c == '_' || c == ':' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      inside[c] = start[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
  }
};
constexpr NameTable kNames;
bool IsNameStart(char c) { return kNames.start[static_cast<unsigned char>(c)]; }
bool IsNameChar(char c) { return kNames.inside[static_cast<unsigned char>(c)]; }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// The reference at the start of `text` ("&...;"), appended to `out` as UTF-8; its length, or 0
// for one the reader does not take (an unknown entity, a bare "&", a code point that is not a
// character): the parser leaves some of those in the text as written, which is its business.
std::size_t Reference(std::string_view text, std::string& out) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [entity, c] : kEntities)
    if (text.substr(0, entity.size()) == entity) {
      out += c;
      return entity.size();
    }
  if (text.size() < 4 || text[1] != '#') return 0;
  const bool hex = text[2] == 'x';  // lower case only, as the parser reads it
  std::size_t i = hex ? 3 : 2;
  const std::size_t first = i;
  char32_t cp = 0;
  for (; i < text.size() && i - first < 7 && (hex ? IsHexDigit(text[i]) : text[i] >= '0' && text[i] <= '9'); ++i)
    cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(text[i] <= '9' ? text[i] - '0' : (text[i] | 0x20) - 'a' + 10);
  if (i == first || i >= text.size() || text[i] != ';') return 0;
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  AppendUtf8(out, cp);
  return i + 1;
}

// Character data as the parser leaves it: references replaced, line ends made "\n". False for
// a reference the reader does not take.
bool DecodeText(std::string_view raw, Text& text) {
  std::string bytes;
  bytes.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t special = raw.find_first_of("&\r", i);
    bytes.append(raw.substr(i, special == std::string_view::npos ? std::string_view::npos : special - i));
    if (special == std::string_view::npos) break;
    if (raw[special] == '\r') {
      bytes += '\n';
      i = special + (special + 1 < raw.size() && raw[special + 1] == '\n' ? 2 : 1);
      continue;
    }
    const std::size_t length = Reference(raw.substr(special), bytes);
    if (length == 0) return false;
    i = special + length;
  }
  text = Utf8ToUtf16(bytes);
  return true;
}

// The bytes of a file go through a window of about this size, refilled when less than a
// sixteenth of it is left; a step of the reading that needs more than what is left (a huge
// program element) is read again in a window twice the size.
constexpr std::size_t kWindow = 256u << 10;

// The direct reader. Every step returns false for "not mine": anything outside the subset it
// knows, malformed or not, and the document reader decides. A step at the end of the bytes at
// hand fails too, and is read again once more of the file is there.
class DirectReader {
 public:
  DirectReader(std::string_view bytes, ProgramCollector& out) : s_(bytes), total_(bytes.size()), out_(out) {}
  DirectReader(FileReader& file, std::size_t window, ProgramCollector& out)
      : eof_(false), file_(&file), window_(std::max<std::size_t>(window, 1)), total_(file.size()), out_(out) {}

  bool Read() {
    if (!file_ && s_.find('\0') != std::string_view::npos) return false;  // also what a UTF-16 text holds
    More(window_);
    std::string_view name;
    bool empty = false;
    std::optional<Text> count;
    // Up to the end of the root's start tag, read again with more until it is whole.
    while (!Prolog() || !StartTag(name, empty, &count)) {
      if (eof_ || failed_) return false;
      at_ = 0;
      count.reset();
      Grow();
    }
    if (!Root(name, empty, std::move(count)) || failed_) return false;
    while (!eof_ && !failed_) Grow();  // what follows the root is read whole
    return !failed_ && Misc() && at_ == s_.size();
  }

  bool ReadFailed() const { return failed_ && file_ && !file_->ok(); }

 private:
  bool Prolog() {
    if (Starts("\xEF\xBB\xBF")) at_ += 3;
    if (Starts("<?xml") && at_ + 5 < s_.size() && IsSpace(s_[at_ + 5]) && !Declaration()) return false;
    return Misc() && Starts("<") && NameStartAt(at_ + 1);
  }

  // Drops the bytes before at_ and reads until `want` bytes are at hand from there, or the
  // file ends. A zero byte (what a UTF-16 text holds) or a read error ends the direct reading.
  void More(std::size_t want) {
    if (eof_ || failed_) return;
    buf_.erase(0, at_);
    consumed_ += at_;
    at_ = 0;
    while (buf_.size() < want) {
      const std::size_t before = buf_.size();
      const std::optional<std::size_t> got = file_->Append(buf_, std::max<std::size_t>(want - before, window_ / 4 + 1));
      if (!got || buf_.find('\0', before) != std::string::npos) {
        failed_ = true;
        break;
      }
      if (*got == 0) {
        eof_ = true;
        break;
      }
    }
    s_ = buf_;
  }
  void Grow() { More(2 * (s_.size() - at_) + window_); }

  bool Starts(std::string_view text) const { return s_.substr(at_, text.size()) == text; }
  bool NameStartAt(std::size_t i) const { return i < s_.size() && IsNameStart(s_[i]); }
  void SkipSpace() {
    std::size_t i = at_;
    while (i < s_.size() && IsSpace(s_[i])) ++i;
    at_ = i;
  }
  std::size_t NameEnd(std::size_t i) const {
    while (i < s_.size() && IsNameChar(s_[i])) ++i;
    return i;
  }

  // "<?xml ...?>" at the start. An encoding other than UTF-8 is the parser's to convert.
  bool Declaration() {
    const std::size_t end = s_.find("?>", at_);
    if (end == std::string_view::npos) return false;
    const std::string_view body = s_.substr(at_ + 5, end - at_ - 5);
    at_ = end + 2;
    const std::size_t en = body.find("en");
    if (en == std::string_view::npos) return true;
    std::size_t i = en + 8;
    if (body.substr(en, 8) != "encoding") return false;
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i >= body.size() || body[i++] != '=') return false;
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i + 7 > body.size() || (body[i] != '"' && body[i] != '\'') || body[i + 6] != body[i]) return false;
    std::string value(body.substr(i + 1, 5));
    for (char& c : value)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return value == "utf-8";
  }

  // White space and comments, outside the root.
  bool Misc() {
    for (;;) {
      SkipSpace();
      if (!Starts("<!--")) return true;
      if (!Comment()) return false;
    }
  }

  bool Comment() {
    const std::size_t end = s_.find("-->", at_ + 4);
    if (end == std::string_view::npos) return false;
    at_ = end + 3;
    return true;
  }

  // At "<" and a name start. `count` takes the first "count" attribute when asked for.
  bool StartTag(std::string_view& name, bool& empty, std::optional<Text>* count = nullptr) {
    const std::size_t begin = ++at_;
    at_ = NameEnd(at_);
    name = s_.substr(begin, at_ - begin);
    for (;;) {
      if (at_ >= s_.size()) return false;
      const char c = s_[at_];
      if (c == '>' || (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '>')) {
        empty = c == '/';
        at_ += empty ? 2 : 1;
        return true;
      }
      if (!IsSpace(c)) return false;
      SkipSpace();
      if (NameStartAt(at_) && !Attribute(count)) return false;
    }
  }

  // name = "value", with no reference, "<" or white-space control in the value.
  bool Attribute(std::optional<Text>* count) {
    const std::size_t begin = at_;
    at_ = NameEnd(at_);
    const std::string_view name = s_.substr(begin, at_ - begin);
    SkipSpace();
    if (!Starts("=")) return false;
    ++at_;
    SkipSpace();
    if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return false;
    const std::size_t end = s_.find(s_[at_], at_ + 1);
    if (end == std::string_view::npos) return false;
    const std::string_view value = s_.substr(at_ + 1, end - at_ - 1);
    if (value.find_first_of("&<\t\n\r") != std::string_view::npos) return false;
    at_ = end + 1;
    if (at_ < s_.size() && !IsSpace(s_[at_]) && s_[at_] != '/' && s_[at_] != '>') return false;
    if (count && !*count && name == "count") *count = Utf8ToUtf16(value);
    return true;
  }

  // At "</": the end tag of `name`.
  bool EndTag(std::string_view name) {
    at_ += 2;
    if (s_.substr(at_, name.size()) != name) return false;
    at_ += name.size();
    if (at_ < s_.size() && IsNameChar(s_[at_])) return false;
    SkipSpace();
    if (!Starts(">")) return false;
    ++at_;
    return true;
  }

  // Character data up to the next markup; nothing when there is none. Between elements it is
  // mostly a line break and some indentation, so a plain loop comes before the library's.
  bool ToMarkup() {
    const std::size_t near = std::min(s_.size(), at_ + 16);
    std::size_t i = at_;
    while (i < near && s_[i] != '<') ++i;
    if (i == near) i = s_.find('<', near);
    if (i == std::string_view::npos) return false;
    at_ = i;
    return true;
  }

  // Content of the element `name` up to and including its end tag: one child after another.
  // `child` is called at the start of each child element, with "<" still to read.
  template <typename Child>
  bool Content(std::string_view name, Child child) {
    for (;;) {
      if (!ToMarkup()) return false;
      if (Starts("</")) return EndTag(name);
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (NameStartAt(at_ + 1)) {
        if (!child()) return false;
      } else {
        return false;
      }
    }
  }

  // An element the catalogue does not read, whatever it holds; without recursion, so a deeply
  // nested one cannot exhaust the stack.
  bool SkipElement() {
    std::vector<std::string_view> open;
    do {
      if (!open.empty()) {
        if (!ToMarkup()) return false;
        if (Starts("</")) {
          if (!EndTag(open.back())) return false;
          open.pop_back();
          continue;
        }
        if (Starts("<!--")) {
          if (!Comment()) return false;
          continue;
        }
        if (!NameStartAt(at_ + 1)) return false;
      }
      std::string_view name;
      bool empty = false;
      if (!StartTag(name, empty)) return false;
      if (!empty) open.push_back(name);
    } while (!open.empty());
    return true;
  }

  // The list is sized once, from the size of the first program: a growing list of a large
  // catalogue would hold two copies of itself while it moves. The guess is generous (the room
  // left over is never touched), but not beyond one program in 32 bytes; a list that still
  // outgrows it simply grows.
  void Reserve(std::size_t firstProgramBytes) {
    const std::size_t at = consumed_ + at_;
    const std::size_t rest = total_ > at ? total_ - at : 0;
    out_.Begin(1 + std::min(rest / std::max<std::size_t>(firstProgramBytes, 1) * 5 / 4, rest / 32));
  }

  // After the root's start tag.
  bool Root(std::string_view name, bool empty, std::optional<Text> count) {
    out_.Root(std::move(count));
    if (empty) return true;
    const std::string root(name);  // the window moves under a view
    for (;;) {
      if (s_.size() - at_ < window_ / 16) More(window_);
      if (failed_) return false;
      const std::size_t start = at_;
      const ProgramCollector::Mark mark = out_.Here();
      const bool first = first_;
      bool ended = false;
      if (RootStep(root, ended)) {
        if (ended) return true;
        continue;
      }
      if (eof_ || failed_) return false;
      at_ = start;
      out_.Rewind(mark);
      first_ = first;
      Grow();
    }
  }

  // One step of the root's content: to the next markup, and the root's end tag, a comment or
  // a program there.
  bool RootStep(std::string_view root, bool& ended) {
    if (!ToMarkup()) return false;
    if (Starts("</")) {
      ended = true;
      return EndTag(root);
    }
    if (Starts("<!--")) return Comment();
    return NameStartAt(at_ + 1) && Program();
  }

  bool Program() {
    const std::size_t start = at_;
    std::string_view name;
    bool empty = false;
    if (!StartTag(name, empty)) return false;
    CatalogueEntry& entry = out_.NewProgram();
    if (!empty && !Content(name, [&] { return Field(entry); })) return false;
    if (first_) Reserve(at_ - start);
    first_ = false;
    return true;
  }

  // A field holds text only; a field element with markup in it is the document reader's.
  bool Field(CatalogueEntry& entry) {
    const std::size_t start = at_;
    std::string_view name;
    bool empty = false;
    if (!StartTag(name, empty)) return false;
    const ProgramField field = ProgramFieldOf(name);
    out_.Saw(field);
    if (field == ProgramField::kOther) {
      at_ = start;
      return SkipElement();
    }
    if (empty) {
      SetProgramField(entry, field, Text());
      return true;
    }
    // Most fields are short and plain ASCII: one pass finds the end and what the text needs.
    const std::size_t begin = at_;
    const char* p = s_.data() + at_;
    const char* const end = s_.data() + s_.size();
    unsigned char high = 0;
    bool plain = true;
    for (; p < end && *p != '<'; ++p) {
      high |= static_cast<unsigned char>(*p);
      plain &= *p != '&' && *p != '\r';
    }
    at_ = static_cast<std::size_t>(p - s_.data());
    if (!Starts("</")) return false;
    const std::string_view raw = s_.substr(begin, at_ - begin);
    Text* target = ProgramFieldText(entry, field);
    // Widening bytes with assign() would build a temporary text first: a second allocation
    // and copy for every field too long for the text's own buffer.
    if (plain && high < 0x80 && target) {  // the common case
      *target = Text(raw.begin(), raw.end());
      return EndTag(name);
    }
    Text text;
    if (plain && high < 0x80) text = Text(raw.begin(), raw.end());
    else if (plain) text = Utf8ToUtf16(raw);
    else if (!DecodeText(raw, text)) return false;
    if (!EndTag(name)) return false;
    SetProgramField(entry, field, std::move(text));
    return true;
  }

  std::string_view s_;  // the bytes at hand: all of them, or the window of a file
  std::size_t at_ = 0;
  bool first_ = true;
  bool eof_ = true, failed_ = false;
  FileReader* file_ = nullptr;
  std::size_t window_ = kWindow;
  std::string buf_;            // the window
  std::size_t consumed_ = 0;   // the file's bytes before it
  std::size_t total_;          // the size of all bytes, as far as known
  ProgramCollector& out_;
};

}  // namespace

std::optional<CatalogueRead> ReadCatalogueDirect(std::string_view bytes) {
  ProgramCollector collector;
  if (!DirectReader(bytes, collector).Read()) return std::nullopt;
  return collector.Take();
}

CatalogueRead ReadCatalogueDocument(const xml::Document& doc) {
  ProgramCollector collector;
  const xml::Element root = doc.Root();
  std::size_t programs = 0;
  for (auto it = root.Children().begin(); it != root.Children().end(); ++it) ++programs;
  collector.Begin(programs);  // a growing list of a large catalogue would hold two copies of it
  collector.Root(root.Attribute(u"count"));
  for (const xml::Element program : root.Children()) {
    CatalogueEntry& entry = collector.NewProgram();
    for (const xml::Element element : program.Children()) {
      const ProgramField field = ProgramFieldOf(element.NameBytes());
      collector.Saw(field);
      if (field != ProgramField::kOther) SetProgramField(entry, field, element.GetText());
    }
  }
  return collector.Take();
}

namespace {

std::optional<CatalogueRead> ReadCatalogueParsed(std::string bytes) {
  xml::Document doc;
  if (!doc.ParseInPlace(std::move(bytes))) return std::nullopt;
  return ReadCatalogueDocument(doc);
}

}  // namespace

std::optional<CatalogueRead> ReadCatalogue(std::string bytes) {
  if (std::optional<CatalogueRead> read = ReadCatalogueDirect(bytes)) return read;
  return ReadCatalogueParsed(std::move(bytes));
}

CatalogueFileRead ReadCatalogueFile(const std::filesystem::path& file, std::size_t maxBytes, std::size_t window) {
  CatalogueFileRead result;
  {
    FileReader reader(file, maxBytes);
    result.status = reader.status();
    if (!reader.ok()) return result;
    ProgramCollector collector;
    DirectReader direct(reader, window ? window : kWindow, collector);
    if (direct.Read()) {
      result.read = collector.Take();
      result.direct = true;
      return result;
    }
    if (direct.ReadFailed()) {
      result.status = reader.status();
      return result;
    }
  }
  FileRead whole = ReadWholeFile(file, maxBytes);
  result.status = whole.status;
  if (whole.ok()) result.read = ReadCatalogueParsed(std::move(whole.bytes));
  return result;
}

}  // namespace vq
