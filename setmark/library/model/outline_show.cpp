#include "library/model/outline_show.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/location_value.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/tracked.hpp"
#include "library/layout/content_links.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/regions.hpp"
#include "library/model/heading.hpp"
#include "library/model/heading_show.hpp"
#include "library/model/model_show.hpp"
#include "library/model/par_settings.hpp"
#include "library/model/show_defaults.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

const TableElementKind& outline_kind() { return model_element_kind("global", "outline"); }
const TableElementKind& entry_kind() { return model_element_kind("elem:outline", "entry"); }

Length chain_text_size(const StyleCascade& chain) { return Length{text_size(chain), Scalar(0.0)}; }
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

bool is_kind(const Content& c, std::string_view owner, std::string_view name) {
  const TableElementKind* k = table_element_kind(owner, name);
  return k && &content_element_data(c) == k->record;
}

Content content_field(const Content& c, std::string_view name) {
  StyleCascade none{};
  ScriptValue v = show_field(c, name, none);
  return v.is<Content>() ? v.as<Content>() : empty_content();
}

// What an outline reads of a listed element: whether it is listed, its level and body.
struct OutlineInfo {
  bool outlined = true;
  std::uint64_t level = 1;
};

std::optional<OutlineInfo> outline_info(const Content& element) {
  StyleCascade none{};
  if (is_kind(element, "global", "heading")) return OutlineInfo{heading_outlined(element, none), heading_level(element, none)};
  if (is_kind(element, "global", "figure")) {
    ScriptValue outlined = show_field(element, "outlined", none);
    return OutlineInfo{!outlined.is<bool>() || outlined.as<bool>(), 1};
  }
  return std::nullopt;
}

Content outline_body(const Content& element) {
  if (is_kind(element, "global", "heading")) return heading_body(element);
  if (is_kind(element, "global", "figure")) {
    Content caption = content_field(element, "caption");
    if (table_element_kind_of(caption)) return content_field(caption, "body");
    return caption;
  }
  return empty_content();
}

std::string element_name(const Content& c) { return std::string(content_element_data(c).name); }

Result<Content> show_outline(const Content& outline, EngineContext& engine, const StyleCascade& styles) {
  std::vector<Content> out;
  if (auto title = localized_title_outline(show_field(outline, "title", styles), styles, outline.span))
    out.push_back(show_element("global", "heading", {{"depth", ScriptValue(std::int64_t(1))}, {"body", ScriptValue(spanned(*title, outline.span))}},
                               outline.span));
  ScriptValue target = show_field(outline, "target", styles);
  std::vector<Content> matched = engine.introspector ? engine.introspector->query(target) : std::vector<Content>{};
  ScriptValue depth = show_field(outline, "depth", styles);
  for (const Content& element : matched) {
    auto info = outline_info(element);
    if (!info) return std::unexpected(show_error(outline.span, fmt::format("cannot outline {}", element_name(element))));
    if (!info->outlined) continue;
    if (depth.is<std::int64_t>() && std::int64_t(info->level) > depth.as<std::int64_t>()) continue;
    out.push_back(show_element("elem:outline", "entry", {{"level", ScriptValue(std::int64_t(info->level))}, {"element", ScriptValue(element)}},
                               outline.span));
  }
  if (out.empty()) return empty_content();
  if (out.size() == 1) return out.front();
  return sequence_from_contents(std::move(out));
}

Styles outline_show_styles(const Content& outline, const StyleCascade& styles) {
  Styles out;
  out = styles_push_property(std::move(out), show_property("global", "heading", "outlined", ScriptValue(false)));
  out = styles_push_property(std::move(out), show_property("global", "heading", "numbering", ScriptValue(NoneValue{})));
  out = styles_push_property(std::move(out), show_property("global", "par", "justify", ScriptValue(false)));
  AbsLength leading = par_leading(styles, &chain_text_size);
  out = styles_push_property(std::move(out), show_property("global", "block", "above",
                                                           ScriptValue(Length{Scalar(finite_or_zero(leading.v)), Scalar(0.0)})));
  const TableElementKind& entry = entry_kind();
  auto parent = entry.field("parent");
  invariant(parent.has_value(), "an outline entry has a parent field");
  out = styles_push_property(std::move(out), make_property<ScriptValue>(*entry.record, *parent, ScriptValue(outline)));
  return out;
}

Result<Location> entry_location(const Content& entry, const Content& element) {
  auto loc = content_location(element);
  if (loc) return *loc;
  if (outline_info(element) && content_capability(element, kLocatableCapability))
    return std::unexpected(show_error(entry.span, fmt::format("{} must have a location", element_name(element)),
                                      {"try using a show rule to customize the outline.entry instead"}));
  return std::unexpected(show_error(entry.span, fmt::format("cannot outline {}", element_name(element))));
}

// The element's numbers, or nothing when it has no numbering.
Result<std::optional<Content>> entry_prefix(const Content& entry, const Content& element, EngineContext& engine,
                                            const StyleCascade& styles) {
  if (!outline_info(element)) return std::unexpected(show_error(entry.span, fmt::format("cannot outline {}", element_name(element))));
  auto* info = content_capability_as<ReferenceCapability>(element, kReferenceCapability);
  if (!info) return std::optional<Content>{};
  ScriptValue numbering = info->numbering(element);
  if (numbering.is<NoneValue>()) return std::optional<Content>{};
  auto loc = entry_location(entry, element);
  if (!loc) return std::unexpected(std::move(loc.error()));
  auto counter = cast_counter(info->counter(element));
  if (!counter) return std::optional<Content>{};
  auto numbers = counter_display_at(engine, counter_target_of(*counter), *loc, styles, numbering, entry.span);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  return std::optional<Content>{spanned(std::move(*numbers), entry.span)};
}

Result<Content> entry_page(const Content& entry, const Content& element, EngineContext& engine, const StyleCascade& styles) {
  auto loc = entry_location(entry, element);
  if (!loc) return std::unexpected(std::move(loc.error()));
  std::optional<ScriptValue> numbering = engine.introspector ? engine.introspector->page_numbering(*loc) : std::nullopt;
  CounterTarget counter;
  counter.kind = CounterTarget::Kind::Page;
  if (const TableElementKind* p = table_element_kind("global", "page"))
    counter.key = ScriptValue(Function{Function::Form::Element, p->record, {}, Span::detached()});
  return counter_display_at(engine, counter, *loc, styles, numbering.value_or(ScriptValue(Str("1"))), entry.span);
}

bool right_to_left(const StyleCascade& styles) { return show_start_side(styles) == "right"; }

// The body, the fill between it and the page number, the page number.
Result<Content> entry_inner(const Content& entry, const Content& element, EngineContext& engine, const StyleCascade& styles) {
  std::vector<Content> parts;
  bool rtl = right_to_left(styles);
  if (rtl) parts.push_back(show_text("\u202b", entry.span));
  parts.push_back(outline_body(element));
  if (rtl) parts.push_back(show_text("\u202c", entry.span));
  ScriptValue fill = show_field(entry, "fill", styles);
  if (fill.is<Content>()) {
    parts.push_back(show_text(" ", entry.span));
    parts.push_back(show_element("global", "box", {{"width", fraction_value(1.0)}, {"body", fill}}, entry.span));
    parts.push_back(show_text(" ", entry.span));
  } else {
    parts.push_back(show_element("global", "h", {{"amount", fraction_value(1.0)}}, entry.span));
  }
  parts.push_back(show_text("\u2060", entry.span));
  auto page = entry_page(entry, element, engine, styles);
  if (!page) return std::unexpected(std::move(page.error()));
  parts.push_back(std::move(*page));
  return sequence_from_contents(std::move(parts));
}

double resolve(const Length& l, const StyleCascade& styles) {
  return finite_or_zero(l.abs.v) + finite_or_zero(l.em.v * text_size(styles).v);
}

// The prefix hangs before the inner content; the block is inset on the start side by the
// level's indent and the hanging width.
Result<Content> entry_indented(const Content& entry, std::optional<Content> prefix, Content inner, Length gap,
                               EngineContext& engine, const StyleCascade& styles) {
  const TableElementKind& kind = entry_kind();
  const ScriptValue* parent_value = style_find<ScriptValue>(styles, *kind.record, *kind.field("parent"));
  if (!parent_value || !parent_value->is<Content>())
    return std::unexpected(show_error(entry.span, "must be called within the context of an outline"));
  const Content& parent = parent_value->as<Content>();
  StyleCascade none{};
  std::uint64_t level = 1;
  if (ScriptValue l = show_field(entry, "level", none); l.is<std::int64_t>()) level = std::uint64_t(std::max<std::int64_t>(1, l.as<std::int64_t>()));
  double w = 0.0, p = 0.0;
  if (prefix) {
    if (!engine.routines || !engine.routines->layout_frame)
      return std::unexpected(show_error(entry.span, "`measure` is not available yet: layout is not built"));
    const double inf = std::numeric_limits<double>::infinity();
    auto frame = engine.routines->layout_frame(engine, *prefix, Locator{}, styles,
                                               LayoutRegion{Size{Scalar(inf), Scalar(inf)}, Axes<bool>{false, false}});
    if (!frame) return std::unexpected(std::move(frame.error()));
    w = finite_or_zero(frame_width(*frame).v);
    p = w + resolve(gap, styles);
  }
  ScriptValue indent = show_field(parent, "indent", styles);
  double base = 0.0, h = p;
  if (indent.is<AutoValue>()) {
    double d = 1.2 * text_size(styles).v;
    base = d * double(level - 1);
    if (prefix) h = std::max(p, d);
  } else if (const Length* r = indent.get_if<Length>()) {
    base = resolve(*r, styles) * double(level - 1);
  } else if (const Relative* r = indent.get_if<Relative>()) {
    base = resolve(r->abs, styles) * double(level - 1);
  } else if (const Function* f = indent.get_if<Function>()) {
    Arguments args;
    args.span = entry.span;
    args.items.push_back(Argument{std::nullopt, ScriptValue(std::int64_t(level - 1)), entry.span, entry.span});
    auto call = call_function(*f, engine, CallContext{}, std::move(args));
    if (!call) return std::unexpected(std::move(call.error()));
    if (const Length* r = call->get_if<Length>()) base = resolve(*r, styles);
    else if (const Relative* rel = call->get_if<Relative>()) base = resolve(rel->abs, styles);
    else return std::unexpected(show_error(entry.span, "expected relative length"));
  }
  Content body = inner;
  if (prefix)
    body = sequence_from_contents({show_element("global", "h", {{"amount", ScriptValue(Length{Scalar(-h), Scalar(0.0)})}}, entry.span), *prefix,
                                   show_element("global", "h", {{"amount", ScriptValue(Length{Scalar(h - w), Scalar(0.0)})}}, entry.span),
                                   inner});
  Dictionary inset;
  inset.insert(Str(show_start_side(styles)), ScriptValue(Length{Scalar(base + h), Scalar(0.0)}));
  return show_element("global", "block", {{"body", ScriptValue(body)}, {"inset", ScriptValue(std::move(inset))}}, entry.span);
}

Result<Content> show_outline_entry(const Content& entry, EngineContext& engine, const StyleCascade& styles) {
  Content element = content_field(entry, "element");
  auto prefix = entry_prefix(entry, element, engine, styles);
  if (!prefix) return std::unexpected(std::move(prefix.error()));
  auto inner = entry_inner(entry, element, engine, styles);
  if (!inner) return std::unexpected(std::move(inner.error()));
  Content body = empty_content();
  if (is_kind(element, "global", "equation") || is_kind(element, "math", "equation")) {
    body = show_element("global", "block", {{"body", ScriptValue(sequence_from_contents({prefix->value_or(empty_content()), *inner}))}}, entry.span);
  } else {
    auto indented = entry_indented(entry, std::move(*prefix), std::move(*inner), Length{Scalar(0.0), Scalar(0.5)}, engine, styles);
    if (!indented) return std::unexpected(std::move(indented.error()));
    body = std::move(*indented);
  }
  auto loc = entry_location(entry, element);
  if (!loc) return std::unexpected(std::move(loc.error()));
  return content_linked(std::move(body), location_into_value(*loc));
}

const ShowRoutineCapability kOutlineShow{&show_outline};
const ShowStylesCapability kOutlineStyles{&outline_show_styles};
const ShowRoutineCapability kEntryShow{&show_outline_entry};

}  // namespace

void install_outline_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "outline", kShowRoutineCapability, &kOutlineShow);
    register_capability("global", "outline", kShowStylesCapability, &kOutlineStyles);
    register_capability("elem:outline", "entry", kShowRoutineCapability, &kEntryShow);
  });
}

}  // namespace setmark
