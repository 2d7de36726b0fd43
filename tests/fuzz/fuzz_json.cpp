// Reads bytes as a UTF-8 text. Whatever the reader accepts must be written as printable ASCII,
// and reading that again must give the same tree: the same kinds, keys, strings and bools, and
// numbers as close as the digit-by-digit reader and the 15-digit writer keep them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/utf.h"
#include "service/json.h"

namespace {

using vq::JsonType;
using vq::JsonValue;

// `b` is what became of the number `a` after writing and reading it again.
bool SameNumber(double a, double b) {
  if (a == b) return true;
  const double larger = std::fmax(std::fabs(a), std::fabs(b));
  if (larger < 1e-300) return true;  // subnormal range: the reader's repeated division loses digits
  if (std::isinf(b)) return std::fabs(a) >= 1e308;  // 15 digits can round past the largest double
  return std::fabs(a - b) <= 1e-12 * larger;
}

bool SameTree(const JsonValue& a, const JsonValue& b) {
  // An infinite number is written as null.
  if (a.Type() == JsonType::Number && !std::isfinite(a.Number())) return b.IsNull();
  if (a.Type() != b.Type()) return false;
  switch (a.Type()) {
    case JsonType::Null:
      return true;
    case JsonType::String:
      return a.String() == b.String();
    case JsonType::Bool:
      return a.Bool() == b.Bool();
    case JsonType::Number:
      return SameNumber(a.Number(), b.Number());
    case JsonType::Array: {
      if (a.Array().Size() != b.Array().Size()) return false;
      for (std::size_t i = 0; i < a.Array().Size(); ++i) {
        if (!SameTree(a.Array()[i], b.Array()[i])) return false;
      }
      return true;
    }
    case JsonType::Object: {
      if (a.Object().Size() != b.Object().Size()) return false;
      auto ib = b.Object().begin();
      for (const auto& [key, value] : a.Object()) {
        if (key != ib->first || !SameTree(value, ib->second)) return false;
        ++ib;
      }
      return true;
    }
  }
  return false;
}

[[noreturn]] void Fail(const char* what, const vq::Text& written) {
  std::fprintf(stderr, "%s: %s\n", what, vq::Utf16ToUtf8(written).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vq::Text text = vq::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto first = vq::ParseJson(text);
  if (!first) return 0;

  const vq::Text written = vq::Stringify(*first);
  for (const char16_t c : written) {
    if (c < 32 || c > 126) Fail("not printable ASCII", written);
  }
  const auto second = vq::ParseJson(written);
  if (!second) Fail("written text does not read back", written);
  if (!SameTree(*first, *second)) Fail("read back as another tree", written);
  return 0;
}
