// The XML document service of the system: every XML file is read and written through it.
//
// Reading accepts UTF-8 (with or without BOM) and UTF-16 LE/BE with BOM. External entities and
// DTDs are never loaded; a DOCTYPE is skipped and entity references other than the five
// predefined ones and character references stay in the text as written.
// Writing gives UTF-8 without BOM, without declaration and without indentation, so the same
// content always gives the same bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.h"
#include "base/text.h"

namespace pugi {
struct xml_node_struct;
struct xml_parse_result;
}

namespace vq::xml {

class Element;

// The element children of an element, in document order. Comments, processing instructions
// and text are not elements and are skipped.
class ElementRange {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Element;

    iterator() = default;
    explicit iterator(pugi::xml_node_struct* node) : node_(node) {}
    Element operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return node_ == other.node_; }
    bool operator!=(const iterator& other) const { return node_ != other.node_; }

   private:
    pugi::xml_node_struct* node_ = nullptr;
  };

  explicit ElementRange(pugi::xml_node_struct* first) : first_(first) {}
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(); }

 private:
  pugi::xml_node_struct* first_ = nullptr;
};

// A handle to one element of a Document; valid while the document lives. A default-made
// handle is empty: it has no name, no text and no children, and appending to it does nothing.
class Element {
 public:
  Element() = default;
  explicit Element(pugi::xml_node_struct* node) : node_(node) {}

  explicit operator bool() const { return node_ != nullptr; }

  Text Name() const;
  // The name as the file has it (UTF-8), without making a text of it; valid while the
  // document lives.
  std::string_view NameBytes() const;
  // The text content: all character data inside the element, CDATA included, descendants
  // included, in document order; comments and processing instructions do not count. `<a>x</a>`
  // gives "x" and `<a>x<b>y</b></a>` gives "xy". White space is kept as written (" 1" stays
  // " 1"); a run of only white space between two pieces of markup is no text (`<a>x<!-- c -->
  // </a>` gives "x"), unless it is all the element holds (`<a> </a>` gives " ").
  Text GetText() const;

  ElementRange Children() const;
  // The first child element with exactly this name; empty when there is none.
  Element Child(TextView name) const;

  // The value of the attribute of this name; nothing when it is absent.
  std::optional<Text> Attribute(TextView name) const;

  // Appends a child element and returns it.
  Element AppendChild(TextView name);
  // Appends a child element holding `text` (none for an empty text) and returns it.
  Element AppendChild(TextView name, TextView text);
  // Replaces the element's content with `text`.
  void SetText(TextView text);

 private:
  pugi::xml_node_struct* node_ = nullptr;
};

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Replace the document with the file's content. False, with an empty document and a reason
  // in Error(), when the file cannot be read, is larger than `maxBytes`, or is not
  // well-formed XML with a root element.
  bool Load(const std::filesystem::path& path, std::size_t maxBytes = kDefaultReadLimit);
  bool Parse(std::string_view bytes);
  // The same, keeping `bytes` and parsing them where they are: no copy of a large file.
  bool ParseInPlace(std::string bytes);
  const std::string& Error() const { return error_; }

  // The document element; empty for an empty document.
  Element Root() const;
  // Starts the document over with a root element of this name and returns it.
  Element CreateRoot(TextView name);

  // The document as UTF-8 bytes: no BOM, no declaration, no indentation, no line breaks that
  // the content does not hold; an element without content is written `<a></a>`.
  std::string Serialize() const;
  // Writes Serialize() through the atomic writer; false when it could not be written, in which
  // case the previous file is unchanged.
  bool Save(const std::filesystem::path& path) const;

 private:
  bool Accept(const pugi::xml_parse_result& result);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace vq::xml
