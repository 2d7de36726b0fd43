// The local inventory file: a snapshot of every scanned program, written on each check to
// "LocalSoftwareInfo.xml" in the data folder and never read back.
#pragma once

#include <array>

#include "inventory/local_program.h"

namespace vq {

// The sixteen elements of one "SoftwareInfo" element, in the file's own order (which is not
// the field order of LocalProgram).
struct InventoryElement {
  const char* name;
  Text LocalProgram::*field;
};
extern const std::array<InventoryElement, 16> kInventoryElements;

}  // namespace vq
