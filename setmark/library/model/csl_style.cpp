/*
 * Turns CSL XML into CslStyle and CslLocale values and keeps the process-wide shared copies. Text
 * passes through parse_xml into a CslNode tree, and index_style then sets macro, citation and
 * bibliography pointers into that same tree. Styles given as text go through a UTF-8 check and a
 * memo keyed by the text's hash, while archive styles are built on first request under a mutex.
 * Malformed input comes back as an error string, but a built-in style that does not load throws
 * FatalError.
 */
#include "library/model/csl_style.hpp"

#include <mutex>
#include <unordered_map>

#include "library/foundations/aged_cache.hpp"
#include "library/loading/xml_reader.hpp"
#include "realize/sink.hpp"
#include "library/model/csl_archive.hpp"
#include "utils/fatal.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// Each salt is the first word hashed, so an identity made from an archive index and one made from
// a text start from different input.
constexpr std::uint64_t kBuiltinStyleSalt = 0x63736c2d6275696cull;  // "csl-buil"
constexpr std::uint64_t kBytesStyleSalt = 0x63736c2d62797465ull;    // "csl-byte"

// Text pieces between child elements are joined: "a", an element, then "c" gives the text "ac" and
// one child. Other node kinds, such as comments, are dropped.
CslNode to_node(const XmlNode& x) {
  CslNode n;
  n.name = x.name;
  n.attrs = x.attributes;
  for (const XmlNode& c : x.children) {
    if (c.kind == XmlNode::Kind::Element) n.children.push_back(to_node(c));
    else if (c.kind == XmlNode::Kind::Text) n.text += c.text;
  }
  return n;
}

const XmlNode* root_element(const XmlNode& doc) {
  for (const XmlNode& c : doc.children)
    if (c.kind == XmlNode::Kind::Element) return &c;
  return nullptr;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// Fills terms, dates and options from a <locale> node.
void read_locale(const CslNode& node, CslLocale& out) {
  if (const std::string* lang = node.attr("lang")) out.lang = *lang;
  for (const CslNode& part : node.children) {
    if (part.name == "terms") {
      for (const CslNode& t : part.children) {
        if (t.name != "term") continue;
        CslTerm term;
        // A term with a single but no multiple keeps an empty plural. A term without a single uses
        // its own text for both numbers.
        if (const CslNode* s = t.child("single")) {
          term.single = s->text;
          if (const CslNode* m = t.child("multiple")) term.multiple = m->text;
        } else {
          // The trimmed copy serves only to detect blank text. Other text is stored untrimmed, so
          // the spaces of a term like " and " survive.
          term.single = trimmed(t.text) == "" ? std::string() : t.text;
          term.multiple = term.single;
        }
        // A missing form is filed under "long", and a repeated name and form replaces the earlier
        // term.
        out.terms[{std::string(t.attr_or("name", "")), std::string(t.attr_or("form", "long"))}] = term;
      }
    } else if (part.name == "date") {
      out.dates[std::string(part.attr_or("form", "text"))] = part;
    } else if (part.name == "style-options") {
      if (const std::string* p = part.attr("punctuation-in-quote")) out.punctuation_in_quote = *p == "true";
      if (const std::string* p = part.attr("limit-ordinals-to-day-1")) out.limit_ordinals_to_day_1 = *p == "true";
    }
  }
}

// The stored pointers lead into s.root, so the root must be complete before this runs and must not
// be changed afterwards. Copying a CslStyle would leave the copy pointing into the source's tree.
void index_style(CslStyle& s) {
  s.note = s.root.attr_or("class", "in-text") == "note";
  s.default_locale = std::string(s.root.attr_or("default-locale", ""));
  for (const CslNode& c : s.root.children) {
    if (c.name == "macro") s.macros[std::string(c.attr_or("name", ""))] = &c;
    else if (c.name == "citation") s.citation = &c;
    else if (c.name == "bibliography") s.bibliography = &c;
    else if (c.name == "locale") {
      CslLocale l;
      read_locale(c, l);
      s.locales.push_back(std::move(l));
    } else if (c.name == "info") {
      if (const CslNode* t = c.child("title")) s.title = t->text;
    }
  }
}

// Leaves the hash at 0. Both callers set it before they share the style, each from its own kind of
// identity.
std::expected<std::shared_ptr<CslStyle>, std::string> parse_style_inner(std::string_view text) {
  auto doc = parse_xml(text);
  if (!doc) return std::unexpected(doc.error().text.empty() ? std::string("malformed XML") : doc.error().text);
  const XmlNode* root = root_element(*doc);
  if (!root || root->name != "style") return std::unexpected(std::string("the root element is not a style"));
  auto style = std::make_shared<CslStyle>();
  style->root = to_node(*root);
  // Tested before the citation check, so a dependent style is reported as such and not as lacking
  // a citation. csl_archive_style recognises this error by its leading word "dependent".
  if (const CslNode* info = style->root.child("info"))
    for (const CslNode& link : info->children)
      if (link.name == "link" && link.attr_or("rel", "") == "independent-parent")
        return std::unexpected("dependent styles are not supported (the parent is " +
                               std::string(link.attr_or("href", "unknown")) + ")");
  index_style(*style);
  if (!style->citation) return std::unexpected(std::string("the style has no citation element"));
  if (!style->citation->child("layout")) return std::unexpected(std::string("the citation has no layout"));
  return style;
}

}  // namespace

std::expected<std::shared_ptr<const CslStyle>, std::string> parse_csl_style(std::string_view text) {
  auto s = parse_style_inner(text);
  if (!s) return std::unexpected(s.error());
  Hasher128 h;
  h.write_u64(kBytesStyleSalt);
  // The identity follows the exact bytes of the text, so a change in whitespace alone gives
  // another input to the hash.
  h.write_u128(hash128_bytes(text));
  (*s)->hash = h.finish();
  return std::shared_ptr<const CslStyle>(std::move(*s));
}

std::expected<CslLocale, std::string> parse_csl_locale(std::string_view text) {
  auto doc = parse_xml(text);
  if (!doc) return std::unexpected(doc.error().text);
  const XmlNode* root = root_element(*doc);
  if (!root || root->name != "locale") return std::unexpected(std::string("the root element is not a locale"));
  CslLocale l;
  read_locale(to_node(*root), l);
  return l;
}

std::shared_ptr<const CslStyle> csl_archive_style(std::uint8_t index) {
  static std::mutex mutex;
  // The index is checked against the texts, not against this array, so the archive must hold no
  // more than 81 of them.
  static std::shared_ptr<const CslStyle> cache[81];
  auto texts = csl_archive_style_texts();
  if (index >= texts.size()) throw FatalError("no built-in citation style " + std::to_string(index));
  // Held while parsing, so two threads cannot build the same style twice. A throw releases the
  // lock and leaves the slot empty.
  std::lock_guard lock(mutex);
  if (!cache[index]) {
    auto s = parse_style_inner(texts[index]);
    if (!s) {
      if (s.error().starts_with("dependent"))
        throw FatalError("internal error: entered unreachable code: archive should not contain dependant styles");
      throw FatalError("built-in citation style " + std::to_string(index) + " does not load: " + s.error());
    }
    Hasher128 h;
    h.write_u64(kBuiltinStyleSalt);
    h.write_u64(index);
    (*s)->hash = h.finish();
    cache[index] = std::move(*s);
  }
  return cache[index];
}

std::expected<std::shared_ptr<const CslStyle>, std::string> load_csl_style_text(std::string_view text) {
  using Entry = std::expected<std::shared_ptr<const CslStyle>, std::string>;
  static auto* cache = new AgedCache<Entry>();
  return cache->get(hash128_bytes(text), [&] {
    // Errors are returned as values of the same Entry type, so a failing text is memoised like a
    // good one.
    Entry result = std::unexpected(std::string("file is not valid utf-8"));
    if (utf8::is_valid(text)) {
      auto parsed = parse_csl_style(text);
      result = parsed ? Entry(*parsed) : Entry(std::unexpected("failed to load CSL style (" + parsed.error() + ")"));
    }
    return result;
  });
}

const CslLocale& csl_archive_locale(std::string_view code) {
  static std::once_flag once;
  static std::vector<CslLocale>* locales = nullptr;
  std::call_once(once, [] {
    locales = new std::vector<CslLocale>();  // shared for the life of the process
    for (std::string_view text : csl_archive_locale_texts())
      if (auto l = parse_csl_locale(text)) locales->push_back(std::move(*l));
  });
  // Without a hyphen find gives npos and substr keeps the whole code, so "en" is its own language.
  std::string_view lang = code.substr(0, code.find('-'));
  const CslLocale* dialect = nullptr;
  const CslLocale* us = nullptr;
  for (const CslLocale& l : *locales) {
    if (l.lang == code) return l;
    if (!dialect && l.lang.substr(0, l.lang.find('-')) == lang) dialect = &l;
    if (l.lang == "en-US") us = &l;
  }
  // Primary dialects whose region is not the first in file order.
  static const std::pair<std::string_view, std::string_view> kPrimary[] = {
      {"de", "de-DE"}, {"en", "en-US"}, {"es", "es-ES"}, {"fr", "fr-FR"}, {"pt", "pt-PT"}, {"zh", "zh-CN"}};
  // Reached only when no locale matches the code exactly. A "de-CH" that the archive lacks gives
  // "de-DE" here, even if another German dialect comes first.
  for (auto [l, full] : kPrimary)
    if (l == lang)
      for (const CslLocale& c : *locales)
        if (c.lang == full) return c;
  if (dialect) return *dialect;
  if (!us) throw FatalError("the CSL locale en-US is not built in");
  return *us;
}

}  // namespace setmark
