// The per-cell settings of grids and tables resolved at each cell: values, arrays by
// column, functions of the column and row, and the cell's own fields over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "eval/tests/helpers.hpp"
#include "layout/grid/cellgrid.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/repr.hpp"
#include "library/visualize/paint.hpp"

namespace setmark {
namespace {

struct Resolved {
  test::MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test::test_engine(env, sink);

  // The grid of `code`, each cell as "x,y: fill | body | strokes", or the errors.
  std::string cells(std::string_view code) {
    Scope scope;
    auto v = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
    if (!v) return test::describe_all(env, v.error(), false);
    const Content& grid = v->as<Content>();
    bool table = table_element_kind("global", "table")->is(grid);
    auto g = grid_to_cellgrid(grid, engine, Locator{}, StyleCascade{}, table);
    if (!g) return test::describe_all(env, g.error(), false);
    std::string out;
    std::size_t cols = g->cols.size();
    for (std::size_t i = 0; i < g->entries.size(); ++i) {
      const ResolvedCell* c = std::get_if<ResolvedCell>(&g->entries[i]);
      if (!c) continue;
      out += std::to_string(i % cols) + "," + std::to_string(i / cols) + ": ";
      out += c->fill ? std::visit([](const auto& p) { return repr_value(ScriptValue(p)); }, *c->fill) : std::string("none");
      // Text elements as their text, so the pad and alignment around them stand out.
      static const std::regex text(R"re(Text\(([^)]*)\))re");
      std::string body = std::regex_replace(debug_format_script_value(ScriptValue(c->body)), text, "\"$1\"");
      std::replace(body.begin(), body.end(), '\n', ' ');
      out += " | " + body + " |";
      for (std::size_t s = 0; s < 4; ++s)
        out += std::string(" ") + (c->stroke[s] ? repr_stroke(*c->stroke[s]) : "-") + (c->stroke_overridden[s] ? "!" : "");
      out += "\n";
    }
    return out;
  }
};

TEST(CellResolution, FillByArrayAndFunction) {
  Resolved r;
  EXPECT_EQ(r.cells("grid(columns: 3, fill: (red, blue), [a], [b], [c])"),
            "0,0: rgb(\"#ff4136\") | \"a\" | - - - -\n"
            "1,0: rgb(\"#0074d9\") | \"b\" | - - - -\n"
            "2,0: rgb(\"#ff4136\") | \"c\" | - - - -\n");
  EXPECT_EQ(r.cells("grid(columns: 2, fill: (x, y) => if calc.odd(x + y) { red }, [a], [b], [c], [d])"),
            "0,0: none | \"a\" | - - - -\n"
            "1,0: rgb(\"#ff4136\") | \"b\" | - - - -\n"
            "0,1: rgb(\"#ff4136\") | \"c\" | - - - -\n"
            "1,1: none | \"d\" | - - - -\n");
  EXPECT_EQ(r.cells("grid(columns: 2, fill: (x, y) => 5, [a])"),
            "error: expected color, gradient, tiling, or none, found integer");
  EXPECT_EQ(r.cells("grid(columns: 2, fill: red, grid.cell(fill: none)[a], [b])"),
            "0,0: none | \"a\" | - - - -\n"
            "1,0: rgb(\"#ff4136\") | \"b\" | - - - -\n");
}

TEST(CellResolution, AlignmentCombinesCellOverGrid) {
  Resolved r;
  EXPECT_EQ(r.cells("grid(columns: 3, align: horizon, grid.cell(align: left)[a], [b], grid.cell(align: top)[c])"),
            "0,0: none | #Set(align.alignment: Both(Left, Horizon)) \"a\" | - - - -\n"
            "1,0: none | #Set(align.alignment: V(Horizon)) \"b\" | - - - -\n"
            "2,0: none | #Set(align.alignment: V(Top)) \"c\" | - - - -\n");
  EXPECT_EQ(r.cells("grid(columns: 2, align: (x, y) => if x == 0 { right } else { auto }, [a], [b])"),
            "0,0: none | #Set(align.alignment: H(Right)) \"a\" | - - - -\n"
            "1,0: none | \"b\" | - - - -\n");
}

TEST(CellResolution, InsetBecomesAPad) {
  Resolved r;
  EXPECT_EQ(r.cells("grid(columns: 2, inset: 5pt, grid.cell(inset: (left: 0pt))[a], [b])"),
            "0,0: none | PadElem { left: Some(0.0%), top: Some(5pt), right: Some(5pt), bottom: Some(5pt), body: \"a\" } | - - - -\n"
            "1,0: none | PadElem { left: Some(5pt), top: Some(5pt), right: Some(5pt), bottom: Some(5pt), body: \"b\" } | - - - -\n");
  EXPECT_EQ(r.cells("grid(columns: 1, inset: (x, y) => 2pt * y, [a], [b])"),
            "0,0: none | \"a\" | - - - -\n"
            "0,1: none | PadElem { left: Some(2pt), top: Some(2pt), right: Some(2pt), bottom: Some(2pt), body: \"b\" } | - - - -\n");
  EXPECT_EQ(r.cells("grid(columns: 1, inset: (x, y) => red, [a])"),
            "error: expected relative length or dictionary, found color");
}

TEST(CellResolution, StrokesFoldCellOverGrid) {
  Resolved r;
  EXPECT_EQ(r.cells("grid(columns: 2, stroke: red, grid.cell(stroke: (left: 2pt))[a], grid.cell(stroke: none)[b])"),
            "0,0: none | \"a\" | 2pt + rgb(\"#ff4136\")! rgb(\"#ff4136\") rgb(\"#ff4136\") rgb(\"#ff4136\")\n"
            "1,0: none | \"b\" | - - - -\n");
  EXPECT_EQ(r.cells("grid(columns: 2, stroke: (x, y) => if x == 1 { (bottom: blue) }, [a], [b])"),
            "0,0: none | \"a\" | - - - -\n"
            "1,0: none | \"b\" | - - - rgb(\"#0074d9\")\n");
}

}  // namespace
}  // namespace setmark
