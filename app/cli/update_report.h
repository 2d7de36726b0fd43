// How the commands print a check's outcome and the offered updates, as text or as JSON.
#pragma once

#include <string>
#include <vector>

#include "pipeline/update_records.h"

namespace vq::cli {

struct UpdateReport {
  Text summary;  // the summary line of the main window
  int total = 0, stable = 0, beta = 0;
  Text resultsUrl;
  std::vector<UpdateResult> updates;  // State says how each is shown
  bool serviceFailed = false;         // `summary` then says what failed instead of a count
  bool notStored = false;             // the outcome could not be saved (the problems say what)
  std::vector<std::string> problems;  // what failed during the check, in English
};

// "shown", "this version hidden", "all versions hidden".
std::string VisibilityName(int state);
std::string ReportText(const UpdateReport& report);
std::string ReportJson(const UpdateReport& report);

}  // namespace vq::cli
