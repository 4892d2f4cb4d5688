// The field tables and parameter lists of the layout, visualize, math and other
// elements; the page element with its set rule, papers and margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/visualize/color.hpp"
#include "library/layout/content_links.hpp"
#include "library/foundations/context.hpp"
#include "library/layout/element_page.hpp"
#include "library/visualize/visualize_rows.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/paper.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/visualize/stroke.hpp"
#include "content_test_support.hpp"
#include "element_args.hpp"
#include "param_shape.hpp"

namespace setmark {

// The row groups of the libraries.
std::span<const ElementRow> element_rows_layout();
std::span<const ElementRow> element_rows_visualize();
std::span<const ElementRow> element_rows_math();
std::span<const ElementRow> element_rows_introspection();
std::span<const ElementRow> element_rows_html();
namespace {

constexpr double kMm = 360.0;  // raw length units per millimetre

using testing::args_of;
using testing::named_arg;
using testing::positional_arg;

const ElementRecord& record(std::string_view owner, std::string_view name) {
  const ElementRecord* r = table_element_record(owner, name);
  if (!r) throw std::runtime_error("no record for " + std::string(name));
  return *r;
}

// The content built by an element's constructor, or "error: " and the first message.
std::expected<Content, std::string> construct(const ElementRecord& r, std::initializer_list<Argument> items) {
  EngineContext engine;
  Arguments args = args_of(items);
  auto c = r.construct(engine, args);
  if (!c) return std::unexpected("error: " + c.error()[0].message.str());
  return std::move(*c);
}

std::string repr(const ScriptValue& v) { return repr_script_value_text(v); }

// A repr laid out one part per line, put back on one line.
std::string one_line(std::string s) {
  using Swap = std::pair<std::string_view, std::string_view>;
  for (auto [from, to] : {Swap{"(\n  ", "("}, Swap{",\n  ", ", "}, Swap{",\n)", ")"}}) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at)) s.replace(at, from.size(), to);
  }
  return s;
}

// --- Field tables -------------------------------------------------------------------

TEST(ElementRows, FieldIdsByName) {
  struct Case {
    std::string_view owner, element, field;
    std::optional<int> id;
  };
  const Case cases[] = {
      {"global", "rect", "radius", 4},       {"global", "square", "radius", 4},
      {"global", "circle", "radius", {}},    {"global", "ellipse", "radius", {}},
      {"global", "curve", "fill", 0},        {"global", "rect", "fill", 2},
      {"global", "square", "fill", 2},       {"global", "circle", "fill", 2},
      {"global", "ellipse", "fill", 2},      {"elem:grid", "cell", "fill", 5},
      {"global", "curve", "stroke", 2},      {"global", "rect", "stroke", 3},
      {"global", "circle", "stroke", 3},     {"elem:grid", "vline", "stroke", 3},
      {"elem:grid", "cell", "stroke", 8},    {"global", "rect", "body", 7},
      {"global", "square", "body", 7},       {"global", "circle", "body", 6},
      {"global", "ellipse", "body", 6},      {"elem:grid", "cell", "body", 0},
      {"global", "rect", "inset", 5},        {"global", "circle", "inset", 4},
      {"elem:grid", "cell", "inset", 7},     {"elem:grid", "vline", "end", 2},
      {"elem:curve", "quad", "end", 1},      {"global", "curve", "fill-rule", 1},
      {"global", "curve", "fill_rule", {}},  {"global", "curve", "Fill-rule", {}},
      {"none", "tag", "tag", 0},             {"none", "tag", "ta", {}},
      {"none", "tag", "tags", {}},           {"none", "tag", "Tag", {}},
      {"global", "block", "spacing", {}},    {"global", "block", "body", 12},
      {"global", "block", "keep-with-previous", {}}, {"global", "block", "sticky", 11},
      {"global", "block", "Body", {}},       {"math", "primes", "count", 0},
      {"math", "primes", "counts", {}},      {"math", "primes", "coun", {}},
      {"global", "scale", "factor", {}},     {"global", "scale", "x", 0},
      {"global", "grid", "gutter", {}},      {"global", "grid", "row-gutter", 3},
      {"global", "box", "baseline", 2},      {"global", "box", "clip", 8},
      {"global", "block", "breakable", 2},   {"global", "block", "clip", 10},
      {"global", "v", "attach", 2},          {"global", "hide", "hidden", 1},
      {"math", "cancel", "stroke", 5},       {"math", "attach", "br", 6},
      {"global", "pad", "rest", {}},         {"global", "pad", "bottom", 3},
      {"global", "underline", "evade", 3},   {"global", "overline", "evade", 3},
      {"global", "strike", "evade", {}},     {"global", "strike", "background", 3},
      {"elem:curve", "cubic", "control-start", 0}, {"elem:curve", "cubic", "control-end", 1},
      {"elem:curve", "cubic", "control_start", {}}, {"global", "curve", "Fill", {}},
      {"math", "limits", "inline", 1},       {"math", "limits", "Inline", {}},
      {"math", "cancel", "inverted", 2},     {"math", "cancel", "cross", 3},
      {"math", "cancel", "angle", 4},        {"global", "terms", "item", {}},
      {"global", "text", "font", 0},         {"global", "text", "Font", {}},
      {"global", "text", "features", 31},    {"global", "text", "text", 32},
      {"global", "text", "span-offset", 33}, {"global", "text", "smallcaps", 38},
      {"global", "text", "body", {}},        {"global", "smallcaps", "body", 1},
      {"global", "highlight", "bottom-edge", 3}, {"global", "highlight", "body", 6},
      {"global", "table", "gutter", {}},     {"global", "table", "column-gutter", 2},
      {"global", "table", "row-gutter", 3},  {"global", "table", "children", 8},
      {"elem:table", "cell", "body", 0},     {"elem:table", "cell", "breakable", 9},
  };
  for (const Case& c : cases) {
    auto got = record(c.owner, c.element).field_id(c.field);
    std::optional<int> id = got ? std::optional<int>(*got) : std::nullopt;
    EXPECT_EQ(id, c.id) << c.owner << " " << c.element << "." << c.field;
  }
  // "label" names no row; the label's id 255 names nothing.
  for (auto [owner, name] : {std::pair{"global", "curve"}, {"global", "rect"}, {"global", "circle"},
                             {"elem:curve", "quad"}, {"elem:grid", "vline"}, {"elem:grid", "cell"}, {"none", "tag"}}) {
    EXPECT_FALSE(record(owner, name).field_id("label"));
    EXPECT_FALSE(record(owner, name).field_name(255));
  }
}

TEST(ElementRows, FieldNamesById) {
  struct Case {
    std::string_view owner, element;
    int id;
    std::optional<std::string_view> name;
  };
  const Case cases[] = {
      {"global", "curve", 3, "components"}, {"global", "curve", 4, {}},
      {"global", "circle", 6, "body"},      {"global", "circle", 7, {}},
      {"elem:grid", "vline", 4, "position"}, {"elem:grid", "vline", 5, {}},
      {"none", "tag", 0, "tag"},            {"none", "tag", 1, {}},
      {"math", "attach", 6, "br"},          {"math", "attach", 7, {}},
      {"html", "frame", 0, "body"},         {"html", "frame", 1, {}},
      {"html", "elem", 1, "attrs"},         {"math", "scripts", 0, "body"},
      {"elem:curve", "quad", 0, "control"}, {"elem:grid", "cell", 9, "breakable"},
      {"elem:curve", "move", 2, {}},        {"elem:curve", "line", 2, {}},
      {"elem:curve", "quad", 3, {}},        {"elem:curve", "cubic", 4, {}},
      {"elem:curve", "close", 1, {}},       {"global", "ellipse", 7, {}},
      {"global", "move", 2, "body"},        {"global", "move", 3, {}},
      {"global", "rotate", 3, "body"},      {"global", "rotate", 4, {}},
      {"global", "scale", 4, "body"},       {"global", "skew", 5, {}},
      {"global", "text", 34, "delta"},      {"global", "text", 38, "smallcaps"},
      {"global", "text", 39, {}},           {"global", "smallcaps", 2, {}},
      {"global", "highlight", 2, "top-edge"}, {"global", "highlight", 7, {}},
      {"global", "box", 10, {}},            {"global", "block", 13, {}},
      {"global", "table", 8, "children"},   {"global", "table", 9, {}},
      {"elem:table", "cell", 10, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(record(c.owner, c.element).field_name(std::uint8_t(c.id)), c.name)
      << c.element << " " << c.id;
}

TEST(ElementRows, RowCounts) {
  struct Case {
    std::string_view owner, element;
    std::size_t rows;
  };
  const Case cases[] = {
      {"global", "curve", 4},   {"global", "rect", 8},      {"global", "square", 8}, {"global", "circle", 7},
      {"global", "ellipse", 7}, {"elem:curve", "quad", 3},  {"elem:grid", "vline", 5}, {"elem:grid", "cell", 10},
      {"none", "tag", 1},       {"global", "block", 13},    {"global", "box", 10},   {"math", "attach", 7},
      {"html", "elem", 3},      {"elem:place", "flush", 0}, {"none", "align-point", 0},
  };
  for (const Case& c : cases) {
    const ElementRow* row = find_element_row(c.owner, c.element);
    ASSERT_NE(row, nullptr) << c.element;
    EXPECT_EQ(row->fields.size(), c.rows) << c.element;
  }
  // The two shapes of a pair share one table.
  EXPECT_EQ(find_element_row("global", "rect")->fields.data(), find_element_row("global", "square")->fields.data());
  EXPECT_EQ(find_element_row("global", "circle")->fields.data(),
            find_element_row("global", "ellipse")->fields.data());
}

// --- Parameter lists ------------------------------------------------------------------

std::string inputs(const AcceptedInput& in) {
  ExpectedParts parts;
  collect_expected_parts(in, parts);
  std::string out;
  for (const auto& p : parts.parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

TEST(ElementRows, ParameterLists) {
  struct Case {
    std::string_view owner, element, want;
  };
  const Case cases[] = {
      {"elem:curve", "quad", "control:pr end:pr relative:ns"},
      {"math", "limits", "body:pr inline:ns"},
      {"html", "elem", "tag:pr attrs:ns body:ps"},
      {"math", "cancel", "body:pr length:ns inverted:ns cross:ns angle:ns stroke:ns"},
      {"global", "rotate", "angle:ps origin:ns reflow:ns body:pr"},
      {"global", "columns", "count:ps gutter:ns body:pr"},
      {"global", "stack", "dir:ns spacing:ns children:pvr"},
      {"elem:grid", "header", "repeat:ns children:pvr"},
      {"math", "binom", "upper:pr lower:pvr"},
      {"global", "v", "amount:pr weak:ns"},
      {"global", "pad", "left:ns top:ns right:ns bottom:ns x:ns y:ns rest:ns body:pr"},
      {"none", "inline", ""},
      {"none", "align-point", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(testing::param_shape(record(c.owner, c.element).params.get()), c.want) << c.element;
  // A settable parameter always has a default; a required one never has.
  for (auto group : {element_rows_layout, element_rows_visualize, element_rows_math, element_rows_introspection,
                     element_rows_html})
    for (const ElementRow& row : group())
      for (const ParameterRecord& p : record(row.owner, row.name).params.get())
        EXPECT_EQ(p.default_value != nullptr, p.settable) << row.name << "." << p.name;

  const ParameterList& quad = record("elem:curve", "quad").params.get();
  ASSERT_EQ(quad.size(), 3u);
  EXPECT_EQ(inputs(quad[0].input), "array, none, auto");
  EXPECT_EQ(inputs(quad[1].input), "array");
  EXPECT_EQ(quad[1].docs, "The point at which the segment shall end.");
  EXPECT_EQ(quad[2].default_value().as<bool>(), false);
  EXPECT_TRUE(quad[2].docs.starts_with("Whether the `control` and `end` coordinates are relative to the previous\n"));

  const ParameterList& box = record("global", "box").params.get();
  EXPECT_EQ(inputs(box[0].input), "auto, relative length, fraction");
  EXPECT_EQ(inputs(box[4].input), "length, color, gradient, tiling, dictionary, stroke, none");
  const ParameterList& block = record("global", "block").params.get();
  EXPECT_EQ(inputs(block[0].input), "relative length, auto");
  EXPECT_EQ(inputs(block[3].input), "color, gradient, tiling, none");
  EXPECT_EQ(inputs(record("math", "cancel").params.get()[5].input),
            "length, color, gradient, tiling, dictionary, stroke");
  EXPECT_EQ(inputs(record("global", "grid").params.get()[0].input), "auto, relative length, fraction, integer, array");
}

TEST(ElementRows, Defaults) {
  auto param_default = [](std::string_view owner, std::string_view element, std::string_view name) {
    for (const ParameterRecord& p : record(owner, element).params.get())
      if (p.name == name) return p.default_value();
    throw std::runtime_error("no parameter " + std::string(name));
  };
  // Four unset sides or corners read back as an empty dictionary, not none.
  const std::pair<std::string_view, std::string_view> unset_records[] = {
      {"box", "stroke"},   {"box", "radius"},   {"box", "inset"},        {"box", "outset"},
      {"block", "stroke"}, {"block", "radius"}, {"block", "inset"},      {"block", "outset"},
  };
  for (auto [element, field] : unset_records) {
    ScriptValue v = param_default("global", element, field);
    ASSERT_TRUE(v.is<Dictionary>()) << element << "." << field << ": " << repr(v);
    EXPECT_EQ(v.as<Dictionary>().size(), 0u) << element << "." << field;
  }
  // A highlight has no border on any side and square corners.
  EXPECT_EQ(repr(param_default("global", "highlight", "stroke")), "none");
  EXPECT_EQ(repr(param_default("global", "highlight", "radius")), "0% + 0pt");
  EXPECT_EQ(repr(param_default("math", "cancel", "length")), "100% + 3pt");
  ScriptValue cancel_stroke = param_default("math", "cancel", "stroke");
  const Stroke* cancel = value_as_stroke(cancel_stroke);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->thickness->abs.v, 63.5);
  EXPECT_FALSE(cancel->paint || cancel->cap || cancel->join || cancel->dash || cancel->miter_limit);
  ScriptValue hline_stroke = param_default("elem:grid", "hline", "stroke");
  const Stroke* hline = value_as_stroke(hline_stroke);
  ASSERT_NE(hline, nullptr);
  EXPECT_FALSE(hline->thickness || hline->paint);
  EXPECT_EQ(repr(param_default("global", "rect", "inset")), "0% + 5pt");
  EXPECT_EQ(repr(param_default("global", "scale", "origin")), "center + horizon");
  EXPECT_EQ(repr(param_default("math", "cases", "delim")), "(\"{\", \"}\")");
  EXPECT_EQ(repr(param_default("global", "columns", "gutter")), "4% + 0pt");
  EXPECT_EQ(repr(param_default("global", "line", "start")), "(0% + 0pt, 0% + 0pt)");
  EXPECT_EQ(repr(param_default("global", "stack", "dir")), "ttb");
  EXPECT_TRUE(param_default("html", "elem", "attrs").is<Dictionary>());
  // The routines other tables share: a translucent highlight yellow, a single unset stroke.
  Color fill = default_highlight_fill().as<Color>();
  EXPECT_FLOAT_EQ(fill.c[3], 161.0f / 255);
  EXPECT_FLOAT_EQ(fill.c[1], 253.0f / 255);
  EXPECT_NE(value_as_stroke(default_unset_stroke()), nullptr);
  EXPECT_EQ(default_str_descender().as<Str>().view(), "descender");
}

// --- Construction and equality --------------------------------------------------------

TEST(ElementRows, RepeatedNamedArgumentTakesTheLast) {
  auto rect = construct(record("global", "rect"), {named_arg("radius", pt_value(2)), named_arg("radius", pt_value(4))});
  ASSERT_TRUE(rect) << rect.error();
  const TableElementKind* kind = table_element_kind("global", "rect");
  const ScriptValue* radius = kind->get(*rect, "radius");
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(repr(*radius), "0% + 4pt");
}

TEST(ElementRows, Equality) {
  testing::install_test_text();
  Content x = testing::text("x");
  auto equal = [](const Content& a, const Content& b) { return a.ops->equals(content_payload(a), b); };
  const ElementRecord& limits = record("math", "limits");
  auto unset1 = construct(limits, {positional_arg(ScriptValue(x))});
  auto unset2 = construct(limits, {positional_arg(ScriptValue(x))});
  auto inline_true = construct(limits, {positional_arg(ScriptValue(x)), named_arg("inline", ScriptValue(true))});
  ASSERT_TRUE(unset1 && unset2 && inline_true);
  EXPECT_TRUE(equal(*unset1, *unset2));
  EXPECT_FALSE(equal(*unset1, *inline_true));
  auto over = construct(record("math", "overline"), {positional_arg(ScriptValue(x))});
  auto under = construct(record("math", "underline"), {positional_arg(ScriptValue(x))});
  ASSERT_TRUE(over && under);
  EXPECT_FALSE(equal(*over, *under));
  EXPECT_EQ(repr(ScriptValue(*over)), repr(ScriptValue(*under)).replace(0, 9, "overline"));
}

TEST(ElementRows, ConstructErrors) {
  struct Case {
    std::string_view owner, element;
    std::initializer_list<Argument> args;
    std::string_view want;
  };
  testing::install_test_text();
  const Case cases[] = {
      {"math", "cancel", {}, "error: missing argument: body"},
      {"math", "cancel", {named_arg("body", ScriptValue(testing::text("x")))}, "error: the argument `body` is positional"},
      {"global", "box", {named_arg("stroke", ScriptValue(std::int64_t(12)))},
       "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found integer"},
      {"global", "columns", {positional_arg(ScriptValue(std::int64_t(0))), positional_arg(ScriptValue(testing::text("x")))},
       "error: number must be positive"},
      {"global", "stack", {named_arg("dir", ScriptValue(std::int64_t(1)))}, "error: expected direction, found integer"},
  };
  for (const Case& c : cases) {
    auto r = construct(record(c.owner, c.element), c.args);
    EXPECT_EQ(r ? repr(ScriptValue(*r)) : r.error(), c.want) << c.element;
  }
}

TEST(ElementRows, ShorthandsAndFoundPositionals) {
  testing::install_test_text();
  Content x = testing::text("x");
  struct Case {
    std::string_view owner, element;
    std::initializer_list<Argument> args;
    std::string_view want;
  };
  const Case cases[] = {
      {"global", "block", {named_arg("spacing", em_value(1)), positional_arg(ScriptValue(x))},
       "block(above: 1em, below: 1em, body: [x])"},
      {"global", "block", {named_arg("spacing", em_value(1)), named_arg("below", em_value(2))},
       "block(above: 1em, below: 2em)"},
      {"global", "pad", {named_arg("rest", pt_value(2)), named_arg("x", pt_value(1)), positional_arg(ScriptValue(x))},
       "pad(left: 0% + 1pt, top: 0% + 2pt, right: 0% + 1pt, bottom: 0% + 2pt, body: [x])"},
      {"global", "scale", {positional_arg(ScriptValue(Ratio{0.5})), positional_arg(ScriptValue(x))}, "scale(x: 50%, y: 50%, body: [x])"},
      {"global", "scale", {positional_arg(ScriptValue(x)), named_arg("y", ScriptValue(Ratio{2}))}, "scale(y: 200%, body: [x])"},
      {"global", "grid", {named_arg("gutter", pt_value(3))}, "grid(column-gutter: (0% + 3pt,), row-gutter: (0% + 3pt,), children: ())"},
      {"global", "table", {named_arg("gutter", pt_value(3)), named_arg("row-gutter", pt_value(1))},
       "table(column-gutter: (0% + 3pt,), row-gutter: (0% + 1pt,), children: ())"},
      {"global", "grid", {named_arg("columns", ScriptValue(std::int64_t(2)))}, "grid(columns: (auto, auto), children: ())"},
      {"math", "mat", {named_arg("gap", em_value(1))}, "mat(row-gap: 0% + 1em, column-gap: 0% + 1em, rows: ((),))"},
      {"global", "circle", {named_arg("radius", pt_value(5))}, "circle(width: 0% + 10pt, height: 0% + 10pt)"},
      // A given size leaves `height` to the caller's leftover check.
      {"global", "square", {named_arg("size", pt_value(5)), named_arg("height", pt_value(6))},
       "square(width: 0% + 5pt, height: 0% + 5pt)"},
      {"global", "block", {named_arg("spacing", ScriptValue("x"))},
       "error: expected relative length, fraction, or auto, found string"},
      {"global", "block", {named_arg("spacing", ScriptValue::auto_())}, "block(above: auto, below: auto)"},
      {"none", "inline", {}, "error: cannot be constructed manually"},
      {"none", "state-update", {named_arg("key", ScriptValue("x"))}, "error: cannot be constructed manually"},
      {"none", "counter-update", {}, "error: cannot be constructed manually"},
      {"none", "counter-display", {}, "error: cannot be constructed manually"},
      // Optional positional fields are found by their kind, before the body.
      {"global", "rotate", {positional_arg(ScriptValue(x))}, "rotate(body: [x])"},
      {"global", "columns", {positional_arg(ScriptValue(x)), positional_arg(ScriptValue(std::int64_t(3)))}, "columns(count: 3, body: [x])"},
  };
  for (const Case& c : cases) {
    auto r = construct(record(c.owner, c.element), c.args);
    EXPECT_EQ(r ? one_line(repr(ScriptValue(*r))) : r.error(), c.want) << c.element;
  }
  // A set rule expands them the same way.
  EngineContext engine;
  Arguments args = args_of({named_arg("spacing", em_value(1.5)), named_arg("above", em_value(1))});
  auto styles = record("global", "block").set(engine, args);
  ASSERT_TRUE(styles);
  std::string got;
  for (const StyleEntry& e : styles_entries(*styles))
    got += std::string(*record("global", "block").field_name(e.property()->field)) + "=" +
           repr(*e.property()->value.get_as<ScriptValue>()) + " ";
  EXPECT_EQ(got, "above=1em below=1.5em ");
}

TEST(ElementRows, FoldedFields) {
  // Per-side values fold side by side along the chain; origins part by part.
  auto dict = [](std::string_view key, ScriptValue v) {
    Dictionary d;
    d.insert(Str(key), std::move(v));
    return ScriptValue(std::move(d));
  };
  auto set = [](std::string_view element, std::initializer_list<Argument> items) {
    EngineContext engine;
    Arguments args = args_of(items);
    auto styles = record("global", element).set(engine, args);
    if (!styles) throw std::runtime_error(styles.error()[0].message.str());
    return *styles;
  };
  Styles outer = set("box", {named_arg("inset", dict("left", pt_value(1))),
                             named_arg("stroke", dict("top", pt_value(2)))});
  Styles inner = set("box", {named_arg("inset", dict("top", pt_value(3))), named_arg("stroke", dict("top", pt_value(4)))});
  StyleCascade root = style_cascade_root(outer);
  StyleCascade chain = style_cascade_extend(root, inner);
  auto box = construct(record("global", "box"), {});
  ASSERT_TRUE(box);
  const void* p = content_payload(*box);
  EXPECT_EQ(one_line(repr(*box->ops->field_in_cascade(p, 6, chain))), "(left: 0% + 1pt, top: 0% + 3pt)");
  EXPECT_EQ(one_line(repr(*box->ops->field_in_cascade(p, 4, chain))), "(top: 4pt)");
  Styles origin_outer = set("rotate", {named_arg("origin", alignment_to_value(Alignment::vertical(VAlign::Bottom)))});
  Styles origin_inner = set("rotate", {named_arg("origin", alignment_to_value(Alignment::horizontal(HAlign::Left)))});
  StyleCascade o_root = style_cascade_root(origin_outer);
  StyleCascade o_chain = style_cascade_extend(o_root, origin_inner);
  testing::install_test_text();
  auto rot = construct(record("global", "rotate"), {positional_arg(ScriptValue(testing::text("x")))});
  ASSERT_TRUE(rot);
  EXPECT_EQ(repr(*rot->ops->field_in_cascade(content_payload(*rot), 1, o_chain)), "left + bottom");
}

TEST(ElementRows, GridChildren) {
  testing::install_test_text();
  auto content = [](std::string_view owner, std::string_view name) {
    return ScriptValue(*construct(record(owner, name), {}));
  };
  auto table_cell = construct(record("elem:table", "cell"), {positional_arg(ScriptValue(testing::text("t")))});
  ASSERT_TRUE(table_cell) << table_cell.error();
  struct Case {
    std::string_view element;
    std::initializer_list<Argument> args;
    std::string_view want;
  };
  const Case cases[] = {
      {"grid", {positional_arg(ScriptValue("a")), positional_arg(content("elem:grid", "hline"))},
       "grid(children: (cell(body: [a]), hline()))"},
      {"grid", {positional_arg(content("elem:grid", "header"))}, "grid(children: (header(children: ()),))"},
      {"grid", {positional_arg(ScriptValue(*table_cell))}, "error: cannot use `table.cell` as a grid cell"},
      {"grid", {positional_arg(content("elem:table", "vline"))}, "error: cannot use `table.vline` as a grid line"},
      {"grid", {positional_arg(content("elem:table", "footer"))}, "error: cannot use `table.footer` as a grid footer"},
      {"grid", {positional_arg(ScriptValue(std::int64_t(1)))}, "error: expected content, found integer"},
  };
  for (const Case& c : cases) {
    auto r = construct(record("global", c.element), c.args);
    EXPECT_EQ(r ? one_line(repr(ScriptValue(*r))) : r.error(), c.want);
  }
  auto nested = construct(record("elem:grid", "header"), {positional_arg(content("elem:grid", "footer"))});
  EXPECT_EQ(nested.error(), "error: cannot place a grid footer within another footer or header");
  // The refusal points to the grid's own element.
  EngineContext engine;
  Arguments args = args_of({positional_arg(ScriptValue(*table_cell))});
  auto failed = record("global", "grid").construct(engine, args);
  ASSERT_FALSE(failed);
  ASSERT_EQ(failed.error()[0].hints.size(), 1u);
  EXPECT_EQ(failed.error()[0].hints[0].str(), "use `grid.cell` instead");
}

TEST(ElementRows, LinkedAndAligned) {
  testing::install_test_text();
  // The style a wrapper carries, as "element.field = repr".
  auto style_of = [](const Content& c) {
    const StyledPayload* styled = content_as_styled(c);
    if (!styled) return std::string("not styled");
    const StyleProperty* p = styles_entries(styled->styles)[0].property();
    return std::string(p->element->name) + "." + std::string(*p->element->field_name(p->field)) + " = " +
           repr(*p->value.get_as<ScriptValue>());
  };
  EXPECT_EQ(style_of(content_aligned(testing::text("x"), Alignment{HAlign::Center, VAlign::Bottom})),
            "align.alignment = center + bottom");
  EXPECT_EQ(style_of(content_linked(testing::text("x"), ScriptValue("https://example.org"))),
            "link.current = \"https://example.org\"");
  // A wrapper takes the new property in front of its own list.
  Content twice = content_linked(content_aligned(testing::text("x"), Alignment::horizontal(HAlign::Left)),
                                 ScriptValue("a"));
  EXPECT_EQ(styles_len(content_as_styled(twice)->styles), 2u);
  EXPECT_EQ(style_of(twice), "link.current = \"a\"");
}

// --- The page -------------------------------------------------------------------------

Result<Styles> page_set(std::initializer_list<Argument> items) {
  EngineContext engine;
  Arguments args = args_of(items);
  return page_element_record().set(engine, args);
}

// The page fields a set rule gives, as "id=repr" in property order.
std::string page_properties(std::initializer_list<Argument> items) {
  auto styles = page_set(items);
  if (!styles) return "error: " + styles.error()[0].message.str();
  StyleCascade chain = style_cascade_root(*styles);
  std::string out;
  for (const StyleEntry& e : styles_entries(*styles)) {
    const auto* p = std::get_if<StyleProperty>(&e.kind);
    if (!p) continue;
    if (!out.empty()) out += " ";
    out += std::to_string(p->field) + "=" + repr(*page_field_from_styles(p->field, chain));
  }
  return out;
}

TEST(Page, SetRule) {
  struct Case {
    std::initializer_list<Argument> args;
    std::string_view want;
  };
  const Case cases[] = {
      {{}, ""},
      {{named_arg("paper", ScriptValue("a4"))}, "0=595.28pt 1=841.89pt"},
      {{named_arg("paper", ScriptValue("a5")), named_arg("width", pt_value(100))}, "0=100pt 1=595.28pt"},
      {{positional_arg(ScriptValue("us-letter"))}, "0=612pt 1=792pt"},
      {{named_arg("paper", ScriptValue("A4"))}, "error: expected \"a0\""},
      {{named_arg("columns", ScriptValue(std::int64_t(0)))}, "error: number must be positive"},
      {{named_arg("width", ScriptValue::auto_()), named_arg("flipped", ScriptValue(true))}, "0=auto 2=true"},
      {{named_arg("margin", pt_value(20))}, "3=0% + 20pt"},
      {{named_arg("binding", alignment_to_value(Alignment::horizontal(HAlign::Center)))},
       "error: must be `left` or `right`"},
      {{named_arg("binding", alignment_to_value(Alignment::horizontal(HAlign::Left)))}, "4=left"},
      {{named_arg("fill", ScriptValue::none()), named_arg("header", ScriptValue::none())}, "6=none 10=none"},
      {{named_arg("number-align", alignment_to_value(Alignment::vertical(VAlign::Horizon)))},
       "error: expected `top` or `bottom`"},
      {{named_arg("numbering", ScriptValue("1 / 1"))}, "7=\"1 / 1\""},
      {{named_arg("footer-descent", ScriptValue(Ratio{0.5}))}, "13=50% + 0pt"},
  };
  for (const Case& c : cases) {
    std::string got = page_properties(c.args);
    if (c.want.starts_with("error:"))
      EXPECT_TRUE(got.starts_with(c.want)) << got;
    else
      EXPECT_EQ(got, c.want);
  }
  // Paper sizes are exact: a4 75600 × 106920, a5 53280 wide, us-letter 77724 wide.
  auto styles = page_set({named_arg("paper", ScriptValue("a5"))});
  StyleCascade chain = style_cascade_root(*styles);
  EXPECT_EQ(page_field_from_styles(0, chain)->as<Length>().abs.v, 148 * kMm);
  EXPECT_EQ(page_field_from_styles(0, chain)->as<Length>().em.v, 0.0);
  styles = page_set({named_arg("paper", ScriptValue("us-letter"))});
  chain = style_cascade_root(*styles);
  EXPECT_DOUBLE_EQ(page_field_from_styles(0, chain)->as<Length>().abs.v, 77724.0);
}

TEST(Page, DefaultsAndFields) {
  StyleCascade empty{};
  EXPECT_EQ(page_field_from_styles(0, empty)->as<Length>().abs.v, 210 * kMm);
  EXPECT_EQ(page_field_from_styles(1, empty)->as<Length>().abs.v, 297 * kMm);
  EXPECT_TRUE(page_field_from_styles(3, empty)->is<AutoValue>());
  EXPECT_TRUE(page_field_from_styles(4, empty)->is<AutoValue>());
  EXPECT_FALSE(page_binding_in_styles(empty));
  EXPECT_TRUE(page_field_from_styles(6, empty)->is<AutoValue>());
  EXPECT_TRUE(page_field_from_styles(7, empty)->is<NoneValue>());
  EXPECT_EQ(repr(*page_field_from_styles(9, empty)), "center + bottom");
  EXPECT_TRUE(page_field_from_styles(12, empty)->is<AutoValue>());
  const ElementRecord& page = page_element_record();
  EXPECT_EQ(page.field_id("number-align"), std::optional<std::uint8_t>(9));
  EXPECT_FALSE(page.field_id("paper"));
  EXPECT_FALSE(page.field_id("body"));
  EXPECT_EQ(page.field_name(15), std::optional<std::string_view>("foreground"));
  EXPECT_FALSE(page.field_name(16));
  EXPECT_EQ(page.params.get().size(), 18u);
  EXPECT_EQ(page.params.get().front().name, "paper");
  EXPECT_EQ(page.params.get().back().name, "body");
}

TEST(Page, Construct) {
  testing::install_test_text();
  auto page = construct(page_element_record(), {positional_arg(ScriptValue(testing::text("Body")))});
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(one_line(repr(ScriptValue(*page))),
            "sequence(pagebreak(weak: true), flush(), [Body], pagebreak(weak: true))");
  auto flipped = construct(page_element_record(), {named_arg("flipped", ScriptValue(true)), positional_arg(ScriptValue("Body"))});
  ASSERT_TRUE(flipped) << flipped.error();
  EXPECT_EQ(one_line(repr(ScriptValue(*flipped))),
            "styled(child: sequence(pagebreak(weak: true), flush(), [Body], pagebreak(weak: true)), ..)");
  EXPECT_EQ(construct(page_element_record(), {named_arg("flipped", ScriptValue(true))}).error(),
            "error: missing argument: body");
  EXPECT_EQ(construct(page_element_record(), {named_arg("columns", ScriptValue(std::int64_t(-1))),
                                               positional_arg(ScriptValue(testing::text("x")))})
                .error(),
            "error: number must be positive");
}

TEST(Page, Papers) {
  EXPECT_EQ(paper_table().size(), 107u);
  struct Case {
    std::string_view name;
    double width, height;
  };
  const Case known[] = {{"a4", 210, 297},          {"a5", 148, 210},        {"a11", 18, 26},
                        {"jis-b11", 22, 32},       {"us-letter", 215.9, 279.4}, {"fr-carré", 450, 560},
                        {"presentation-16-9", 297, 167.0625}, {"us-ledger", 431.8, 279.4}};
  for (const Case& c : known) {
    auto p = cast_paper(str_value_from_text(c.name));
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ((*p)->width_mm, c.width) << c.name;
    EXPECT_EQ((*p)->height_mm, c.height) << c.name;
  }
  for (std::string_view bad : {"A4", " a4", "a4 ", "iso-b0", "iso-c2", "din-d2", "fr-carre\xcc\x81"})
    EXPECT_FALSE(is_paper_name(str_value_from_text(bad))) << bad;
  EXPECT_FALSE(cast_paper(ScriptValue::none()));
  EXPECT_EQ(describe_paper_input().items.size(), 107u);
}

TEST(Page, Margins) {
  auto in = [](std::initializer_list<std::pair<std::string_view, ScriptValue>> entries) {
    Dictionary d;
    for (const auto& [k, v] : entries) d.insert(Str(k), v);
    return ScriptValue(std::move(d));
  };
  auto cm = [](double v) { return length_value(v * 10 * kMm, 0); };
  auto in_ = [](double v) { return pt_value(v * 72); };
  struct Case {
    ScriptValue value;
    std::string want;  // the margin read back, or the error
  };
  const Case cases[] = {
      {cm(2), "0% + 56.69pt"},
      {ScriptValue::auto_(), "auto"},
      {in({{"x", in_(1.25)}, {"y", in_(1)}}), "(top: 0% + 72pt, bottom: 0% + 72pt, left: 0% + 90pt, right: 0% + 90pt)"},
      {in({{"inside", in_(1)}, {"outside", in_(0.7)}, {"top", in_(0.85)}, {"bottom", in_(0.85)}}),
       "(top: 0% + 61.2pt, bottom: 0% + 61.2pt, inside: 0% + 72pt, outside: 0% + 50.4pt)"},
      {in({{"rest", cm(1)}, {"top", cm(2)}}), "(top: 0% + 56.69pt, bottom: 0% + 28.35pt, left: 0% + 28.35pt, right: 0% + 28.35pt)"},
      {in({{"outside", cm(1)}}), "(outside: 0% + 28.35pt)"},
      {in({}), "(:)"},
      {in({{"left", cm(1)}, {"inside", cm(1)}}),
       "error: `inside` and `outside` are mutually exclusive with `left` and `right`"},
      {in({{"top", cm(1)}, {"color", cm(1)}}), "error: unexpected key \"color\""},
      {in({{"top", ScriptValue("1cm")}, {"color", cm(1)}}), "error: expected"},
      {ScriptValue::none(), "error: expected auto, relative length, or dictionary, found none"},
  };
  for (const Case& c : cases) {
    auto m = cast_page_margin(c.value);
    std::string got = m ? one_line(repr(margin_into_value(*m))) : "error: " + m.error().message.str();
    if (c.want.starts_with("error:"))
      EXPECT_TRUE(got.starts_with(c.want)) << got;
    else
      EXPECT_EQ(got, c.want);
  }
  // Through the chain: an inner side wins, an outer side fills in, the flag is the inner one's.
  auto outer = page_set({named_arg("margin", in({{"inside", cm(1)}, {"outside", cm(2)}}))});
  auto inner = page_set({named_arg("margin", in({{"top", cm(3)}}))});
  StyleCascade root = style_cascade_root(*outer);
  StyleCascade chain = style_cascade_extend(root, *inner);
  EXPECT_EQ(one_line(repr(*page_field_from_styles(3, chain))),
            "(top: 0% + 85.04pt, bottom: auto, left: 0% + 28.35pt, right: 0% + 56.69pt)");
}

// The documentation of the element records: each record's text and keywords, and the
// parameter texts, also where two elements share one field table.
TEST(ElementRows, RecordsCarryTheirDocumentation) {
  struct RecordCase {
    std::string_view owner, name, docs;
    std::vector<std::string_view> keywords;
    bool opening_only = false;  // the text goes on past `docs`
  } records[] = {
      {"global", "outline", "A table of contents, figures, or other elements.", {"Table of Contents", "toc"}},
      {"global", "strong",
       "Strongly emphasizes content by increasing the font weight.\n\nThe weight of the current font grows by the "
       "given `delta`.\n\n```example\nThis is *strong.* \\\nThis is #strong[too.]\n```\n\n# Syntax\nStars (`*`) "
       "around content strongly emphasize it. Each star must stand at\na word boundary.",
       {"bold", "weight"}},
      {"global", "emph", "Emphasizes content by toggling italics.\n\n", {"italic"}, true},
      {"elem:par", "line", "A paragraph line.\n\n", {"line numbering"}, true},
      {"math", "frac",
       "A mathematical fraction.\n\n```example\n$ 1/2 < (x+1)/2 $\n$ frac(a^2, b) $\n```\n\n# Syntax\nA slash "
       "between two expressions makes a fraction of them. Round\nparentheses group several atoms into one side and "
       "are dropped from the\noutput; nest two of them to keep a visible pair.",
       {}},
      {"math", "overshell",
       "A horizontal tortoise shell bracket over content, with an optional\nannotation above.\n\n```example\n"
       "$ overshell(1 + 2 + ... + 5, \"numbers\") $\n```",
       {}},
      {"global", "stack",
       "Arranges content and spacing horizontally or vertically.\n\nThe stack places a list of items along an axis, "
       "with optional spacing\nbetween each item.\n\n",
       {}, true},
      {"global", "box", "An inline-level container that sizes content.\n\n", {}, true},
      {"global", "block", "A block-level container.\n\n", {}, true},
      {"none", "inline", "An inline-level container that can produce arbitrary items that can break\nacross lines.", {}},
      {"none", "counter-update", "Executes an update of a counter.", {}},
      {"none", "counter-display", "Executes a display of a counter.", {}},
      {"none", "prefix-info", "Helper type for introspection-based prefix alignment.", {}},
      {"global", "heading", "A section heading.", {}},
      {"elem:list", "item", "A bullet list item.", {}},
      {"global", "strike", "Strikes through text.", {}},
  };
  for (const RecordCase& c : records) {
    const ElementRecord& r = record(c.owner, c.name);
    if (c.opening_only)
      EXPECT_TRUE(r.docs.starts_with(c.docs) && r.docs.size() > c.docs.size()) << c.owner << " " << c.name;
    else
      EXPECT_EQ(r.docs, c.docs) << c.owner << " " << c.name;
    EXPECT_EQ(std::vector<std::string_view>(r.keywords.begin(), r.keywords.end()), c.keywords) << c.name;
  }

  struct ParamCase {
    std::string_view owner, name, param, docs;
  } params[] = {
      {"global", "square", "size", "The square's side length. This is mutually exclusive with `width` and\n`height`."},
      {"global", "square", "width",
       "The square's width. This is mutually exclusive with `size` and\n`height`.\n\nIn contrast to `size`, this can "
       "be relative to the parent container's\nwidth."},
      {"global", "circle", "radius", "The circle's radius. This is mutually exclusive with `width` and\n`height`."},
      {"global", "ellipse", "width", "The ellipse's width, relative to its parent container."},
      {"global", "circle", "body",
       "The content to place into the circle. The circle expands to fit this\ncontent, keeping the 1-1 aspect ratio."},
      {"global", "image", "format",
       "The image's format.\n\nIt is found from the file's extension or its leading bytes, so it is\nmostly given "
       "for raw bytes only.\n\nThe supported formats are `{\"png\"}`, "
       "`{\"jpg\"}`, `{\"gif\"}`, `{\"svg\"}` and raw\npixel data. Raw pixels are described by a dictionary with "
       "the keys\n`encoding` (`{\"rgb8\"}`, `{\"rgba8\"}`, `{\"luma8\"}` or `{\"lumaa8\"}`), `width` and\n`height`. "
       "The width times the height times the number of channels of the\nencoding must match the length of the data."},
      {"elem:grid", "cell", "fill", "The cell's [fill]($grid.fill) override."},
      {"elem:table", "cell", "fill", "The cell's [fill]($table.fill) override."},
      {"elem:table", "cell", "colspan", "The amount of columns spanned by this cell."},
      {"global", "underline", "stroke",
       "How to [stroke] the line.\n\nWith `{auto}`, the line takes the text's color and a thickness\ndefined in the current font."},
      {"global", "underline", "body", "The content to underline."},
      {"global", "overline", "background", "Whether the line is placed behind the content it overlines."},
      {"global", "overline", "body", "The content to add a line over."},
      {"global", "strike", "body", "The content to strike through."},
      {"math", "cancel", "stroke", "How to [stroke]($stroke) the cancel line."},
      {"none", "state-update", "key", "The key that identifies the state."},
      {"none", "counter-update", "key", "The key that identifies the counter."},
  };
  auto parameter = [](std::string_view owner, std::string_view name, std::string_view param) {
    const ParameterList& list = record(owner, name).params.get();
    auto p = std::find_if(list.begin(), list.end(), [&](const ParameterRecord& p) { return p.name == param; });
    return p == list.end() ? nullptr : &*p;
  };
  for (const ParamCase& c : params) {
    const ParameterRecord* p = parameter(c.owner, c.name, c.param);
    ASSERT_NE(p, nullptr) << c.name << "." << c.param;
    EXPECT_EQ(p->docs, c.docs) << c.name << "." << c.param;
  }

  // The nine font weights, each with its text.
  const ParameterRecord* weight = parameter("global", "text", "weight");
  ASSERT_NE(weight, nullptr);
  std::vector<std::string> weights;
  for (const AcceptedInput& in : weight->input.items)
    if (in.kind == AcceptedInput::Kind::Value) weights.push_back(repr(in.value) + " " + std::string(in.docs));
  EXPECT_EQ(weights, (std::vector<std::string>{
                         "\"thin\" Thin weight (100).", "\"extralight\" Extra light weight (200).",
                         "\"light\" Light weight (300).", "\"regular\" Regular weight (400).",
                         "\"medium\" Medium weight (500).", "\"semibold\" Semibold weight (600).",
                         "\"bold\" Bold weight (700).", "\"extrabold\" Extrabold weight (800).",
                         "\"black\" Black weight (900).",
                     }));
}

}  // namespace
}  // namespace setmark
