#include "service/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/utf.h"

namespace vq {
namespace {

std::string Written(const std::unique_ptr<JsonValue>& value) {
  return value ? Utf16ToUtf8(Stringify(*value)) : "<none>";
}

// What the reader made of a text, written back compactly; "<none>" when it rejects the text.
// The reader of UTF-8 bytes makes the same of the text's UTF-8 form.
std::string Read(TextView text) {
  const std::string read = Written(ParseJson(text));
  EXPECT_EQ(Written(ParseJsonUtf8(Utf16ToUtf8(text))), read) << Utf16ToUtf8(text);
  return read;
}

std::string Write(const JsonValue& value) { return Utf16ToUtf8(Stringify(value)); }

TEST(JsonWrite, ScalarsAndNumbers) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The value is built in the table itself, so the rows also exercise the converting constructors:
  // 1 is an int, 4294967295u an unsigned and true a bool, and each must end up as the right kind.
  struct Case {
    JsonValue value;
    const char* out;
  };
  const Case cases[] = {
      {JsonValue(), "null"},
      {JsonValue(true), "true"},
      {JsonValue(false), "false"},
      {JsonValue(1), "1"},
      {JsonValue(0.5), "0.5"},
      {JsonValue(0.1 + 0.2), "0.3"},  // 15 significant digits hide the binary error
      {JsonValue(1.0 / 3), "0.333333333333333"},
      {JsonValue(-2.5), "-2.5"},
      {JsonValue(-0.0), "-0"},
      {JsonValue(100), "100"},
      {JsonValue(123456789012345.0), "123456789012345"},  // decimal exponent 14: still fixed
      {JsonValue(1e15), "1e+15"},                         // 15: exponent form
      {JsonValue(1234567890123456789.0), "1.23456789012346e+18"},
      {JsonValue(0.0001), "0.0001"},  // decimal exponent -4: still fixed
      {JsonValue(0.00001), "1e-05"},
      {JsonValue(-1.5e-300), "-1.5e-300"},
      {JsonValue(4294967295u), "4294967295"},
      {JsonValue(kInf), "null"},
      {JsonValue(-kInf), "null"},
      {JsonValue(std::nan("")), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(c.value), c.out) << c.out;
}

TEST(JsonWrite, StringsAreEscapedToPureAscii) {
  struct Case {
    Text in;
    const char* out;
  };
  const Case cases[] = {
      {u"", R"("")"},
      {u"a/b", R"("a\/b")"},
      {u"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {u"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {Text(u"\0\x01\x0B\x1F", 4), R"("\u0000\u0001\u000B\u001F")"},
      {u" ~\x7F", R"(" ~\u007F")"},
      {u"caf\u00E9", R"("caf\u00E9")"},
      {u"\uABCD\uFFFF", R"("\uABCD\uFFFF")"},         // upper-case hex digits
      {u"\U0001F600", R"("\uD83D\uDE00")"},           // each code unit of a pair on its own
      {Text(1, u'\xDC00') + u"x", R"("\uDC00x")"},  // a lone surrogate as it is
  };
  for (const auto& c : cases) EXPECT_EQ(Write(JsonValue(c.in)), c.out) << c.out;
}

TEST(JsonWrite, ContainersAreCompactWithMembersInCodeUnitOrder) {
  // Inserted as ver, id, bit and expected back as bit, id, ver: the order of the Set calls leaves
  // no trace in the text.
  JsonObject request;
  request.Set(u"ver", u"6.1");
  request.Set(u"id", 42);
  request.Set(u"bit", true);
  EXPECT_EQ(Write(request), R"({"bit":true,"id":42,"ver":"6.1"})");

  // UTF-16 order, not code-point order: the surrogate pair of U+1F600 (D83D) sorts before U+FF01;
  // capitals before small letters.
  JsonObject keys;
  keys.Set(u"\uFF01", 1);
  keys.Set(u"\U0001F600", 2);
  keys.Set(u"a", 3);
  keys.Set(u"B", 4);
  // The empty key is an ordinary member and sorts before all others.
  keys.Set(u"", 5);
  EXPECT_EQ(Write(keys), R"({"":5,"B":4,"a":3,"\uD83D\uDE00":2,"\uFF01":1})");

  JsonArray inner;
  // Adding an array to an array nests it as one item; its items are not merged into the outer one.
  // The empty containers must still be written as [] and {}.
  inner.Add(JsonArray());
  inner.Add(JsonObject());
  inner.Add(nullptr);
  JsonArray outer;
  outer.Add(u"x");
  outer.Add(std::move(inner));
  outer.Add(2.5);
  EXPECT_EQ(Write(outer), R"(["x",[[],{},null],2.5])");
}

TEST(JsonRead, AcceptedTexts) {
  struct Case {
    const char16_t* in;
    const char* out;
  };
  // Each output is the writer's spelling, not an echo of the input: keywords come back in lower
  // case, and 1.5e3 becomes 1500 because the text is lost once the number is a double.
  const Case cases[] = {
      {u"  {}  ", "{}"},
      {u"\t\r\n[\n]\r ", "[]"},
      {u"[ 1 , 2 ,3 ]", "[1,2,3]"},
      {u"{ \"b\" : [true,{\"c\":null}] , \"a\":\"x\" }", R"({"a":"x","b":[true,{"c":null}]})"},
      {u"{\"a\":1,\"b\":2,\"a\":3}", R"({"a":3,"b":2})"},  // a repeated key replaces the value
      {u"NULL", "null"},
      {u"True", "true"},
      {u"fAlSe", "false"},
      {u"[TRUE,nUlL]", "[true,null]"},
      {u"0", "0"},
      {u"-0", "-0"},
      {u"-12.25", "-12.25"},
      {u"1.5e3", "1500"},
      {u"1E+2", "100"},
      {u"25e-2", "0.25"},
      {u"0.000", "0"},
      {u"1e400", "null"},  // overflows to infinity, which is written as null
      {u"1e-400", "0"},
      {u"\"\"", R"("")"},
      {u"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", R"("\"\/\\\b\f\n\r\t")"},
      {u"\"\\u00e9\\u00E9\\uD83D\"", R"("\u00E9\u00E9\uD83D")"},  // either case; no pairing
      {u"\"tab\there\"", R"("tab\there")"},                      // an unescaped tab is allowed
      {u"\"caf\u00E9 \U0001F600\"", R"("caf\u00E9 \uD83D\uDE00")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.in), c.out) << Utf16ToUtf8(c.in);
}

TEST(JsonRead, RejectedTexts) {
  // The rows go by topic: white space and trailing text, array and object punctuation, numbers,
  // keywords, then strings. In strings a raw line feed, 0x01 and 0x1F are refused although a raw
  // tab is accepted.
  const char16_t* const cases[] = {
      u"", u"   ", u"{} x", u"{}}", u"{}\f", u"\u00A0{}", u"\v[]",  // only space, tab, LF, CR
      u"[1,]", u"[,1]", u"[1 2]", u"[1;2]", u"[", u"[1", u"]",
      u"{", u"{\"a\"}", u"{\"a\" 1}", u"{\"a\":}", u"{\"a\":1,}", u"{\"a\":1 \"b\":2}", u"{1:2}",
      u"{'a':1}", u"{a:1}",
      u"01", u"-01", u"00", u"-", u"-a", u"+1", u".5", u"1.", u"1.e2", u"1e", u"1e+", u"1e-x",
      u"0x10", u"1.5.2", u"--1", u"Infinity", u"NaN",
      u"tru", u"nul", u"truex", u"nulll", u"t rue", u"yes",
      u"\"abc", u"\"a\\\"", u"\"a\\x\"", u"\"\\u12G4\"", u"\"\\u12\"", u"\"\\U00e9\"", u"\"\\",
      u"\"line\nbreak\"", u"\"\x01\"", u"\"\x1F\"", u"'a'",
  };
  for (const char16_t* in : cases) EXPECT_EQ(Read(in), "<none>") << Utf16ToUtf8(in);
}

// UTF-8 bytes read as they are give what their UTF-16 form gives, malformed sequences (each
// offending byte a U+FFFD) and bytes outside the ASCII range outside strings included.
TEST(JsonRead, Utf8BytesReadAsTheirUtf16Form) {
  const std::string cases[] = {
      "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"",  // two- and four-byte sequences
      "\"\xC3\"",                          // a sequence cut short by the closing quote
      "\"\xC3\\n\xA9\"",                  // ... and by an escape, its continuation alone
      "\"\xE2\x82\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xC0\xAF\xFF\"",
      "{\"\xE9t\xE9\":[\"a\xE2\x82\xAC" "b\",1]}",
      "\xC2\xA0{}", "{}\xC3\xA9", "[\xE2\x80\x83]",  // no space outside the ASCII range
      std::string("\"a\0b\"", 5), "\"\x7F\x80\"",
  };
  for (const std::string& bytes : cases)
    EXPECT_EQ(Written(ParseJsonUtf8(bytes)), Written(ParseJson(Utf8ToUtf16(bytes)))) << bytes;
  EXPECT_EQ(Written(ParseJsonUtf8("\"\xC3\"")), "\"\\uFFFD\"");
}

// The members of an object read one by one give what ParseJson gives, for any text: the same
// object (a repeated key handed over again, its last value kept), or nothing for what is no
// object.
TEST(JsonRead, MembersReadOneByOneAreTheObject) {
  const auto byMembers = [](TextView text) {
    JsonObject object;
    std::string order;
    if (!ReadJsonObjectMembers(text, [&](Text& key, const JsonValue& value) {
          order += Utf16ToUtf8(key) + ",";
          object.Set(key, value);
        }))
      return std::string("<none>");
    return order + " " + Utf16ToUtf8(Stringify(JsonValue(std::move(object))));
  };
  const struct {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u" { } ", " {}"},
      {uR"({"b":1,"a":[{"x":"{"}],"b":"2"})", R"(b,a,b, {"a":[{"x":"{"}],"b":"2"})"},
      {uR"({"k":tRUE})", R"(k, {"k":true})"},
      {u"[1]", "<none>"},
      {uR"("x")", "<none>"},
      {uR"({"a":1}x)", "<none>"},
      {uR"({"a":1,})", "<none>"},
      {uR"({"a":1)", "<none>"},
      {u"", "<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(byMembers(c.in), c.out) << Utf16ToUtf8(c.in);
    const auto parsed = ParseJson(c.in);
    const bool object = parsed && parsed->Type() == JsonType::Object;
    EXPECT_EQ(byMembers(c.in) != "<none>", object) << Utf16ToUtf8(c.in);
  }
  Text deep = uR"({"a":)";
  for (int i = 1; i < kMaxJsonDepth; ++i) deep += u"[";
  EXPECT_NE(byMembers(deep + Text(kMaxJsonDepth - 1, u']') + u"}"), "<none>");
  EXPECT_EQ(byMembers(deep + u"[" + Text(kMaxJsonDepth, u']') + u"}"), "<none>");
}

TEST(JsonRead, NumbersAreComputedDigitByDigit) {
  // Not the nearest double: 3 x 0.1 is 0.30000000000000004.
  EXPECT_EQ(ParseJson(u"0.3")->Number(), 3 * 0.1);
  // Together with the line above this pins the way of computing: a reader that rounds to the
  // nearest double would fail both checks.
  EXPECT_NE(ParseJson(u"0.3")->Number(), 0.3);
  // Integer part plus the fraction digits weighted by 0.1, 0.1 x 0.1, ...; then x10 per unit.
  EXPECT_EQ(ParseJson(u"-1.23e2")->Number(), -(((1 + (2 * 0.1 + 3 * (0.1 * 0.1))) * 10) * 10));
  EXPECT_EQ(ParseJson(u"5e-1")->Number(), 5.0 / 10);
  // Huge exponents end as soon as the value is 0 or infinite (no billion-step loop).
  EXPECT_TRUE(std::isinf(ParseJson(u"1e999999999999999999")->Number()));
  // Dividing 1 by ten reaches 0 after a few hundred steps, so the loop can stop there. The
  // exponent does not fit in 32 bits either.
  EXPECT_EQ(ParseJson(u"1e-999999999999999999")->Number(), 0.0);
  // Zero stays zero however often it is multiplied, so a stop that looked only for infinity would
  // never come early here.
  EXPECT_EQ(ParseJson(u"0e999999999999999999")->Number(), 0.0);
  // -0.0 and 0.0 compare equal, so only the sign bit shows whether the minus was kept.
  EXPECT_TRUE(std::signbit(ParseJson(u"-0.0")->Number()));
}

TEST(JsonRead, NestingIsBounded) {
  // Depth 3 gives [[[]]]. The brackets are balanced, so depth is the only possible reason for a
  // rejection.
  const auto nested = [](int depth) {
    return Text(static_cast<std::size_t>(depth), u'[') + Text(static_cast<std::size_t>(depth), u']');
  };
  EXPECT_NE(ParseJson(nested(kMaxJsonDepth)), nullptr);
  EXPECT_EQ(ParseJson(nested(kMaxJsonDepth + 1)), nullptr);
  EXPECT_EQ(ParseJson(nested(100000)), nullptr);
  // This text is invalid at any depth, as nothing is closed. What matters is that the reader
  // returns at all instead of using up the stack.
  EXPECT_EQ(ParseJson(Text(100000, u'[')), nullptr);

  Text objects;
  // Each pass opens two levels, an object and an array, so the text goes 200000 levels deep.
  for (int i = 0; i < 100000; ++i) objects += u"{\"a\":[";
  EXPECT_EQ(ParseJson(objects), nullptr);

  // Objects and arrays count alike.
  Text mixed;
  // 256 passes of two levels make exactly 512, the limit; the extra array around it below makes
  // 513.
  for (int i = 0; i < kMaxJsonDepth / 2; ++i) mixed += u"{\"k\":[";
  mixed += u"1";
  for (int i = 0; i < kMaxJsonDepth / 2; ++i) mixed += u"]}";
  EXPECT_NE(ParseJson(mixed), nullptr);
  EXPECT_EQ(ParseJson(u"[" + mixed + u"]"), nullptr);
}

TEST(JsonRoundTrip, AnyTextSurvivesWritingAndReading) {
  // Chosen to upset escaping: unpaired surrogates, a low one before a high one, a zero as the
  // first unit (hence the explicit length 6), and characters that some readers drop or treat as
  // line ends.
  const Text texts[] = {
      u"plain", u"caf\u00E9 \u5378\u8F7D", u"\U0001F600\U00010000\U0010FFFF",
      Text(1, u'\xD800'), Text(1, u'\xDFFF') + u"\xD800", Text(u"\0nul\x7F\uFFFE", 6),
      u"</script> \\ \" \t\n", u"\uFEFF\u00A0\u2028",
  };
  for (const Text& text : texts) {
    const Text written = Stringify(JsonValue(text));
    // ASSERT leaves the test at the first bad unit, so a broken writer gives one message and not
    // one per character.
    for (const char16_t c : written) ASSERT_TRUE(c >= 32 && c <= 126) << Utf16ToUtf8(written);
    const auto back = ParseJson(written);
    ASSERT_NE(back, nullptr) << Utf16ToUtf8(written);
    EXPECT_EQ(back->String(), text) << Utf16ToUtf8(written);

    // The same text as a key.
    JsonObject object;
    object.Set(text, text);
    const auto backObject = ParseJson(Stringify(object));
    ASSERT_NE(backObject, nullptr);
    ASSERT_NE(backObject->Find(text), nullptr);
    EXPECT_EQ(backObject->Find(text)->String(), text);
  }
}

TEST(JsonQueries, KindsContentAndMembers) {
  // Type() casts the index of the variant to this enum, so the numbers are part of the design:
  // moving an enumerator or an alternative alone would make kinds read wrongly.
  EXPECT_EQ(static_cast<int>(JsonType::Null), 0);
  EXPECT_EQ(static_cast<int>(JsonType::Object), 5);
  EXPECT_EQ(JsonValue().Type(), JsonType::Null);
  EXPECT_EQ(JsonValue(u"s").Type(), JsonType::String);
  EXPECT_EQ(JsonValue(Text(u"s")).Type(), JsonType::String);
  EXPECT_EQ(JsonValue(false).Type(), JsonType::Bool);
  EXPECT_EQ(JsonValue(7).Type(), JsonType::Number);
  EXPECT_EQ(JsonValue(JsonArray()).Type(), JsonType::Array);
  EXPECT_EQ(JsonValue(JsonObject()).Type(), JsonType::Object);

  const auto v = ParseJson(u"{\"list\":[\"a\",2,false],\"name\":\"n\",\"empty\":null}");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->Has(u"list"));
  EXPECT_FALSE(v->Has(u"List"));  // keys are case-sensitive
  EXPECT_EQ(v->Find(u"missing"), nullptr);
  // A member that holds null is found, with a pointer to a null value; only an absent key gives a
  // null pointer.
  ASSERT_NE(v->Find(u"empty"), nullptr);
  EXPECT_TRUE(v->Find(u"empty")->IsNull());
  EXPECT_EQ(v->Find(u"name")->String(), u"n");

  // A reference into the tree that v owns, so v has to outlive it.
  const JsonArray& list = v->Find(u"list")->Array();
  ASSERT_EQ(list.Size(), 3u);
  EXPECT_EQ(list[0].String(), u"a");
  EXPECT_EQ(list[1].Number(), 2.0);
  EXPECT_EQ(list[2].Type(), JsonType::Bool);

  std::vector<Text> keys;
  for (const auto& [key, member] : v->Object()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<Text>{u"empty", u"list", u"name"}));

  // Another kind reads as the empty content; nothing fails.
  const JsonValue& name = *v->Find(u"name");
  EXPECT_EQ(name.Number(), 0.0);
  EXPECT_FALSE(name.Bool());
  EXPECT_TRUE(name.Array().Empty());
  EXPECT_FALSE(name.Has(u"x"));
  EXPECT_EQ(name.Find(u"x"), nullptr);
  EXPECT_EQ(JsonValue(3).String(), u"");
}

TEST(JsonQueries, CopiesAreDeepAndMovesLeaveNull) {
  auto original = ParseJson(u"{\"a\":[1,{\"b\":\"c\"}]}");
  ASSERT_NE(original, nullptr);
  JsonValue copy = *original;
  // The change is made two levels below the root, where a copy that shared its children would
  // alter the original too. The chain does no null checks because the shape is known from the text
  // above.
  copy.MutableObject()->Find(u"a")->MutableArray()->Add(3);
  copy.MutableObject()->Set(u"z", true);
  EXPECT_EQ(Write(*original), R"({"a":[1,{"b":"c"}]})");
  EXPECT_EQ(Write(copy), R"({"a":[1,{"b":"c"},3],"z":true})");

  copy = *original;  // assignment replaces the whole tree
  // The copy had an extra item and the key "z"; both must be gone, not merged with the assigned
  // tree.
  EXPECT_EQ(Write(copy), Write(*original));

  JsonValue moved = std::move(*original);
  EXPECT_EQ(Write(moved), R"({"a":[1,{"b":"c"}]})");
  // A plain variant move would keep the object kind with an empty pointer inside, so null has to
  // be set on purpose.
  EXPECT_TRUE(original->IsNull());  // the moved-from state is defined
  EXPECT_EQ(JsonValue(u"s").MutableArray(), nullptr);
}

}  // namespace
}  // namespace vq
