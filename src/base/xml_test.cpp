/*
 * Exercises reading, text collection, building and saving of XML documents through the public
 * interface. Several tests run a table of inputs through both the copying and the in-place parse
 * and expect the same result from each. The writing tests compare whole byte strings, so any
 * change of the output format shows up in them. No document is shared between tests, and saved
 * files go into a temporary folder.
 */
#include "base/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "base/utf.h"
#include "support/temp_dir.h"

namespace vq::xml {
namespace {

// Goes through Children(), so it tests the range and its iterator along with the names.
std::vector<Text> ChildNames(Element e) {
  std::vector<Text> names;
  for (Element child : e.Children()) names.push_back(child.Name());
  return names;
}

// Puts the byte order mark first, then splits each code unit into two bytes; surrogate halves need
// no special care, as each is a unit of its own.
std::string Utf16Bytes(TextView text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    // The braces build a string of exactly two characters, so the zero high byte of an ASCII
    // letter is kept.
    bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return bytes;
}

// The name mixes characters of one, two and three UTF-8 bytes, so a wrong encoding or byte order
// cannot pass by way of ASCII alone.
TEST(XmlTest, ReadsEveryAcceptedEncoding) {
  const Text source = U("<Velquist><presion><Name>Ärger € 日本</Name></presion></Velquist>");
  const std::string utf8 = Utf16ToUtf8(source);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8", utf8},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
      {"UTF-16 LE with BOM", Utf16Bytes(source, false)},
      {"UTF-16 BE with BOM", Utf16Bytes(source, true)},
  };
  for (const Case& c : cases) {
    Document copied, inPlace;
    ASSERT_TRUE(copied.Parse(c.bytes)) << c.what << ": " << copied.Error();
    // The table is const, so the parse gets its own copy of the bytes and cannot change those
    // shown in a failure message.
    ASSERT_TRUE(inPlace.ParseInPlace(c.bytes)) << c.what << ": " << inPlace.Error();
    for (const Document* doc : {&copied, &inPlace}) {
      EXPECT_EQ(doc->Root().Name(), u"Velquist") << c.what;
      EXPECT_EQ(doc->Root().NameBytes(), "Velquist") << c.what;
      EXPECT_EQ(doc->Root().Child(u"presion").Child(u"Name").GetText(), U("Ärger € 日本")) << c.what;
    }
  }
}

// Parsing in place and parsing a copy agree, also on a document cut off right after a "<".
TEST(XmlTest, InPlaceAndCopiedParsesAgreeOnACutOffDocument) {
  // The test does not say whether a cut-off document is accepted, only that both ways give the
  // same answer and, on success, the same number of children.
  for (const std::string& bytes : {std::string("<r><a>1</a><b>2<"), std::string("<r><a>1</a><b>2</b></r>"),
                                  std::string("<r><a>1</a><")}) {
    Document copied, inPlace;
    const bool a = copied.Parse(bytes), b = inPlace.ParseInPlace(bytes);
    EXPECT_EQ(a, b) << bytes;
    if (a && b) {
      int n = 0, m = 0;
      for ([[maybe_unused]] const Element e : copied.Root().Children()) ++n;
      for ([[maybe_unused]] const Element e : inPlace.Root().Children()) ++m;
      EXPECT_EQ(n, m) << bytes;
    }
  }
}

TEST(XmlTest, ChildrenAreElementsInDocumentOrder) {
  Document doc;
  ASSERT_TRUE(doc.Parse("<?xml version=\"1.0\"?>\n<!-- top -->\n<r>\n  <b/>\n  <!-- c -->\n  <?pi x?>\n  text\n"
                        "  <a>1</a>\n  <![CDATA[z]]><B/>\n</r>\n"));
  // Comment, processing instruction, text and CDATA all stand between these elements and must be
  // stepped over; "b" and "B" count as different names.
  EXPECT_EQ(ChildNames(doc.Root()), (std::vector<Text>{u"b", u"a", u"B"}));
  EXPECT_EQ(doc.Root().Child(u"a").GetText(), u"1");
  EXPECT_FALSE(doc.Root().Child(u"A"));  // names are exact
  EXPECT_TRUE(ChildNames(doc.Root().Child(u"a")).empty());
  EXPECT_TRUE(ChildNames(Element()).empty());
}

// The rows cover each path of GetText: text held in the element, a single text child, and the walk
// over a subtree. In `<a>a<b>c<!--x--> </b> </a>` the blank after the comment is a node of its own
// in the tree, which the walk has to leave out to give "ac".
TEST(XmlTest, ElementTextIsAllCharacterDataInside) {
  struct Case {
    const char* xml;
    const char* text;
  } cases[] = {
      {"<a>x</a>", "x"},
      {"<a/>", ""},
      {"<a></a>", ""},
      {"<a> 1</a>", " 1"},
      {"<a> </a>", " "},
      {"<a>x<!--c-->y<?p q?>z</a>", "xyz"},
      {"<a>x<b>y<c>z</c></b>w</a>", "xyzw"},
      {"<a><![CDATA[<&>]]></a>", "<&>"},
      {"<a>&amp;&lt;&gt;&quot;&apos;&#228;&#x20AC;</a>", "&<>\"'ä€"},
      {"<a>line\r\nnext</a>", "line\nnext"},
      // White space between markup is no text, unless it is all the element holds.
      {"<a>x32<!-- note -->\n</a>", "x32"},
      {"<a>x<?p q?>\r\n  </a>", "x"},
      {"<a>x<!--c--> <?p?> </a>", "x"},
      {"<a>\n  <!-- c -->1</a>", "1"},
      {"<a> <!--c--> </a>", " "},
      {"<a>a<![CDATA[b]]>\n</a>", "ab"},
      {"<a><![CDATA[b]]> </a>", "b"},
      {"<a>a<b>c<!--x--> </b> </a>", "ac"},
      {"<a>\n  <b>c</b>\n</a>", "c"},
  };
  for (const Case& c : cases) {
    Document copied, inPlace;
    ASSERT_TRUE(copied.Parse(c.xml)) << c.xml;
    ASSERT_TRUE(inPlace.ParseInPlace(c.xml)) << c.xml;
    EXPECT_EQ(copied.Root().GetText(), U(c.text)) << c.xml;
    EXPECT_EQ(inPlace.Root().GetText(), U(c.text)) << c.xml;
  }
}

// One entity points to a file and one is declared inline; both references must come back as
// written, which shows that neither declaration is used.
TEST(XmlTest, EntitiesAreNeverResolved) {
  Document doc;
  ASSERT_TRUE(doc.Parse("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\"><!ENTITY i \"inner\">]>"
                        "<r><a>&e;</a><b>&i;</b></r>"))
      << doc.Error();
  EXPECT_EQ(doc.Root().Child(u"a").GetText(), u"&e;");
  EXPECT_EQ(doc.Root().Child(u"b").GetText(), u"&i;");
}

// Each failure must leave a reason and an empty root. `<a/><b/>` passes the parser itself and is
// refused by the check for a second root element in Accept.
TEST(XmlTest, MalformedInputFails) {
  for (const char* bad : {"", "   ", "just text", "<a>", "<a></b>", "<a><b></a>", "<a/><b/>", "<a x='1' y></a>"}) {
    Document doc;
    EXPECT_FALSE(doc.Parse(bad)) << bad;
    EXPECT_FALSE(doc.Error().empty()) << bad;
    EXPECT_FALSE(doc.Root()) << bad;
  }
  Document doc;
  EXPECT_FALSE(doc.Load("/no/such/folder/file.xml"));
}

// The only text sits at the innermost of 100000 levels, so GetText has to go all the way down and
// back up; a walk with one stack frame per level could run out of stack here.
TEST(XmlTest, DeepNestingIsHandled) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  deep += "x";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  Document doc;
  ASSERT_TRUE(doc.Parse(deep));
  EXPECT_EQ(doc.Root().GetText(), u"x");
}

// The fields hold what is easily lost in writing: markup characters, quotes, characters of two to
// four UTF-8 bytes, an empty text and a single space.
Document Sample() {
  Document doc;
  Element root = doc.CreateRoot(u"Velquist");
  Element entry = root.AppendChild(u"presion");
  entry.AppendChild(u"Name", U("A & B <C> \"q\" 'a' Ärger € 𝄞"));
  entry.AppendChild(u"Empty", u"");
  entry.AppendChild(u"Space", u" ");
  return doc;
}

TEST(XmlTest, WritesUtf8WithoutDeclarationOrIndentation) {
  // In text only the ampersand and the angle brackets are escaped, quotes stay as they are, and
  // the empty element keeps its end tag.
  EXPECT_EQ(Sample().Serialize(),
            "<Velquist><presion><Name>A &amp; B &lt;C&gt; \"q\" 'a' \xC3\x84rger \xE2\x82\xAC \xF0\x9D\x84\x9E</Name>"
            "<Empty></Empty><Space> </Space></presion></Velquist>");
  EXPECT_EQ(Document().Serialize(), "");
}

TEST(XmlTest, SavedDocumentsAreByteStableAndReadBack) {
  testing::TempDir dir;
  ASSERT_TRUE(Sample().Save(dir / "a.xml"));
  ASSERT_TRUE(Sample().Save(dir / "b.xml"));
  // Two unreadable files could compare equal as well, so both saves are asserted first.
  EXPECT_EQ(ReadFileBytes(dir / "a.xml"), ReadFileBytes(dir / "b.xml"));

  Document doc;
  ASSERT_TRUE(doc.Load(dir / "a.xml")) << doc.Error();
  const Element entry = doc.Root().Child(u"presion");
  EXPECT_EQ(entry.Child(u"Name").GetText(), U("A & B <C> \"q\" 'a' Ärger € 𝄞"));
  EXPECT_EQ(entry.Child(u"Empty").GetText(), u"");
  EXPECT_EQ(entry.Child(u"Space").GetText(), u" ");
  ASSERT_TRUE(doc.Save(dir / "c.xml"));
  // A document that was read and saved unchanged gives the same bytes as the one built in memory.
  EXPECT_EQ(ReadFileBytes(dir / "a.xml"), ReadFileBytes(dir / "c.xml"));
}

// What the parser keeps in an element itself (its first text) is read, replaced and written
// like any other text.
TEST(XmlTest, ParsedTextIsChangedAndWrittenBack) {
  Document doc;
  ASSERT_TRUE(doc.ParseInPlace("<r><a>x<b>y</b>w</a><c>old</c><d>keep</d></r>"));
  EXPECT_EQ(doc.Serialize(), "<r><a>x<b>y</b>w</a><c>old</c><d>keep</d></r>");
  // Here "x" is kept in the element while "b" and "w" are child nodes, so SetText has to clear
  // both kinds; a leftover would show up beside "z".
  doc.Root().Child(u"a").SetText(u"z");
  doc.Root().Child(u"c").SetText(u"");
  EXPECT_EQ(doc.Root().Child(u"a").GetText(), u"z");
  EXPECT_EQ(doc.Root().Child(u"c").GetText(), u"");
  EXPECT_EQ(doc.Serialize(), "<r><a>z</a><c></c><d>keep</d></r>");
}

TEST(XmlTest, CharactersXmlForbidsAreWrittenAsReplacementCharacters) {
  const struct {
    Text in;
    Text readBack;
  } cases[] = {
      {Text(u"a\u0001b"), Text(u"a\uFFFDb")},
      {Text(u"\u0000\u0008\u000B\u000C\u001F", 5), Text(u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},
      {Text(u"x\uFFFE\uFFFFy"), Text(u"x\uFFFD\uFFFDy")},
      {Text(u"lone \xD800 surrogate"), Text(u"lone \uFFFD surrogate")},
      {Text(u"tab\tline\nkept"), Text(u"tab\tline\nkept")},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    Document doc;
    doc.CreateRoot(u"r").AppendChild(u"Name", c.in);
    // A forbidden character written as a numeric reference would make the file unreadable, so none
    // may appear.
    EXPECT_EQ(doc.Serialize().find("&#"), std::string::npos);
    ASSERT_TRUE(doc.Save(dir / "x.xml"));
    Document back;
    ASSERT_TRUE(back.Load(dir / "x.xml")) << back.Error();
    EXPECT_EQ(back.Root().Child(u"Name").GetText(), c.readBack);
  }
}

TEST(XmlTest, BuildingReplacesContent) {
  Document doc;
  ASSERT_TRUE(doc.Parse("<old><x/></old>"));
  // Drops the parsed tree, so handles taken from it before this call must not be used afterwards.
  Element root = doc.CreateRoot(u"new");
  Element a = root.AppendChild(u"a", u"first");
  a.SetText(u"second");
  EXPECT_EQ(doc.Serialize(), "<new><a>second</a></new>");
  // Appending to an empty handle gives another empty handle, so a chain of calls on it does
  // nothing.
  EXPECT_FALSE(Element().AppendChild(u"x"));
}

}  // namespace
}  // namespace vq::xml
