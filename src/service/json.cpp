#include "service/json.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/utf.h"

namespace vq {

// ---- JsonValue -------------------------------------------------------------------------------

JsonValue::JsonValue() = default;
JsonValue::JsonValue(std::nullptr_t) {}
// The alternative is chosen by its index, the same number the accessors use: 1 text, 2 bool, 3
// number, 4 array, 5 object. Null holds none of these.
JsonValue::JsonValue(Text text) : value_(std::in_place_index<1>, std::move(text)) {}
JsonValue::JsonValue(const char16_t* text) : value_(std::in_place_index<1>, text) {}
JsonValue::JsonValue(JsonArray array)
    : value_(std::in_place_index<4>, std::make_unique<JsonArray>(std::move(array))) {}
JsonValue::JsonValue(JsonObject object)
    : value_(std::in_place_index<5>, std::make_unique<JsonObject>(std::move(object))) {}

// A deep copy: arrays and objects sit behind a unique_ptr, so they must be cloned, which comes
// back here for each child.
JsonValue::JsonValue(const JsonValue& other) {
  switch (other.Type()) {
    case JsonType::Null:
      break;
    case JsonType::String:
      value_.emplace<1>(other.String());
      break;
    case JsonType::Bool:
      value_.emplace<2>(other.Bool());
      break;
    case JsonType::Number:
      value_.emplace<3>(other.Number());
      break;
    case JsonType::Array:
      value_.emplace<4>(std::make_unique<JsonArray>(other.Array()));
      break;
    case JsonType::Object:
      value_.emplace<5>(std::make_unique<JsonObject>(other.Object()));
      break;
  }
}

// The exchange leaves the source Null. A plain move would leave it an array or object with an
// empty pointer, which Array() and Object() would then dereference.
JsonValue::JsonValue(JsonValue&& other) noexcept : value_(std::exchange(other.value_, {})) {}

JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) {
    // Copied in full before the old content goes, so `other` may be a child of this value, and a
    // failed allocation leaves this value unchanged.
    JsonValue copy(other);
    value_ = std::move(copy.value_);
  }
  return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  // The content is taken out of `other` first, so moving from a child of this value, or from
  // itself, works too.
  value_ = std::exchange(other.value_, {});
  return *this;
}

JsonValue::~JsonValue() = default;

const Text& JsonValue::String() const {
  static const Text kEmpty;
  const Text* text = std::get_if<1>(&value_);
  return text ? *text : kEmpty;
}

bool JsonValue::Bool() const {
  const bool* b = std::get_if<2>(&value_);
  return b && *b;
}

double JsonValue::Number() const {
  const double* d = std::get_if<3>(&value_);
  return d ? *d : 0.0;
}

const JsonArray& JsonValue::Array() const {
  // Shared by all values that are no array; being static, the reference stays valid however long
  // the caller keeps it.
  static const JsonArray kEmpty;
  const auto* array = std::get_if<4>(&value_);
  return array ? **array : kEmpty;
}

const JsonObject& JsonValue::Object() const {
  static const JsonObject kEmpty;
  const auto* object = std::get_if<5>(&value_);
  return object ? **object : kEmpty;
}

Text* JsonValue::MutableString() { return std::get_if<1>(&value_); }

// Gives nullptr for another type instead of the shared empty array, which must not be written to.
JsonArray* JsonValue::MutableArray() {
  auto* array = std::get_if<4>(&value_);
  return array ? array->get() : nullptr;
}

JsonObject* JsonValue::MutableObject() {
  auto* object = std::get_if<5>(&value_);
  return object ? object->get() : nullptr;
}

// A value that is no object reads as an empty one, so it has no members.
bool JsonValue::Has(TextView key) const { return Object().Has(key); }

const JsonValue* JsonValue::Find(TextView key) const { return Object().Find(key); }

const JsonValue* JsonObject::Find(TextView key) const {
  const auto it = members_.find(key);
  return it == members_.end() ? nullptr : &it->second;
}

JsonValue* JsonObject::Find(TextView key) {
  const auto it = members_.find(key);
  return it == members_.end() ? nullptr : &it->second;
}

// ---- Reader ----------------------------------------------------------------------------------

namespace {

constexpr bool IsJsonSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Recursive descent over one text, of UTF-16 code units or of UTF-8 bytes: outside strings
// JSON is ASCII, and a string's runs of plain characters are taken over (from UTF-8 as
// Utf8ToUtf16 decodes them; it resynchronises at every ASCII byte, so a run decodes as it does
// inside the whole text). Each Read* starts at the first character of its construct and on
// success leaves the position just after it; on failure the caller gives up on the whole text,
// so the position does not matter then.
template <typename Unit>
class Reader {
 public:
  using View = std::basic_string_view<Unit>;
  explicit Reader(View text) : text_(text) {}

  bool ReadWhole(JsonValue& out) {
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    if (!ReadValue(out, 0)) return false;
    SkipSpace();
    // Anything left after the value, as in "1 2", makes the whole text bad.
    return pos_ == text_.size();
  }

  // ReadWhole of one object, handing each member over instead of keeping it.
  template <typename Member>
  bool ReadWholeObject(Member member) {
    SkipSpace();
    if (Peek() != '{') return false;
    if (!ReadMembers(0, member)) return false;
    SkipSpace();
    return pos_ == text_.size();
  }

 private:
  static int UnitValue(Unit u) { return static_cast<int>(static_cast<std::make_unsigned_t<Unit>>(u)); }
  int Peek() const { return pos_ < text_.size() ? UnitValue(text_[pos_]) : kNoChar; }
  // A character a string takes as it is: no quote, no backslash, no control but the tab.
  static bool IsPlain(int c) { return c != '"' && c != '\\' && (c >= 32 || c == '\t'); }

  void SkipSpace() {
    while (IsJsonSpace(Peek())) ++pos_;
  }

  // `depth` is the number of arrays and objects around this value.
  bool ReadValue(JsonValue& out, int depth) {
    switch (Peek()) {
      case '"': {
        Text text;
        if (!ReadString(text)) return false;
        out = JsonValue(std::move(text));
        return true;
      }
      case '[':
        return ReadArray(out, depth);
      case '{':
        return ReadObject(out, depth);
      case 't':
      case 'T':
        return ReadWord(u"true", JsonValue(true), out);
      case 'f':
      case 'F':
        return ReadWord(u"false", JsonValue(false), out);
      case 'n':
      case 'N':
        return ReadWord(u"null", JsonValue(), out);
      default:
        if (Peek() == '-' || IsDigit(Peek())) return ReadNumber(out);
        return false;
    }
  }

  // `word` in lower case; the text may write it in any letter case.
  bool ReadWord(TextView word, JsonValue value, JsonValue& out) {
    for (const char16_t w : word) {
      const int c = Peek();
      // Each letter is tested in both cases on its own, so "tRuE" passes. The upper case letter
      // lies 32 below the lower one.
      if (c != w && c != w - ('a' - 'A')) return false;
      ++pos_;
    }
    out = std::move(value);
    return true;
  }

  bool ReadString(Text& out) {
    ++pos_;  // the opening quote
    out.reserve(out.size() + UnitsUpToTheQuote());  // a long string is not grown step by step
    for (;;) {
      const std::size_t run = pos_;
      while (pos_ < text_.size() && IsPlain(UnitValue(text_[pos_]))) ++pos_;
      if (pos_ > run) Append(out, text_.substr(run, pos_ - run));
      if (pos_ >= text_.size()) return false;
      const int c = UnitValue(text_[pos_++]);
      if (c == '"') return true;
      if (c != '\\' || !ReadEscape(out)) return false;
    }
  }

  // At most the code units of the string from here (each escape and each UTF-8 byte gives at
  // most one).
  std::size_t UnitsUpToTheQuote() const {
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '"') end += text_[end] == '\\' ? 2 : 1;
    return std::min(end, text_.size()) - pos_;
  }

  static void Append(Text& out, std::basic_string_view<char16_t> run) { out.append(run); }
  static void Append(Text& out, std::string_view run) { AppendUtf8ToUtf16(out, run); }

  // The escape after a backslash. \u gives one code unit; surrogates are not paired.
  bool ReadEscape(Text& out) {
    const int e = Peek();
    ++pos_;
    switch (e) {
      case '"':
      case '/':
      case '\\':
        out.push_back(static_cast<char16_t>(e));
        return true;
      case 'b':
        out.push_back(8);
        return true;
      case 'f':
        out.push_back(12);
        return true;
      case 'n':
        out.push_back(10);
        return true;
      case 'r':
        out.push_back(13);
        return true;
      case 't':
        out.push_back(9);
        return true;
      case 'u': {
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
          // Four hex digits are needed: 00fc builds 0, 0, 15 and then 15 * 16 + 12 = 252.
          const int digit = HexValue(Peek());
          if (digit < 0) return false;
          unit = unit * 16 + static_cast<unsigned>(digit);
          ++pos_;
        }
        out.push_back(static_cast<char16_t>(unit));
        return true;
      }
      default:
        return false;
    }
  }

  // The value is built digit by digit, not rounded correctly, so its last bits may differ from
  // the nearest double: the integer part, plus each fraction digit weighted by successive powers
  // of 0.1, then one multiplication or division by 10 per unit of the exponent, then the sign.
  bool ReadNumber(JsonValue& out) {
    const bool negative = Peek() == '-';
    if (negative) ++pos_;
    if (!IsDigit(Peek())) return false;
    double value = 0;
    if (Peek() == '0') {
      ++pos_;
    } else {
      while (IsDigit(Peek())) value = value * 10 + (text_[pos_++] - '0');
    }
    if (Peek() == '.') {
      ++pos_;
      if (!IsDigit(Peek())) return false;
      double fraction = 0;
      double weight = 0.1;
      while (IsDigit(Peek())) {
        fraction += (text_[pos_++] - '0') * weight;
        weight *= 0.1;
      }
      value += fraction;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      const bool down = Peek() == '-';
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!IsDigit(Peek())) return false;
      int units = 0;  // saturates
      for (; IsDigit(Peek()); ++pos_) units = units > (INT_MAX - 9) / 10 ? INT_MAX : units * 10 + (Peek() - '0');
      // Once the value is 0 or infinite, further steps cannot change it: stopping there keeps
      // an exponent like 1e999999999 from taking a billion steps.
      for (int i = 0; i < units && value != 0 && std::isfinite(value); ++i) {
        value = down ? value / 10 : value * 10;
      }
    }
    out = JsonValue(negative ? -value : value);
    return true;
  }

  bool ReadArray(JsonValue& out, int depth) {
    // Bounds the recursion, so deeply nested text fails instead of using up the stack. The
    // outermost array or object has depth 0, which allows kMaxJsonDepth levels in all.
    if (depth >= kMaxJsonDepth) return false;
    ++pos_;  // [
    JsonArray items;
    SkipSpace();
    // The empty array is settled here because the loop requires an item after the bracket and
    // after each comma; "[1,]" therefore fails.
    if (Peek() == ']') {
      ++pos_;
      out = JsonValue(std::move(items));
      return true;
    }
    for (;;) {
      JsonValue item;
      if (!ReadValue(item, depth + 1)) return false;
      items.Add(std::move(item));
      SkipSpace();
      if (Peek() == ']') break;
      if (Peek() != ',') return false;
      ++pos_;
      SkipSpace();
    }
    ++pos_;  // ]
    out = JsonValue(std::move(items));
    return true;
  }

  bool ReadObject(JsonValue& out, int depth) {
    JsonObject members;
    const auto keep = [&](Text& key, JsonValue& value) {
      members.Set(std::move(key), std::move(value));  // a repeated key replaces the earlier value
    };
    if (!ReadMembers(depth, keep)) return false;
    out = JsonValue(std::move(members));
    return true;
  }

  // At "{": the object's members, each handed to `member` as it is read.
  template <typename Member>
  bool ReadMembers(int depth, Member member) {
    if (depth >= kMaxJsonDepth) return false;
    ++pos_;  // {
    SkipSpace();
    if (Peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      Text key;
      if (Peek() != '"' || !ReadString(key)) return false;
      SkipSpace();
      if (Peek() != ':') return false;
      ++pos_;
      SkipSpace();
      JsonValue value;
      if (!ReadValue(value, depth + 1)) return false;
      member(key, value);
      SkipSpace();
      if (Peek() == '}') break;
      if (Peek() != ',') return false;
      ++pos_;
      SkipSpace();
    }
    ++pos_;  // }
    return true;
  }

  View text_;
  std::size_t pos_ = 0;
};

// ---- Writer ----------------------------------------------------------------------------------

void WriteString(TextView text, Text& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('"');
  for (const char16_t c : text) {
    switch (c) {
      case '"':
      case '/':
      case '\\':
        out.push_back('\\');
        // JSON does not require the escape for a slash, but allows it, and ReadEscape turns it
        // back.
        out.push_back(c);
        break;
      case 8:
        out.append(u"\\b");
        break;
      case 9:
        out.append(u"\\t");
        break;
      case 10:
        out.append(u"\\n");
        break;
      case 12:
        out.append(u"\\f");
        break;
      case 13:
        out.append(u"\\r");
        break;
      default:
        if (c >= 32 && c <= 126) {
          out.push_back(c);
        } else {
          out.append(u"\\u");
          // Four digits from the highest down: 252 gives 00FC. A character outside the basic plane
          // is two units and becomes two escapes, which the reader puts back one by one.
          for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
        }
    }
  }
  out.push_back('"');
}

// The %.15g form, made by the C++ library's own formatter so both builds agree to the digit.
void WriteNumber(double number, Text& out) {
  if (!std::isfinite(number)) {
    // JSON has no infinity or NaN; a number such as 1e999, which reads as infinite, is written as
    // null.
    out.append(u"null");
    return;
  }
  // Sign, 15 digits, point and a three-digit exponent with its sign take 22 characters, so the
  // result fits and its error code needs no check.
  char buffer[32];
  // Fifteen digits hide small errors in the last bits: 0.1 is written as 0.1, and a whole 12 as 12
  // without a point.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 15);
  for (const char* p = buffer; p != result.ptr; ++p) out.push_back(static_cast<char16_t>(*p));
}

// Recurses once per level of nesting, which for a parsed value is bounded by kMaxJsonDepth.
void Write(const JsonValue& value, Text& out) {
  switch (value.Type()) {
    case JsonType::Null:
      out.append(u"null");
      break;
    case JsonType::String:
      WriteString(value.String(), out);
      break;
    case JsonType::Bool:
      out.append(value.Bool() ? u"true" : u"false");
      break;
    case JsonType::Number:
      WriteNumber(value.Number(), out);
      break;
    case JsonType::Array: {
      out.push_back('[');
      bool first = true;
      for (const JsonValue& item : value.Array()) {
        if (!first) out.push_back(',');
        first = false;
        Write(item, out);
      }
      out.push_back(']');
      break;
    }
    case JsonType::Object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.Object()) {
        if (!first) out.push_back(',');
        first = false;
        WriteString(key, out);
        out.push_back(':');
        Write(member, out);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

std::unique_ptr<JsonValue> ParseJson(TextView text) noexcept {
  try {
    auto value = std::make_unique<JsonValue>();
    if (!Reader<char16_t>(text).ReadWhole(*value)) return nullptr;
    return value;
  } catch (const std::exception&) {  // out of memory on a huge text: no value, as for bad text
    return nullptr;
  }
}

std::unique_ptr<JsonValue> ParseJsonUtf8(std::string_view bytes) noexcept {
  try {
    auto value = std::make_unique<JsonValue>();
    if (!Reader<char>(bytes).ReadWhole(*value)) return nullptr;
    return value;
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool ReadJsonObjectMembers(TextView text, const std::function<void(Text& key, const JsonValue& value)>& member) noexcept {
  try {
    return Reader<char16_t>(text).ReadWholeObject([&](Text& key, JsonValue& value) { member(key, value); });
  } catch (...) {  // out of memory, or thrown by `member`
    return false;
  }
}

Text Stringify(const JsonValue& value) {
  Text out;
  Write(value, out);
  return out;
}

}  // namespace vq
