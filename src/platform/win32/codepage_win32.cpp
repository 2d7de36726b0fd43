// The narrow form is the system ANSI code page; characters it lacks are replaced.
#include <windows.h>

#include "platform/codepage.h"

namespace vq {

std::string ToNarrow(TextView text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  // The first call, without a buffer, only asks for the size. The input length is explicit, so no
  // NUL is counted. If the call fails, the result is empty.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

Text FromNarrow(std::string_view bytes) {
  // The system call refuses a length of zero, so empty input is answered here.
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // Sized in UTF-16 units, which is what wchar_t holds on Windows.
  Text out(n > 0 ? n : 0, u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

}  // namespace vq
