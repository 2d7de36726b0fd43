// Reading the catalogue's bytes into CatalogueEntry records.
//
// Two readers give the same result. The direct reader builds the entries from the bytes as it
// scans them, with no document tree; it covers the documents the catalogue is (UTF-8 elements,
// attributes, text with the five predefined entities and character references, comments, an
// XML declaration) and gives up on anything else. The document reader then decides, so a
// construct the direct reader does not know never changes a result: it only costs time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "base/xml.h"
#include "pipeline/update_records.h"

namespace vq {

// What decides whether a document is a catalogue (see IsCatalogue).
struct CatalogueShape {
  std::optional<Text> count;   // the document element's first "count" attribute
  std::size_t programs = 0;    // its element children
  bool named = false;          // one of them has a "srid" and a "sname" child element
};

struct CatalogueRead {
  std::vector<CatalogueEntry> entries;  // one per program element, in document order
  CatalogueShape shape;
};

// Judged by the programs, whatever the root is named: at least one has a "srid" and a "sname"
// (what no error page has). A root that declares count="N" must hold N programs; count="0" is
// an empty catalogue.
bool IsCatalogue(const CatalogueShape& shape);

// The direct reader: nothing when the bytes are outside what it covers, malformed ones included.
std::optional<CatalogueRead> ReadCatalogueDirect(std::string_view bytes);
// The document reader, over a parsed document.
CatalogueRead ReadCatalogueDocument(const xml::Document& doc);

// The direct reader, else a parse of the document; nothing when the bytes are not well-formed
// XML. The bytes are let go of before it returns.
std::optional<CatalogueRead> ReadCatalogue(std::string bytes);

// ReadCatalogue of a file within `maxBytes`, which the direct reader takes in pieces, so the
// file is never held whole beside its entries unless the document reader has to decide.
struct CatalogueFileRead {
  ReadStatus status = ReadStatus::kMissing;  // as ReadWholeFile gives it; `read` only with kOk
  std::optional<CatalogueRead> read;         // nothing when the file is not well-formed XML
  bool direct = false;                       // the direct reader read it, in pieces
};
// `window`: the size of the direct reader's window onto the file; 0 for the usual one.
CatalogueFileRead ReadCatalogueFile(const std::filesystem::path& file, std::size_t maxBytes, std::size_t window = 0);

}  // namespace vq
