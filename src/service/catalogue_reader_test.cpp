/*
 * Holds the direct catalogue reader to the document reader's results. A document is read by each
 * of them, by the two combined in memory, and from a file through windows of several sizes;
 * Describe flattens each reading to one text, and the texts are compared. The document reader is
 * the reference, and Case::expect says beforehand which reader must answer, so a silent change of
 * reader fails as well as a wrong entry. Later tests cover files of several million bytes, the
 * verdict, the file statuses and one reading against a literal text.
 */
#include "service/catalogue_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/utf.h"
#include "support/catalogue_forms.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Everything a reading decides, in one comparable text.
std::string Describe(const CatalogueRead& read) {
  const CatalogueShape& s = read.shape;
  // The brackets keep a missing count apart from an empty one: "none" against "[]".
  return std::string(IsCatalogue(s) ? "catalogue" : "no catalogue") + " count=" +
         (s.count ? "[" + Utf16ToUtf8(*s.count) + "]" : "none") + " programs=" + std::to_string(s.programs) +
         (s.named ? " named" : "") + "\n" + testing::DescribeCatalogueEntries(read.entries);
}

// The document reader's verdict: nothing when the bytes do not parse.
std::optional<std::string> ByDocument(const std::string& bytes) {
  xml::Document doc;
  if (!doc.ParseInPlace(bytes)) return std::nullopt;
  return Describe(ReadCatalogueDocument(doc));
}

// ReadCatalogueFile of a file holding `bytes`, through a window of `window` bytes (0: the
// usual); `direct` tells whether the direct reader read it.
std::optional<std::string> FromFile(const std::string& bytes, std::size_t window = 0, bool* direct = nullptr) {
  testing::TempDir dir;
  // A file that cannot be written or read comes back as a text, not as nullopt: nullopt means that
  // the bytes do not parse, and a malformed case would otherwise pass unread.
  if (!WriteFileAtomically(dir / "c.xml", bytes)) return "not written";
  // The limit is exactly the file's size, so this also checks that maxBytes is inclusive. For the
  // empty document the limit is 0, and the status must still be kOk.
  const CatalogueFileRead read = ReadCatalogueFile(dir / "c.xml", bytes.size(), window);
  if (read.status != ReadStatus::kOk) return "not read";
  if (direct) *direct = read.direct;
  return read.read ? std::optional(Describe(*read.read)) : std::nullopt;
}

std::string Program(const std::string& fields) { return "<soft>" + fields + "</soft>"; }
// Has both srid and sname, so a single one of these makes a document pass as named.
const std::string kGood = Program("<srid>1</srid><sname>A</sname><shsv>2.0</shsv><shbv>0</shbv><platform>x64</platform>");

// kDirect: the direct reader must read it. kDeclined: the direct reader must give nothing although
// the document parses, so the document reader decides. kMalformed: neither may read it.
enum class Expect { kDirect, kDeclined, kMalformed };

struct Case {
  const char* what;
  std::string bytes;
  Expect expect;
};

// Puts `depth` nested elements into a child of the program that is no catalogue field, so the
// readers have to skip them. At 200000 levels a reader that called itself once per level would
// risk running out of stack. The document is then about 1.4 million bytes, 7 for each level.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<a>";
    close += "</a>";
  }
  return "<WebUpdate>" + Program("<srid>1</srid><sname>A</sname><x>" + open + close + "</x>") + "</WebUpdate>";
}

// Byte order mark FF FE, then each character followed by a zero byte: '<' becomes 3C 00. This is
// right for ASCII input only.
std::string Utf16Le(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

// The direct reader takes a document exactly when it is in its subset, and then agrees with
// the document reader on every entry and on the verdict; everything else it leaves alone.
TEST(CatalogueReaderTest, DirectReaderAgreesWithTheDocumentOrDeclines) {
  using enum Expect;
  // Neighbouring rows mark where the subset ends. A bare ampersand or &nbsp; is read directly in
  // text that no field takes, but declined inside sname, where its meaning would count. CDATA is
  // declined even in a skipped element. When the direct reader learns a construct, its row has to
  // move to kDirect. The NUL row adds its byte through std::string(1, '\0'), since a literal
  // converted to a string would end there.
  const std::vector<Case> cases = {
      // What the direct reader reads.
      {"plain", "<WebUpdate>" + kGood + kGood + "</WebUpdate>", kDirect},
      {"declaration, BOM, comments and line breaks everywhere",
       "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\r\n<!-- head -->\n<WebUpdate version=\"3\">\n  <!-- a -->\n  " +
           Program("\n    <srid>1</srid>\n    <!-- b -->\n    <sname>A</sname>\n  ") + "\n</WebUpdate>\n<!-- tail -->\n",
       kDirect},
      {"declaration without encoding", "<?xml version=\"1.0\"?><WebUpdate>" + kGood + "</WebUpdate>", kDirect},
      {"declared UTF-8", "<?xml version=\"1.0\" encoding = \"UTF-8\" ?><WebUpdate>" + kGood + "</WebUpdate>", kDirect},
      {"references", "<WebUpdate>" + Program("<srid>&#49;&#x32;</srid><sname>a&amp;b &lt;c&gt; &quot;d&apos; &#xe9;&#x263A;&#128512;&#x1F600;</sname>") + "</WebUpdate>", kDirect},
      {"line ends in a field", "<WebUpdate>" + Program("<srid>1</srid><sname>a\r\nb\rc\n\r</sname>") + "</WebUpdate>", kDirect},
      {"white space, empty and missing fields",
       "<WebUpdate>" + Program("<srid> </srid><sname></sname><shsv/><shbv \n/>") + Program("") + "<soft/></WebUpdate>", kDirect},
      {"a later field wins", "<WebUpdate>" + Program("<srid>1</srid><sname>A</sname><sname>B</sname><platform>x64</platform><platform>x32</platform>") + "</WebUpdate>", kDirect},
      {"platform texts", "<WebUpdate>" + Program("<platform>X64</platform>") + Program("<platform> x64</platform>") + Program("<platform>x32</platform>") + Program("<platform>all</platform>") + "</WebUpdate>", kDirect},
      {"other elements, nested, with attributes and text",
       "<WebUpdate>" + Program("<srid>1</srid><note lang='en' a=\"x>y\">n &amp; <b>t<i/></b><!-- c --><![CDATA[ignored]]></note><sname>A</sname>") + "</WebUpdate>",
       kDeclined},
      {"other elements without CDATA",
       "<WebUpdate>" + Program("<srid>1</srid><note lang='en' a=\"x>y\">n &amp; AT&T <b>t<i/></b><!-- c --></note><sname>A</sname>") + "</WebUpdate>",
       kDirect},
      {"program names and attributes", "<WebUpdate><p id=\"1\">" "<srid>1</srid><sname>A</sname></p><q ><srid>2</srid></q ></WebUpdate>", kDirect},
      {"text in the root and in a program", "<WebUpdate>stray &nbsp; text<soft>more<srid>1</srid>text<sname>A</sname></soft>x</WebUpdate>", kDirect},
      {"count met", "<WebUpdate count=\" 2 \">" + kGood + kGood + "</WebUpdate>", kDirect},
      {"count missed", "<WebUpdate count=\"3\">" + kGood + kGood + "</WebUpdate>", kDirect},
      {"first count counts", "<WebUpdate count=\"1\" count=\"2\">" + kGood + "</WebUpdate>", kDirect},
      {"empty catalogue", "<WebUpdate count=\"0\"/>", kDirect},
      {"empty root without count", "<WebUpdate></WebUpdate >", kDirect},
      {"no srid anywhere", "<WebUpdate>" + Program("<sname>A</sname>") + "</WebUpdate>", kDirect},
      {"srid and sname in different programs", "<WebUpdate>" + Program("<sname>A</sname>") + Program("<srid>1</srid>") + "</WebUpdate>", kDirect},
      {"another root", "<Catalogue>" + kGood + "</Catalogue>", kDirect},
      {"root name case", "<webupdate>" + kGood + "</webupdate>", kDirect},
      {"bytes that are not UTF-8", "<WebUpdate>" + Program("<srid>1</srid><sname>a\xFF\xC3(b\xE2\x82</sname>") + "</WebUpdate>", kDirect},
      {"names outside ASCII", "<WebUpdate>" + Program("<srid>1</srid><\xC3\xA9l\xC3\xA9ment>x</\xC3\xA9l\xC3\xA9ment><sname>A</sname>") + "</WebUpdate>", kDirect},
      {"deep nesting", Nested(200000), kDirect},

      // What only the document reader reads.
      {"DOCTYPE", "<!DOCTYPE WebUpdate><WebUpdate>" + kGood + "</WebUpdate>", kDeclined},
      {"CDATA in a field", "<WebUpdate>" + Program("<srid>1</srid><sname><![CDATA[A<B]]></sname>") + "</WebUpdate>", kDeclined},
      {"processing instruction", "<?xml version=\"1.0\"?><?style x?><WebUpdate>" + kGood + "</WebUpdate>", kDeclined},
      {"declaration after white space", " <?xml version=\"1.0\"?><WebUpdate>" + kGood + "</WebUpdate>", kDeclined},
      {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><WebUpdate>" + Program("<srid>1</srid><sname>caf\xE9</sname>") + "</WebUpdate>", kDeclined},
      {"UTF-16", Utf16Le("<WebUpdate>" + kGood + "</WebUpdate>"), kDeclined},
      {"unknown entity", "<WebUpdate>" + Program("<srid>1</srid><sname>a&nbsp;b</sname>") + "</WebUpdate>", kDeclined},
      {"bare ampersand", "<WebUpdate>" + Program("<srid>1</srid><sname>AT&T</sname>") + "</WebUpdate>", kDeclined},
      {"reference to no character", "<WebUpdate>" + Program("<srid>&#0;</srid><sname>&#xD800;</sname>") + "</WebUpdate>", kDeclined},
      {"upper-case hex reference", "<WebUpdate>" + Program("<srid>&#X41;</srid><sname>A</sname>") + "</WebUpdate>", kDeclined},
      {"reference without end", "<WebUpdate>" + Program("<srid>&#49</srid><sname>A</sname>") + "</WebUpdate>", kDeclined},
      {"comment in a field", "<WebUpdate>" + Program("<srid>1<!-- x -->2</srid><sname>A</sname>") + "</WebUpdate>", kDeclined},
      {"element in a field", "<WebUpdate>" + Program("<srid>1</srid><sname>a<b>c</b>d</sname>") + "</WebUpdate>", kDeclined},
      {"reference in an attribute", "<WebUpdate count=\"&#49;\">" + kGood + "</WebUpdate>", kDeclined},
      {"line break in an attribute", "<WebUpdate count=\"1\n\">" + kGood + "</WebUpdate>", kDeclined},
      {"text after the root", "<WebUpdate>" + kGood + "</WebUpdate>junk", kDeclined},

      // What does not parse: the direct reader never decides that.
      {"empty", "", kMalformed},
      {"only a declaration", "<?xml version=\"1.0\"?>", kMalformed},
      {"cut off in a program", "<WebUpdate>" + Program("<srid>1</srid><sname>A</sname>") + "<soft><srid>2</srid", kMalformed},
      {"cut off after a program", "<WebUpdate>" + kGood, kMalformed},
      {"end tag of another element", "<WebUpdate>" + Program("<srid>1</srname>") + "</WebUpdate>", kMalformed},
      {"end tag longer than its start", "<WebUpdate>" + Program("<srid>1</sridx>") + "</WebUpdate>", kMalformed},
      {"two roots", "<WebUpdate>" + kGood + "</WebUpdate><WebUpdate/>", kMalformed},
      {"unquoted attribute", "<WebUpdate count=1>" + kGood + "</WebUpdate>", kMalformed},
      {"attributes without space", "<WebUpdate a=\"1\"b=\"2\">" + kGood + "</WebUpdate>", kMalformed},
      {"unterminated comment", "<WebUpdate>" + kGood + "<!-- x </WebUpdate>", kMalformed},
      {"space after <", "<WebUpdate>< soft/></WebUpdate>", kMalformed},
      {"stray < at the end", "<WebUpdate>" + kGood + "</WebUpdate><", kMalformed},
      {"slash without >", "<WebUpdate><soft/ ></WebUpdate>", kMalformed},
      {"NUL byte", std::string("<WebUpdate>") + kGood + std::string(1, '\0') + "</WebUpdate>", kMalformed},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> document = ByDocument(c.bytes);
    const std::optional<CatalogueRead> direct = ReadCatalogueDirect(c.bytes);
    EXPECT_EQ(document.has_value(), c.expect != Expect::kMalformed) << c.what;
    // Checked both ways: reading a kDeclined document directly fails here even if its entries
    // would be right.
    EXPECT_EQ(direct.has_value(), c.expect == Expect::kDirect) << c.what;
    if (direct && document) {
      EXPECT_EQ(Describe(*direct), *document) << c.what;
    }
    const std::optional<CatalogueRead> either = ReadCatalogue(c.bytes);
    EXPECT_EQ(either ? std::optional(Describe(*either)) : std::nullopt, document) << c.what;
    // Through windows small enough to cut every construct somewhere.
    for (std::size_t window : {0, 1, 2, 3, 5, 16, 61}) {
      // Among these rows only the deep nesting is this long; it goes through the usual window
      // alone.
      if (c.bytes.size() > 100000 && window != 0) continue;
      bool byDirect = false;
      EXPECT_EQ(FromFile(c.bytes, window, &byDirect), document) << c.what << " " << window;
      // The text alone would not show a direct reader that gave up at a window's edge, because the
      // document reader would then supply the same entries. A construct cut by a 1-byte window
      // must still be read directly.
      EXPECT_EQ(byDirect, c.expect == Expect::kDirect) << c.what << " " << window;
    }
  }
}

// A file is read through a window far smaller than a large catalogue: a reading is the same
// whatever falls on the window's edges, also for elements and comments larger than it, and
// whatever the direct reader declines, close to the end or not, still goes to the document.
TEST(CatalogueReaderTest, AFileReadInPiecesReadsAsItsBytes) {
  std::string programs;
  for (int i = 0; programs.size() < 700000; ++i)
    programs += Program("<srid>" + std::to_string(i) + "</srid><sname>Program " + std::to_string(i) +
                        " &amp; caf\xC3\xA9</sname><shsv>1." + std::to_string(i % 7) + "</shsv>") + "\n";
  const std::string huge(600000, 'x');
  // About 3.2 million bytes: twice 700000 for the programs and three times 600000 between them.
  // The long text is once a field, which must be kept, then a comment and a skipped element; the
  // second run of programs shows that reading goes on correctly after them.
  const std::string body = programs + Program("<srid>big</srid><sname>" + huge + "</sname>") + "<!--" + huge + "-->" +
                           "<soft><note>" + huge + "</note></soft>" + programs;
  // Where the direct reader gives up late, it has already built thousands of entries; these must
  // not be mixed into what the document reader finds. The count of 5 is far from met, so that row
  // also compares a refusing verdict.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"direct", "<WebUpdate>" + body + "</WebUpdate>\n<!--" + huge + "-->\n"},
      {"a long prolog", "<?xml version=\"1.0\"?><!--" + huge + "--><WebUpdate count=\"5\">" + body + "</WebUpdate>"},
      {"CDATA near the end", "<WebUpdate>" + body + Program("<sname><![CDATA[A]]></sname>") + "</WebUpdate>"},
      {"text after the root", "<WebUpdate>" + body + "</WebUpdate>" + huge},
      {"cut off", "<WebUpdate>" + body},
      {"NUL far in", "<WebUpdate>" + body + std::string(1, '\0') + "</WebUpdate>"},
  };
  for (const auto& c : cases) {
    const std::optional<CatalogueRead> whole = ReadCatalogue(c.bytes);
    EXPECT_EQ(FromFile(c.bytes), whole ? std::optional(Describe(*whole)) : std::nullopt) << c.what;
  }
  bool byDirect = false;
  // The loop would pass even if the document reader had decided each time, so the first row is
  // read again to see who read it. It has to stay a row within the direct reader's subset.
  const std::optional<std::string> direct = FromFile(cases[0].bytes, 0, &byDirect);
  ASSERT_TRUE(direct);
  EXPECT_TRUE(byDirect);
  // The long name must come back whole; the brackets on both sides fix its start and end.
  EXPECT_NE(direct->find("[big][" + huge + "]"), std::string::npos);
}

// Whatever the form, the same programs: each reader that takes a form reads the entries of the
// plain one, and the verdict is a catalogue. (The whole check reads the same table too.)
TEST(CatalogueReaderTest, EveryFormOfACatalogueReadsAsTheSameEntries) {
  // One text for all the forms, so a form may neither declare a count nor add a program.
  const std::string expected = "catalogue count=none programs=5 named\n" + testing::ExpectedCatalogueFormEntries();
  for (const testing::CatalogueForm& form : testing::CatalogueForms(1)) {
    EXPECT_EQ(ByDocument(form.bytes), expected) << form.what;
    // Declining is no failure here, but whatever the direct reader does read must be the same.
    if (const std::optional<CatalogueRead> direct = ReadCatalogueDirect(form.bytes)) {
      EXPECT_EQ(Describe(*direct), expected) << form.what << " (direct)";
    }
    for (std::size_t window : {0, 1, 7}) EXPECT_EQ(FromFile(form.bytes, window), expected) << form.what << " " << window;
  }
}

// An answer that is no catalogue, whatever the service sent with status 200, never replaces one.
TEST(CatalogueReaderTest, WhatIsNoCatalogue) {
  // A srid in one program and a sname in another do not add up to a named program, while one named
  // program is enough among others that are not. A count of 2 over a single named program still
  // refuses.
  const struct {
    const char* what;
    std::string bytes;
    bool catalogue;
  } cases[] = {
      {"any root name", "<Programs>" + kGood + "</Programs>", true},
      {"one named program among others", "<r><x/><soft><srid>1</srid></soft>" + kGood + "</r>", true},
      {"an empty catalogue that says so", "<Anything count=\"0\"/>", true},
      {"an error page", "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>", false},
      {"an error document", "<error><code>500</code><message>internal</message></error>", false},
      {"programs without a name", "<WebUpdate>" + Program("<srid>1</srid>") + Program("<sname>A</sname>") + "</WebUpdate>", false},
      {"an empty root", "<WebUpdate></WebUpdate>", false},
      {"a count not met", "<Programs count=\"2\">" + kGood + "</Programs>", false},
  };
  for (const auto& c : cases) {
    const std::optional<CatalogueRead> read = ReadCatalogue(c.bytes);
    // The rows are well-formed, so a missing reading is a failure, not a refusal.
    ASSERT_TRUE(read) << c.what;
    EXPECT_EQ(IsCatalogue(read->shape), c.catalogue) << c.what;
  }
}

// `read` is empty both for a file that could not be read and for one that does not parse; the
// status tells them apart.
TEST(CatalogueReaderTest, AFileThatCannotBeReadHasItsStatus) {
  testing::TempDir dir;
  fs::create_directories(dir / "folder");
  ASSERT_TRUE(WriteFileAtomically(dir / "f", "<WebUpdate>" + kGood + "</WebUpdate>"));
  EXPECT_EQ(ReadCatalogueFile(dir / "missing", 100).status, ReadStatus::kMissing);
  EXPECT_EQ(ReadCatalogueFile(dir / "folder", 100).status, ReadStatus::kNotAFile);
  // The root's start tag alone is 11 bytes, already over the limit of 10.
  EXPECT_EQ(ReadCatalogueFile(dir / "f", 10).status, ReadStatus::kTooLarge);
  EXPECT_FALSE(ReadCatalogueFile(dir / "f", 10).read);
  EXPECT_TRUE(ReadCatalogueFile(dir / "f", 1000).read);
}

TEST(CatalogueReaderTest, FieldsAndVerdict) {
  // The bytes are a temporary that is gone after this statement, so the reading must not refer
  // back to them.
  const std::optional<CatalogueRead> read = ReadCatalogueDirect(
      "<WebUpdate count=\"2\">" + kGood + Program("<srid>7</srid><sname>B &amp; C</sname><platform>x32</platform>") +
      "</WebUpdate>");
  ASSERT_TRUE(read);
  // Fixes the values themselves, which a comparison of two readers cannot do. Each line is srid,
  // sname, shsv and shbv in brackets, then the platform: x64 gives 1, x32 gives 0. The second
  // program lacks shsv and shbv, and they come out empty.
  EXPECT_EQ(Describe(*read), "catalogue count=[2] programs=2 named\n"
                             "[1][A][2.0][0]1\n"
                             "[7][B & C][][]0\n");
}

}  // namespace
}  // namespace vq
