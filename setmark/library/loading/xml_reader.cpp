/*
 * Builds an XmlNode tree by running expat over the text with callbacks that share one Builder as
 * user data. Start and end callbacks maintain a stack of open elements, and the others append
 * their nodes to its top. A callback that must refuse the input records a failure through
 * Builder::stop(), and parse_xml() prefers that over expat's own error. For expat's errors,
 * error_of() rescans the input near the reported position to recover the names that the message
 * needs.
 */
#include "library/loading/xml_reader.hpp"

// Debian's expat is built with document type support; its limit setters need this.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

namespace setmark {
namespace {

// Lets unique_ptr free the parser on each return path of parse_xml().
struct ParserDeleter {
  void operator()(XML_Parser p) const noexcept { XML_ParserFree(p); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

// The parser is created without namespace processing, so names arrive as written and the prefix is
// cut here: `svg:rect` gives `rect`.
std::string_view local_name(std::string_view qname) {
  std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool is_name_end(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/' || c == '=' || c == ';';
}

// The XML name that starts at `at`.
std::string_view name_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && !is_name_end(text[end])) ++end;
  return text.substr(at, end - at);
}

struct Builder {
  std::string_view input;
  XML_Parser parser = nullptr;
  XmlNode document;
  // Points into the children vectors of the tree. This holds because children are added only to
  // the innermost open element: a vector that could reallocate has no open element inside it.
  std::vector<XmlNode*> open;         // innermost last
  std::vector<std::string> open_names;  // qualified names as written
  bool saw_root = false;
  int doctype_depth = 0;
  std::vector<std::string> declared;  // general entities of the internal subset
  std::optional<XmlParseError> failure;

  // With nothing open, nodes go to the document itself, as for a comment before the root element.
  XmlNode& top() { return open.empty() ? document : *open.back(); }

  void stop(XmlParseError e) {
    // The first failure wins, since expat may still deliver some callbacks after XML_StopParser.
    if (failure) return;
    // Fills in the line while the parser still stands at the event, so callers pass 0.
    e.line = XML_GetCurrentLineNumber(parser);
    failure = std::move(e);
    XML_StopParser(parser, XML_FALSE);
  }
};

void on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto& b = *static_cast<Builder*>(data);
  // Checked before the push, so at most kXmlMaxDepth elements are open at once.
  if (b.open.size() >= kXmlMaxDepth) {
    b.stop({XmlParseError::Kind::Other, {}, {}, 0, "maximum nesting depth exceeded"});
    return;
  }
  b.saw_root = true;
  XmlNode node;
  node.kind = XmlNode::Kind::Element;
  node.name = std::string(local_name(name));
  // expat passes names and values alternately and ends the array with a null pointer, hence the
  // step of two.
  for (const XML_Char** a = attrs; *a; a += 2) {
    std::string_view qn = a[0];
    if (qn == "xmlns" || qn.starts_with("xmlns:")) continue;
    // Dropping prefixes means that `a:x` and `b:x` on one element are both stored as x.
    node.attributes.emplace_back(std::string(local_name(qn)), std::string(a[1]));
  }
  XmlNode& parent = b.top();
  parent.children.push_back(std::move(node));
  // The address is taken after the push, because growing the vector may have moved the earlier
  // children.
  b.open.push_back(&parent.children.back());
  b.open_names.emplace_back(name);
}

void on_end(void* data, const XML_Char*) {
  auto& b = *static_cast<Builder*>(data);
  if (b.open.empty()) return;
  b.open.pop_back();
  b.open_names.pop_back();
}

void on_text(void* data, const XML_Char* s, int len) {
  auto& b = *static_cast<Builder*>(data);
  XmlNode& parent = b.top();
  // expat may deliver one run of text in several calls, for instance at line breaks, entities and
  // chunk borders, so a call extends the preceding text node. In `a<!--c-->b` the comment
  // separates the two texts.
  if (parent.children.empty() || parent.children.back().kind != XmlNode::Kind::Text) {
    XmlNode t;
    t.kind = XmlNode::Kind::Text;
    parent.children.push_back(std::move(t));
  }
  parent.children.back().text.append(s, std::size_t(len));
}

void on_comment(void* data, const XML_Char* s) {
  auto& b = *static_cast<Builder*>(data);
  // Comments inside the document type declaration are reported as well, but they are not part of
  // the tree.
  if (b.doctype_depth > 0) return;
  XmlNode c;
  c.kind = XmlNode::Kind::Comment;
  c.text = s;
  b.top().children.push_back(std::move(c));
}

void on_pi(void* data, const XML_Char* target, const XML_Char* content) {
  auto& b = *static_cast<Builder*>(data);
  if (b.doctype_depth > 0) return;
  XmlNode p;
  p.kind = XmlNode::Kind::ProcessingInstruction;
  p.name = target;
  p.text = content ? content : "";
  b.top().children.push_back(std::move(p));
}

void on_doctype_start(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  ++static_cast<Builder*>(data)->doctype_depth;
}
void on_doctype_end(void* data) { --static_cast<Builder*>(data)->doctype_depth; }

void on_entity_decl(void* data, const XML_Char* name, int is_parameter, const XML_Char*, int, const XML_Char*,
                    const XML_Char*, const XML_Char*, const XML_Char*) {
  // Remembered so that undefined_entity() can pass over references that are declared. Parameter
  // entities are left out because they are not referenced with `&`.
  if (!is_parameter) static_cast<Builder*>(data)->declared.emplace_back(name);
}

// An entity that no declaration read defines (possible when the document names an
// external subset, which is never loaded).
void on_skipped(void* data, const XML_Char* name, int is_parameter) {
  if (is_parameter) return;
  auto& b = *static_cast<Builder*>(data);
  b.stop({XmlParseError::Kind::UnknownEntity, name, {}, 0, {}});
}

int on_external(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  auto& b = *static_cast<Builder*>(XML_GetUserData(parser));
  // The recorded failure replaces the general error that expat raises when this handler returns an
  // error status.
  b.stop({XmlParseError::Kind::Other, {}, {}, 0, "external entities are not loaded"});
  return XML_STATUS_ERROR;
}

bool is_predefined_entity(std::string_view n) {
  return n == "lt" || n == "gt" || n == "amp" || n == "apos" || n == "quot" || n.starts_with('#');
}

// The first attribute named twice in the start tag around `at`.
std::optional<std::string> duplicate_attribute(std::string_view text, std::size_t at) {
  // Finds the start of the tag by searching backwards from the error position. The text must not
  // be empty, or size() - 1 would wrap around; error_of() checks that.
  std::size_t lt = text.rfind('<', std::min(at, text.size() - 1));
  if (lt == std::string_view::npos) return std::nullopt;
  // Steps over the element name. For `<a x="1" x="2">` the loop then records the first x, jumps
  // past its quoted value and returns at the second.
  std::size_t i = lt + 1 + name_at(text, lt + 1).size();
  std::vector<std::string_view> seen;
  auto skip_ws = [&] { while (i < text.size() && is_name_end(text[i]) && text[i] != '>' && text[i] != '=' && text[i] != '/') ++i; };
  while (i < text.size()) {
    skip_ws();
    if (i >= text.size() || text[i] == '>' || text[i] == '/') break;
    std::string_view n = name_at(text, i);
    if (n.empty()) break;
    if (std::find(seen.begin(), seen.end(), n) != seen.end()) return std::string(n);
    seen.push_back(n);
    i += n.size();
    skip_ws();
    if (i >= text.size() || text[i] != '=') break;
    ++i;
    skip_ws();
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) break;
    // Jumping to the matching quote keeps names or `>` inside a value from being taken for markup.
    std::size_t close = text.find(text[i], i + 1);
    if (close == std::string_view::npos) break;
    i = close + 1;
  }
  return std::nullopt;
}

// The first undeclared entity referenced at or after `at`.
std::optional<std::string> undefined_entity(std::string_view text, std::size_t at,
                                            const std::vector<std::string>& declared) {
  for (std::size_t amp = text.find('&', at); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
    std::string_view n = name_at(text, amp + 1);
    if (!is_predefined_entity(n) && std::find(declared.begin(), declared.end(), n) == declared.end())
      return std::string(n);
  }
  return std::nullopt;
}

XmlParseError error_of(Builder& b) {
  XML_Parser p = b.parser;
  XML_Error code = XML_GetErrorCode(p);
  XmlParseError e;
  e.line = XML_GetCurrentLineNumber(p);
  e.text = XML_ErrorString(code) ? XML_ErrorString(code) : "unknown error";
  XML_Index index = XML_GetCurrentByteIndex(p);
  // expat reports -1 when it has no position; the clamp keeps the offset usable for the substr and
  // find calls.
  std::size_t at = index < 0 ? 0 : std::min<std::size_t>(std::size_t(index), b.input.size());
  switch (code) {
    case XML_ERROR_TAG_MISMATCH:
      // expat points at the name of the closing tag.
      if (!b.open_names.empty() && at >= 2 && b.input.substr(at - 2).starts_with("</")) {
        e.kind = XmlParseError::Kind::ClosingTagMismatch;
        e.name = std::string(name_at(b.input, at));
        e.expected = b.open_names.back();
      }
      break;
    case XML_ERROR_UNDEFINED_ENTITY:
      if (auto n = undefined_entity(b.input, at, b.declared)) {
        e.kind = XmlParseError::Kind::UnknownEntity;
        e.name = *n;
      }
      break;
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
      if (!b.input.empty())
        if (auto n = duplicate_attribute(b.input, at)) {
          e.kind = XmlParseError::Kind::DuplicateAttribute;
          e.name = *n;
        }
      break;
    case XML_ERROR_NO_ELEMENTS:
      // Set when no start tag was seen, so empty input is reported as a missing root.
      if (!b.saw_root) e.kind = XmlParseError::Kind::NoRootElement;
      break;
    default: break;
  }
  return e;
}

}  // namespace

std::expected<XmlNode, XmlParseError> parse_xml(std::string_view text) {
  // Naming the encoding here overrides any encoding declaration in the document.
  ParserPtr parser(XML_ParserCreate("UTF-8"));
  if (!parser) return std::unexpected(XmlParseError{XmlParseError::Kind::Other, {}, {}, 0, "out of memory"});
  Builder b;
  b.input = text;
  b.parser = parser.get();
  XML_Parser p = parser.get();
  // The callbacks reach b through this raw pointer, so it has to stay in place until parsing ends.
  XML_SetUserData(p, &b);
  XML_SetElementHandler(p, on_start, on_end);
  XML_SetCharacterDataHandler(p, on_text);
  XML_SetCommentHandler(p, on_comment);
  XML_SetProcessingInstructionHandler(p, on_pi);
  XML_SetDoctypeDeclHandler(p, on_doctype_start, on_doctype_end);
  XML_SetEntityDeclHandler(p, on_entity_decl);
  XML_SetSkippedEntityHandler(p, on_skipped);
  XML_SetExternalEntityRefHandler(p, on_external);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  // Entity expansion may make the output at most 100 times the input, counted from
  // the first megabyte of expansion on.
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, 100.0f);
  XML_SetBillionLaughsAttackProtectionActivationThreshold(p, 1u << 20);

  // XML_Parse takes its length as an int, so large text is fed in pieces of 16 MiB: 20 MiB goes in
  // as 16 and then 4, with the final flag on the second.
  constexpr std::size_t kChunk = std::size_t(1) << 24;
  std::size_t pos = 0;
  // The body runs once even for empty text, so expat sees a final call and can report the missing
  // root.
  do {
    std::size_t n = std::min(kChunk, text.size() - pos);
    bool last = pos + n == text.size();
    if (XML_Parse(p, text.data() + pos, int(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      if (b.failure) return std::unexpected(std::move(*b.failure));
      return std::unexpected(error_of(b));
    }
    pos += n;
  } while (pos < text.size());
  if (b.failure) return std::unexpected(std::move(*b.failure));
  return std::move(b.document);
}

CowString format_data_load_error(std::string_view format, const XmlParseError& e) {
  using K = XmlParseError::Kind;
  switch (e.kind) {
    case K::ClosingTagMismatch:
      return CowString(fmt::format("failed to parse {} (found closing tag '{}' instead of '{}' in line {})",
                                   format, e.name, e.expected, e.line));
    case K::UnknownEntity:
      return CowString(fmt::format("failed to parse {} (unknown entity '{}' in line {})", format, e.name, e.line));
    case K::DuplicateAttribute:
      return CowString(fmt::format("failed to parse {} (duplicate attribute '{}' in line {})", format, e.name, e.line));
    case K::NoRootElement: return CowString(fmt::format("failed to parse {} (missing root node)", format));
    case K::Other: break;
  }
  // For the remaining errors the message carries the description but no line.
  return CowString(fmt::format("failed to parse {} ({})", format, e.text));
}

}  // namespace setmark
