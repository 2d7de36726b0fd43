#include "base/xml.h"

#include <optional>

#include <pugixml.hpp>

#include "base/files.h"
#include "base/utf.h"

namespace vq::xml {
namespace {

// Whitespace-only text is kept when it is all an element holds, so `<a> </a>` reads back " ".
// An element's first text is kept in the element itself, not in a node of its own: that
// halves the nodes of a file of short fields (the catalogue); see IsKeptOnlyByEmbedding for
// the one node this adds. The defaults already leave DOCTYPE and external entities alone.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
constexpr unsigned kFormatOptions = pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags;

pugi::xml_node NodeOf(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

// A null node gives null, which is also the end iterator's value, so running out of siblings ends
// a range.
pugi::xml_node_struct* ElementAtOrAfter(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node.internal_object();
}

bool IsCharacterData(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

bool IsBlank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  return true;
}

// The parser keeps white space that runs up to an end tag when the element has no child node
// yet. A text kept in the element itself is no child node, so `<a>x<!-- c -->\n</a>` keeps the
// "\n" as the element's only child, where without embedding it would follow the child "x" and
// be dropped. Such a node is not part of the element's text.
bool IsKeptOnlyByEmbedding(const pugi::xml_node& node) {
  const pugi::xml_node parent = node.parent();
  return node.type() == pugi::node_pcdata && *parent.value() && parent.type() == pugi::node_element &&
         !node.previous_sibling() && !node.next_sibling() && IsBlank(node.value());
}

std::string ToUtf8(TextView text) { return Utf16ToUtf8(text); }

// Character data as XML 1.0 allows it: the control characters other than tab, line feed and
// carriage return, U+FFFE and U+FFFF become U+FFFD (unpaired surrogates do in the UTF-8
// conversion). A reference such as "&#1;" would make the whole file unreadable.
std::string CharacterData(TextView text) {
  Text allowed(text);
  for (char16_t& c : allowed)
    if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
  return Utf16ToUtf8(allowed);
}

}  // namespace

Element ElementRange::iterator::operator*() const { return Element(node_); }

ElementRange::iterator& ElementRange::iterator::operator++() {
  node_ = ElementAtOrAfter(NodeOf(node_).next_sibling());
  return *this;
}

Text Element::Name() const { return node_ ? Utf8ToUtf16(NodeOf(node_).name()) : Text(); }

std::string_view Element::NameBytes() const { return node_ ? std::string_view(NodeOf(node_).name()) : std::string_view(); }

Text Element::GetText() const {
  const pugi::xml_node self = NodeOf(node_);
  if (!self) return {};
  // An element's value is the text it holds before any child (see kParseOptions).
  const char* own = self.value();
  const pugi::xml_node first = self.first_child();
  if (!first || IsKeptOnlyByEmbedding(first)) return Utf8ToUtf16(own);
  if (!*own && !first.next_sibling() && IsCharacterData(first)) return Utf8ToUtf16(first.value());

  // Walk the subtree without recursion, so a deeply nested file cannot exhaust the stack.
  std::string bytes = own;
  pugi::xml_node node = first;
  while (node && node != self) {
    if (node.type() == pugi::node_element || (IsCharacterData(node) && !IsKeptOnlyByEmbedding(node)))
      bytes += node.value();
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != self && !node.next_sibling()) node = node.parent();
    if (node != self) node = node.next_sibling();
  }
  return Utf8ToUtf16(bytes);
}

ElementRange Element::Children() const {
  return ElementRange(node_ ? ElementAtOrAfter(NodeOf(node_).first_child()) : nullptr);
}

// A missing child gives an empty Element, so calls can be chained without a check at each step.
Element Element::Child(TextView name) const {
  if (!node_) return {};
  return Element(NodeOf(node_).child(ToUtf8(name).c_str()).internal_object());
}

std::optional<Text> Element::Attribute(TextView name) const {
  if (!node_) return std::nullopt;
  const pugi::xml_attribute attribute = NodeOf(node_).attribute(ToUtf8(name).c_str());
  if (!attribute) return std::nullopt;
  return Utf8ToUtf16(attribute.value());
}

Element Element::AppendChild(TextView name) {
  if (!node_) return {};
  return Element(NodeOf(node_).append_child(ToUtf8(name).c_str()).internal_object());
}

Element Element::AppendChild(TextView name, TextView text) {
  Element child = AppendChild(name);
  child.SetText(text);
  return child;
}

void Element::SetText(TextView text) {
  pugi::xml_node self = NodeOf(node_);
  if (!self) return;
  while (self.first_child()) self.remove_child(self.first_child());
  if (*self.value()) self.text().set("");  // a text the parser kept in the element itself
  if (text.empty()) return;
  const std::string bytes = CharacterData(text);
  self.append_child(pugi::node_pcdata).set_value(bytes.data(), bytes.size());
}

struct Document::Impl {
  pugi::xml_document doc;
  std::string buffer;  // the bytes an in-place parse left the document's texts in
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;
// Only the Impl pointer moves, so the tree stays in place and Elements taken earlier remain valid.
// The moved-from Document has no Impl and may only be destroyed or assigned to.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::Load(const std::filesystem::path& path, std::size_t maxBytes) {
  const std::optional<std::string> bytes = ReadFileBytes(path, maxBytes);
  if (!bytes) {
    impl_->doc.reset();
    impl_->buffer = std::string();
    error_ = "cannot read the file";
    return false;
  }
  return ParseInPlace(std::move(*bytes));
}

bool Document::Parse(std::string_view bytes) {
  impl_->buffer = std::string();
  return Accept(impl_->doc.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto));
}

bool Document::ParseInPlace(std::string bytes) {
  impl_->doc.reset();
  impl_->buffer = std::move(bytes);
  // The in-place parser takes the buffer's last character for its end mark; without a NUL of our
  // own a document cut off after "<" fails here but reads with Parse. Two bytes, so a UTF-16
  // buffer stays whole code units.
  impl_->buffer.append(2, '\0');
  return Accept(impl_->doc.load_buffer_inplace(impl_->buffer.data(), impl_->buffer.size(), kParseOptions,
                                               pugi::encoding_auto));
}

bool Document::Accept(const pugi::xml_parse_result& result) {
  if (!result) {
    impl_->doc.reset();
    impl_->buffer = std::string();
    error_ = std::string(result.description()) + " at offset " + std::to_string(result.offset);
    return false;
  }
  // The parser accepts a sequence of top-level elements; a document has exactly one.
  if (ElementAtOrAfter(impl_->doc.document_element().next_sibling())) {
    impl_->doc.reset();
    impl_->buffer = std::string();
    error_ = "more than one root element";
    return false;
  }
  error_.clear();
  return true;
}

Element Document::Root() const { return Element(impl_->doc.document_element().internal_object()); }

Element Document::CreateRoot(TextView name) {
  impl_->doc.reset();
  impl_->buffer = std::string();
  error_.clear();
  return Element(impl_->doc.append_child(ToUtf8(name).c_str()).internal_object());
}

std::string Document::Serialize() const {
  struct StringWriter final : pugi::xml_writer {
    std::string bytes;
    // pugixml may deliver the output in several chunks, so each is appended.
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
  } writer;
  impl_->doc.save(writer, PUGIXML_TEXT(""), kFormatOptions, pugi::encoding_utf8);
  return std::move(writer.bytes);
}

bool Document::Save(const std::filesystem::path& path) const {
  // Written as the writer makes it (it hands over a few KiB at a time): the text of a large
  // document is never held whole beside its tree.
  struct FileWriter final : pugi::xml_writer {
    explicit FileWriter(const std::filesystem::path& path) : file(path) {}
    void write(const void* data, size_t size) override { file.Write({static_cast<const char*>(data), size}); }
    AtomicFileWriter file;
  };
  try {
    FileWriter writer(path);
    impl_->doc.save(writer, PUGIXML_TEXT(""), kFormatOptions, pugi::encoding_utf8);
    return writer.file.Commit();
  } catch (...) {
    return false;
  }
}

}  // namespace vq::xml
