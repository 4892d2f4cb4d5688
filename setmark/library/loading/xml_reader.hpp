// The XML reader: a document tree from UTF-8 text, on expat. Entities declared in the
// document's own type declaration are expanded (with expat's amplification limit);
// external entities and external declaration subsets are never loaded.
#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/cow_string.hpp"

namespace setmark {

struct XmlNode {
  enum class Kind : std::uint8_t { Document, Element, Text, Comment, ProcessingInstruction };
  Kind kind = Kind::Document;
  std::string name;  // an element's local name (no prefix); a processing instruction's target
  std::string text;  // the text of a text node, comment or processing instruction
  // An element's attributes in document order: local name, value. Namespace
  // declarations are not attributes.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlNode> children;
};

struct XmlParseError {
  enum class Kind : std::uint8_t { ClosingTagMismatch, UnknownEntity, DuplicateAttribute, NoRootElement, Other };
  Kind kind = Kind::Other;
  std::string name;      // the closing tag found, the entity, or the attribute
  std::string expected;  // the open element's name, for a closing-tag mismatch
  std::uint64_t line = 0;  // 1-based
  std::string text;      // the reader's own description
};

// Elements nested deeper than this end the parse with an error.
inline constexpr std::size_t kXmlMaxDepth = 1024;

// The document node of the text (forced to UTF-8). Adjacent character data, CDATA and
// entity replacement text make one text node; whitespace is kept as it is.
std::expected<XmlNode, XmlParseError> parse_xml(std::string_view text);

// The message of a parse error of a format read as XML ("XML", "SVG").
CowString format_data_load_error(std::string_view format, const XmlParseError& error);

}  // namespace setmark
