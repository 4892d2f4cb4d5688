// Equations: the math font, the layout state, element dispatch, block equations split
// over regions and inline equations cut into pieces for the paragraph.
#include <hb-ot.h>

#include <algorithm>
#include <cmath>

#include "layout/inline/collect.hpp"
#include "layout/inline/text_settings.hpp"
#include "layout/math/math.hpp"
#include "layout/math/parts.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/realized.hpp"
#include "library/foundations/world_access.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/container.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/tag_element.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/counter_state.hpp"
#include "library/model/par_settings.hpp"
#include "library/text/font_catalog.hpp"
#include "library/text/text_style.hpp"
#include "utils/fatal.hpp"
#include "utils/memo_notes.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// Turns a source span into the 128-bit key that next_key takes, so boxes, embedded content and the
// equation number get locators that depend on where they stand in the source.
u128 span_key(Span span) {
  Hasher128 h;
  h.write_u64(span.raw());
  return h.finish();
}

// Order matters: the same names in another order count as different lists. The covers of a family
// count only by being present or absent.
bool font_family_list_eq(const FontList& a, const FontList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name) return false;
    if (a[i].covers.has_value() != b[i].covers.has_value()) return false;
  }
  return true;
}

// Walks the text families in order and takes the first one that the catalog finds, that loads and
// that has math data. A family failing any of these is skipped, and the error comes only when none
// is left, or when there is no world or catalog to ask.
Result<Font> select_math_font(EngineContext& engine, const StyleCascade& styles, Span span) {
  const WorldAccess* world = engine.world ? engine_world(engine) : nullptr;
  const FontCatalog* catalog = world ? world->font_catalog() : nullptr;
  if (catalog) {
    const FaceVariant variant = text_face_variant(styles);
    for (const FontFamily& family : text_font_families(styles)) {
      auto index = font_catalog_select(*catalog, font_family_name(family), variant);
      if (!index) continue;
      auto font = world->font_by_index(*index);
      if (font && font_has_math(*font)) return *font;
    }
  }
  return fail(span, "current font does not support math");
}

// The state keeps plain pointers to the engine and the split locator, so both must outlive it. In
// both callers they are a parameter and a local declared before the state.
MathLayoutState math_state_new(EngineContext& engine, const Font& font, Locator base, SplitLocator& locator,
                               Size region, const StyleCascade& styles) {
  MathLayoutState st(math_font_of(font));
  st.engine = &engine;
  st.base = base;
  st.locator = &locator;
  st.region = region;
  const std::uint16_t space = st.font.glyph_of(U' ');
  const double adv = space ? st.font.advance(space) : 0;
  // The width is kept in em and resolved per use in dispatch_one. An advance of 250 at 1000 units
  // per em gives 0.25. Without a space glyph, or with a zero advance, 5/18 em stands in.
  st.space_width = space && adv > 0 ? adv / st.font.upem : 5.0 / 18.0;
  const std::string_view gsub = font.table("GSUB");
  st.dtls = gsub_feature_first_subtable(gsub, "dtls", 0);
  st.flac = gsub_feature_first_subtable(gsub, "flac", 0);
  st.ssty = gsub_feature_first_subtable(gsub, "ssty", 0);
  // The text's requested features that the font has, in the requested order; a later
  // request of a tag replaces its value, and a feature switched off (value 0)
  // substitutes nothing.
  std::vector<ShapingFeature> requested;
  // Requests of a=1, b=1, a=0 leave a=0 and b=1, with a still in first place. Only b then reaches
  // st.features.
  for (const ShapingFeature& f : text_font_features(styles)) {
    auto same = std::find_if(requested.begin(), requested.end(), [&](const ShapingFeature& r) { return r.tag == f.tag; });
    if (same != requested.end()) same->value = f.value;
    else requested.push_back(f);
  }
  for (const ShapingFeature& f : requested) {
    if (f.value == 0) continue;
    // The tag holds four characters, highest byte first: 0x73733031 unpacks to ss01.
    const char tag[4] = {char(f.tag >> 24), char(f.tag >> 16), char(f.tag >> 8), char(f.tag)};
    // Feature values count from 1 but the alternate index from 0, so value 1 asks for index 0. The
    // zero check above keeps this subtraction from going negative.
    if (auto t = gsub_feature_first_subtable(gsub, std::string_view(tag, 4), f.value - 1)) st.features.push_back(*t);
  }
  return st;
}

// The script scale of the font and, for block equations, the display size, in front.
const StyleCascade& equation_styles(MathLayoutState& st, const StyleCascade& styles, bool block) {
  ScriptScale scale;
  // The two percentages come from the font's math constants, so st.font must be set before this
  // runs. They go into the style chain, where scripts nested at any depth can read them.
  scale.script = std::int16_t(st.font.constant(HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN));
  scale.script_script = std::int16_t(st.font.constant(HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN));
  if (block) return st.with(styles, {equation_script_scale_property(scale), equation_size_property(MathSize::Display)});
  return st.with(styles, {equation_script_scale_property(scale)});
}

// Returns a reference, so the fallback is a static empty Content rather than a temporary. An
// equation whose body is unset or is not content thus lays out as empty.
const Content& equation_body(const Content& element) {
  static const Content empty;
  const ScriptValue* body = layout_element_kind("math", "equation").get(element, "body");
  return body && body->is<Content>() ? body->as<Content>() : empty;
}

struct Dispatch {
  std::string_view owner, name;
  MathLayouter layouter;
};

// Searched from top to bottom in dispatch_one. The line, brace, bracket, paren and shell elements
// share one layouter, which receives the element itself and so can tell which it is.
const Dispatch kDispatch[] = {
    {"math", "class", &layout_math_class},         {"math", "accent", &layout_math_accent},
    {"math", "attach", &layout_math_attach},       {"math", "primes", &layout_math_primes},
    {"math", "scripts", &layout_math_scripts},     {"math", "limits", &layout_math_limits},
    {"math", "cancel", &layout_math_cancel},       {"math", "frac", &layout_math_fraction},
    {"math", "binom", &layout_math_binom},         {"math", "lr", &layout_math_lr},
    {"math", "mid", &layout_math_mid},             {"math", "vec", &layout_math_vec},
    {"math", "mat", &layout_math_mat},             {"math", "cases", &layout_math_cases},
    {"math", "op", &layout_math_op},               {"math", "stretch", &layout_math_stretch},
    {"math", "underline", &layout_math_underover}, {"math", "overline", &layout_math_underover},
    {"math", "underbrace", &layout_math_underover}, {"math", "overbrace", &layout_math_underover},
    {"math", "underbracket", &layout_math_underover}, {"math", "overbracket", &layout_math_underover},
    {"math", "underparen", &layout_math_underover}, {"math", "overparen", &layout_math_underover},
    {"math", "undershell", &layout_math_underover}, {"math", "overshell", &layout_math_underover},
};

// Appends the parts of one realized element to st.parts. Cheap built-in kinds are tested first,
// then the table, then root, and whatever is left is laid out by the ordinary layout routine. The
// kinds are statics, so each is looked up just once.
Result<void> dispatch_one(MathLayoutState& st, const Content& elem, const StyleCascade& styles) {
  static const TableElementKind& space_k = layout_element_kind("none", "space");
  static const TableElementKind& linebreak_k = layout_element_kind("global", "linebreak");
  static const TableElementKind& h_k = layout_element_kind("global", "h");
  static const TableElementKind& text_k = layout_element_kind("global", "text");
  static const TableElementKind& symbol_k = layout_element_kind("none", "symbol");
  static const TableElementKind& box_k = layout_element_kind("global", "box");
  static const TableElementKind& align_k = layout_element_kind("none", "align-point");
  static const TableElementKind& place_k = layout_element_kind("global", "place");
  if (const Tag* tag = tag_element_tag(elem)) {
    st.parts.push_back(TagPart{*tag});
    return {};
  }
  if (space_k.is(elem)) {
    st.parts.push_back(SpacePart{resolve_em(st.space_width, styles).v});
    return {};
  }
  if (linebreak_k.is(elem)) {
    st.parts.push_back(LinebreakPart{});
    return {};
  }
  if (h_k.is(elem)) {
    // Only an amount with no relative share becomes a part. An amount such as 50%, or one of
    // another kind than Relative, adds nothing and raises no error.
    const Sizing amount = value_as_sizing(element_field_in_chain(h_k, elem, *h_k.field("amount"), styles));
    if (amount && std::holds_alternative<Relative>(*amount)) {
      const Relative& r = std::get<Relative>(*amount);
      if (r.rel.v.v == 0) {
        const bool weak = value_as_bool(element_field_in_chain(h_k, elem, *h_k.field("weak"), styles));
        st.parts.push_back(SpacingPart{resolve_length(r.abs, styles).v, weak});
      }
    }
    return {};
  }
  if (text_k.is(elem)) return layout_math_text(elem, st, styles);
  if (symbol_k.is(elem)) return layout_math_symbol(elem, st, styles);
  if (box_k.is(elem)) {
    Locator loc = st.locator->next_key(span_key(elem.span));
    // The note is made only if the box's own settings read the region height, while
    // layout_math_embedded makes it on each call.
    if (box_reads_region_height(elem, styles)) memo_note(MemoNote::ReadsRegionHeight);
    auto frame = layout_box(elem, *st.engine, loc, styles, st.region);
    if (!frame) return std::unexpected(frame.error());
    FramePart p = frame_part_new(styles, std::move(*frame));
    p.spaced = true;
    st.parts.push_back(std::move(p));
    return {};
  }
  if (align_k.is(elem)) {
    st.parts.push_back(AlignPointPart{});
    return {};
  }
  for (const Dispatch& d : kDispatch)
    if (layout_element_kind(d.owner, d.name).is(elem)) return d.layouter(elem, st, styles);
  if (content_element_data(elem).name == std::string_view("root")) return layout_math_root(elem, st, styles);
  auto frame = layout_math_embedded(st, elem, styles);
  if (!frame) return std::unexpected(frame.error());
  // A frame without a baseline is centred on the math axis. With a height of 10 and an axis height
  // of 2.5 the baseline falls 7.5 below the top, so the middle of the frame lies 2.5 above the
  // baseline.
  if (!frame->baseline)
    frame->baseline = S(fh(*frame) / 2 + math_constant(st, HB_OT_MATH_CONSTANT_AXIS_HEIGHT, styles));
  FramePart p = frame_part_new(styles, std::move(*frame));
  p.spaced = true;
  // Placed content still goes into the part list, but is marked so that it can be told apart from
  // frames that take part in the row.
  p.ignorant = place_k.is(elem);
  st.parts.push_back(std::move(p));
  return {};
}

}  // namespace

// The state stores both the property list and the chain built on it, and the returned reference
// points into chains. Callers hold such a reference while nested layouters call this again, so
// both containers must keep their elements in place as they grow, and no reference may outlive the
// state.
const StyleCascade& MathLayoutState::with(const StyleCascade& chain, std::initializer_list<StyleProperty> props) {
  Styles list;
  for (const StyleProperty& p : props) list = styles_push_property(std::move(list), p);
  lists.push_back(std::move(list));
  chains.push_back(style_cascade_extend(chain, lists.back()));
  return chains.back();
}

bool is_elem(const Content& c, std::string_view owner, std::string_view name) {
  return layout_element_kind(owner, name).is(c);
}

// Reads a field with the style chain as fallback, so set rules count. The field name must exist in
// that element kind, because the lookup result is dereferenced directly.
ScriptValue math_field(const Content& element, std::string_view owner, std::string_view name, std::string_view field,
                       const StyleCascade& styles) {
  const TableElementKind& k = layout_element_kind(owner, name);
  return element_field_in_chain(k, element, *k.field(field), styles);
}

// Reads only what the element itself carries, without any style chain. The result is a pointer
// that can be null, so test it first, as equation_body does.
const ScriptValue* math_own(const Content& element, std::string_view owner, std::string_view name,
                            std::string_view field) {
  return layout_element_kind(owner, name).get(element, field);
}

// Realizes the content and adds the resulting parts to the end of st.parts, without clearing what
// is there. Layouters reached through dispatch_one can call back into this for their own bodies,
// which is how nesting works.
Result<void> layout_math_element(MathLayoutState& st, const Content& content, const StyleCascade& styles) {
  RealizeArenas arenas;
  RealizeTarget target{RealizeTarget::Math, nullptr};
  auto pairs = st.engine->routines->realize(target, *st.engine, st.base, arenas, content, styles);
  if (!pairs) return std::unexpected(pairs.error());
  const FontList outer_fonts = text_font_list(styles);
  for (const RealizedPair& pair : *pairs) {
    // The state holds one math font for the whole equation, so content whose font list differs
    // from the surrounding one cannot become glyph parts here and is laid out as an embedded
    // frame. The chain comparison comes first because it spares comparing the lists in the common
    // case.
    if (!same_chain(pair.styles, styles) && !font_family_list_eq(text_font_list(pair.styles), outer_fonts)) {
      auto frame = layout_math_embedded(st, *pair.content, pair.styles);
      if (!frame) return std::unexpected(frame.error());
      FramePart p = frame_part_new(pair.styles, std::move(*frame));
      p.spaced = true;
      st.parts.push_back(std::move(p));
      continue;
    }
    if (auto r = dispatch_one(st, *pair.content, pair.styles); !r) return r;
  }
  return {};
}

// Collects the parts of nested content apart from the row being built: the current list is set
// aside, st.parts starts empty, and the old list is put back at the end. On an error the old list
// is not put back, so the caller must pass the error up and not go on with this state.
Result<std::vector<MathPart>> layout_into_math_part_list(MathLayoutState& st, const Content& content,
                                                         const StyleCascade& styles) {
  std::vector<MathPart> aside = std::move(st.parts);
  // A moved-from vector has no guaranteed content, so it is cleared before the nested layout
  // appends to it.
  st.parts.clear();
  auto r = layout_math_element(st, content, styles);
  if (!r) return std::unexpected(r.error());
  std::vector<MathPart> out = std::move(st.parts);
  st.parts = std::move(aside);
  return out;
}

// First of three wrappers that each add one step: the part list becomes a run here,
// layout_math_part joins the run into a single part, and layout_math_frame turns that part into a
// frame. Pick the one that stops at the form you need.
Result<MathRun> layout_into_math_fragments(MathLayoutState& st, const Content& content, const StyleCascade& styles) {
  auto parts = layout_into_math_part_list(st, content, styles);
  if (!parts) return std::unexpected(parts.error());
  return math_run_new(std::move(*parts));
}

Result<MathPart> layout_math_part(MathLayoutState& st, const Content& content, const StyleCascade& styles) {
  auto run = layout_into_math_fragments(st, content, styles);
  if (!run) return std::unexpected(run.error());
  return math_run_into_fragment(std::move(*run), styles);
}

Result<Frame> layout_math_frame(MathLayoutState& st, const Content& content, const StyleCascade& styles) {
  auto part = layout_math_part(st, content, styles);
  if (!part) return std::unexpected(part.error());
  return math_fragment_into_frame(std::move(*part));
}

Result<Frame> layout_math_embedded(MathLayoutState& st, const Content& content, const StyleCascade& styles) {
  Locator loc = st.locator->next_key(span_key(content.span));
  // Its frame is cut to the region.
  memo_note(MemoNote::ReadsRegionHeight);
  return st.engine->routines->layout_frame(*st.engine, content, loc, styles, LayoutRegion{st.region, {false, false}});
}

// Joins the rows into one frame, widens it to the region and sets the number beside it. Unless the
// number is centred on several rows, its baseline meets that of the first or last row, and the
// frame grows where the number would stick out.
Frame place_equation_number(MathRowStack stack, Frame number, Axes<AxisAlignment> align, AxisAlignment eq_align,
                            double region_width, double full_number_width) {
  struct Row {
    double height, y, baseline;
  };
  auto row_of = [&](bool first) {
    if (stack.rows.empty()) return Row{stack.size.y.v, 0, 0};
    const auto& [f, at] = first ? stack.rows.front() : stack.rows.back();
    return Row{fh(f), at.y.v, fascent(f)};
  };
  // Both rows are read here because the stack is moved into the frame below and its rows are gone
  // afterwards.
  const Row first = row_of(true), last = row_of(false);
  const bool multi = stack.rows.size() >= 2;
  Frame eq = math_run_into_frame(std::move(stack));
  // In an unbounded region the number's width is reserved on both sides, so a centred equation
  // stays clear of it: an equation 100 wide with a full number width of 30 gives 160.
  const double width = std::isfinite(region_width) ? region_width : fw(eq) + 2 * full_number_width;
  const double nh = fh(number), nb = fascent(number);
  double offset = 0;
  if (align.y == AxisAlignment::Center && multi) {
    frame_resize(eq, Size{S(width), S(std::max(fh(eq), nh))}, {eq_align, AxisAlignment::Center});
  } else {
    const bool single = !multi;
    // Take a row of height 8 with baseline 6 and a number of height 12 with baseline 9. The number
    // needs 3 more above and (12 - 9) - (8 - 6) = 1 more below, so the frame grows to 12. With no
    // move from the resize, offset is 3 and the number's top lands at 3 + 6 - 9 = 0.
    const double above = single || align.y == AxisAlignment::Start ? std::max(0.0, nb - first.baseline) : 0;
    const double below =
        single || align.y == AxisAlignment::End ? std::max(0.0, (nh - nb) - (last.height - last.baseline)) : 0;
    AbsPoint moved = frame_resize(eq, Size{S(width), S(fh(eq) + above + below)}, {eq_align, AxisAlignment::Start});
    frame_translate(eq, P(0, above));
    offset = moved.y.v + above;
  }
  // When equation and number are aligned to the same side, the equation moves inwards by the
  // number's width and gap, leaving the outer edge to the number.
  if (eq_align == AxisAlignment::Start && align.x == AxisAlignment::Start) frame_translate(eq, P(full_number_width, 0));
  if (eq_align == AxisAlignment::End && align.x == AxisAlignment::End) frame_translate(eq, P(-full_number_width, 0));
  const double x = align.x == AxisAlignment::Start ? 0 : fw(eq) - fw(number);
  double y = 0;
  // A centred number beside a single row is set by baseline like a start-aligned one. Only with
  // several rows is it centred by height.
  if (align.y == AxisAlignment::Start || (align.y == AxisAlignment::Center && !multi))
    y = offset + first.y + first.baseline - nb;
  else if (align.y == AxisAlignment::Center)
    y = (fh(eq) - nh) / 2;
  else
    y = offset + last.y + last.baseline - nb;
  frame_push_frame(eq, P(x, y), std::move(number));
  return eq;
}

Result<LayoutFragment> layout_equation_block(const Content& element, EngineContext& engine, Locator locator,
                                             const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_equation_block", element.span);
  auto font = select_math_font(engine, styles, element.span);
  if (!font) return std::unexpected(font.error());
  SplitLocator split = locator_new(locator);
  // The height given to the state is the full height of the region, not what is left of it, so
  // boxes and embedded content measure against the full height.
  MathLayoutState st = math_state_new(engine, *font, locator, split, Size{regions.size.x, regions.full}, styles);
  const StyleCascade& chain = equation_styles(st, styles, true);
  auto run = layout_into_math_fragments(st, equation_body(element), chain);
  if (!run) return std::unexpected(run.error());
  MathRowStack stack = math_run_stack_rows(std::move(*run), chain);
  // Each part of a split equation keeps the width of the whole stack, so the horizontal row
  // positions stay valid in all regions.
  const double width = stack.size.x.v;
  std::vector<MathRowStack> stacks;
  if (block_breakable_in_styles(chain)) {
    RegionSequence r = regions;
    std::size_t i = 0;
    while (i < stack.rows.size()) {
      // Rows are rebased so that each part starts at y 0. In a region 30 high, rows 10 high at y
      // 0, 15 and 30 break before the third, since 30 + 10 exceeds 30, and the third row then
      // starts the next part at y 0.
      const double first_y = stack.rows[i].second.y.v;
      MathRowStack part;
      double height = 0;
      for (; i < stack.rows.size(); ++i) {
        auto& [row, at] = stack.rows[i];
        const double y = at.y.v - first_y;
        const bool fits = abs_fits(r.size.y, S(fh(row) + y));
        const bool may_follow = !r.backlog.empty() || r.last.has_value();
        // A row that does not fit moves on if the regions can advance, or if another region
        // follows and this part already has a row. The second condition keeps a row too tall for
        // its region from being pushed on forever. When neither holds, the row is placed and
        // overflows.
        if (!fits && (regions_can_advance(r) || (may_follow && !part.rows.empty()))) break;
        height = std::max(height, y + fh(row));
        part.rows.emplace_back(std::move(row), P(at.x.v, y));
      }
      part.size = Size{S(width), S(height)};
      stacks.push_back(std::move(part));
      // Steps the local copy of the regions: the backlog is used up first, then the last height
      // repeats. The caller's sequence is untouched.
      if (!r.backlog.empty()) {
        r.size.y = r.full = r.backlog.front();
        r.backlog.erase(r.backlog.begin());
      } else if (r.last) {
        r.size.y = r.full = *r.last;
      }
    }
    // An equation without rows still yields one stack, so the result has at least one frame.
    if (stacks.empty()) stacks.emplace_back();
  } else {
    stacks.push_back(std::move(stack));
  }
  LayoutFragment out;
  const ScriptValue numbering = equation_numbering(&element, chain);
  const std::optional<Location> loc = content_location(element);
  // A number needs both a numbering and a location at which to read the counter. Without either,
  // the frames go out as they are and are not widened to the region.
  if (numbering.is<NoneValue>() || !loc) {
    for (MathRowStack& s : stacks) out.frames.push_back(math_run_into_frame(std::move(s)));
    return out;
  }
  Counter counter{ScriptValue(Function{Function::Form::Element, layout_element_kind("math", "equation").record, {},
                                       Span::detached()})};
  auto number = counter_display_at(engine, counter_target_of(counter), *loc, chain, numbering, element.span);
  if (!number) return std::unexpected(number.error());
  auto number_frame = engine.routines->layout_frame(engine, *number, split.next_key(span_key(element.span)), chain,
                                                    LayoutRegion{st.region, {false, false}});
  if (!number_frame) return std::unexpected(number_frame.error());
  // The half em is the gap between number and equation. At a size of 10 a number 15 wide reserves
  // 20.
  const double full_number_width = fw(*number_frame) + resolve_em(0.5, chain).v;
  const Alignment na = equation_number_align(&element, chain);
  const Direction dir = text_dir(chain);
  const AxisAlignment nx = resolve_alignment_dir(Alignment{na.h.value_or(HAlign::End), std::nullopt}, dir).x;
  const AxisAlignment ny = !na.v ? AxisAlignment::Center
                           : *na.v == VAlign::Top ? AxisAlignment::Start
                           : *na.v == VAlign::Bottom ? AxisAlignment::End
                                                     : AxisAlignment::Center;
  const AxisAlignment ex = resolve_alignment_dir(style_alignment(chain), dir).x;
  for (MathRowStack& s : stacks) {
    // A split can leave an empty part for a region where no row fitted, and that part gets no
    // number. A lone stack gets one even when empty. Parts with rows each receive a copy of the
    // same number frame.
    if (s.rows.empty() && stacks.size() > 1) out.frames.push_back(math_run_into_frame(std::move(s)));
    else
      out.frames.push_back(
          place_equation_number(std::move(s), *number_frame, {nx, ny}, ex, regions.size.x.v, full_number_width));
  }
  return out;
}

// A text edge of the math font: a length, a metric at the size, or the frame's bounds.
double font_edge(const ScriptValue& v, const FontMetrics& m, double size, const StyleCascade& chain, double bounds,
                 bool top) {
  // A length is a height over the baseline, as for text: the bottom edge's distance below
  // the baseline is its negation.
  if (v.is<Length>()) {
    const double at = resolve_length(v.as<Length>(), chain).v;
    return top ? at : -at;
  }
  std::string_view name = v.is<Str>() ? v.as<Str>().view() : std::string_view();
  double em = 0;
  if (name == "bounds") return bounds;
  // Metrics are in em and positive above the baseline, whereas the bottom edge is wanted as a
  // distance below it. A descender of -0.2 at size 10 therefore returns 2. A name not listed
  // leaves 0, which is the baseline itself.
  if (name == "ascender") em = m.ascender;
  else if (name == "cap-height") em = m.cap_height;
  else if (name == "x-height") em = m.x_height;
  else if (name == "descender") em = m.descender;
  return em_at_size(top ? em : -em, S(size)).v;
}

// Cuts a run into frames after binary operators and relations, with spacing items between them, so
// that the paragraph has places to break a line. For a + b the items are a frame with a +, a
// spacing, and a frame with b.
std::vector<InlineItem> math_run_inline_items(MathRun run) {
  std::vector<InlineItem> out;
  double x = 0, ascent = 0, descent = 0;
  Frame current = soft_frame(0, 0);
  bool empty = true, space_visible = false;
  auto finish = [&] {
    // Parts were pushed with their baseline at y 0, so their tops are negative. Shifting by the
    // largest ascent brings the highest top to 0: ascents of 5 and 8 put the tops at 3 and 0. The
    // baseline is set before the shift so that it moves along with the content.
    current.size = Size{S(x), S(ascent + descent)};
    current.baseline = S(0);
    frame_translate(current, P(0, ascent));
    out.push_back(InlineItem{std::move(current)});
    current = soft_frame(0, 0);
    x = ascent = descent = 0;
  };
  for (std::size_t i = 0; i < run.size(); ++i) {
    MathPart& part = run[i];
    const bool is_space = std::holds_alternative<SpacingPart>(part) || std::holds_alternative<SpacePart>(part);
    // Spaces right after a cut become items of their own instead of width inside a frame, and
    // space_visible stays set, so several in a row all go out. Spaces elsewhere stay inside the
    // current frame.
    if (space_visible && is_space) {
      out.push_back(InlineItem{InlineSpacing{S(part_width(part)), true}});
      continue;
    }
    // Class, width and ascent are read before the part is moved into its frame below.
    const MathClass cls = part_class(part);
    ascent = std::max(ascent, part_ascent(part));
    descent = std::max(descent, part_descent(part));
    const double w = part_width(part), a = part_ascent(part);
    frame_push_frame(current, P(x, -a), math_fragment_into_frame(std::move(part)));
    x += w;
    empty = false;
    // Relations standing directly side by side stay together, and the cut comes after the last of
    // them.
    const bool next_relation =
        i + 1 < run.size() && part_is_content(run[i + 1]) && part_class(run[i + 1]) == MathClass::Relation;
    if (cls == MathClass::Binary || (cls == MathClass::Relation && !next_relation)) {
      finish();
      empty = true;
      space_visible = true;
      // If no space follows the operator, a spacing of width 0 is added, so that a cut with more
      // parts behind it still has a spacing item. At the end of the run none is added.
      if (i + 1 < run.size() && !std::holds_alternative<SpacingPart>(run[i + 1]) &&
          !std::holds_alternative<SpacePart>(run[i + 1]))
        out.push_back(InlineItem{InlineSpacing{S(0), true}});
    } else {
      space_visible = false;
    }
  }
  if (!empty) finish();
  return out;
}

Result<std::vector<InlineItem>> layout_equation_inline(const Content& element, EngineContext& engine,
                                                       Locator locator, const StyleCascade& styles, Scalar width,
                                                       Scalar height) {
  TimedScope timing("layout_equation_inline", element.span);
  auto font = select_math_font(engine, styles, element.span);
  if (!font) return std::unexpected(font.error());
  SplitLocator split = locator_new(locator);
  MathLayoutState st = math_state_new(engine, *font, locator, split, Size{width, height}, styles);
  const StyleCascade& chain = equation_styles(st, styles, false);
  auto run = layout_into_math_fragments(st, equation_body(element), chain);
  if (!run) return std::unexpected(run.error());
  std::size_t rows = 1;
  for (const MathPart& p : *run) rows += std::holds_alternative<LinebreakPart>(p) ? 1 : 0;
  // A trailing line break opens no new row. Two breaks, the second at the end, count as 3 and then
  // drop to 2 rows.
  if (!run->empty() && std::holds_alternative<LinebreakPart>(run->back())) --rows;
  std::vector<InlineItem> pieces;
  // Several rows are joined into one frame that the paragraph cannot break. Only a single row is
  // cut into pieces.
  if (rows > 1) pieces.push_back(InlineItem{math_fragment_into_frame(math_run_into_fragment(std::move(*run), chain))});
  else pieces = math_run_inline_items(std::move(*run));
  // An empty equation still gives a frame, which the loop below then sizes by the text edges.
  if (pieces.empty()) pieces.push_back(InlineItem{soft_frame(0, 0)});
  const double slack = par_leading(chain, &text_size_as_length).v * 0.7;
  const FontMetrics& m = st.font.font.metrics();
  const double size = text_size_of(chain);
  for (InlineItem& piece : pieces) {
    Frame* f = std::get_if<Frame>(&piece.value);
    if (!f) continue;
    static const TextField kTopEdge("top-edge");
    const double top = font_edge(text_setting(kTopEdge, chain), m, size, chain, fascent(*f), true);
    static const TextField kBottomEdge("bottom-edge");
    const double bottom = font_edge(text_setting(kBottomEdge, chain), m, size, chain, fdescent(*f), false);
    // A piece may stick out of its line by up to 70 percent of the leading before it makes the
    // line taller. With a leading of 10 the slack is 7, so a top edge of 8 and an ascent of 12
    // give 8, while an ascent of 20 gives 13.
    const double ascent = std::max(top, fascent(*f) - slack);
    const double descent = std::max(bottom, fdescent(*f) - slack);
    // Moves the content so that its baseline lies at the new ascent, and only then sets the
    // height. Ascent and descent must both be worked out beforehand, because they read the frame's
    // old size and baseline.
    frame_translate(*f, P(0, ascent - fascent(*f)));
    f->size.y = S(ascent + descent);
  }
  return pieces;
}

}  // namespace setmark
