/*
 * Resolves settings left on auto or unset into concrete values at show time. Most of it rests on
 * the language and region read from the style chain, which select localised terms and the caption
 * separator; the rest picks a figure's kind from its body and a term list's spacing from the
 * paragraph. Elements are reached through the element table by name and compared by the address of
 * their record, so they must be registered before these functions are used.
 */
#include "library/model/show_defaults.hpp"

#include <cmath>

#include "library/foundations/content_cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/text/lang.hpp"
#include "library/foundations/length_bindings.hpp"
#include "utils/fatal.hpp"

namespace setmark {

// The text language and region in force (English without a text element).
std::pair<Lang, std::optional<Region>> text_lang_region(const StyleCascade& chain) {
  std::pair<Lang, std::optional<Region>> out{kEnglish, std::nullopt};
  const TableElementKind* text = table_element_kind("global", "text");
  if (!text || !text->record->field_from_styles) return out;
  // An unknown field, an unset value and none are all reported as nothing, so the caller keeps its
  // default for that part. Language and region are independent: one can be set without the other.
  auto read = [&](std::string_view name) -> std::optional<ScriptValue> {
    auto id = text->field(name);
    if (!id) return std::nullopt;
    auto v = text->record->field_from_styles(*id, chain);
    if (!v || v->is<NoneValue>()) return std::nullopt;
    return std::move(*v);
  };
  if (auto v = read("lang"))
    if (auto lang = cast_lang(std::move(*v))) out.first = *lang;
  if (auto v = read("region"))
    if (auto region = cast_region(std::move(*v))) out.second = *region;
  return out;
}

namespace {

std::optional<Content> localized_title(std::string_view term, const ScriptValue& title, const StyleCascade& chain,
                                       Span span) {
  // Only none and content are told apart; whatever else arrives is treated as auto and gets the
  // localised term.
  if (title.is<NoneValue>()) return std::nullopt;
  if (const Content* c = title.get_if<Content>()) return *c;
  auto make = content_makers().text;
  invariant(make != nullptr, "text content is not available");
  Content text = make(localized_term_of_chain(term, chain));
  text.span = span;
  return text;
}

const ElementRecord* record_of(std::string_view owner, std::string_view name) {
  const TableElementKind* kind = table_element_kind(owner, name);
  return kind ? kind->record : nullptr;
}

}  // namespace

Str localized_term_of_chain(std::string_view term, const StyleCascade& chain) {
  auto [lang, region] = text_lang_region(chain);
  return Str(localized_term(lang, region, term));
}

Content caption_separator(const Content& caption, const StyleCascade& chain) {
  const TableElementKind* kind = table_element_kind("elem:figure", "caption");
  invariant(kind != nullptr, "the caption element is described");
  const ScriptValue* own = kind->get(caption, "separator");
  // A separator stored on the caption hides the chain's even when it is auto: the language default
  // then applies, not content set in the chain.
  ScriptValue set = own ? *own : kind->in_chain(*kind->field("separator"), chain);
  if (const Content* c = set.get_if<Content>()) return *c;
  Lang lang = text_lang_region(chain).first;
  // The count is checked as well as the letters, so a three-letter code such as `fro` is not taken
  // for `fr`.
  auto is = [&](const char* code) { return lang.count == 2 && lang.code[0] == code[0] && lang.code[1] == code[1]; };
  std::string_view text = is("zh") ? "\u2003" : is("fr") ? ".\u00a0\u2013 " : is("ru") ? ". " : ": ";
  auto make = content_makers().text;
  invariant(make != nullptr, "text content is not available");
  return make(Str(text));
}

std::optional<Content> localized_title_bibliography(const ScriptValue& title, const StyleCascade& chain, Span span) {
  return localized_title("bibliography", title, chain, span);
}
std::optional<Content> localized_title_outline(const ScriptValue& title, const StyleCascade& chain, Span span) {
  return localized_title("outline", title, chain, span);
}

std::optional<Str> element_local_name(const ElementRecord& record, const StyleCascade& chain) {
  struct Named {
    std::string_view owner, name, term;
  };
  // Pairs an element with the term to look up. The two differ for an image, which prints the word
  // for a figure.
  static constexpr Named kNamed[] = {{"math", "equation", "equation"}, {"global", "table", "table"},
                                     {"global", "bibliography", "bibliography"}, {"global", "outline", "outline"},
                                     {"global", "raw", "raw"}, {"global", "heading", "heading"},
                                     {"global", "image", "figure"}};
  for (const Named& n : kNamed)
    if (record_of(n.owner, n.name) == &record) return localized_term_of_chain(n.term, chain);
  return std::nullopt;
}

bool has_figure_kind(const Content& c) {
  // Filled on the first call and kept. An element not registered by then stays null and is skipped
  // from then on, so registration has to come first.
  static const ElementRecord* const kinds[] = {record_of("global", "table"), record_of("global", "image"),
                                               record_of("global", "raw")};
  const ElementRecord* record = &content_element_data(c);
  for (const ElementRecord* kind : kinds)
    if (kind && record == kind) return true;
  return false;
}

ScriptValue figure_kind_or_default(const ScriptValue& kind, const Content& body) {
  if (!kind.is<AutoValue>()) return kind;
  // The search uses has_figure_kind as its test, so a body holding a table inside other content
  // gives the element function of `table`.
  if (auto found = content_find_first(body, has_figure_kind))
    return ScriptValue(element_function(content_element_data(*found)));
  const ElementRecord* image = record_of("global", "image");
  invariant(image != nullptr, "the image element is not available");
  return ScriptValue(element_function(*image));
}

Length terms_spacing_or_default(const std::optional<Length>& spacing, bool tight, const StyleCascade& chain) {
  if (spacing) return *spacing;
  const ElementRecord* par = record_of("global", "par");
  invariant(par != nullptr && par->field_from_styles != nullptr, "the paragraph element is not available");
  // Paragraph fields are read by position: 0 for a tight list, 1 for a loose one. The numbers must
  // follow the order of the paragraph's table.
  auto value = par->field_from_styles(tight ? 0 : 1, chain);
  invariant(value.has_value() && value->is<Length>(), "the paragraph spacing is not a length");
  Length l = value->as<Length>();
  double abs = l.abs.v;
  if (l.em.v != 0.0) {
    TextSizeResolver size = text_size_resolver();
    // The em part is folded into the absolute part: 2pt + 0.5em at a text size of 10pt gives 2 + 5
    // = 7pt. With no size resolver the em part adds nothing.
    double product = size ? l.em.v * size(&chain) : 0.0;
    abs += std::isfinite(product) ? product : 0.0;
  }
  // The absolute part may itself be NaN, which the check on the product does not catch.
  if (std::isnan(abs)) abs = 0.0;
  return Length{abs, 0.0};
}

}  // namespace setmark
