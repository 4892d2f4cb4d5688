#include "layout/flow/tests/flow_test_support.hpp"

#include <sstream>

#include "library/layout/element_getters.hpp"
#include "utils/fatal.hpp"

namespace setmark::flow_test {

namespace {

// One line of the full width and 10pt per word, each holding a rectangle.
Result<LayoutFragment> words_as_lines(EngineContext&, std::span<const RealizedPair> children, Locator&,
                                      const StyleCascade&, AbsLength width, AbsLength, bool, ParagraphPlacement,
                                      const ParagraphOptions&) {
  // The added space keeps neighbouring children apart, so a word split over two children counts as
  // two lines.
  std::string text;
  for (const RealizedPair& p : children) text += content_plain_text(*p.content) + " ";
  std::istringstream words(text);
  LayoutFragment out;
  std::string word;
  // An unbounded width would give infinite frames, so 40pt replaces it.
  AbsLength w = std::isfinite(width.v) ? width : abs_pt(40);
  while (words >> word) {
    Frame f = frame_soft({w, abs_pt(10)});
    Shape s;
    // The rectangle is 1pt wide per byte, so "ab cde" gives two 10pt lines with rectangles of 2pt
    // and 3pt.
    s.geometry = ShapeRect{{abs_pt(double(word.size())), abs_pt(10)}};
    frame_push(f, {}, ShapeItem{s, Span::detached()});
    out.frames.push_back(std::move(f));
  }
  return out;
}

// Walks sequences and styled content depth first, so pairs come out in document order; other
// elements pass through unchanged.
void open(const Content& c, const StyleCascade& chain, RealizeArenas& arenas, std::vector<RealizedPair>& out) {
  static const TableElementKind& entry = layout_element_kind("elem:footnote", "entry");
  if (const auto* children = content_sequence_children(c)) {
    for (const Content& child : *children) open(child, chain, arenas, out);
  } else if (const StyledPayload* styled = content_as_styled(c)) {
    arenas.styles.push_back(styled->styles);
    // Built from the arena's copy of the styles, which therefore has to be pushed first.
    const StyleCascade& inner = arenas.links.emplace_back(style_cascade_extend(chain, arenas.styles.back()));
    open(styled->child, inner, arenas, out);
  } else if (entry.is(c)) {
    // A footnote entry shows as a fixed block of 20pt.
    arenas.content.push_back(flow_test::code("block(height: 20pt, width: 30pt, breakable: false)"));
    // The pair points into the arena, which must outlive the list.
    out.push_back(RealizedPair{&arenas.content.back(), chain});
  } else {
    out.push_back(RealizedPair{&c, chain});
  }
}

Result<std::vector<RealizedPair>> realize_stand_in(RealizeTarget&, EngineContext&, Locator&, RealizeArenas& arenas,
                                                   const Content& content, const StyleCascade& styles) {
  std::vector<RealizedPair> out;
  open(content, styles, arenas, out);
  return out;
}

}  // namespace

Content code(std::string_view text) {
  static test::MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test::test_engine(env, sink);
  Scope scope;
  auto r = eval_string(engine, text, Span::detached(), EvalMode::Code, scope);
  if (!r) fatal("test code failed: " + test::describe_all(env, r.error(), false));
  if (r->is<Content>()) return r->as<Content>();
  fatal("test code gave no content");
}

const EngineRoutines& flow_routines() {
  static const EngineRoutines table = [] {
    EngineRoutines t = eval_routines();
    t.realize = realize_stand_in;
    t.layout_fragment = layout_fragment;
    t.layout_frame = layout_frame;
    t.layout_columns = layout_columns;
    return t;
  }();
  return table;
}

Fixture::Fixture() {
  engine.routines = &flow_routines();
  engine.sink = &sink;
  flow::set_flow_inline_layout(words_as_lines);
}
Fixture::~Fixture() { flow::set_flow_inline_layout(nullptr); }

RegionSequence regions(double width, std::initializer_list<double> heights, std::optional<double> last,
                       Axes<bool> expand) {
  RegionSequence r;
  auto it = heights.begin();
  // Needs at least one height. Heights {50, 30, 20} give a current region of 50pt and a backlog of
  // 30pt and 20pt.
  r.size = {abs_pt(width), abs_pt(*it)};
  r.full = r.size.y;
  for (++it; it != heights.end(); ++it) r.backlog.push_back(abs_pt(*it));
  if (last) r.last = abs_pt(*last);
  r.expand = expand;
  return r;
}

std::string dump(const Result<LayoutFragment>& r, const CompileEnvironment& env) {
  // Errors come back as text, so a test can compare them like a layout.
  if (!r) return test::describe_all(env, r.error(), false);
  std::string out;
  for (std::size_t i = 0; i < r->frames.size(); ++i) out += "page " + std::to_string(i + 1) + "\n" + frame_dump(r->frames[i]);
  return out;
}

}  // namespace setmark::flow_test
