// Line numbers: the paragraph line markers of a finished column frame become numbers in
// the margin beside it, each number a frame that steps and shows the markers' counter.
#include <algorithm>

#include "layout/flow/flow_internal.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/function.hpp"
#include "library/introspection/counter_state.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/model/par_settings.hpp"
#include "library/text/text_style.hpp"
#include "utils/fatal.hpp"

namespace setmark::flow {

namespace {

// The kind is looked up on the first call and the same reference serves every later one.
const TableElementKind& marker_kind() {
  static const TableElementKind& k = layout_element_kind("none", "par-line-marker");
  return k;
}

// The reset, the steps and the display all take their key from here, so they act on one and the
// same counter.
ScriptValue marker_counter_key() { return ScriptValue(element_function(*marker_kind().record)); }

Content counter_update(ScriptValue update) {
  static const TableElementKind& k = layout_element_kind("none", "counter-update");
  return k.make({{"key", marker_counter_key()}, {"update", std::move(update)}});
}

// Steps the markers' counter by one and shows its current value alone.
Content number_content(const Content& marker) {
  static const TableElementKind& display = layout_element_kind("none", "counter-display");
  Dictionary step;
  step.insert(Str("step"), ScriptValue(std::int64_t(1)));
  // A marker without a numbering field hands on an auto value and leaves the choice to the display
  // element.
  const ScriptValue* numbering = marker_kind().get(marker, "numbering");
  Content shown = display.make({{"counter", counter_into_value(Counter{marker_counter_key()})},
                                {"numbering", numbering ? *numbering : ScriptValue(AutoValue{})},
                                {"both", ScriptValue(false)}});
  SequencePayload seq;
  // The step stands before the display, so a number counts its own line: after a reset to 0 the
  // first one shows 1.
  seq.children.push_back(counter_update(ScriptValue(std::move(step))));
  seq.children.push_back(std::move(shown));
  return content_from_sequence(std::move(seq));
}

// A horizontal alignment stored in a marker field, when one is set.
std::optional<HAlign> marker_h_align(const Content& marker, std::string_view field) {
  const ScriptValue* v = marker_kind().get(marker, field);
  if (!v) return std::nullopt;
  auto a = cast_alignment(*v);
  // A value that is no alignment, or one with a vertical part, counts as unset, and the caller's
  // default applies.
  if (a && a->h && !a->v) return *a->h;
  return std::nullopt;
}

// Whether the margin lies on the left for the text direction.
bool margin_is_left(HAlign margin, Direction dir) {
  // Start and End swap sides with the direction: End is the right margin in left-to-right text and
  // the left one in right-to-left text.
  bool rtl = !direction_is_forward(dir);
  switch (margin) {
    case HAlign::Left: return true;
    case HAlign::Right: return false;
    case HAlign::End: return rtl;
    default: return !rtl;  // start
  }
}

Result<Frame> layout_at(EngineContext& engine, const Content& content, Locator locator, const StyleCascade& styles,
                        Size size) {
  if (!engine.routines || !engine.routines->layout_frame) fatal("layout needs the routines table");
  return engine.routines->layout_frame(engine, content, std::move(locator), styles, LayoutRegion{size, {false, false}});
}

// A number laid out but not yet placed: its x depends on the widest number, known only once all
// are laid out.
struct NumberEntry {
  AbsLength y;
  Content marker;
  Frame frame;
};

}  // namespace

// Offsets add up through nested groups: a tag at 20 in a group at 100 is noted at 120. Only start
// tags count, so an element is not noted again at its end. Entries come in frame order, not by
// height.
void collect_start_tags(const Frame& f, AbsLength offset, const TableElementKind& kind,
                        std::vector<std::pair<AbsLength, Content>>& out) {
  for (const FrameEntry& e : frame_entries(f)) {
    AbsLength y = scalar_add(offset, e.point.y);
    if (const FrameGroup* g = frame_node_if<FrameGroup>(&e.node)) {
      collect_start_tags(g->frame, y, kind, out);
    } else if (const Tag* t = frame_node_if<Tag>(&e.node)) {
      if (t->kind == Tag::Kind::Start && t->element.ops && kind.is(t->element)) out.emplace_back(y, t->element);
    }
  }
}

// Needs `config.line_numbers` to be set. Works in two passes, first laying out the numbers from
// top to bottom, then placing them once their greatest width is known. An error from any layout
// ends it at once.
Result<std::monostate> compose_line_numbers(EngineContext& engine, const FlowConfig& config, Locator locator,
                                      std::size_t column, Frame& frame) {
  const LineNumberSetup& setup = *config.line_numbers;
  SplitLocator split = locator_new(locator);
  // The hash of no input, given for the reset and every number alike, so only the order of the
  // `next_key` calls can tell their locators apart.
  const u128 unit = Hasher128().finish();
  // Only a page's first column resets, so later columns count on. This comes before the return for
  // a column without markers, which would otherwise skip the reset.
  if (column == 0 && setup.scope == LineNumberScope::Page) {
    Array zero;
    zero.push_back(ScriptValue(std::int64_t(0)));
    auto reset = layout_at(engine, counter_update(ScriptValue(std::move(zero))), split.next_key(unit), config.shared,
                           Size{});
    if (!reset) return std::unexpected(std::move(reset.error()));
    frame_push_frame(frame, {}, std::move(*reset));
  }
  std::vector<std::pair<AbsLength, Content>> markers;
  collect_start_tags(frame, Scalar(0.0), marker_kind(), markers);
  if (markers.empty()) return std::monostate{};
  // Groups side by side can yield heights out of order, while the overlap test below needs them
  // ascending; markers at equal heights keep their frame order.
  std::stable_sort(markers.begin(), markers.end(), [](const auto& a, const auto& b) { return a.first.v < b.first.v; });

  std::optional<AbsLength> prev_bottom;
  AbsLength max_width;
  std::vector<NumberEntry> entries;
  const Size infinite{Scalar(INFINITY), Scalar(INFINITY)};
  for (auto& [y, marker] : markers) {
    // A marker above the last number's bottom gets none, and as it is skipped before its layout
    // the counter does not step for it.
    if (prev_bottom && y.v < prev_bottom->v) continue;
    auto number = layout_at(engine, number_content(marker), split.next_key(unit), config.shared, infinite);
    if (!number) return std::unexpected(std::move(number.error()));
    Frame f = std::move(*number);
    // Moves the number up so that its baseline, or its bottom edge if it has none, lies at the
    // marker's height.
    AbsLength lift = f.baseline ? *f.baseline : f.size.y;
    frame_translate(f, {Scalar(0.0), Scalar(-lift.v)});
    // With a number 8 high at 100, a marker at 105 is skipped and one at 108 kept. The least
    // height of 1pt lets even an empty number block a second marker at its own height.
    prev_bottom = scalar_add(y, scalar_max(f.size.y, abs_pt(1)));
    scalar_max_assign(max_width, f.size.x);
    entries.push_back(NumberEntry{y, marker, std::move(f)});
  }

  const Direction dir = text_dir(config.shared);
  const std::size_t count = config.columns.count;
  // The last of several columns uses the end margin whatever its markers ask: of three columns,
  // the first two follow their markers and the third does not.
  const bool opposite = count >= 2 && column + 1 == count;
  for (NumberEntry& e : entries) {
    HAlign margin = opposite ? HAlign::End : marker_h_align(e.marker, "number-margin").value_or(HAlign::Start);
    bool left = margin_is_left(margin, dir);
    AbsLength clearance = setup.default_clearance;
    if (const ScriptValue* c = marker_kind().get(e.marker, "number-clearance"); c && c->is<Length>())
      clearance = resolve_length_in(c->as<Length>(), config.shared);
    // With a greatest width of 12 and a clearance of 10, numbers on the left span -22 to -10; on
    // the right of a frame 200 wide they begin at 210.
    AbsLength base_x = left ? Scalar(-scalar_add(max_width, clearance).v) : scalar_add(frame.size.x, clearance);
    // Unless the marker sets an alignment, numbers sit against the side nearer the text.
    AxisAlignment align = left ? AxisAlignment::End : AxisAlignment::Start;
    if (auto set = marker_h_align(e.marker, "number-align")) align = resolve_axis_alignment_dir(*set, dir);
    // The room left beside a narrower number: one 7 wide among a greatest width of 12 leaves 5 to
    // share out.
    double dx = align_position(align, scalar_sub(max_width, e.frame.size.x).v);
    frame_push_frame(frame, {scalar_add(base_x, Scalar(dx)), e.y}, std::move(e.frame));
  }
  return std::monostate{};
}

}  // namespace setmark::flow
