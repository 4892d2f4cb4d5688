// Line numbers beside the columns of a page body: markers left in the lines become numbers
// in the margin. The paragraph is a block whose body draws the marker tags at the given
// heights; a number is laid out by a stand-in as a rectangle as wide (in pt) as its value
// and 8pt tall with its baseline at 6pt, and the counter reset as an empty frame with its tag.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "layout/flow/tests/flow_test_support.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/layout_callback.hpp"

namespace setmark::flow_test {
namespace {

struct Marker {
  double y;
  Content element;
};
// The markers the paragraph stand-in draws and the counter the number stand-in keeps.
std::vector<Marker> g_markers;
int g_count = 0;

Result<Frame> marked_lines(const Content&, EngineContext&, Locator, const StyleCascade&, const LayoutRegion& region) {
  double bottom = 0;
  for (const Marker& m : g_markers) bottom = std::max(bottom, m.y + 2);
  Frame f = frame_soft({region.size.x, abs_pt(bottom)});
  for (const Marker& m : g_markers) frame_push(f, {Scalar(0.0), abs_pt(m.y)}, Tag::start(m.element, 7));
  return f;
}

Result<Frame> number_stand_in(EngineContext& engine, const Content& content, Locator locator,
                              const StyleCascade& styles, const LayoutRegion& region) {
  static const TableElementKind& update = layout_element_kind("none", "counter-update");
  static const TableElementKind& display = layout_element_kind("none", "counter-display");
  if (update.is(content)) {
    g_count = 0;
    Frame f = frame_soft({});
    frame_push(f, {}, Tag::start(content, 1));
    return f;
  }
  const auto* seq = content_sequence_children(content);
  if (seq && seq->size() == 2 && update.is((*seq)[0]) && display.is((*seq)[1])) {
    if (const ScriptValue* both = display.get((*seq)[1], "both"); !both || both->as<bool>()) fatal("both shown");
    Frame f = frame_soft({abs_pt(++g_count), abs_pt(8)});
    f.baseline = abs_pt(6);
    Shape s;
    s.geometry = ShapeRect{f.size};
    frame_push(f, {}, ShapeItem{s, Span::detached()});
    return f;
  }
  return layout_frame(engine, content, std::move(locator), styles, region);
}

const EngineRoutines& line_routines() {
  static const EngineRoutines table = [] {
    EngineRoutines t = flow_routines();
    t.layout_frame = number_stand_in;
    return t;
  }();
  return table;
}

Content marker(const char* margin = nullptr, const char* align = nullptr, std::optional<double> clearance = 4) {
  static const TableElementKind& kind = layout_element_kind("none", "par-line-marker");
  auto h = [](const char* name) {
    std::string_view n(name);
    HAlign a = n == "left" ? HAlign::Left : n == "right" ? HAlign::Right : n == "end" ? HAlign::End
             : n == "center" ? HAlign::Center : HAlign::Start;
    return alignment_to_value(Alignment::horizontal(a));
  };
  return kind.make({{"numbering", ScriptValue(Str("1"))},
                    {"number-align", align ? h(align) : ScriptValue(AutoValue{})},
                    {"number-margin", margin ? h(margin) : ScriptValue(AutoValue{})},
                    {"number-clearance", clearance ? ScriptValue(Length{abs_pt(*clearance), Scalar(0.0)})
                                                   : ScriptValue(AutoValue{})}});
}

// The styles of the set rules in `markup`, kept for the test's life.
StyleCascade styles_of(const char* markup) {
  static std::deque<Styles> kept;
  Content c = code(markup);
  while (true) {
    if (const StyledPayload* s = content_as_styled(c)) {
      kept.push_back(s->styles);
      return style_cascade_root(kept.back());
    }
    const auto* seq = content_sequence_children(c);
    if (!seq || seq->empty()) return StyleCascade{};
    c = seq->front();
  }
}

// A marker's margin and alignment (nothing: automatic); cases are built before the
// element table exists, so they name markers rather than hold them.
struct MarkerSpec {
  const char* margin = nullptr;
  const char* align = nullptr;
};
struct LineCase {
  const char* name;
  std::vector<std::pair<double, MarkerSpec>> markers;
  std::size_t columns;  // with two, the paragraph repeats in the second column
  const char* styles;
  const char* expected;  // the dump of the first page's numbers, one per line: "x y Rect(w)"
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The groups of number frames on the first page as "(x, y) w" lines.
std::string numbers_of(const Frame& page) {
  std::string out;
  std::function<void(const Frame&, AbsPoint)> walk = [&](const Frame& f, AbsPoint at) {
    for (const FrameEntry& e : frame_entries(f)) {
      AbsPoint p{scalar_add(at.x, e.point.x), scalar_add(at.y, e.point.y)};
      if (const auto* g = frame_node_if<FrameGroup>(&e.node)) {
        walk(g->frame, p);
      } else if (const auto* s = frame_node_if<ShapeItem>(&e.node)) {
        const auto& r = std::get<ShapeRect>(s->shape.geometry);
        out += "(" + fmt_abs_pt(p.x) + ", " + fmt_abs_pt(p.y) + ") " + std::to_string(int(abs_to_pt(r.size.x))) + "\n";
      } else if (const auto* t = frame_node_if<Tag>(&e.node); t && t->key == 1) {
        out += "reset at (" + fmt_abs_pt(p.x) + ", " + fmt_abs_pt(p.y) + ")\n";
      }
    }
  };
  walk(page, {});
  return out;
}

class LineNumbers : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineNumbers, SitBesideTheColumn) {
  Fixture fx;
  fx.engine.routines = &line_routines();
  const LineCase& c = GetParam();
  g_markers.clear();
  for (auto& [y, m] : c.markers) g_markers.push_back({y, marker(m.margin, m.align)});
  g_count = 0;
  static const TableElementKind& block = layout_element_kind("global", "block");
  Content para = block.make({{"body", layout_callback_value(marker(), FrameRoutine(marked_lines))}});
  StyleCascade shared = c.styles ? styles_of(c.styles) : StyleCascade{};
  Content colbreak = code("colbreak()");
  std::vector<RealizedPair> pairs{{&para, shared}};
  if (c.columns == 2) pairs.insert(pairs.end(), {{&colbreak, shared}, {&para, shared}});
  Locator loc;
  auto r = flow_layout_driver(fx.engine, pairs, loc, shared, regions(100, {200}), c.columns, {}, FlowRole::Root);
  ASSERT_TRUE(r.has_value()) << dump(r, fx.env);
  EXPECT_EQ(numbers_of(r->frames[0]), c.expected);
}

std::vector<std::pair<double, MarkerSpec>> every(double from, double step, int n, MarkerSpec m = {}) {
  std::vector<std::pair<double, MarkerSpec>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(from + step * i, m);
  return out;
}

const LineCase kLineCases[] = {
    // One to ten in the left margin: a number column as wide as "10", right-aligned, 4pt away.
    {"left margin aligns right", every(10, 10, 10), 1, nullptr,
     "(-5pt, 4pt) 1\n(-6pt, 14pt) 2\n(-7pt, 24pt) 3\n(-8pt, 34pt) 4\n(-9pt, 44pt) 5\n(-10pt, 54pt) 6\n"
     "(-11pt, 64pt) 7\n(-12pt, 74pt) 8\n(-13pt, 84pt) 9\n(-14pt, 94pt) 10\n"},
    {"right margin aligns left", every(10, 10, 2, MarkerSpec{"right"}), 1, nullptr,
     "(104pt, 4pt) 1\n(104pt, 14pt) 2\n"},
    {"an explicit alignment", every(10, 10, 2, MarkerSpec{"right", "right"}), 1, nullptr,
     "(105pt, 4pt) 1\n(104pt, 14pt) 2\n"},
    // The first number is 8pt tall: markers less than 8pt below it get none.
    {"crowded markers are skipped", {{10, MarkerSpec{}}, {10.5, MarkerSpec{}}, {17.9, MarkerSpec{}}, {18, MarkerSpec{}}}, 1, nullptr,
     "(-5pt, 4pt) 1\n(-6pt, 12pt) 2\n"},
    {"markers sorted by height", {{30, MarkerSpec{}}, {10, MarkerSpec{}}}, 1, nullptr, "(-5pt, 4pt) 1\n(-6pt, 24pt) 2\n"},
    // Right to left, start is the right margin.
    {"right to left", every(10, 10, 1), 1, "[#set text(dir: rtl)]", "(104pt, 4pt) 1\n"},
    // Two columns: the last one's numbers go to the end margin whatever the marker says.
    {"two columns", every(10, 10, 1), 2, nullptr, "(-5pt, 4pt) 1\n(104pt, 4pt) 2\n"},
    {"page scope resets in the first column", every(10, 10, 1), 1,
     "[#set par.line(numbering-scope: \"page\")]", "reset at (0pt, 0pt)\n(-5pt, 4pt) 1\n"},
};
INSTANTIATE_TEST_SUITE_P(Flow, LineNumbers, ::testing::ValuesIn(kLineCases));

// The numbers of one paragraph with a marker at 10pt, laid out in a flow of the role.
std::string one_marker(Content m, FlowRole role) {
  Fixture fx;
  fx.engine.routines = &line_routines();
  g_markers = {Marker{10, std::move(m)}};
  g_count = 0;
  static const TableElementKind& block = layout_element_kind("global", "block");
  Content para = block.make({{"body", layout_callback_value(marker(), FrameRoutine(marked_lines))}});
  std::vector<RealizedPair> pairs{{&para, StyleCascade{}}};
  Locator loc;
  auto r = flow_layout_driver(fx.engine, pairs, loc, StyleCascade{}, regions(100, {200}), 1, {}, role);
  return r ? numbers_of(r->frames[0]) : dump(r, fx.env);
}

TEST(LineNumbersDefault, ClearanceFromThePageWidth) {
  // 2.6% of the 595.28pt default page: 15.48pt, between 0.75em and 2.5em of 11pt.
  EXPECT_EQ(one_marker(marker(nullptr, nullptr, std::nullopt), FlowRole::Root), "(-16.48pt, 4pt) 1\n");
}

TEST(LineNumbersDefault, BlockFlowsHaveNone) { EXPECT_EQ(one_marker(marker(), FlowRole::Block), ""); }

}  // namespace
}  // namespace setmark::flow_test
