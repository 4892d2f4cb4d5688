/*
 * Shows an outline and its entries, and provides the methods that scripts call on an entry.
 * `show_outline` queries the target elements and emits one entry for each that qualifies; each
 * entry then builds its prefix, body, fill and page number, and is indented and linked to its
 * element. `outline_show_styles` puts the outline into the style chain as `parent`, which
 * `entry_indented` needs to find the indent setting. With automatic indent, entries leave
 * invisible prefix-info markers that hold their prefix widths, and later introspection reads them
 * back so that entries of one level align.
 */
#include "library/model/outline_show.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "library/foundations/arg_extract.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/location_value.hpp"
#include "library/foundations/param_tables.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/introspector_memo.hpp"
#include "library/introspection/tracked.hpp"
#include "library/layout/content_links.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/regions.hpp"
#include "library/model/heading_show.hpp"
#include "library/model/model_show.hpp"
#include "library/model/par_settings.hpp"
#include "library/model/show_defaults.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

const TableElementKind& entry_kind() { return model_element_kind("elem:outline", "entry"); }
const TableElementKind& prefix_info_kind() { return model_element_kind("none", "prefix-info"); }

Length chain_text_size(const StyleCascade& chain) { return Length{text_size(chain), Scalar(0.0)}; }
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }
// Turns a length into a plain number at the current text size: 2 units plus 0.5em at size 10 gives
// 7. A part that is infinite or NaN counts as 0, so it cannot spread into later sums.
double resolve(const Length& l, const StyleCascade& styles) {
  return finite_or_zero(l.abs.v) + finite_or_zero(l.em.v * text_size(styles).v);
}

// Compares the addresses of the element records, so it tests identity and not the name. An
// undescribed kind gives false, where `model_element_kind` would stop on an invariant.
bool is_kind(const Content& c, std::string_view owner, std::string_view name) {
  const TableElementKind* k = table_element_kind(owner, name);
  return k && &content_element_data(c) == k->record;
}

// Reads without a style chain and falls back to empty content when the field holds something else.
// An entry whose element is missing thus goes on with empty content, and the later capability
// checks report it.
Content content_field(const Content& c, std::string_view name) {
  StyleCascade none{};
  ScriptValue v = show_field(c, name, none);
  return v.is<Content>() ? v.as<Content>() : empty_content();
}

std::string element_name(const Content& c) { return std::string(content_element_data(c).name); }

const OutlineCapability* outline_capability(const Content& element) {
  return content_capability_as<OutlineCapability>(element, kOutlineCapability);
}

DiagnosticList cannot_outline(Span span, const Content& element) {
  return show_error(span, fmt::format("cannot outline {}", element_name(element)));
}

Result<const OutlineCapability*> outlinable(const Content& element, Span span) {
  if (const OutlineCapability* info = outline_capability(element)) return info;
  return std::unexpected(cannot_outline(span, element));
}

// An element without a location gets one of two errors. If it could be outlined and located in
// principle, the message asks for a location and hints at a show rule; otherwise it is reported as
// something that cannot be outlined.
Result<Location> element_location(const Content& element, Span span) {
  if (auto loc = content_location(element)) return *loc;
  if (outline_capability(element) && content_capability(element, kLocatableCapability))
    return std::unexpected(show_error(span, fmt::format("{} must have a location", element_name(element)),
                                      {"try using a show rule to customize the outline.entry instead"}));
  return std::unexpected(cannot_outline(span, element));
}

std::uint64_t entry_level(const Content& entry) {
  StyleCascade none{};
  ScriptValue l = show_field(entry, "level", none);
  // Clamped to at least 1, because later code computes `level - 1` on an unsigned number, where 0
  // would wrap around to a huge value.
  return l.is<std::int64_t>() ? std::uint64_t(std::max<std::int64_t>(1, l.as<std::int64_t>())) : 1;
}

// The element's numbers as its outline prefix shows them, or nothing when it has no
// numbering.
Result<std::optional<Content>> entry_prefix(const Content& entry, EngineContext& engine, const StyleCascade& styles,
                                            Span span) {
  Content element = content_field(entry, "element");
  // Checked before the numbering, so an element that cannot be outlined fails even when it has no
  // number to show.
  auto outline = outlinable(element, span);
  if (!outline) return std::unexpected(std::move(outline.error()));
  auto* info = content_capability_as<ReferenceCapability>(element, kReferenceCapability);
  if (!info) return std::optional<Content>{};
  ScriptValue numbering = info->numbering(element);
  // An unnumbered element leaves before its location is asked for, so a missing location is not an
  // error in this function.
  if (numbering.is<NoneValue>()) return std::optional<Content>{};
  auto loc = element_location(element, span);
  if (!loc) return std::unexpected(std::move(loc.error()));
  auto counter = cast_counter(info->counter(element));
  if (!counter) return std::optional<Content>{};
  // The counter is evaluated at the element's location, not at the outline, so the entry shows the
  // number the element has in its own place.
  auto numbers = counter_display_at(engine, counter_target_of(*counter), *loc, styles, numbering, span);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  return std::optional<Content>{spanned((*outline)->prefix(element, spanned(std::move(*numbers), span)), span)};
}

Result<Content> entry_body(const Content& entry, Span span) {
  Content element = content_field(entry, "element");
  auto outline = outlinable(element, span);
  if (!outline) return std::unexpected(std::move(outline.error()));
  return (*outline)->body(element);
}

Result<Content> entry_page(const Content& entry, EngineContext& engine, const StyleCascade& styles, Span span) {
  auto loc = element_location(content_field(entry, "element"), span);
  if (!loc) return std::unexpected(std::move(loc.error()));
  // The page's own numbering is used where the introspector knows one, and the plain pattern "1"
  // otherwise, so an entry shows a page number even when its page displays none.
  std::optional<ScriptValue> numbering = engine.introspector ? engine.introspector->page_numbering(*loc) : std::nullopt;
  CounterTarget counter;
  counter.kind = CounterTarget::Kind::Page;
  if (const TableElementKind* p = table_element_kind("global", "page"))
    counter.key = ScriptValue(Function{Function::Form::Element, p->record, {}, Span::detached()});
  return counter_display_at(engine, counter, *loc, styles, numbering.value_or(ScriptValue(Str("1"))), span);
}

bool right_to_left(const StyleCascade& styles) { return show_start_side(styles) == "right"; }

// The body, the fill between it and the page number, the page number.
Result<Content> entry_inner(const Content& entry, EngineContext& engine, const StyleCascade& styles, Span span) {
  std::vector<Content> parts;
  bool rtl = right_to_left(styles);
  auto body = entry_body(entry, span);
  if (!body) return std::unexpected(std::move(body.error()));
  // U+202B and U+202C open and close a right-to-left embedding around the body alone; the fill and
  // page number stay outside. Both pushes depend on the same flag, so the pair is never left open.
  if (rtl) parts.push_back(show_text("\u202b", span));
  parts.push_back(std::move(*body));
  if (rtl) parts.push_back(show_text("\u202c", span));
  ScriptValue fill = show_field(entry, "fill", styles);
  if (fill.is<Content>()) {
    parts.push_back(show_text(" ", span));
    // A box of width 1fr takes up the free space of the line, which pushes the page number to the
    // far end. Without a fill, the 1fr spacing below does the same with nothing drawn.
    parts.push_back(show_element("global", "box", {{"width", fraction_value(1.0)}, {"body", fill}}, span));
    parts.push_back(show_text(" ", span));
  } else {
    parts.push_back(show_element("global", "h", {{"amount", fraction_value(1.0)}}, span));
  }
  // U+2060, the word joiner, forbids a line break at this point, so the page number does not land
  // alone on the next line.
  parts.push_back(show_text("\u2060", span));
  auto page = entry_page(entry, engine, styles, span);
  if (!page) return std::unexpected(std::move(page.error()));
  parts.push_back(std::move(*page));
  return sequence_from_contents(std::move(parts));
}

// The widest prefix (with its gap) the entries of one outline recorded per level in the
// last pass, by level - 1; nothing for a level without a record.
using PrefixInsets = std::vector<std::optional<double>>;

Result<std::shared_ptr<const PrefixInsets>> outline_prefix_insets(EngineContext& engine, Location outline, Span span) {
  // The memo key joins a fixed label with the outline's location hash, so two outlines do not
  // share a result, nor does another memo made for the same location.
  Hasher128 h;
  h.write_str("outline prefix insets");
  h.write_u128(outline.hash);
  return introspector_memoised<PrefixInsets>(engine, h.finish(), span,
                                             [&](EngineContext& e) -> Result<std::shared_ptr<const PrefixInsets>> {
    auto insets = std::make_shared<PrefixInsets>();
    // With no introspector the table is empty, and readers fall back to their default width.
    if (!e.introspector) return std::shared_ptr<const PrefixInsets>(std::move(insets));
    const TableElementKind& info = prefix_info_kind();
    // Only markers whose `key` is this outline's location count; otherwise the prefixes of one
    // outline would widen the entries of another.
    std::vector<FieldFilter> filters{FieldFilter{*info.field("key"), location_into_value(outline)}};
    for (const Content& marker : e.introspector->query(selector_into_value(Selector::elem(*info.record, std::move(filters))))) {
      const ScriptValue* level = info.get(marker, "level");
      const ScriptValue* inset = info.get(marker, "inset");
      if (!level || !inset || !level->is<std::int64_t>() || !inset->is<Length>()) continue;
      std::size_t at = std::size_t(std::max<std::int64_t>(1, level->as<std::int64_t>()) - 1);
      // Grows only as far as needed. A first marker at level 3 makes three slots, with levels 1
      // and 2 left without a record.
      if (insets->size() <= at) insets->resize(at + 1);
      double w = inset->as<Length>().abs.v;
      auto& slot = (*insets)[at];
      // Keeps the maximum: widths 12 and 18 at level 1 leave 18, whatever order the markers come
      // in.
      if (!slot || w >= *slot) slot = w;
    }
    return std::shared_ptr<const PrefixInsets>(std::move(insets));
  });
}

// A relative length whose parts are all multiplied by `n`.
Relative scaled(Relative r, double n) {
  // With `n` 2, a relative length of 10% + 1em becomes 20% + 2em.
  return Relative{Ratio{Scalar(r.rel.v.v * n)}, Length{Scalar(r.abs.abs.v * n), Scalar(r.abs.em.v * n)}};
}

// The prefix hangs before the inner content; the block is inset on the start side by the
// level's indent and the hanging width.
Result<Content> entry_indented(const Content& entry, std::optional<Content> prefix, Content inner, Length gap,
                               EngineContext& engine, const StyleCascade& styles, Span span) {
  const TableElementKind& kind = entry_kind();
  // Looked up in the style chain alone, where `outline_show_styles` puts the outline. Its absence
  // means the entry is being laid out outside an outline, and there is then no indent setting to
  // follow.
  const ScriptValue* parent_value = style_find<ScriptValue>(styles, *kind.record, *kind.field("parent"));
  if (!parent_value || !parent_value->is<Content>())
    return std::unexpected(show_error(span, "must be called within the context of an outline"));
  const Content& parent = parent_value->as<Content>();
  std::uint64_t level = entry_level(entry);
  // `w` is the width of the prefix itself and `p` that width plus the gap. Both stay 0 without a
  // prefix, so nothing hangs.
  double w = 0.0, p = 0.0;
  if (prefix) {
    if (!engine.routines || !engine.routines->layout_frame)
      return std::unexpected(show_error(span, "`measure` is not available yet: layout is not built"));
    // An unbounded region lets the prefix take its natural width, with no page or column edge to
    // wrap it.
    const double inf = std::numeric_limits<double>::infinity();
    auto frame = engine.routines->layout_frame(engine, *prefix, Locator{}, styles,
                                               LayoutRegion{Size{Scalar(inf), Scalar(inf)}, Axes<bool>{false, false}});
    if (!frame) return std::unexpected(std::move(frame.error()));
    w = finite_or_zero(frame_width(*frame).v);
    p = w + resolve(gap, styles);
  }
  ScriptValue indent = show_field(parent, "indent", styles);
  Relative base{};
  // `h` is the hanging width, the distance from the start of the prefix to the start of the inner
  // content. Automatic indent may widen it to the widest prefix recorded for the level.
  double h = p;
  bool automatic = indent.is<AutoValue>();
  std::optional<Location> outline_location = content_location(parent);
  if (automatic) {
    PrefixInsets none_recorded;
    std::shared_ptr<const PrefixInsets> insets;
    if (outline_location) {
      auto found = outline_prefix_insets(engine, *outline_location, span);
      if (!found) return std::unexpected(std::move(found.error()));
      insets = std::move(*found);
    }
    const PrefixInsets& recorded = insets ? *insets : none_recorded;
    // A level without a record counts as 1.2 times the text size, which is what applies when no
    // markers have been collected yet.
    double d = 1.2 * text_size(styles).v;
    auto inset_of = [&](std::uint64_t l) {
      return l - 1 < recorded.size() && recorded[l - 1] ? *recorded[l - 1] : d;
    };
    double sum = 0.0;
    // Adds the widths of all outer levels. With no records and text size 10, an entry at level 3
    // has a base of 12 + 12 = 24; at level 1 the loop does not run and the base is 0.
    for (std::uint64_t l = 1; l < level; ++l) sum += inset_of(l);
    base.abs.abs = Scalar(sum);
    // The maximum covers a record narrower than the current prefix, for example when the prefix
    // has grown since the last pass; without it the inner content would overlap the prefix.
    if (prefix) h = std::max(p, inset_of(level));
  } else if (const Function* f = indent.get_if<Function>()) {
    Arguments args;
    args.span = span;
    // The function receives the depth counted from zero, so a top-level entry passes 0.
    args.items.push_back(Argument{std::nullopt, ScriptValue(std::int64_t(level - 1)), span, span});
    auto call = call_function(*f, engine, CallContext{}, std::move(args));
    if (!call) return std::unexpected(std::move(call.error()));
    auto r = cast_relative(std::move(*call));
    if (!r) return std::unexpected(hinted_message_to_error(span, std::move(r.error())));
    base = *r;
  } else if (auto r = cast_relative(indent)) {
    // A fixed indent applies once per level below the first: 2em at level 3 gives 4em, and at
    // level 1 nothing.
    base = scaled(*r, double(level - 1));
  }
  Content body = inner;
  if (prefix) {
    std::vector<Content> parts;
    if (automatic && outline_location) {
      // Stores this entry's own `p`, not the widened `h`. Recording `h` would feed the old maximum
      // back in, and the column could then never shrink after a long prefix is gone.
      Content marker = prefix_info_kind().make({{"key", location_into_value(*outline_location)},
                                                {"level", ScriptValue(std::int64_t(level))},
                                                {"inset", ScriptValue(Length{Scalar(p), Scalar(0.0)})}});
      marker.span = span;
      parts.push_back(std::move(marker));
    }
    // Moves back by `h`, places the prefix, then fills up to `h` again. With `h` 15 and `w` 10 the
    // steps are -15, +10 and +5, so the inner content starts exactly at the block's inset and its
    // wrapped lines align with it.
    parts.push_back(show_element("global", "h", {{"amount", ScriptValue(Length{Scalar(-h), Scalar(0.0)})}}, span));
    parts.push_back(*prefix);
    parts.push_back(show_element("global", "h", {{"amount", ScriptValue(Length{Scalar(h - w), Scalar(0.0)})}}, span));
    parts.push_back(std::move(inner));
    body = sequence_from_contents(std::move(parts));
  }
  // The start-side inset: the base indent and the hanging width, resolved at the text size.
  double abs = resolve(base.abs, styles) + h;
  // The inset is the base plus the hanging width: a base of 24 and `h` 15 give 39, with the prefix
  // starting at 24. A ratio can only be resolved during layout, so it is kept as a relative
  // length; without one, a plain length is enough.
  ScriptValue amount = base.rel.v.v == 0.0 ? ScriptValue(Length{Scalar(abs), Scalar(0.0)})
                                           : ScriptValue(Relative{base.rel, Length{Scalar(abs), Scalar(0.0)}});
  Dictionary inset;
  inset.insert(Str(show_start_side(styles)), std::move(amount));
  return show_element("global", "block", {{"body", ScriptValue(body)}, {"inset", ScriptValue(std::move(inset))}}, span);
}

// Emits the title, if there is one, and then an entry per matched element in the order the query
// returns them. The entries are not laid out here; they are elements of their own, so user show
// rules can still apply to them.
Result<Content> show_outline(const Content& outline, EngineContext& engine, const StyleCascade& styles) {
  std::vector<Content> out;
  if (auto title = localized_title_outline(show_field(outline, "title", styles), styles, outline.span))
    out.push_back(show_element("global", "heading", {{"depth", ScriptValue(std::int64_t(1))}, {"body", ScriptValue(spanned(*title, outline.span))}},
                               outline.span));
  ScriptValue target = show_field(outline, "target", styles);
  // Without an introspector nothing matches, and only the title remains.
  std::vector<Content> matched = engine.introspector ? engine.introspector->query(target) : std::vector<Content>{};
  ScriptValue depth = show_field(outline, "depth", styles);
  for (const Content& element : matched) {
    const OutlineCapability* info = outline_capability(element);
    // Comes before the `outlined` test, since that test needs the capability. One matched element
    // of an unsuitable kind fails the whole outline instead of being skipped.
    if (!info) return std::unexpected(cannot_outline(outline.span, element));
    if (!info->outlined(element)) continue;
    std::uint64_t level = info->level(element);
    // With a depth of 2, an element at level 3 is left out and one at level 2 stays; a depth that
    // is not an integer sets no limit.
    if (depth.is<std::int64_t>() && std::int64_t(level) > depth.as<std::int64_t>()) continue;
    out.push_back(show_element("elem:outline", "entry", {{"level", ScriptValue(std::int64_t(level))}, {"element", ScriptValue(element)}},
                               outline.span));
  }
  if (out.empty()) return empty_content();
  if (out.size() == 1) return out.front();
  return sequence_from_contents(std::move(out));
}

Styles outline_show_styles(const Content& outline, const StyleCascade& styles) {
  Styles out;
  // The outline's title is itself a heading. Turning `outlined` off keeps it from listing itself,
  // and clearing `numbering` keeps it from showing a number.
  out = styles_push_property(std::move(out), show_property("global", "heading", "outlined", ScriptValue(false)));
  out = styles_push_property(std::move(out), show_property("global", "heading", "numbering", ScriptValue(NoneValue{})));
  out = styles_push_property(std::move(out), show_property("global", "par", "justify", ScriptValue(false)));
  // Entries are blocks, so the space above each is set to the paragraph leading, which makes
  // consecutive entries sit like the lines of a paragraph.
  AbsLength leading = par_leading(styles, &chain_text_size);
  out = styles_push_property(std::move(out), show_property("global", "block", "above",
                                                           ScriptValue(Length{Scalar(finite_or_zero(leading.v)), Scalar(0.0)})));
  const TableElementKind& entry = entry_kind();
  auto parent = entry.field("parent");
  invariant(parent.has_value(), "an outline entry has a parent field");
  // Built directly with `make_property`, so the outline is stored as it is, without the field cast
  // that `show_property` applies.
  out = styles_push_property(std::move(out), make_property<ScriptValue>(*entry.record, *parent, ScriptValue(outline)));
  return out;
}

// Computes the prefix and inner content first, then joins them and links the result. The steps are
// the same ones the entry's script methods offer, so a custom show rule can repeat them or replace
// a part.
Result<Content> show_outline_entry(const Content& entry, EngineContext& engine, const StyleCascade& styles) {
  Content element = content_field(entry, "element");
  auto prefix = entry_prefix(entry, engine, styles, entry.span);
  if (!prefix) return std::unexpected(std::move(prefix.error()));
  auto inner = entry_inner(entry, engine, styles, entry.span);
  if (!inner) return std::unexpected(std::move(inner.error()));
  Content body = empty_content();
  // Equations take no indent and no hanging prefix: the prefix and the inner content simply follow
  // each other in one block.
  if (is_kind(element, "math", "equation")) {
    body = show_element("global", "block", {{"body", ScriptValue(sequence_from_contents({prefix->value_or(empty_content()), *inner}))}}, entry.span);
  } else {
    auto indented = entry_indented(entry, std::move(*prefix), std::move(*inner), Length{Scalar(0.0), Scalar(0.5)}, engine,
                                   styles, entry.span);
    if (!indented) return std::unexpected(std::move(indented.error()));
    body = std::move(*indented);
  }
  auto loc = element_location(element, entry.span);
  if (!loc) return std::unexpected(std::move(loc.error()));
  // The link wraps the finished block, so prefix, body, fill and page number all lead to the
  // element.
  return content_linked(std::move(body), location_into_value(*loc));
}

// A marker draws nothing. It exists to be found by the query in `outline_prefix_insets`.
Result<Content> show_prefix_info(const Content&, EngineContext&, const StyleCascade&) { return empty_content(); }

// --- The entry's methods ------------------------------------------------------------------

CastResult<Content> cast_outline_entry_element(ScriptValue v) {
  auto c = cast_content(std::move(v));
  if (!c) return c;
  if (!entry_kind().is(*c)) return std::unexpected(HintedMessage{Str("expected outline entry"), {}});
  return c;
}

// The entry, then nothing else.
Result<Content> take_self(Arguments& args) {
  auto self = require_positional<&cast_outline_entry_element>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  return *self;
}
Result<void> no_more(Arguments& args) { return reject_leftover_arguments(take_remaining_arguments(args)); }

// Fails with an error at `span` when the context carries no styles, which is how a contextual
// method reports being called outside a context.
Result<const StyleCascade*> styles_of(const CallContext& context, Span span) {
  auto styles = context_styles(context);
  if (!styles) return std::unexpected(hinted_message_to_error(span, std::move(styles.error())));
  return *styles;
}

template <class T>
Result<ScriptValue> as_value(Result<T> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return ScriptValue(std::move(*r));
}

// A method that takes the entry alone; `Contextual` ones need the context's styles.
template <bool Contextual, auto Method>
Result<ScriptValue> entry_method(EngineContext& engine, const CallContext& context, Arguments& args) {
  // Taken before the arguments are consumed, then used for every error and for the content the
  // method builds.
  Span span = args.span;
  auto self = take_self(args);
  if (!self) return std::unexpected(std::move(self.error()));
  if (auto left = no_more(args); !left) return std::unexpected(std::move(left.error()));
  // Static, so the pointer handed to methods that need no context refers to an object that
  // outlives the call.
  static const StyleCascade none{};
  const StyleCascade* styles = &none;
  if constexpr (Contextual) {
    auto known = styles_of(context, span);
    if (!known) return std::unexpected(std::move(known.error()));
    styles = *known;
  }
  return Method(*self, engine, *styles, span);
}

Result<ScriptValue> prefix_value(const Content& entry, EngineContext& engine, const StyleCascade& styles, Span span) {
  auto prefix = entry_prefix(entry, engine, styles, span);
  if (!prefix) return std::unexpected(std::move(prefix.error()));
  // The outer result holds an error and the inner optional a missing prefix; the latter becomes
  // none, which `indented` accepts as its own `prefix` argument.
  return *prefix ? ScriptValue(**prefix) : ScriptValue(NoneValue{});
}
Result<ScriptValue> inner_value(const Content& entry, EngineContext& engine, const StyleCascade& styles, Span span) {
  return as_value(entry_inner(entry, engine, styles, span));
}
Result<ScriptValue> body_value(const Content& entry, EngineContext&, const StyleCascade&, Span span) {
  return as_value(entry_body(entry, span));
}
Result<ScriptValue> page_value(const Content& entry, EngineContext& engine, const StyleCascade& styles, Span span) {
  return as_value(entry_page(entry, engine, styles, span));
}

CastResult<std::optional<Content>> cast_content_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Content>{};
  auto c = cast_content(std::move(v));
  if (!c) return std::unexpected(std::move(c.error()));
  return std::optional<Content>{std::move(*c)};
}

// Takes the entry, then `prefix`, then `inner`, in that positional order, followed by the named
// `gap`. Only after that can leftovers be rejected. A missing gap becomes 0.5em, the same value
// `show_outline_entry` passes, so both paths give the same layout and the two constants should
// change together.
Result<ScriptValue> method_indented(EngineContext& engine, const CallContext& context, Arguments& args) {
  Span span = args.span;
  auto self = take_self(args);
  if (!self) return std::unexpected(std::move(self.error()));
  auto prefix = require_positional<&cast_content_or_none>(args, "prefix");
  if (!prefix) return std::unexpected(std::move(prefix.error()));
  auto inner = require_positional<&cast_content>(args, "inner");
  if (!inner) return std::unexpected(std::move(inner.error()));
  auto gap = take_named_length(args, "gap");
  if (!gap) return std::unexpected(std::move(gap.error()));
  if (auto left = no_more(args); !left) return std::unexpected(std::move(left.error()));
  auto styles = styles_of(context, span);
  if (!styles) return std::unexpected(std::move(styles.error()));
  return as_value(entry_indented(*self, std::move(*prefix), std::move(*inner), gap->value_or(Length{Scalar(0.0), Scalar(0.5)}),
                                 engine, **styles, span));
}

// The parameter tables of the catalogue.
ParameterList self_params() { return *function_params("elem:outline.entry", "inner"); }
// The parameter table is looked up when the function runs and not while the records below are
// initialised, so the records do not depend on the catalogue at start-up. An unknown name would
// dereference null.
ParameterList indented_params() { return *function_params("elem:outline.entry", "indented"); }

const NativeFunctionRecord kInner{.call = &entry_method<true, &inner_value>, .name = "inner", .title = "Inner",
                                  .docs = "Creates the default inner content of the entry.", .params = &self_params,
                                  .contextual = true};
const NativeFunctionRecord kPrefix{.call = &entry_method<true, &prefix_value>, .name = "prefix", .title = "Prefix",
                                   .docs = "Formats the element's numbering, if any.", .params = &self_params,
                                   .contextual = true};
const NativeFunctionRecord kIndented{.call = &method_indented, .name = "indented", .title = "Indented",
                                     .docs = "A helper function for producing an indented entry layout.",
                                     .params = &indented_params, .contextual = true};
const NativeFunctionRecord kBody{.call = &entry_method<false, &body_value>, .name = "body", .title = "Body",
                                 .docs = "Extracts the body of the element, for example the heading's title.",
                                 .params = &self_params};
const NativeFunctionRecord kPage{.call = &entry_method<true, &page_value>, .name = "page", .title = "Page",
                                 .docs = "Builds the page number of the element, linked to its location.",
                                 .params = &self_params, .contextual = true};

// The capabilities and method records live at namespace scope because registration hands out their
// addresses, which must stay valid for as long as they can be looked up.
const ShowRoutineCapability kOutlineShow{&timed_show<"outline", &show_outline>};
const ShowStylesCapability kOutlineStyles{&outline_show_styles};
const ShowRoutineCapability kEntryShow{&timed_show<"outline.entry", &show_outline_entry>};
const ShowRoutineCapability kPrefixInfoShow{&show_prefix_info};

}  // namespace

void install_outline_show() {
  static std::once_flag once;
  // `call_once` makes repeated or concurrent installs register each capability and method a single
  // time.
  std::call_once(once, [] {
    register_capability("global", "outline", kShowRoutineCapability, &kOutlineShow);
    register_capability("global", "outline", kShowStylesCapability, &kOutlineStyles);
    register_capability("elem:outline", "entry", kShowRoutineCapability, &kEntryShow);
    register_capability("none", "prefix-info", kShowRoutineCapability, &kPrefixInfoShow);
    for (const NativeFunctionRecord* r : {&kInner, &kPrefix, &kIndented, &kBody, &kPage})
      register_element_scope_function("elem:outline.entry", *r);
  });
}

}  // namespace setmark
