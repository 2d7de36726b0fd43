// The check for a newer version of the program itself. The update service announces the newest
// version of a product at "version.php?product=NAME" as "version=..." and "url=..." lines. A
// newer version is only announced (the balloon, whose click opens its page): nothing is
// downloaded or run, whatever the "automatic" choice.
#pragma once

#include <optional>
#include <string_view>

#include "shell/velquist_dlg.h"

namespace vq {

// The notice when the service announces a version of `product` newer than `ownVersion`; none
// when it does not, or cannot be reached or understood.
std::optional<SelfUpdateNotice> SelfRefresh(TextView product, bool automatic, TextView ownVersion);

// The announcement's answer read: a version of digits and dots, and the address (empty when
// the answer gives none that is a web address). None when the answer holds no usable version.
struct ProgramAnnouncement {
  Text version, address;
};
std::optional<ProgramAnnouncement> ParseProgramAnnouncement(std::string_view body);

}  // namespace vq
