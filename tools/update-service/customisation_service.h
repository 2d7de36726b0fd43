// The reference service's side of the customisation sync: the answers of
// "customize_results.php" (pull and push) and the results page, where a user sees the programs
// of the last report and chooses per offered version whether it is shown.
//
// The identifier in the page's address is the capability: whoever knows it sees and changes
// that user's choices, and nothing in a form selects another user.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "service_store.h"

namespace vq::service {

// What the page shows of a catalogue program.
struct CatalogueName {
  std::string sname;
  std::string shsv;
  std::string shbv;
};
// The programs of a catalogue file by "srid" (the first of each); empty when it does not parse.
std::map<std::string, CatalogueName> ReadCatalogueNames(const std::filesystem::path& catalogue);

// One offered version of a reported program, as the page lists it.
struct OfferedVersion {
  std::string srid;
  std::string name;
  std::string installed;
  std::string offered;
  bool beta = false;
  int state = 1;  // 1 shown, 2 this version hidden, 3 all versions hidden
};

// The user's view of the last report: the offered versions in report order (one program once),
// the programs without an update, whether beta versions are shown, and the bits per program.
struct ResultsView {
  std::vector<OfferedVersion> offered;
  std::vector<std::pair<std::string, std::string>> upToDate;  // name, installed version
  bool showBeta = true;
  std::map<std::string, int> bits;  // srid -> VisibilityBits, for every reported program
};
ResultsView BuildResultsView(const Report& report, const std::map<std::string, CatalogueName>& catalogue,
                             const Customisation& customisation);

// The page: plain HTML with its own style and no script or outside resource; every text from
// the report or catalogue escaped.
std::string RenderResultsPage(const ResultsView& view, const Report& report, bool saved);

// The bits and beta choice a submitted page form asks for. `field` gives a submitted field's
// value, or empty when it is missing. Choices that are missing or not 1, 2 or 3 keep the
// program's bits.
void ApplyPageForm(ResultsView& view, const std::function<std::string(const std::string&)>& field);

// The pull answer: "ot" 1 for a known user, "wc" 0 unless someone is watching the page, "dy" 1
// while page changes await delivery, and "data" with "hbv" ("0" or "1") and "cr", the text of
// an array of one-member objects mapping each program to its bits as a decimal text.
std::string PullAnswer(bool knownUser, bool watching, const Customisation& customisation, int reportHbv);

// A push document {"cr":[{ID:bits},...],"hbv":0|1}; false when it is not an object. Bits are
// numbers or decimal texts, kept to the six visibility bits; "hbv" is -1 when absent.
bool ParsePushDocument(const std::string& document, std::map<std::string, int>& bits, int& hbv);

std::string HtmlEscape(const std::string& text);

// A JSON number as an int: truncated and held to the range of int; not a number gives 0.
int ToInt(double number);

// The fields of an application/x-www-form-urlencoded body ("+" and %XX decoded); the first of
// a repeated name counts.
std::map<std::string, std::string> ParseFormBody(const std::string& body);

}  // namespace vq::service
