// Whether the machine's system is 64-bit and its short Windows name, from the platform's OS
// facts. Stateless: every call asks the platform again.
#pragma once

#include <string>

#include "base/text.h"

namespace vq {

// Sets `bitness` to "64bit" or "32bit" (left as passed when the version query fails) and
// returns the name ("Windows 7", "Windows unknown", or empty).
Text GetOsBitnessAndName(Text& bitness);

// The same texts in the 8-bit form the service query sends; they are plain ASCII.
std::string GetOsBitnessAndName(std::string& bitness);

}  // namespace vq
