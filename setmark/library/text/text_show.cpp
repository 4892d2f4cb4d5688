/*
 * Turns text elements such as underline, strong or super into their body with text properties set
 * on it. The show routines read each field through the style chain, so set rules count as well as
 * the element's own values. Line decorations and highlights are packed into a Decoration, with
 * strokes and lengths resolved at the chain's text size. Strong and emphasis become HTML elements
 * under that target. Subscripts and superscripts use the font's own glyphs if they can, and
 * otherwise shift and resize the body. The install function registers all of this by element name.
 */
#include "library/text/text_show.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/world_access.hpp"
#include "library/introspection/export_target.hpp"
#include "library/layout/container.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/decoration.hpp"
#include "library/text/text_case.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

// The field id is dereferenced unchecked, so the name must be a field of the text element; the
// callers here pass fixed names.
StyleProperty text_property(std::string_view field, ScriptValue value) {
  return table_field_property(text_element_kind(), *text_element_kind().field(field), std::move(value));
}

// Passed as a function to the stroke and radius resolvers, which then measure em parts at the
// chain's text size. The result has no em part left.
Length chain_text_size(const StyleCascade& chain) { return Length{text_size(chain), Scalar{0.0}}; }

// The element's field: its own value (folded over the chain where the field folds), else
// the chain's, else the default.
ScriptValue field_of(const Content& element, std::string_view name, const StyleCascade& chain) {
  const TableElementKind& k = *table_element_kind_of(element);
  return element_field_in_chain(k, element, *k.field(name), chain);
}

// The body is dereferenced without a test, so this is for elements that carry one.
Content body_of(const Content& element) {
  const TableElementKind& k = *table_element_kind_of(element);
  return k.get(element, "body")->as<Content>();
}

// The value must hold a length. A NaN result becomes zero, which keeps it out of the decoration.
AbsLength resolved(const ScriptValue& v, const StyleCascade& chain) {
  AbsLength a = resolve_length(v.as<Length>(), chain);
  return std::isnan(a.v) ? AbsLength{} : a;
}

// The text field takes a list, so the single decoration is wrapped in an array before it is set on
// the body.
Content decorated(const Content& element, const Decoration& d) {
  Array list;
  list.push_back(decoration_to_value(d));
  return content_styled_with_property(body_of(element), text_property("deco", ScriptValue(std::move(list))));
}

Result<Content> show_line(const Content& element, const StyleCascade& chain, DecoLine line) {
  Decoration d;
  d.line = line;
  ScriptValue stroke = field_of(element, "stroke", chain);
  // With no stroke value, the decoration's stroke stays unset. The same goes for an offset that is
  // not a length.
  if (const Stroke* s = value_as_stroke(stroke)) d.stroke = resolve_stroke(*s, chain, &chain_text_size);
  if (ScriptValue offset = field_of(element, "offset", chain); offset.is<Length>())
    d.offset = resolved(offset, chain);
  // A strikethrough never reads this field and keeps the default of Decoration.
  if (line != DecoLine::Strikethrough) d.evade = value_as_bool(field_of(element, "evade", chain));
  d.background = value_as_bool(field_of(element, "background", chain));
  d.extent = resolved(field_of(element, "extent", chain), chain);
  return decorated(element, d);
}

// Every part of a stroke set: black, 1pt, butt caps, miter joins, no dash, limit 4.
Stroke completed(Stroke s) {
  if (!s.paint) s.paint = Paint(Color{});
  if (!s.thickness) s.thickness = Length{abs_pt(1.0), Scalar{0.0}};
  if (!s.cap) s.cap = LineCap::Butt;
  if (!s.join) s.join = LineJoin::Miter;
  // Stores an empty pattern explicitly, so that "no dash" counts as a choice made and not as a
  // part left unset.
  if (!s.dash) s.dash = std::optional<DashPattern>();
  if (!s.miter_limit) s.miter_limit = 4.0;
  return s;
}

}  // namespace

Result<Content> show_underline(const Content& element, EngineContext&, const StyleCascade& styles) {
  return show_line(element, styles, DecoLine::Underline);
}
Result<Content> show_overline(const Content& element, EngineContext&, const StyleCascade& styles) {
  return show_line(element, styles, DecoLine::Overline);
}
Result<Content> show_strike(const Content& element, EngineContext&, const StyleCascade& styles) {
  return show_line(element, styles, DecoLine::Strikethrough);
}

Result<Content> show_highlight(const Content& element, EngineContext&, const StyleCascade& chain) {
  Decoration d;
  d.line = DecoLine::Highlight;
  d.fill = value_as_paint_or_none(field_of(element, "fill", chain));
  // A side may be unset or explicitly none, and both end up as an empty stroke. A side that does
  // have a stroke gets its missing parts filled in, so 2pt alone becomes 2pt, black and solid.
  Sides<OptStroke> sides = resolve_sides_stroke(value_as_sides_stroke(field_of(element, "stroke", chain)), chain,
                                                &chain_text_size);
  for (std::size_t i = 0; i < 4; ++i)
    d.sides[i] = sides[i] && *sides[i] ? OptStroke(completed(**sides[i])) : OptStroke();
  // The edges are passed on as plain values, not resolved here, unlike the radius and extent
  // below.
  d.top_edge = field_of(element, "top-edge", chain);
  d.bottom_edge = field_of(element, "bottom-edge", chain);
  Corners<Relative> radius = value_as_rel_corners(field_of(element, "radius", chain));
  // A corner that was not given counts as a zero radius.
  for (std::size_t i = 0; i < 4; ++i)
    d.radius[i] = resolve_em_relative(radius[i].value_or(Relative{}), chain, &chain_text_size);
  d.extent = resolved(field_of(element, "extent", chain), chain);
  return decorated(element, d);
}

Result<Content> show_smallcaps(const Content& element, EngineContext&, const StyleCascade& chain) {
  // The text's mode: 0 lower-case letters only, 1 capitals too.
  const bool all = value_as_bool(field_of(element, "all", chain));
  return content_styled_with_property(body_of(element), text_property("smallcaps", ScriptValue(std::int64_t(all))));
}

// Under the HTML target, the HTML element `tag` around the element's body.
Result<Content> html_wrapped(const Content& element, std::string_view tag) {
  const TableElementKind* elem = table_element_kind("html", "elem");
  // The HTML element belongs to another library, so its absence is an ordinary error at the
  // element's span.
  if (!elem) return std::unexpected(wrap_single_diagnostic(
        SourceDiagnostic::error(element.span, "`html.elem` is not available yet: its library is not built")));
  Content out = elem->make({{"tag", ScriptValue(Str(tag))}, {"body", ScriptValue(body_of(element))}});
  // Carries the source position over to the new element, but keeps one that it already has.
  if (out.span.is_detached()) out.span = element.span;
  return out;
}

// Strong emphasis adds its delta to the font weight; emphasis toggles italics.
Result<Content> show_strong(const Content& element, EngineContext&, const StyleCascade& chain) {
  // The target is tested first: for HTML the delta is not read, and the tag alone marks the
  // emphasis.
  if (export_target_in(chain) == ExportTarget::Html) return html_wrapped(element, "strong");
  ScriptValue delta = field_of(element, "delta", chain);
  // Sets a difference, not a weight. The text style adds it to the weight in force: 400 with a
  // delta of 300 gives 700, and nested deltas add up until they reach the limit.
  return content_styled_with_property(body_of(element), text_property("delta", std::move(delta)));
}
Result<Content> show_emph(const Content& element, EngineContext&, const StyleCascade& chain) {
  if (export_target_in(chain) == ExportTarget::Html) return html_wrapped(element, "em");
  // Always sets true; the toggling comes from folding over the chain, where two nested emphases
  // cancel out.
  return content_styled_with_property(body_of(element), text_property("emph", ScriptValue(true)));
}

// `upper` and `lower` of content: the body with the text's case set, applied when its text
// is laid out.
Content content_with_case(Content content, TextCase c) {
  return content_styled_with_property(std::move(content),
                                      text_property("case", ScriptValue(std::int64_t(c == TextCase::Upper ? 1 : 0))));
}

// All or nothing: one child without a shifted form makes the whole result empty, so a body is
// never half converted. Sequences are handled recursively, a space element gives " ", and an empty
// sequence gives an empty string. Elements other than text and spaces have no shifted form.
std::optional<std::string> shift_text_of_content(const Content& body, ShiftKind kind) {
  if (const std::vector<Content>* children = content_sequence_children(body)) {
    std::string out;
    for (const Content& child : *children) {
      auto part = shift_text_of_content(child, kind);
      if (!part) return std::nullopt;
      out += *part;
    }
    return out;
  }
  if (const TableElementKind* space = table_element_kind("none", "space"); space && space->is(body)) return " ";
  if (text_element_kind().is(body)) return shift_text(text_element_kind().get(body, "text")->as<Str>().view(), kind);
  return std::nullopt;
}

namespace {

Result<Content> show_shift(const Content& element, EngineContext& engine, const StyleCascade& chain, ShiftKind kind) {
  // The font's own glyphs are used if four things hold: the field asks for them, the whole body
  // converts to text, a world is at hand, and the chain's fonts can shape that text. If one fails,
  // control falls through to the shifted and resized body below.
  if (value_as_bool(field_of(element, "typographic", chain)))
    if (auto text = shift_text_of_content(body_of(element), kind))
      if (const WorldAccess* world = engine_world(engine);
          world && text_fully_shapable(*world, text_font_list(chain), text_face_variant(chain), *text))
        return text_element_kind().make({{"text", ScriptValue(Str(*text))}});
  Styles styles = styles_push_property(Styles{}, text_property("baseline", field_of(element, "baseline", chain)));
  // An em size folds against the size outside, so nested scripts shrink step by step: 0.5em inside
  // 10pt gives 5pt, and 2.5pt one level deeper.
  styles = styles_push_property(std::move(styles), text_property("size", field_of(element, "size", chain)));
  return content_styled_with_list(body_of(element), std::move(styles));
}

// These records have static storage because the registry is given their addresses. Each wraps its
// routine in timed_show under the element's name. The sub and super routines are defined further
// down, so they must be declared in the header.
const ShowRoutineCapability kUnderline{&timed_show<"underline", &show_underline>};
const ShowRoutineCapability kOverline{&timed_show<"overline", &show_overline>};
const ShowRoutineCapability kStrike{&timed_show<"strike", &show_strike>};
const ShowRoutineCapability kHighlight{&timed_show<"highlight", &show_highlight>};
const ShowRoutineCapability kSmallcaps{&timed_show<"smallcaps", &show_smallcaps>};
const ShowRoutineCapability kStrong{&timed_show<"strong", &show_strong>};
const ShowRoutineCapability kEmph{&timed_show<"emph", &show_emph>};
const ShowRoutineCapability kSub{&timed_show<"sub", &show_sub>};
const ShowRoutineCapability kSuper{&timed_show<"super", &show_super>};

}  // namespace

Result<Content> show_sub(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  return show_shift(element, engine, styles, ShiftKind::Subscript);
}
Result<Content> show_super(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  return show_shift(element, engine, styles, ShiftKind::Superscript);
}

// Until the styler is set here, lower and upper fail on content. There is no guard against a
// second run in this function; install_text supplies it by calling from within its call_once.
void install_text_show() {
  set_content_case_styler(&content_with_case);
  register_capability("global", "underline", kShowRoutineCapability, &kUnderline);
  register_capability("global", "overline", kShowRoutineCapability, &kOverline);
  register_capability("global", "strike", kShowRoutineCapability, &kStrike);
  register_capability("global", "highlight", kShowRoutineCapability, &kHighlight);
  register_capability("global", "smallcaps", kShowRoutineCapability, &kSmallcaps);
  register_capability("global", "strong", kShowRoutineCapability, &kStrong);
  register_capability("global", "emph", kShowRoutineCapability, &kEmph);
  register_capability("global", "sub", kShowRoutineCapability, &kSub);
  register_capability("global", "super", kShowRoutineCapability, &kSuper);
}

}  // namespace setmark
