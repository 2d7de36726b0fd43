#include "platform/platform.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/version_block.h"

namespace vq {
namespace {

// Read and replaced without a lock, so install a bundle while no other thread uses it.
Platform g_platform;

class StdClock final : public Clock {
 public:
  std::int64_t NowSeconds() override {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }
  void SleepMs(int milliseconds) override {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

Platform& CurrentPlatform() { return g_platform; }
void InstallPlatform(const Platform& platform) { g_platform = platform; }

Clock& SystemClock() {
  static StdClock clock;
  return clock;
}

void RegTextFromBytes(std::string_view data, Text& out) {
  // The zero-filled buffer, read up to the first NUL code unit, into a text sized once.
  const auto unitAt = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                 (static_cast<unsigned char>(data[2 * i + 1]) << 8));
  };
  const std::size_t units = data.size() / 2;
  std::size_t length = 0;
  while (length < units && unitAt(length) != 0) ++length;
  out.resize(length);
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(out.data(), data.data(), 2 * length);  // the stored units are the text's own
  else
    for (std::size_t i = 0; i < length; ++i) out[i] = unitAt(i);
}

std::int32_t RegistryKey::QueryText(TextView name, std::size_t bufferBytes, Text& out) {
  RegValue value;
  const std::int32_t status = QueryValue(name, bufferBytes, value);
  if (status == reg::kSuccess) RegTextFromBytes(value.data, out);
  return status;
}

void RegistryKey::QueryTexts(const TextView* names, std::size_t count, std::size_t bufferBytes, Text* out) {
  for (std::size_t i = 0; i < count; ++i) QueryText(names[i], bufferBytes, out[i]);
}

Text ReadRegText(RegistryKey& key, TextView name, std::size_t bufferBytes) {
  Text text;
  if (key.QueryText(name, bufferBytes, text) != reg::kSuccess) return {};
  return text;
}

std::string RegTextBytes(TextView text) {
  std::string bytes;
  RegTextBytesInto(text, bytes);
  return bytes;
}

void RegTextBytesInto(TextView text, std::string& out) {
  out.resize(RegTextByteCount(text));
  WriteRegTextBytes(text, out.data());
}

void WriteRegTextBytes(TextView text, char* out) {
  if constexpr (std::endian::native == std::endian::little) {
    if (!text.empty()) std::memcpy(out, text.data(), 2 * text.size());
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      out[2 * i] = static_cast<char>(text[i] & 0xFF);
      out[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
  }
  out[2 * text.size()] = out[2 * text.size() + 1] = '\0';
}

std::vector<Text> SplitKeyPath(TextView path) {
  std::vector<Text> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == TextView::npos) end = path.size();
    // Skips empty names, so \A\\B gives A and B, and an empty path gives no parts.
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool VersionResource::QueryFileVersion(std::uint32_t& most, std::uint32_t& least) {
  const auto fixed = QueryBinary(u"\\");
  return fixed && FileVersionOfFixedInfo(*fixed, most, least);
}

}  // namespace vq
