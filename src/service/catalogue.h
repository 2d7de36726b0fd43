// The service catalogue: the programs the update service knows with their newest stable and
// beta versions, kept as "WebUpdate.xml" in the data folder and downloaded again only when the
// service announces a newer catalogue version.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/text.h"

namespace vq {

// The check's catalogue stage: asks "sf.php" for the current version and address, downloads the
// file when it is missing or older, and reads it into CatalogueList (empty when there is none).
// A failed download keeps the previous file and its version, so the next check tries again.
void RefreshCatalogue();

// One GET of `address`. Mode "Web": the body as text (UTF-8, passed through the narrow code
// page). Mode "XML": the body becomes the catalogue file, but only a complete 200 answer that
// is a catalogue replaces it; the result is then empty. Any failure gives empty text and
// changes nothing.
Text FetchCatalogueUrl(const Text& address, const Text& mode);

// The data folder followed by "WebUpdate"; empty when the data folder is unknown.
Text CatalogueFolder();
std::filesystem::path CatalogueFile();

// "UpdateVersion" (type 4) under "\\Vel Quist"; a missing value reads as 0.
std::uint32_t ReadCatalogueVersion();
void WriteCatalogueVersion(std::uint32_t version);

// Replaces CatalogueList with the file's programs; a file that does not parse is deleted.
void LoadCatalogue();

}  // namespace vq
