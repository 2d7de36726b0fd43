// The rule file's refresh from the update service: the offer ("ini_request.php"), the download,
// and the load into the process-wide rule set.
#pragma once

#include <functional>

#include "base/text.h"

namespace vq {

enum class FetchMode {
  Web,  // the answer is returned as text
  Ini,  // the answer replaces the rule file; the result is empty
};

// One GET request. Any failure (an address that is not http(s), no answer, a status other
// than 200) gives the empty text. In Ini mode the rule file is replaced only by a complete
// answer, atomically; a failed write goes to the rule-file notice and keeps the old file.
Text FetchUrl(TextView url, FetchMode mode);

// Offers the service our rule file's version, downloads a newer file when one is offered, and
// loads the file into the process-wide rule set. Without a file the rule set stays as it was;
// a file that cannot be read (or is refused) keeps it too and goes to the rule-file notice.
void LoadRuleFile();

// The failures the rule download shows to the user: the downloaded file cannot be saved, or the
// rule file cannot be read.
// The default writes one line on stderr; the Windows front end installs its message box.
void SetRuleFileNotice(std::function<void(const Text& message)> notice);

}  // namespace vq
