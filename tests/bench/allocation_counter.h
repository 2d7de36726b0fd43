// Counts what the program holds through operator new (every C++ container; not what C code
// takes with malloc, as the XML parser's nodes), so that a benchmark can report the peak
// memory of one run beside its time.
#pragma once

#include <cstddef>

namespace vq::bench {

// Starts a new peak from what is held now.
void ResetPeak();
// The most bytes held at once since the last ResetPeak, less what was held then.
std::size_t PeakBytes();

}  // namespace vq::bench
