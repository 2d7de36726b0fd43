// The small JSON model the service exchanges are written in: a value tree on UTF-16 texts, a
// writer of compact, pure-ASCII text and a reader of whole texts.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/text.h"

namespace vq {

enum class JsonType { Null = 0, String = 1, Bool = 2, Number = 3, Array = 4, Object = 5 };

class JsonArray;
class JsonObject;

// One value. It owns its children: copying copies the whole tree, destroying it destroys the
// tree. A moved-from value is null.
class JsonValue {
 public:
  JsonValue();  // null
  JsonValue(std::nullptr_t);
  JsonValue(Text text);
  JsonValue(const char16_t* text);
  // Templates, so that neither a pointer nor an integer silently turns into a bool.
  template <std::same_as<bool> B>
  JsonValue(B value) : value_(std::in_place_index<2>, value) {}
  template <typename N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, char> &&
             !std::is_same_v<N, char16_t> && !std::is_same_v<N, char32_t> && !std::is_same_v<N, wchar_t>)
  JsonValue(N number) : value_(std::in_place_index<3>, static_cast<double>(number)) {}
  JsonValue(JsonArray array);
  JsonValue(JsonObject object);

  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  JsonType Type() const { return static_cast<JsonType>(value_.index()); }
  bool IsNull() const { return Type() == JsonType::Null; }

  // The content; a value of another kind reads as "", false, 0, an empty array or object.
  const Text& String() const;
  bool Bool() const;
  double Number() const;
  const JsonArray& Array() const;
  const JsonObject& Object() const;

  // For changing a tree in place; null when the value is of another kind.
  Text* MutableString();
  JsonArray* MutableArray();
  JsonObject* MutableObject();

  // Object members; false / null when this is not an object or has no such key.
  bool Has(TextView key) const;
  const JsonValue* Find(TextView key) const;

 private:
  // The alternatives are in the order of JsonType, so index() is the kind.
  std::variant<std::monostate, Text, bool, double, std::unique_ptr<JsonArray>, std::unique_ptr<JsonObject>>
      value_;
};

// Items in insertion order.
class JsonArray {
 public:
  using const_iterator = std::vector<JsonValue>::const_iterator;

  void Add(JsonValue item) { items_.push_back(std::move(item)); }
  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const JsonValue& operator[](std::size_t i) const { return items_[i]; }
  JsonValue& operator[](std::size_t i) { return items_[i]; }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  std::vector<JsonValue> items_;
};

// Members in ascending key order (UTF-16 code units); one per key.
class JsonObject {
 public:
  using Members = std::map<Text, JsonValue, std::less<>>;
  using const_iterator = Members::const_iterator;

  // Adds the member, or replaces the value of an existing key.
  void Set(Text key, JsonValue value) { members_.insert_or_assign(std::move(key), std::move(value)); }
  bool Has(TextView key) const { return members_.find(key) != members_.end(); }
  // Null when there is no such key.
  const JsonValue* Find(TextView key) const;
  JsonValue* Find(TextView key);
  std::size_t Size() const { return members_.size(); }
  bool Empty() const { return members_.empty(); }
  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }

 private:
  Members members_;
};

// Deepest nesting of arrays and objects the reader accepts. The service's texts are a few levels
// deep; the bound keeps a hostile text from exhausting the stack of the thread that reads it.
constexpr int kMaxJsonDepth = 512;

// The value that the whole text holds (white space around it allowed), or null when the text is
// not exactly one JSON value, or nests deeper than kMaxJsonDepth. Never throws.
std::unique_ptr<JsonValue> ParseJson(TextView text) noexcept;
// ParseJson of UTF-8 bytes as Utf8ToUtf16 decodes them, read as they are: a large answer is
// never widened whole beside its value.
std::unique_ptr<JsonValue> ParseJsonUtf8(std::string_view bytes) noexcept;

// ParseJson of a text that must hold one object, with each member handed to `member` (key and
// value) in text order as it is read instead of kept: a large object costs no tree. A repeated
// key is handed over again, where ParseJson keeps its last value. False, possibly after some
// members, when ParseJson would give no object. Never throws.
bool ReadJsonObjectMembers(TextView text, const std::function<void(Text& key, const JsonValue& value)>& member) noexcept;

// Compact text: no white space, members in key order, every code unit outside 32..126 escaped,
// numbers in the 15-digit general form ("null" when not finite). The same on every build.
Text Stringify(const JsonValue& value);

}  // namespace vq
