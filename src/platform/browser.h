// Opening a web address in the user's default browser (the results page, the download site).
// Windows: through the shell. Linux: xdg-open, started directly, never through a shell.
// Anything but an http or https address with a plain host (base/url.h) is refused, so an
// address from outside can never start a program or open a file.
#pragma once

#include "base/text.h"

namespace vq {

class Browser {
 public:
  virtual ~Browser() = default;
  // True when the system took the address; false when it was refused or could not be handed on.
  virtual bool OpenUrl(TextView address) = 0;
};

// The backend of this build.
Browser& NativeBrowser();

}  // namespace vq
