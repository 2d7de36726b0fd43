// Our own reader of shell link (".lnk") files: the target path as the shell reports it. The
// file-system path of the target ID list decides; a link without one (or with a virtual
// target) falls back to its location information (local base path and common path suffix,
// ANSI or Unicode forms, or the network share). Pure,
// bounds-checked byte parsing over untrusted bytes, so the Windows build can check it against
// the system's own shell-link implementation.
#pragma once

#include <string_view>

#include "base/text.h"

namespace vq {

// The target path; empty when the link has no file-system target or is not a shell link. ANSI
// texts are read as Windows-1252.
Text ReadShortcutTarget(std::string_view link);

}  // namespace vq
