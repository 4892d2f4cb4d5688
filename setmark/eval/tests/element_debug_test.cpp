// The debug text of grid, spacing, stack and column elements and of the style properties
// their set rules store: track sizes, per-cell settings, children, per-side records and
// spacings each in their own form; the properties hash by their form.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/element_table.hpp"

namespace setmark::test {
namespace {

struct Debug {
  MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  Scope scope;

  ScriptValue value(std::string_view code) {
    auto r = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
    EXPECT_TRUE(r.has_value()) << code;
    return r ? *r : ScriptValue();
  }
  // The element's debug text with the text elements shortened to their quoted text.
  std::string element(std::string_view code) {
    std::string out = debug_format_script_value(value(code));
    for (std::size_t at = 0; (at = out.find("Text(", at)) != std::string::npos;) {
      std::size_t end = out.find(')', at);
      std::string quoted = "\"" + out.substr(at + 5, end - at - 5) + "\"";
      out.replace(at, end + 1 - at, quoted);
      at += quoted.size();
    }
    return out;
  }
  Styles set(std::string_view owner, std::string_view name, std::string_view args) {
    Arguments arguments = value("arguments(" + std::string(args) + ")").as<Arguments>();
    auto s = table_element_record(owner, name)->set(engine, arguments);
    EXPECT_TRUE(s.has_value()) << args;
    return s ? *s : Styles{};
  }
};

TEST(FieldFormDebugText, GridFamilyFieldsShowTheirKinds) {
  Debug d;
  struct Case {
    const char* code;
    const char* debug;
  } cases[] = {
      {"grid(columns: (1pt, auto, 1fr), gutter: 50%, fill: red, align: (left, auto), stroke: 1pt, "
       "inset: (x, y) => 2pt, grid.header([a]), grid.hline(y: 1, end: 2, position: bottom), [b])",
       "GridElem { columns: Some(TrackSizings([Rel(1pt), Auto, Fr(1.0fr)])), rows: None, "
       "column_gutter: Some(TrackSizings([Rel(50.0%)])), row_gutter: Some(TrackSizings([Rel(50.0%)])), "
       "fill: Some(Value(Some(Rgb(1.0, 0.254902, 0.211765, 1.0)))), align: Some(Array([Custom(H(Left)), Auto])), "
       "stroke: Some(Value(Sides::splat(Some(Some(Stroke1pt))))), inset: Some(Func(Closure(..))), "
       "children: [Header(GridHeader { repeat: None, children: [Cell(GridCell { body: \"a\", x: None, y: None, "
       "colspan: None, rowspan: None, fill: None, align: None, inset: None, stroke: None, breakable: None })] }), "
       "Item(HLine(GridHLine { y: Some(Custom(1)), start: None, end: Some(Some(2)), stroke: None, "
       "position: Some(Bottom) })), Item(Cell(GridCell { body: \"b\", x: None, y: None, colspan: None, "
       "rowspan: None, fill: None, align: None, inset: None, stroke: None, breakable: None }))] }"},
      // Unset, auto, none and a value are four states of a cell field.
      {"grid.cell(x: 1, y: auto, fill: none, align: left, inset: (left: 1pt), stroke: (top: red), breakable: true)[a]",
       "GridCell { body: \"a\", x: Some(Custom(1)), y: Some(Auto), colspan: None, rowspan: None, "
       "fill: Some(Custom(None)), align: Some(Custom(H(Left))), "
       "inset: Some(Custom(Sides { left: Some(1pt), top: None, right: None, bottom: None })), "
       "stroke: Some(Sides { left: None, top: Some(Some(Strokergb(\"#ff4136\"))), right: None, bottom: None }), "
       "breakable: Some(Custom(true)) }"},
      {"grid.cell(fill: red, inset: 5pt, stroke: none)[a]",
       "GridCell { body: \"a\", x: None, y: None, colspan: None, rowspan: None, "
       "fill: Some(Custom(Some(Rgb(1.0, 0.254902, 0.211765, 1.0)))), align: None, "
       "inset: Some(Custom(Sides::splat(Some(5pt)))), stroke: Some(Sides::splat(Some(None))), breakable: None }"},
      {"grid.vline(x: auto, stroke: none, position: left)",
       "GridVLine { x: Some(Auto), start: None, end: None, stroke: Some(None), position: Some(Left) }"},
      {"grid.header(repeat: false, grid.hline(), [a])",
       "GridHeader { repeat: Some(false), children: [HLine(GridHLine { y: None, start: None, end: None, "
       "stroke: None, position: None }), Cell(GridCell { body: \"a\", x: None, y: None, colspan: None, "
       "rowspan: None, fill: None, align: None, inset: None, stroke: None, breakable: None })] }"},
      {"table.cell(x: 0)[a]",
       "TableCell { body: \"a\", x: Some(Custom(0)), y: None, colspan: None, rowspan: None, fill: None, "
       "align: None, inset: None, stroke: None, breakable: None }"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.element(c.code), c.debug) << c.code;
}

TEST(FieldFormDebugText, SpacingStackAndColumns) {
  Debug d;
  struct Case {
    const char* code;
    const char* debug;
  } cases[] = {
      {"h(1fr)", "HElem { amount: Fr(1.0fr), weak: None }"},
      {"v(50% + 1pt, weak: true)", "VElem { amount: Rel(50.0% + 1pt), weak: Some(true) }"},
      {"stack(dir: ltr, spacing: none, 1pt, [a], 2fr)",
       "StackElem { dir: Some(LTR), spacing: Some(None), children: [Rel(1pt), \"a\", Fr(2.0fr)] }"},
      {"stack(spacing: 1em)", "StackElem { dir: None, spacing: Some(Some(Rel(1em))), children: [] }"},
      {"columns(3, gutter: 1cm)[a]", "ColumnsElem { count: Some(3), gutter: Some(28.346456692913385pt), body: \"a\" }"},
      {"columns(gutter: 10%)[a]", "ColumnsElem { count: None, gutter: Some(10.0%), body: \"a\" }"},
      {"colbreak()", "ColbreakElem { weak: None }"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.element(c.code), c.debug) << c.code;
}

TEST(FieldFormDebugText, SetRulePropertiesPrintAndHashByTheirForm) {
  Debug d;
  EXPECT_EQ(debug_format_styles(d.set("global", "grid", "columns: 2, fill: (red, blue), stroke: none")),
            "[Set(grid.columns: TrackSizings([Auto, Auto])), "
            "Set(grid.fill: Array([Some(Rgb(1.0, 0.254902, 0.211765, 1.0)), Some(Rgb(0.0, 0.454902, 0.85098, 1.0))])), "
            "Set(grid.stroke: Value(Sides::splat(Some(None))))]");
  EXPECT_EQ(debug_format_styles(d.set("global", "stack", "dir: btt, spacing: 1em")),
            "[Set(stack.dir: BTT), Set(stack.spacing: Some(Rel(1em)))]");
  // The properties still read back as the script values they hold.
  Styles rows = d.set("global", "grid", "rows: (1pt,)");
  const TableElementKind* grid = table_element_kind("global", "grid");
  EXPECT_EQ(debug_format_script_value(grid->in_chain(*grid->field("rows"), style_cascade_root(rows))), "[1pt]");
  // The same value under fields of two forms hashes apart: the form's type word leads.
  auto hash_of = [](const Styles& s) {
    Hasher128 h;
    hash_styles(s, h);
    return h.finish();
  };
  EXPECT_NE(hash_of(d.set("global", "columns", "gutter: 1pt")), hash_of(d.set("global", "h", "1pt")));
  EXPECT_EQ(hash_of(d.set("global", "grid", "columns: 2")), hash_of(d.set("global", "grid", "columns: (auto, auto)")));
  EXPECT_NE(hash_of(d.set("global", "grid", "fill: red")), hash_of(d.set("global", "grid", "fill: (red,)")));
}

TEST(FieldFormDebugText, EveryFailingChildIsReported) {
  EXPECT_EQ(eval_code("stack(5, auto, [a])"),
            "error: expected relative length, fraction, or content, found integer; "
            "error: expected relative length, fraction, or content, found auto");
  EXPECT_EQ(eval_code("grid(table.cell[a], [b], table.hline())"),
            "error: cannot use `table.cell` as a grid cell (hint: use `grid.cell` instead); "
            "error: cannot use `table.hline` as a grid line (hint: use `grid.hline` instead)");
  EXPECT_EQ(eval_code("grid.header(grid.header(), table.footer())"),
            "error: cannot place a grid header within another header or footer; "
            "error: cannot place a table footer within another footer or header");
}

}  // namespace
}  // namespace setmark::test
