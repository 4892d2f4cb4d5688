// The debug text of grid, table, spacing, stack, column, shape, curve and tag elements
// and of the style properties their set rules store: track sizes, per-cell settings,
// children, per-side records, spacings, strokes and points each in their own form; the
// properties hash by their form, as do a raw block's alignment, a numbered list's parent
// numbers and the text decoration list.
#include <gtest/gtest.h>

#include <bit>
#include <span>

#include "eval/tests/helpers.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/numbering.hpp"
#include "library/foundations/ops.hpp"
#include "library/layout/element_page.hpp"
#include "library/layout/field_forms.hpp"
#include "library/layout/tag_element.hpp"
#include "library/pdf/element_embed.hpp"
#include "library/library.hpp"
#include "library/text/decoration.hpp"

namespace setmark::test {
namespace {

// Fixture base of the tests here. CodeValues supplies value(), which evaluates a piece of script
// code, and the engine that set rules run with; the methods below turn the results into text or
// into styles that a test can compare.
struct Debug : CodeValues {
  // The element's debug text with the text elements shortened to their quoted text.
  // The alternate form, as it is made.
  std::string pretty(std::string_view code) { return debug_format_pretty(value(code)); }
  // Works in two steps: the value is formatted in the compact form, then each Text(...) in that
  // string is rewritten in place. Expected strings in the tables therefore write a text element as
  // "a" with its quotes, and not as Text(a).
  std::string element(std::string_view code) {
    std::string out = debug_format_script_value(value(code));
    // For Text(a) at position 0 the closing parenthesis is at 6, so substr(5, 1) yields a and the
    // 7 characters become the 3 of "a". The search resumes behind the replacement, so rewritten
    // text is not scanned again. The first closing parenthesis ends the text, so a text element in
    // these cases must not hold one itself; the case with such a text goes through pretty()
    // instead.
    for (std::size_t at = 0; (at = out.find("Text(", at)) != std::string::npos;) {
      std::size_t end = out.find(')', at);
      std::string quoted = "\"" + out.substr(at + 5, end - at - 5) + "\"";
      out.replace(at, end + 1 - at, quoted);
      at += quoted.size();
    }
    return out;
  }
  // Evaluates the arguments as an arguments(...) value and hands them to the element's record, the
  // way a set rule gets its styles. An owner such as "global" or "elem:curve" and a name pick the
  // record, which must exist because the lookup is dereferenced unchecked. If the rule is
  // rejected, the test is marked failed with the argument text and empty styles come back, so the
  // caller can go on without reading an empty result.
  Styles set(std::string_view owner, std::string_view name, std::string_view args) {
    Arguments arguments = value("arguments(" + std::string(args) + ")").as<Arguments>();
    auto s = table_element_record(owner, name)->set(engine, arguments);
    EXPECT_TRUE(s.has_value()) << args;
    return s ? *s : Styles{};
  }
};

// One grid with many kinds of settings, then the cell, line and header elements on their own. A
// single gutter argument shows up twice, as column_gutter and as row_gutter, since 50% applies to
// both. A fill, align, stroke or inset first names how it was given: Value for one value, Array
// for one per track, Func for a function.
TEST(FieldFormDebugText, GridFamilyFieldsShowTheirKinds) {
  // The layers of Some and Custom tell the states apart. For a cell's fill, None is unset,
  // Some(Custom(None)) is an explicit none and Some(Custom(Some(Rgb(...)))) is a paint. A bare [a]
  // among the children becomes a cell with all its settings unset, both directly in the grid, as
  // Item(Cell(...)), and inside a header, as Cell(...). The colour numbers are bytes divided by
  // 255: red's 65 and 54 give 0.254902 and 0.211765.
  Debug d;
  struct Case {
    const char* code;
    const char* debug;
  } cases[] = {
      {"grid(columns: (1pt, auto, 1fr), gutter: 50%, fill: red, align: (left, auto), stroke: 1pt, "
       "inset: (x, y) => 2pt, grid.header([a]), grid.hline(y: 1, end: 2, position: bottom), [b])",
       "GridElem { columns: Some(TrackSizings([Rel(1.0pt), Auto, Fr(1.0fr)])), rows: None, "
       "column_gutter: Some(TrackSizings([Rel(50.0%)])), row_gutter: Some(TrackSizings([Rel(50.0%)])), "
       "fill: Some(Value(Some(Rgb(1.0, 0.254902, 0.211765, 1.0)))), align: Some(Array([Custom(H(Left)), Auto])), "
       "stroke: Some(Value(Sides::splat(Some(Some(Stroke { paint: None, thickness: Some(1.0pt), cap: None, join: None, dash: None, miter_limit: None }))))), inset: Some(Func(Func(..))), "
       "children: [Header(GridHeader { repeat: None, children: [Cell(GridCell { body: \"a\", x: None, y: None, "
       "colspan: None, rowspan: None, fill: None, align: None, inset: None, stroke: None, breakable: None })] }), "
       "Item(HLine(GridHLine { y: Some(Custom(1)), start: None, end: Some(Some(2)), stroke: None, "
       "position: Some(Bottom) })), Item(Cell(GridCell { body: \"b\", x: None, y: None, colspan: None, "
       "rowspan: None, fill: None, align: None, inset: None, stroke: None, breakable: None }))] }"},
      // Unset, auto, none and a value are four states of a cell field.
      {"grid.cell(x: 1, y: auto, fill: none, align: left, inset: (left: 1pt), stroke: (top: red), breakable: true)[a]",
       "GridCell { body: \"a\", x: Some(Custom(1)), y: Some(Auto), colspan: None, rowspan: None, "
       "fill: Some(Custom(None)), align: Some(Custom(H(Left))), "
       "inset: Some(Custom(Sides { left: Some(1.0pt), top: None, right: None, bottom: None })), "
       "stroke: Some(Sides { left: None, top: Some(Some(Stroke { paint: Some(Rgb(1.0, 0.254902, 0.211765, 1.0)), thickness: None, cap: None, join: None, dash: None, miter_limit: None })), right: None, bottom: None }), "
       "breakable: Some(Custom(true)) }"},
      {"grid.cell(fill: red, inset: 5pt, stroke: none)[a]",
       "GridCell { body: \"a\", x: None, y: None, colspan: None, rowspan: None, "
       "fill: Some(Custom(Some(Rgb(1.0, 0.254902, 0.211765, 1.0)))), align: None, "
       "inset: Some(Custom(Sides::splat(Some(5.0pt)))), stroke: Some(Sides::splat(Some(None))), breakable: None }"},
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
  // The code is streamed into the failure message because all cases share this one check; without
  // it a mismatch would not say directly which row of the table it came from.
  for (const Case& c : cases) EXPECT_EQ(d.element(c.code), c.debug) << c.code;
}

// The amount of h and v and the children of a stack keep their kind: 1pt prints as Rel(1.0pt), 2fr
// as Fr(2.0fr), and content stands without a wrapper. A column gutter can only print as a relative
// length here, so it has no Rel around it. Absolute lengths print in points whatever unit they
// were written in: 1cm is 72 / 2.54 = 28.346456692913385pt.
TEST(FieldFormDebugText, SpacingStackAndColumns) {
  // A stack's spacing has a layer more than its dir: none gives Some(None), 1em gives
  // Some(Some(Rel(1.0em))), and leaving it out gives None. A relative length leaves out its zero
  // parts, so 10% prints as 10.0% with no + 0.0pt behind it.
  Debug d;
  struct Case {
    const char* code;
    const char* debug;
  } cases[] = {
      {"h(1fr)", "HElem { amount: Fr(1.0fr), weak: None }"},
      {"v(50% + 1pt, weak: true)", "VElem { amount: Rel(50.0% + 1.0pt), weak: Some(true), attach: Some(false) }"},
      {"stack(dir: ltr, spacing: none, 1pt, [a], 2fr)",
       "StackElem { dir: Some(LTR), spacing: Some(None), children: [Rel(1.0pt), \"a\", Fr(2.0fr)] }"},
      {"stack(spacing: 1em)", "StackElem { dir: None, spacing: Some(Some(Rel(1.0em))), children: [] }"},
      {"columns(3, gutter: 1cm)[a]", "ColumnsElem { count: Some(3), gutter: Some(28.346456692913385pt), body: \"a\" }"},
      {"columns(gutter: 10%)[a]", "ColumnsElem { count: None, gutter: Some(10.0%), body: \"a\" }"},
      {"colbreak()", "ColbreakElem { weak: None }"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.element(c.code), c.debug) << c.code;
}

// A table's fields go through the same kinds as a grid's, but its children carry the table's own
// names: TableHeader and TableCell in place of GridHeader and GridCell.
TEST(FieldFormDebugText, TableFieldsShowTheGridKinds) {
  Debug d;
  // The number 2 for columns is expanded before it is stored, so it prints as two Auto tracks. The
  // trailing comma in (red,) makes an array of one paint, which prints as Array and not as Value.
  EXPECT_EQ(d.element("table(columns: 2, fill: (red,), table.header[a], [b])"),
            "TableElem { columns: Some(TrackSizings([Auto, Auto])), rows: None, column_gutter: None, "
            "row_gutter: None, fill: Some(Array([Some(Rgb(1.0, 0.254902, 0.211765, 1.0))])), align: None, "
            "stroke: None, inset: None, children: [Header(TableHeader { repeat: None, children: [Cell(TableCell { "
            "body: \"a\", x: None, y: None, colspan: None, rowspan: None, fill: None, align: None, inset: None, "
            "stroke: None, breakable: None })] }), Item(Cell(TableCell { body: \"b\", x: None, y: None, colspan: None, "
            "rowspan: None, fill: None, align: None, inset: None, stroke: None, breakable: None }))] }");
  // The entries come out in the order of the element's fields, not of the arguments: inset is
  // written first here, yet align is printed first. Fields that the rule leaves out get no entry.
  EXPECT_EQ(debug_format_styles(d.set("global", "table", "inset: 2pt, align: left")),
            "[Set(table.align: Value(Custom(H(Left)))), Set(table.inset: Value(Sides::splat(Some(2.0pt))))]");
}

// The boxed values of set rules print bare, without a wrapper naming their type.
TEST(FieldFormDebugText, SetRuleValuesOfSmallSettings) {
  // The owner "elem:curve" reaches an element that lives under another one, here curve.close,
  // while the printed entry names just close. The strings are converted when the rule is made, so
  // "even-odd" prints as the variant EvenOdd without quotes.
  Debug d;
  struct Case {
    const char* owner;
    const char* name;
    const char* args;
    const char* debug;
  } cases[] = {
      {"global", "curve", "fill-rule: \"even-odd\"", "[Set(curve.fill-rule: EvenOdd)]"},
      {"global", "polygon", "fill-rule: \"non-zero\"", "[Set(polygon.fill-rule: NonZero)]"},
      {"elem:curve", "close", "mode: \"straight\"", "[Set(close.mode: Straight)]"},
      {"elem:par", "line", "numbering-scope: \"page\"", "[Set(line.numbering-scope: Page)]"},
      {"global", "par", "first-line-indent: (amount: 1em, all: true)",
       "[Set(par.first-line-indent: FirstLineIndent { amount: 1.0em, all: true })]"},
  };
  // Only the argument text identifies a failing row here; owner and name can be read from the
  // property name in the printed styles.
  for (const Case& c : cases) EXPECT_EQ(debug_format_styles(d.set(c.owner, c.name, c.args)), c.debug) << c.args;
  // A plain length is accepted for the indent as well as the dictionary in the table above, and
  // fills the record with all: false. The element text spells the field first_line_indent with
  // underscores, where the style entry spells it first-line-indent.
  EXPECT_EQ(d.element("par(first-line-indent: 2pt)[x]"),
            "ParElem { leading: None, spacing: None, justify: None, linebreaks: None, first_line_indent: "
            "Some(FirstLineIndent { amount: 2.0pt, all: false }), hanging_indent: None, body: \"x\" }");
}

// Figures, captions and equations: every field but the body in its optional form, a
// figure's kind as Auto or Custom of an element or a name.
TEST(FieldFormDebugText, FiguresCaptionsAndEquations) {
  // The three kinds of figure show that auto is a stored choice, Some(Auto), while an element
  // function and a string both sit under Custom, as Elem(Element(table)) and Name("chart"). Record
  // order decides the place of a field: the body is first in a figure and last in an equation. A
  // caption made on its own still lists kind, supplement, numbering, counter and figure_location,
  // all as None.
  Debug d;
  struct Case {
    const char* code;
    const char* debug;
  } cases[] = {
      {"figure(kind: table)[b]",
       "FigureElem { body: \"b\", placement: None, scope: None, caption: None, kind: Some(Custom(Elem(Element(table)))), "
       "supplement: None, numbering: None, gap: None, outlined: None, counter: None }"},
      {"figure(kind: \"chart\", placement: auto)[b]",
       "FigureElem { body: \"b\", placement: Some(Auto), scope: None, caption: None, kind: Some(Custom(Name(\"chart\"))), "
       "supplement: None, numbering: None, gap: None, outlined: None, counter: None }"},
      {"figure(kind: auto)[b]",
       "FigureElem { body: \"b\", placement: None, scope: None, caption: None, kind: Some(Auto), "
       "supplement: None, numbering: None, gap: None, outlined: None, counter: None }"},
      {"figure.caption(position: top)[c]",
       "FigureCaption { position: Some(Top), separator: None, body: \"c\", kind: None, supplement: None, "
       "numbering: None, counter: None, figure_location: None }"},
      {"math.equation(block: true, number-align: bottom)[x]",
       "EquationElem { block: Some(true), numbering: None, number_align: Some(V(Bottom)), supplement: None, body: \"x\" }"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.element(c.code), c.debug) << c.code;
}

// Model records: a reference's form, a list's marker and a highlight's edges print as their variants, the
// synthesized language of citations and bibliographies shows, and the fields that live
// only in the styles (a numbered list's parents, a list's depth) do not.
TEST(FieldFormDebugText, ModelRecordsShowTheirChoices) {
  // A value given explicitly stays visible even where it names the ordinary choice: form: "normal"
  // prints as Some(Normal), not as None. One marker and an array of markers end up in the same
  // list form, Content(["x"]) and Content(["x", "y"]). A marker function prints as the function
  // itself, not as a result, so its returning 1 has no effect on the text.
  Debug d;
  struct Case {
    const char* code;
    const char* debug;
  } cases[] = {
      {"ref(<a>, form: \"page\")",
       "RefElem { target: Label(\"a\"), supplement: None, form: Some(Page), citation: None, element: None }"},
      {"ref(<a>, form: \"normal\")",
       "RefElem { target: Label(\"a\"), supplement: None, form: Some(Normal), citation: None, element: None }"},
      {"list(marker: [x])[a]",
       "ListElem { tight: None, marker: Some(Content([\"x\"])), indent: None, body_indent: None, spacing: None, "
       "children: [ListItem { body: \"a\" }] }"},
      {"list(marker: ([x], [y]))[a]",
       "ListElem { tight: None, marker: Some(Content([\"x\", \"y\"])), indent: None, body_indent: None, "
       "spacing: None, children: [ListItem { body: \"a\" }] }"},
      {"list(marker: d => 1)[a]",
       "ListElem { tight: None, marker: Some(Func(Func(..))), indent: None, body_indent: None, spacing: None, "
       "children: [ListItem { body: \"a\" }] }"},
      {"cite(<a>)", "CiteElem { key: Label(\"a\"), supplement: None, form: None, style: None, lang: None, region: None }"},
      {"highlight(top-edge: \"cap-height\", bottom-edge: 1pt)[a]",
       "HighlightElem { fill: None, stroke: None, top_edge: Some(Metric(CapHeight)), bottom_edge: Some(Length(1.0pt)), "
       "extent: None, radius: None, body: \"a\" }"},
      {"enum[#list[a]]",
       "EnumElem { tight: None, numbering: None, start: None, full: None, reversed: None, indent: None, "
       "body_indent: None, spacing: None, number_align: None, children: [EnumItem { number: None, body: "
       "ListElem { tight: None, marker: None, indent: None, body_indent: None, spacing: None, "
       "children: [ListItem { body: \"a\" }] } }] }"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.element(c.code), c.debug) << c.code;
  // Just the tail of the record is searched for, so this check holds whatever the text of the
  // sources and the other fields looks like. The source is passed as bytes, which keeps its
  // content in the test itself.
  EXPECT_NE(d.element("bibliography(bytes(\"@book{a, title={x}}\"))").find(", lang: None, region: None }"),
            std::string::npos);
}

// A v of markup does not attach, and every set rule of v says so.
TEST(FieldFormDebugText, SpacingOfMarkupDoesNotAttach) {
  Debug d;
  // The debug text and the script see different records: attach appears in the debug text, but
  // fields() below returns the amount alone, without attach and without the unset weak.
  EXPECT_EQ(d.element("v(1em)"), "VElem { amount: Rel(1.0em), weak: None, attach: Some(false) }");
  EXPECT_EQ(eval_code("v(1em).fields()"), "(amount: 1em)");
  // The entry for attach follows those for the given arguments and is there even when the argument
  // list is empty. h has no such field, so an empty rule for it gives no entries at all.
  EXPECT_EQ(debug_format_styles(d.set("global", "v", "weak: true")), "[Set(v.weak: true), Set(v.attach: Some(false))]");
  EXPECT_EQ(debug_format_styles(d.set("global", "v", "")), "[Set(v.attach: Some(false))]");
  EXPECT_EQ(debug_format_styles(d.set("global", "h", "")), "[]");
}

// The attachment of a spacing is set by show rules only; it prints as a settable flag.
TEST(FieldFormDebugText, AttachedSpacing) {
  Debug d;
  const TableElementKind* v = table_element_kind("global", "v");
  // The fields are handed to make by name, without an arguments value in between, which is how
  // attach can be true here while a v written in markup has Some(false). The two fields not in the
  // usual text of such an element are amount, converted from a length to Rel(2.0pt), and weak,
  // left as None.
  Content attached = v->make({{"amount", d.value("2pt")}, {"attach", ScriptValue(true)}});
  EXPECT_EQ(debug_format_script_value(ScriptValue(attached)), "VElem { amount: Rel(2.0pt), weak: None, attach: Some(true) }");
}

// Covers the visual elements, whose settings nest several optional layers, and then the tag
// element, whose text and equality follow rules of its own. The last checks print set rules for
// the same elements.
TEST(FieldFormDebugText, ShapesCurvesAndTags) {
  // Dictionaries fill sides and corners one by one: inset (x: 1pt) sets left and right to
  // Some(1.0pt) and leaves top and bottom None. If all sides or corners agree, the text collapses
  // to splat, so radius 3pt and radius (rest: 1pt) both print as Corners::splat. A body given in
  // brackets is Some(Some("a")): the outer layer says that it was set, the inner one that it is
  // not none.
  Debug d;
  // The control points of the two curve kinds treat none differently. In curve.quad the three
  // inputs give Auto, Custom(None) and Custom(Some(Axes(...))). In curve.cubic none for
  // control_start gives a plain None, while auto gives Some(Auto) and a point
  // Some(Custom(Axes(...))). In a dash array "dot" becomes LineWidth next to Length(1.0pt), and
  // dash: none is Some(None), unlike a dash that was not given.
  struct Case {
    const char* code;
    const char* debug;
  } cases[] = {
      {"rect()",
       "RectElem { width: None, height: None, fill: None, stroke: None, radius: None, inset: None, outset: None, "
       "body: None }"},
      // Unset, none and auto are distinct states; a stroke for all sides is one splat.
      {"rect(fill: none, stroke: auto, outset: 0pt)",
       "RectElem { width: None, height: None, fill: Some(None), stroke: Some(Auto), radius: None, inset: None, "
       "outset: Some(Sides::splat(Some(0.0pt))), body: None }"},
      {"square(width: 50% + 1pt, height: 1fr, fill: red, stroke: (top: none), radius: (top-left: 2pt), "
       "inset: (x: 1pt))[a]",
       "SquareElem { width: Some(Custom(50.0% + 1.0pt)), height: Some(Fr(1.0fr)), "
       "fill: Some(Some(Rgb(1.0, 0.254902, 0.211765, 1.0))), "
       "stroke: Some(Custom(Sides { left: None, top: Some(None), right: None, bottom: None })), "
       "radius: Some(Corners { top_left: Some(2.0pt), top_right: None, bottom_right: None, bottom_left: None }), "
       "inset: Some(Sides { left: Some(1.0pt), top: None, right: Some(1.0pt), bottom: None }), outset: None, "
       "body: Some(Some(\"a\")) }"},
      {"rect(height: auto, radius: 3pt)",
       "RectElem { width: None, height: Some(Auto), fill: None, stroke: None, "
       "radius: Some(Corners::splat(Some(3.0pt))), inset: None, outset: None, body: None }"},
      {"ellipse(width: auto, stroke: none)",
       "EllipseElem { width: Some(Auto), height: None, fill: None, stroke: Some(Custom(None)), inset: None, "
       "outset: None, body: None }"},
      {"circle(stroke: auto)",
       "CircleElem { width: None, height: None, fill: None, stroke: Some(Auto), inset: None, outset: None, "
       "body: None }"},
      {"curve(fill-rule: \"even-odd\", curve.move((1pt, 50%)), curve.line((2pt, 3pt), relative: true), "
       "curve.close(mode: \"straight\"))",
       "CurveElem { fill: None, fill_rule: Some(EvenOdd), stroke: None, components: ["
       "Move(CurveMove { start: Axes(1.0pt, 50.0%), relative: None }), "
       "Line(CurveLine { end: Axes(2.0pt, 3.0pt), relative: Some(true) }), "
       "Close(CurveClose { mode: Some(Straight) })] }"},
      {"curve.quad(auto, (1pt, 2pt))", "CurveQuad { control: Auto, end: Axes(1.0pt, 2.0pt), relative: None }"},
      {"curve.quad(none, (1pt, 2pt))", "CurveQuad { control: Custom(None), end: Axes(1.0pt, 2.0pt), relative: None }"},
      {"curve.quad((0pt, 0pt), (1pt, 2pt))",
       "CurveQuad { control: Custom(Some(Axes(0.0pt, 0.0pt))), end: Axes(1.0pt, 2.0pt), relative: None }"},
      {"curve.cubic(none, (1pt, 2pt), (3pt, 4pt))",
       "CurveCubic { control_start: None, control_end: Some(Axes(1.0pt, 2.0pt)), end: Axes(3.0pt, 4.0pt), relative: None }"},
      {"curve.cubic(auto, none, (3pt, 4pt))",
       "CurveCubic { control_start: Some(Auto), control_end: None, end: Axes(3.0pt, 4.0pt), relative: None }"},
      {"curve.cubic((1pt, 1pt), none, (3pt, 4pt))",
       "CurveCubic { control_start: Some(Custom(Axes(1.0pt, 1.0pt))), control_end: None, end: Axes(3.0pt, 4.0pt), "
       "relative: None }"},
      {"curve.close()", "CurveClose { mode: None }"},
      {"line(stroke: (paint: blue, thickness: 2pt, cap: \"round\", join: \"bevel\", dash: (array: (1pt, \"dot\"), "
       "phase: 1pt), miter-limit: 3.0))",
       "LineElem { start: None, end: None, length: None, angle: None, stroke: Some(Stroke { paint: "
       "Some(Rgb(0.0, 0.454902, 0.85098, 1.0)), thickness: Some(2.0pt), cap: Some(Round), join: Some(Bevel), dash: "
       "Some(Some(DashPattern { array: [Length(1.0pt), LineWidth], phase: 1.0pt })), miter_limit: Some(3.0) }) }"},
      {"line(stroke: (dash: none))",
       "LineElem { start: None, end: None, length: None, angle: None, stroke: Some(Stroke { paint: None, "
       "thickness: None, cap: None, join: None, dash: Some(None), miter_limit: None }) }"},
      {"polygon(fill-rule: \"non-zero\", stroke: none)",
       "PolygonElem { fill: None, fill_rule: Some(NonZero), stroke: Some(Custom(None)), vertices: [] }"},
      {"box(stroke: 1pt, inset: 2pt, radius: (rest: 1pt))[a]",
       "BoxElem { width: None, height: None, baseline: None, fill: None, "
       "stroke: Some(Sides::splat(Some(Some(Stroke { paint: None, thickness: Some(1.0pt), cap: None, join: None, dash: None, miter_limit: None })))), radius: Some(Corners::splat(Some(1.0pt))), "
       "inset: Some(Sides::splat(Some(2.0pt))), outset: None, clip: None, body: Some(Some(\"a\")) }"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.element(c.code), c.debug) << c.code;

  // One heading value is kept for all the tags below, because start tags are compared by their
  // element; the heading made from [b] further down is there to differ from it.
  Content heading = d.value("heading[a]").as<Content>();
  // The text of a start tag shows the element's name alone, with neither its body nor the key 7.
  // The text of an end tag shows no detail at all, so two tags that print alike may still be
  // unequal, as the checks below establish.
  EXPECT_EQ(debug_format_script_value(ScriptValue(tag_element(Tag::start(heading, 7)))),
            "TagElem { tag: Start(heading) }");
  EXPECT_EQ(debug_format_script_value(ScriptValue(tag_element(Tag::end(Location{}, 7)))), "TagElem { tag: End }");
  // A start tag is its element, whatever key it carries; an end tag its location and key.
  SilentSink silent;
  // Wraps both tags as elements first, so the comparison goes through the general equality of
  // script values and not through a direct comparison of two Tag objects.
  auto same = [&](const Tag& a, const Tag& b) {
    return values_equal(ScriptValue(tag_element(a)), ScriptValue(tag_element(b)), silent);
  };
  // For start tags the keys 7 and 8 make no difference, whereas the next line keeps the key and
  // changes the heading's body from a to b, which does.
  EXPECT_TRUE(same(Tag::start(heading, 7), Tag::start(heading, 8)));
  EXPECT_FALSE(same(Tag::start(heading, 7), Tag::start(d.value("heading[b]").as<Content>(), 7)));
  // End tags need both parts to match: the two lines after this one change first the key, then the
  // location, and either change alone makes them unequal.
  EXPECT_TRUE(same(Tag::end(Location{u128(1)}, 7), Tag::end(Location{u128(1)}, 7)));
  EXPECT_FALSE(same(Tag::end(Location{u128(1)}, 7), Tag::end(Location{u128(1)}, 8)));
  EXPECT_FALSE(same(Tag::end(Location{u128(1)}, 7), Tag::end(Location{u128(2)}, 7)));
  // A start tag and an end tag differ even with the same key, since the kind of tag is compared
  // too.
  EXPECT_FALSE(same(Tag::start(heading, 7), Tag::end(Location{u128(1)}, 7)));

  // A style entry exists only for a setting that was given, so it drops the outer Some of the
  // element's text: fill: none is Some(None) in a rect but None here. The order is again that of
  // the fields, with fill before stroke although the arguments have them reversed.
  EXPECT_EQ(debug_format_styles(d.set("global", "rect", "stroke: 1pt, fill: none")),
            "[Set(rect.fill: None), Set(rect.stroke: Custom(Sides::splat(Some(Some(Stroke { paint: None, thickness: Some(1.0pt), cap: None, join: None, dash: None, miter_limit: None })))))]");
  EXPECT_EQ(debug_format_styles(d.set("global", "curve", "fill-rule: \"even-odd\"")), "[Set(curve.fill-rule: EvenOdd)]");
  EXPECT_EQ(debug_format_styles(d.set("elem:curve", "close", "mode: \"smooth\"")), "[Set(close.mode: Smooth)]");
}

// Each setting type hashes after its own word: the same value under two types feeds two
// different sequences, and unset differs from a set default.
// Labels and functions as tuples of their names, counters and states by their keys, and
// their updates by what they do.
TEST(FieldFormDebugText, LabelsFunctionsCountersAndStates) {
  // A function prints its name or, if it has none, two dots. Preset arguments are not shown, so
  // heading.with(level: 2) reads the same as heading. A counter's key tells its kinds apart: a
  // string is Str, the page is its own Page, and an element or a label is a Selector.
  Debug d;
  // Updates name what they do. step() without a level is Step(1), an array given to a counter is
  // Set(CounterState([1, 2])), a plain value given to a state is Set(2), and a function is kept
  // uncalled as Func(Func(..)).
  struct Case {
    const char* code;
    const char* debug;
  } cases[] = {
      {"<intro>", "Label(\"intro\")"},
      {"(<a>, ref(<b>))", "[Label(\"a\"), RefElem { target: Label(\"b\"), supplement: None, form: None, citation: None, "
                          "element: None }]"},
      {"heading", "Func(heading)"},
      {"calc.abs", "Func(abs)"},
      {"heading.with(level: 2)", "Func(heading)"},
      {"x => x", "Func(..)"},
      {"{ let twice(x) = 2 * x; twice }", "Func(twice)"},
      {"state(\"k\", (1, 2))", "State { key: \"k\", init: [1, 2] }"},
      {"state(\"k\")", "State { key: \"k\", init: None }"},
      {"counter(\"c\")", "Counter(Str(\"c\"))"},
      {"counter(page)", "Counter(Page)"},
      {"counter(heading)", "Counter(Selector(Elem(Element(heading), None)))"},
      {"counter(<x>)", "Counter(Selector(Label(Label(\"x\"))))"},
      {"state(\"k\").update(2)", "StateUpdateElem { key: \"k\", update: Set(2) }"},
      {"state(\"k\").update(x => x)", "StateUpdateElem { key: \"k\", update: Func(Func(..)) }"},
      {"counter(\"c\").step()", "CounterUpdateElem { key: Str(\"c\"), update: Step(1) }"},
      {"counter(\"c\").step(level: 2)", "CounterUpdateElem { key: Str(\"c\"), update: Step(2) }"},
      {"counter(\"c\").update((1, 2))", "CounterUpdateElem { key: Str(\"c\"), update: Set(CounterState([1, 2])) }"},
      {"counter(page).update(n => n + 1)", "CounterUpdateElem { key: Page, update: Func(Func(..)) }"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.element(c.code), c.debug) << c.code;
}

// The alternate form puts each part on a line of its own, indented by four spaces and
// followed by a comma; a text element's text and a styled element's entries stay as
// they are.
TEST(FieldFormDebugText, AlternateFormPutsEachPartOnItsLine) {
  // Things without parts stay on one line: an element without fields is its bare name, an empty
  // sequence is Sequence [] and an empty dictionary is {}. Some(...) and Fr(...) count as levels
  // too, so in pad(left: 2pt) the 2.0pt stands eight spaces in, between the lines of its own Some.
  Debug d;
  struct Case {
    const char* code;
    const char* debug;
  } cases[] = {
      {"pad[a]", "PadElem {\n    left: None,\n    top: None,\n    right: None,\n    bottom: None,\n    body: Text(a),\n}"},
      {"pad(left: 2pt)[a]",
       "PadElem {\n    left: Some(\n        2.0pt,\n    ),\n    top: None,\n    right: None,\n    bottom: None,\n"
       "    body: Text(a),\n}"},
      {"place.flush()", "FlushElem"},
      {"[]", "Sequence []"},
      {"[a #h(1fr) b]",
       "Sequence [\n    Text(a),\n    SpaceElem,\n    HElem {\n        amount: Fr(\n            1.0fr,\n        ),\n"
       "        weak: None,\n    },\n    SpaceElem,\n    Text(b),\n]"},
      // A text holding what the other forms are made of stays one text.
      {"text(\"(a, [b]) {c}\\n\\\"d\\\"\")", "Text((a, [b]) {c}\n\"d\")"},
      {"(\"x, (y)\", \"'z'\")", "[\n    \"x, (y)\",\n    \"'z'\",\n]"},
      {"(:)", "{}"},
      {"(a: 1, b: (2,))", "{\n    \"a\": 1,\n    \"b\": [\n        2,\n    ],\n}"},
  };
  // This goes through pretty(), which does not shorten text elements. That is why Text(a) appears
  // in full and why a text may contain parentheses, quotes and a line break here; the break and
  // the quotes appear raw, without escapes, inside Text(...), while plain strings print in quotes.
  for (const Case& c : cases) EXPECT_EQ(d.pretty(c.code), c.debug) << c.code;
  // A styled element: its entries one line each, then its child.
  std::string styled = d.pretty("pad(text(weight: \"bold\", size: 2pt)[a])");
  // The entries take the indentation of the field they belong to and get no comma; the first
  // follows body: directly, and the one comma comes after the child. The weight "bold" is already
  // the number 700 at this point. Only this part of the text is searched for, so the full string
  // is streamed out on failure.
  EXPECT_NE(styled.find("\n    body: #Set(text.weight: 700)\n    #Set(text.size: TextSize(2.0pt))\n    Text(a),\n}"),
            std::string::npos)
      << styled;
}

// The hash must separate settings by type as well as by value, so one and the same script value is
// hashed here under two forms that both accept it.
TEST(FieldFormDebugText, SettingTypesHashApart) {
  // The form's ops take an untyped pointer, and for these forms the object behind it must be a
  // ScriptValue. A fresh hasher for each call makes the result depend on nothing but what the form
  // feeds.
  auto hash_of = [](const FieldValueForm* form, const ScriptValue& v) {
    Hasher128 h;
    form->ops().hash(&v, h);
    return h.finish();
  };
  ScriptValue pt(Length{Scalar{1}, Scalar{0}});
  // Both calls get the very same object, so if the results differ, the difference comes from the
  // forms and not from the length.
  EXPECT_NE(hash_of(kFormRelative, pt), hash_of(kFormSidesRel, pt));
  ScriptValue top = Debug().value("top");
  // The value top is valid both as the position of a line and as an outer position, which makes it
  // fit for this comparison; the string "paged" and the two alignment forms below work the same
  // way.
  EXPECT_NE(hash_of(kFormLinePosition, top), hash_of(kFormOuterHPosition, top));
  ScriptValue paged = Debug().value("\"paged\"");
  EXPECT_NE(hash_of(kFormExportTarget, paged), hash_of(kFormNumberingScope, paged));
  EXPECT_NE(hash_of(kFormAlignment, top), hash_of(kFormEquationNumberAlign, top));
  std::string text;
  // The form prints the value by its type: the script string "paged" comes out as the variant
  // Paged, without quotes. The result is delivered through the string argument.
  kFormExportTarget->debug(paged, text);
  EXPECT_EQ(text, "Paged");
}

// Follows properties from a set rule through three uses: their printed form, reading them back
// through a style chain, and hashing a whole Styles value.
TEST(FieldFormDebugText, SetRulePropertiesPrintAndHashByTheirForm) {
  Debug d;
  EXPECT_EQ(debug_format_styles(d.set("global", "grid", "columns: 2, fill: (red, blue), stroke: none")),
            "[Set(grid.columns: TrackSizings([Auto, Auto])), "
            "Set(grid.fill: Array([Some(Rgb(1.0, 0.254902, 0.211765, 1.0)), Some(Rgb(0.0, 0.454902, 0.85098, 1.0))])), "
            "Set(grid.stroke: Value(Sides::splat(Some(None))))]");
  // Directions print in capitals. The spacing keeps a Some because none is one of its values,
  // while dir has no such layer.
  EXPECT_EQ(debug_format_styles(d.set("global", "stack", "dir: btt, spacing: 1em")),
            "[Set(stack.dir: BTT), Set(stack.spacing: Some(Rel(1.0em)))]");
  // The properties still read back as the script values they hold.
  Styles rows = d.set("global", "grid", "rows: (1pt,)");
  const TableElementKind* grid = table_element_kind("global", "grid");
  // Storing the rows as track sizes does not change what a script reads: looked up through a chain
  // that starts at these styles, the field prints as the array [1.0pt], not as TrackSizings.
  EXPECT_EQ(debug_format_script_value(grid->in_chain(*grid->field("rows"), style_cascade_root(rows))), "[1.0pt]");
  // The same value under fields of two forms hashes apart: the form's type word leads.
  auto hash_of = [](const Styles& s) {
    Hasher128 h;
    hash_styles(s, h);
    return h.finish();
  };
  EXPECT_NE(hash_of(d.set("global", "columns", "gutter: 1pt")), hash_of(d.set("global", "h", "1pt")));
  // The count 2 and the array (auto, auto) are two spellings of the same tracks, and must hash
  // alike for equal styles to be recognised as equal.
  EXPECT_EQ(hash_of(d.set("global", "grid", "columns: 2")), hash_of(d.set("global", "grid", "columns: (auto, auto)")));
  // One paint for all cells and an array of one paint are different settings, Value and Array in
  // the debug text, so their hashes must differ even though the paint is the same.
  EXPECT_NE(hash_of(d.set("global", "grid", "fill: red")), hash_of(d.set("global", "grid", "fill: (red,)")));
}

// The fields that library code styles content with (a list's parent numbers, the text
// decoration list) and the raw alignment print and hash by their own form.
TEST(FieldFormDebugText, LibraryStyledFieldsPrintByTheirForm) {
  Debug d;
  const TableElementKind* list = table_element_kind("global", "enum");
  const TableElementKind* text = table_element_kind("global", "text");
  // Builds styles with a single property without going through a set rule, since these fields are
  // filled by library code. The field name must exist in the element's table: the lookup is
  // dereferenced unchecked.
  auto styles_of = [](const TableElementKind* k, std::string_view field, ScriptValue v) {
    return debug_format_styles(styles_push_property(Styles{}, table_field_property(*k, *k->field(field), std::move(v))));
  };
  // A Decoration created without changes is an underline, with an extent of 0.0pt and a stroke
  // that was not set. The other two change just the kind of line, so whatever else differs in
  // their text follows from that kind.
  Decoration under;
  Decoration strike;
  strike.line = DecoLine::Strikethrough;
  Decoration mark;
  mark.line = DecoLine::Highlight;
  // An empty expected string marks a row that is checked by fragments and not by its full text.
  // The type is std::string, not a pointer, because one of the expected texts is put together at
  // run time from the text of a default stroke.
  struct Case {
    const TableElementKind* kind;
    std::string_view field;
    ScriptValue value;
    std::string expected;
  };
  const Case cases[] = {
      {list, "parents", d.value("(1, 2, 30)"), "[Set(enum.parents: [1, 2, 30])]"},
      {list, "parents", d.value("()"), "[Set(enum.parents: [])]"},
      {text, "deco", Array{decoration_to_value(under)},
       "[Set(text.deco: [Decoration(line: Underline(stroke: " + debug_format_script_value(stroke_to_value(Stroke{})) +
           ", offset: None, evade: false, background: false), extent: 0.0pt)])]"},
      {text, "deco", Array{decoration_to_value(strike), decoration_to_value(mark)}, ""},
  };
  // The row with two decorations takes the second branch: it checks that strikethrough comes
  // first, that highlight follows directly after the closing parenthesis of its neighbour, and
  // that highlight starts with a fill where the others start with a stroke.
  for (const Case& c : cases) {
    std::string got = styles_of(c.kind, c.field, c.value);
    if (!c.expected.empty()) {
      EXPECT_EQ(got, c.expected) << c.field;
    } else {
      EXPECT_NE(got.find("[Decoration(line: Strikethrough(stroke: "), std::string::npos) << got;
      EXPECT_NE(got.find("), Decoration(line: Highlight(fill: "), std::string::npos) << got;
      // The word evade belongs to the underline's text in the table above; neither a strikethrough
      // nor a highlight may print it.
      EXPECT_EQ(got.find("evade"), std::string::npos) << got;
    }
  }
  // The raw alignment prints as H(Center), with no Some or Custom around it, because the property
  // holds the alignment itself.
  EXPECT_EQ(debug_format_styles(d.set("global", "raw", "align: center")), "[Set(raw.align: H(Center))]");
  // The word spacing is a relative length by itself and so prints bare, unlike the amount of v,
  // which can also be a fraction and prints as Rel(...).
  EXPECT_EQ(debug_format_styles(d.set("global", "text", "spacing: 50% + 1pt")), "[Set(text.spacing: 50.0% + 1.0pt)]");
  // Only the side that was named is filled in; the three others stay None, which differs from
  // Some(None), a side explicitly set to have no stroke.
  EXPECT_EQ(debug_format_styles(d.set("global", "highlight", "stroke: (left: 1pt)")),
            "[Set(highlight.stroke: Sides { left: Some(Some(Stroke { paint: None, thickness: Some(1.0pt), cap: None, join: None, dash: None, miter_limit: None })), top: None, right: None, bottom: None })]");
}

// Fixes the exact input of the hash for parent numbers, then checks for decoration lists which
// changes must alter the hash and which must not.
TEST(FieldFormDebugText, IndexListsAndDecorationsHashByTheirForm) {
  Debug d;
  auto hash_of = [](const FieldValueForm* form, const ScriptValue& v) {
    Hasher128 h;
    form->ops().hash(&v, h);
    return h.finish();
  };
  // Three parent numbers feed the type word, the length 3 and then 24 bytes.
  Hasher128 expected;
  // The expected value is built by hand in the order the form has to use: type word, length, then
  // the numbers. A change to the word, the order or the width of the numbers makes the comparison
  // below fail.
  expected.write_u64(0x536d4c7374496e15);
  expected.write_length_prefix(3);
  const std::int64_t numbers[] = {1, 2, 30};
  // The numbers go in as one block of 64-bit integers, 3 * 8 = 24 bytes, and not one by one. The
  // element type of the array therefore matters: 32-bit integers would feed 12 bytes.
  expected.write_bytes(numbers, sizeof numbers);
  EXPECT_EQ(hash_of(kFormIndexList, d.value("(1, 2, 30)")), expected.finish());
  // The plain form accepts the same array but must not give the same hash, because the type is
  // part of what is hashed.
  EXPECT_NE(hash_of(kFormIndexList, d.value("(1, 2, 30)")), hash_of(kFormPlain, d.value("(1, 2, 30)")));
  // The numbers are hashed by position, so swapping 1 and 2 must change the result.
  EXPECT_NE(hash_of(kFormIndexList, d.value("(1, 2)")), hash_of(kFormIndexList, d.value("(2, 1)")));

  // Three decorations, each different in one respect: over changes the kind of line, thick keeps
  // the underline but gives it a stroke of 2pt, and under is left as created.
  Decoration under, over, thick;
  over.line = DecoLine::Overline;
  const ScriptValue two_pt = d.value("stroke(2pt)");
  // Has to be an ASSERT and not an EXPECT, because the next line dereferences the pointer; the
  // test must stop here if the value is not a stroke.
  ASSERT_NE(value_as_stroke(two_pt), nullptr);
  thick.stroke = *value_as_stroke(two_pt);
  auto list = [](std::initializer_list<Decoration> ds) {
    Array a;
    for (const Decoration& x : ds) a.push_back(decoration_to_value(x));
    return ScriptValue(std::move(a));
  };
  // The flag equal states whether the two lists must hash the same, so one loop checks both
  // directions: equal lists that hash apart fail, and so do different lists that hash alike.
  struct Case {
    ScriptValue a, b;
    bool equal;
  };
  const Case cases[] = {
      {list({under}), list({under}), true},
      {list({under}), list({over}), false},   // line kind
      {list({under}), list({thick}), false},  // the line's fields
      {list({under}), list({under, under}), false},
      {list({under, over}), list({over, under}), false},
  };
  // Apart from the first, each row differs in one way: the kind of line, a field of the line, the
  // number of entries or their order. Repeating an entry, as in under and under, under, must count
  // as a change.
  for (const Case& c : cases)
    EXPECT_EQ(hash_of(kFormDecorations, c.a) == hash_of(kFormDecorations, c.b), c.equal)
        << debug_format_script_value(c.a) << " / " << debug_format_script_value(c.b);
  // The raw alignment hashes apart from a general alignment holding the same part.
  EXPECT_NE(hash_of(kFormHAlignment, d.value("center")), hash_of(kFormAlignment, d.value("center")));
}

// Which form each field's properties carry.
struct FieldForm {
  std::string_view owner, name, field;
  const FieldValueForm* form;
};
// Compares the form pointers themselves, so a field passes only if it uses the same form object,
// not one that merely prints or hashes alike. The field names in the table must exist, as the
// lookup is dereferenced unchecked.
void expect_field_forms(std::span<const FieldForm> cases) {
  // Has to come before the first lookup: a caller may hold nothing but the static table of cases,
  // so the element kinds are made available here.
  install_standard_library();  // registers the element tables
  for (const FieldForm& c : cases) {
    const TableElementKind* k = table_element_kind(c.owner, c.name);
    // A missing element ends this function, so the remaining rows are not checked, but the calling
    // test goes on after the call.
    ASSERT_NE(k, nullptr) << c.name;
    EXPECT_EQ(k->row->fields[*k->field(c.field)].form, c.form) << c.name << "." << c.field;
  }
}

// Every setting of a small type carries that type's form, whichever element holds it.
TEST(FieldFormDebugText, SmallSettingsShareTheirTypeForm) {
  // The same form appears under different owners: enum, align and rotate share the general
  // alignment, while raw, mat and vec use the horizontal one. A new setting of one of these types
  // belongs in this table with the form its neighbours use.
  const FieldForm cases[] = {
      {"global", "align", "alignment", kFormAlignment},      {"global", "rotate", "origin", kFormAlignment},
      {"global", "scale", "origin", kFormAlignment},         {"global", "skew", "origin", kFormAlignment},
      {"global", "enum", "number-align", kFormAlignment},    {"global", "raw", "align", kFormHAlignment},
      {"math", "mat", "align", kFormHAlignment},             {"math", "vec", "align", kFormHAlignment},
      {"global", "text", "spacing", kFormRelative},          {"global", "columns", "gutter", kFormRelative},
      {"global", "highlight", "stroke", kFormSidesStroke},   {"global", "box", "stroke", kFormSidesStroke},
      {"global", "enum", "parents", kFormIndexList},         {"global", "text", "deco", kFormDecorations},
  };
  expect_field_forms(cases);
}

// An optional setting hashes after the type word of its value type: signed word 0 for
// none, else 1 and the value (a content with its span, a string, an integer as a word).
TEST(FieldFormDebugText, OptionalSettingsHashByTheirValueType) {
  // A form whose name starts with NoneOr accepts none as a value; kFormPositive, by contrast, has
  // no such state. The cell spans of tables and grids use kFormPositive, whereas the end of a line
  // and the depth of an outline use kFormNoneOrPositive.
  const FieldForm cases[] = {
      {"global", "rect", "fill", kFormNoneOrPaint},          {"global", "path", "fill", kFormNoneOrPaint},
      {"global", "rect", "body", kFormNoneOrContent},        {"global", "box", "body", kFormNoneOrContent},
      {"math", "attach", "tr", kFormNoneOrContent},          {"global", "figure", "caption", kFormNoneOrCaption},
      {"global", "image", "alt", kFormNoneOrStr},            {"global", "raw", "lang", kFormNoneOrStr},
      {"global", "text", "region", kFormNoneOrRegion},       {"elem:enum", "item", "number", kFormNoneOrInt},
      {"elem:table", "hline", "end", kFormNoneOrPositive},   {"elem:table", "vline", "stroke", kFormNoneOrSharedStroke},
      {"elem:table", "cell", "colspan", kFormPositive},      {"elem:grid", "cell", "rowspan", kFormPositive},
      {"global", "outline", "depth", kFormNoneOrPositive},   {"elem:outline", "entry", "parent", kFormNoneOrOutline},
      {"global", "text", "stroke", kFormNoneOrStroke},
      {"global", "quote", "attribution", kFormNoneOrAttribution}, {"global", "figure", "numbering", kFormNumbering},
      {"global", "text", "case", kFormNoneOrCase},           {"global", "figure", "placement", kFormNoneOrPlacement},
      {"global", "box", "width", kFormSizing},               {"global", "block", "height", kFormSizing},
      {"global", "image", "height", kFormSizing},            {"global", "rect", "height", kFormTrackSize},
      {"global", "stack", "spacing", kFormStackSpacing},     {"global", "box", "radius", kFormCornersRel},
      {"global", "block", "radius", kFormCornersRel},        {"global", "highlight", "radius", kFormCornersRel},
      {"global", "rect", "radius", kFormCornersRel},         {"global", "line", "end", kFormNoneOrPoint},
      {"global", "link", "current", kFormNoneOrLinkDest},    {"global", "highlight", "fill", kFormNoneOrPaint},
  };
  // Checks the table and, through it, installs the library whose element tables the lookups
  // further down in this test read.
  expect_field_forms(cases);
  auto hash_of = [](const FieldValueForm* form, const ScriptValue& v) {
    Hasher128 h;
    form->ops().hash(&v, h);
    return h.finish();
  };
  Debug d;
  // Finds a form through the field that uses it, for types whose form is not addressed by a
  // constant in this test. Neither the element nor the field is checked, so both names must exist.
  auto form_of = [](std::string_view owner, std::string_view name, std::string_view field) {
    const TableElementKind* k = table_element_kind(owner, name);
    return k->row->fields[*k->field(field)].form;
  };
  // What each value feeds after its form's type word: none a zero flag alone; a string,
  // a number, a choice's place, a numbering pattern's pieces, an attribution's label, a
  // relative length's ratio, absolute and em parts, a variant's ordinal and its data.
  struct Feed {
    // Each row pairs a form and a script value with a function that writes the expected input by
    // hand. It is a plain function pointer, so the lambdas in the tables cannot capture anything;
    // the hasher, the fixture and the evaluated value are passed in instead.
    const FieldValueForm* form;
    const char* code;
    void (*feed)(Hasher128& h, Debug& d, const ScriptValue& v);
  };
  // The optional forms start with their type word and then a 0 or a 1 for presence. kFormPositive
  // has no optional state, so the 3 follows its word directly. The form of cite is taken as field
  // 2 because the record lists key, supplement, form in that order, counted from 0.
  const Feed feeds[] = {
      {kFormNoneOrPaint, "none", [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f7074506e08), h.write_kind(0); }},
      {kFormNoneOrStr, "\"rust\"",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f7074537404), h.write_kind(1), h.write_str("rust"); }},
      {kFormPositive, "3", [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f707450730b), h.write_u64(3); }},
      {table_element_kind("global", "cite")->row->fields[2].form, "\"prose\"",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f707443660c), h.write_kind(1), h.write_kind(1); }},
      {kFormNumbering, "\"1.a)\"",
       [](Hasher128& h, Debug&, const ScriptValue&) {
         // The pattern "1.a)" is cut into two pieces, each a prefix and a counting kind, followed
         // by the rest: the empty prefix with Arabic, "." with LowerLatin, then ")" as the suffix.
         // The length 2 counts the pieces and not the characters, and one zero byte closes the
         // sequence.
         h.write_u64(0x536d44624e756d01), h.write_kind(1), h.write_kind(0), h.write_length_prefix(2);
         h.write_str(""), h.write_kind(std::int64_t(CountingKind::Arabic));
         h.write_str("."), h.write_kind(std::int64_t(CountingKind::LowerLatin));
         h.write_str(")"), h.write_u8(0);
       }},
      {kFormNoneOrAttribution, "<x>",
       [](Hasher128& h, Debug& d, const ScriptValue&) {
         // The first 1 says that there is an attribution, the second that it is a label. The label
         // then feeds its name as a 64-bit word and not as a string, which is why the expected
         // side evaluates <x> again to obtain it.
         h.write_u64(0x536d4f707441740d), h.write_kind(1), h.write_kind(1);
         h.write_u64(d.value("<x>").as<Label>().name);
       }},
  };
  // Being static, this helper can be used in the lambdas below without a capture, which would stop
  // them from converting to function pointers. It writes the bit patterns of ratio, absolute part
  // and em part, in that order. An absolute length feeds 127 for each point, so 1pt gives 127 and
  // 2pt gives 254.
  static const auto rel = [](Hasher128& h, double ratio, double abs, double em) {
    for (double x : {ratio, abs, em}) h.write_u64(std::bit_cast<std::uint64_t>(x));
  };
  // Variants feed their place and then their data. Sizing and track size use the same type word,
  // so their places have to agree: 0 for auto, 1 for a relative length, 2 for a fraction. A
  // placement nests two choices: bottom feeds 1 for present, 1 for not auto and 2 for the side,
  // while auto feeds 1 and then 0.
  const Feed more[] = {
      {kFormNoneOrCase, "1", [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f7074436122), h.write_kind(1), h.write_kind(1); }},
      {form_of("global", "text", "smallcaps"), "0",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d547853637331), h.write_kind(1), h.write_kind(0); }},
      {form_of("math", "equation", "class"), "\"large\"",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f70744d6326), h.write_kind(1), h.write_kind(5); }},
      {kFormNoneOrPlacement, "bottom",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f7074506c25), h.write_kind(1), h.write_kind(1), h.write_kind(2); }},
      {kFormNoneOrPlacement, "auto",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f7074506c25), h.write_kind(1), h.write_kind(0); }},
      {kFormSizing, "auto", [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d536854726b15), h.write_kind(0); }},
      {kFormSizing, "50% + 1pt",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d536854726b15), h.write_kind(1), rel(h, 0.5, 127, 0); }},
      {kFormTrackSize, "2fr",
       [](Hasher128& h, Debug&, const ScriptValue&) {
         // A fraction is one number, so a single word with the bits of 2.0 follows the place 2,
         // not the three words of a relative length.
         h.write_u64(0x536d536854726b15), h.write_kind(2), h.write_u64(std::bit_cast<std::uint64_t>(2.0));
       }},
      {kFormStackSpacing, "1em",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d537453706110), h.write_kind(1), h.write_kind(0), rel(h, 0, 0, 1); }},
      {kFormStackSpacing, "1fr",
       [](Hasher128& h, Debug&, const ScriptValue&) {
         // In a stack's spacing the first 1 means that it is not none and the second that it is a
         // fraction; the 1em case above has 0 in that second place and three numbers behind it.
         h.write_u64(0x536d537453706110), h.write_kind(1), h.write_kind(1), h.write_u64(std::bit_cast<std::uint64_t>(1.0));
       }},
      {kFormCornersRel, "(top-right: 2pt)",
       [](Hasher128& h, Debug&, const ScriptValue&) {
         // The four corners feed in the order top left, top right, bottom right, bottom left, each
         // as 0 or as 1 with its length. With only top-right given as 2pt, that is 0, then 1 with
         // (0, 254, 0), then 0 and 0. No word for the whole set comes first.
         h.write_u64(0x536d5368436e7218), h.write_kind(0), h.write_kind(1), rel(h, 0, 254, 0);
         h.write_kind(0), h.write_kind(0);
       }},
      {kFormNoneOrPoint, "(1pt, 50%)",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d53684e506e1d), h.write_kind(1), rel(h, 0, 127, 0), rel(h, 0.5, 0, 0); }},
      {kFormNoneOrLinkDest, "\"https://x.org\"",
       [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f70744c6424), h.write_kind(1), h.write_kind(0), h.write_str("https://x.org"); }},
      {kFormNoneOrLinkDest, "(page: 2, x: 1pt, y: 2pt)",
       [](Hasher128& h, Debug&, const ScriptValue&) {
         // The second 1 stands for a position, where a link address has 0. The page number follows
         // as an integer.
         h.write_u64(0x536d4f70744c6424), h.write_kind(1), h.write_kind(1), h.write_u64(2);
         // The coordinates are plain lengths without a ratio, so each feeds two numbers, absolute
         // and em: 1pt is 127 and 0, 2pt is 254 and 0.
         for (double x : {127.0, 0.0, 254.0, 0.0}) h.write_u64(std::bit_cast<std::uint64_t>(x));
       }},
      {kFormNoneOrLinkDest, "none", [](Hasher128& h, Debug&, const ScriptValue&) { h.write_u64(0x536d4f70744c6424), h.write_kind(0); }},
      {form_of("math", "mat", "augment"), "1",
       [](Hasher128& h, Debug&, const ScriptValue&) {
         const std::int64_t one = 1;
         h.write_u64(0x536d4d744175672f), h.write_kind(1);
         // The number 1 is a single vertical line, so the horizontal list is empty and feeds a
         // length of 0. The write of zero bytes is kept to mirror what each list feeds, a length
         // and then its block.
         h.write_length_prefix(0), h.write_bytes(&one, 0), h.write_length_prefix(1), h.write_bytes(&one, sizeof one);
         // The stroke of the augmentation was not given, so it is auto and feeds the place 0
         // alone.
         h.write_kind(0);
       }},
      {form_of("global", "block", "body"), "[a]",
       [](Hasher128& h, Debug&, const ScriptValue& v) {
         // Uses the value passed in and not a newly evaluated one, because the span of the content
         // is hashed as well: both sides must work on the same content.
         h.write_u64(0x536d4f7074426227), h.write_kind(1), h.write_kind(0), hash_content(v.as<Content>(), h, true);
       }},
  };
  // The rows are split into two tables only by where they are declared: those in the second use
  // rel and form_of, which come after the first table. Both are checked in the same way.
  for (std::span<const Feed> table : {std::span<const Feed>(feeds), std::span<const Feed>(more)})
    for (const Feed& f : table) {
      const ScriptValue value = d.value(f.code);
      Hasher128 want;
      // The expected hasher starts empty and gets its type word from the row itself, so a wrong
      // type word fails here just as a wrong value would.
      f.feed(want, d, value);
      EXPECT_EQ(hash_of(f.form, value), want.finish()) << f.code;
    }

  // Two settings that both hold none, or values of one form that differ, hash apart.
  EXPECT_NE(hash_of(kFormNoneOrPaint, ScriptValue::none()), hash_of(kFormNoneOrSharedStroke, ScriptValue::none()));
  const FieldValueForm* cite_form = table_element_kind("global", "cite")->row->fields[2].form;
  EXPECT_NE(hash_of(cite_form, d.value("\"year\"")), hash_of(cite_form, d.value("\"author\"")));
  // The two patterns have the same pieces and differ only in the suffix, which shows that the text
  // after the last number is part of the hash.
  EXPECT_NE(hash_of(kFormNumbering, d.value("\"1.a)\"")), hash_of(kFormNumbering, d.value("\"1.a]\"")));
  // A copy hashes as its source.
  for (const FieldValueForm* form : {kFormNoneOrContent, kFormNoneOrStr}) {
    ScriptValue value = d.value("[a]");
    // The clone is handed over as an untyped pointer to a newly allocated ScriptValue, and the
    // caller owns it: it has to be destroyed and freed by hand below.
    void* copy = form->ops().clone_box(&value);
    EXPECT_EQ(hash_of(form, value), hash_of(form, *static_cast<const ScriptValue*>(copy)));
    // This destroys the copied value but leaves its memory allocated, so the memory is released in
    // a separate step afterwards; the reverse order would run the destructor on freed memory.
    form->ops().drop(copy);
    ::operator delete(copy);
  }
}

// The typed settings of page, pagebreak and embed feed as the table fields of the same
// value types do, after the same type words; their choices by their places.
TEST(FieldFormDebugText, TypedSettingsHashByTheirValueType) {
  Debug d;
  // Hashes a script value through a form, which yields the expected side here; the side under test
  // is a property box holding a typed value.
  auto form_hash = [](const FieldValueForm* form, const ScriptValue& v) {
    Hasher128 h;
    form->ops().hash(&v, h);
    return h.finish();
  };
  // The type word is written first although it is the second parameter, then the places in the
  // given order. For a choice that may be none the first place is 1 for present and the next is
  // the choice itself.
  auto words = [](std::initializer_list<std::int64_t> kinds, std::uint64_t word) {
    Hasher128 h;
    h.write_u64(word);
    for (std::int64_t k : kinds) h.write_kind(k);
    return h.finish();
  };
  // The expected hash is computed when the table is built, either through the form of a table
  // field or from hand-written words. The record is held by address, so it must outlive the table.
  struct Case {
    const ElementRecord* record;
    const char* args;
    u128 want;
  };
  // The places follow the choices of each setting: "even" is 0 and "odd" is 1 for a pagebreak's
  // to, and "supplement" is 3 for an embed's relationship. The leading 1 in each list says that a
  // value is present.
  const Case cases[] = {
      {&page_element_record(), "columns: 2", form_hash(kFormPositive, d.value("2"))},
      {&page_element_record(), "numbering: \"1 / 1\"", form_hash(kFormNumbering, d.value("\"1 / 1\""))},
      {&page_element_record(), "background: none", form_hash(kFormNoneOrContent, ScriptValue::none())},
      {&PagebreakElem::record(), "to: \"odd\"", words({1, 1}, 0x536d4f7074546f28)},
      {&PagebreakElem::record(), "to: \"even\"", words({1, 0}, 0x536d4f7074546f28)},
      {&EmbedElem::record(), "relationship: \"supplement\"", words({1, 3}, 0x536d4f7074526c29)},
      {&EmbedElem::record(), "mime-type: \"text/plain\"", form_hash(kFormNoneOrStr, d.value("\"text/plain\""))},
      {&EmbedElem::record(), "description: none", form_hash(kFormNoneOrStr, ScriptValue::none())},
  };
  for (const Case& c : cases) {
    Arguments args = d.value("arguments(" + std::string(c.args) + ")").as<Arguments>();
    auto styles = c.record->set(d.engine, args);
    ASSERT_TRUE(styles.has_value()) << c.args;
    // Each rule here sets one argument and must give exactly one entry; the next line reads entry
    // 0, which would not exist if the rule gave nothing.
    ASSERT_EQ(styles_len(*styles), 1u) << c.args;
    // An entry can be of another kind than a property, in which case get_if returns null. That is
    // checked before the box is used.
    const StyleProperty* p = std::get_if<StyleProperty>(&styles_entries(*styles)[0].kind);
    ASSERT_NE(p, nullptr) << c.args;
    Hasher128 got;
    // The box brings the operations for the type it holds, so the caller passes them the stored
    // pointer and does not need to know the type. That hash has to equal the one a script value
    // gives through its form.
    p->value.ops()->hash(p->value.get(), got);
    EXPECT_EQ(got.finish(), c.want) << c.args;
    // A copy hashes as its source.
    PropertyBox copy = p->value;
    Hasher128 again;
    copy.ops()->hash(copy.get(), again);
    EXPECT_EQ(again.finish(), c.want) << c.args;
  }
  // A page background given as content feeds it with its span, as a box body does.
  Arguments args = d.value("arguments(background: [x])").as<Arguments>();
  auto styles = page_element_record().set(d.engine, args);
  ASSERT_TRUE(styles.has_value());
  const StyleProperty& p = std::get<StyleProperty>(styles_entries(*styles)[0].kind);
  // The typed record stores an optional content and not a script value. Both the pointer and the
  // optional are checked next, because the last line dereferences the two in turn.
  const auto* background = p.value.get_as<std::optional<Content>>();
  ASSERT_TRUE(background && *background);
  Hasher128 got;
  p.value.ops()->hash(p.value.get(), got);
  // The expected side wraps the very content stored in the property, so both sides hash the same
  // span; content evaluated separately could carry another one.
  EXPECT_EQ(got.finish(), form_hash(kFormNoneOrContent, ScriptValue(**background)));
}

// A copied decoration list or parent list shares its entries with the source: no copy
// allocates entries of its own.
TEST(FieldFormDebugText, CopiedListsShareTheirEntries) {
  Debug d;
  Decoration under;
  // The cases are a decoration list with one entry, one with two, and five parent numbers, so
  // sharing is checked at several lengths and for both list forms.
  for (const auto& [form, value] : {std::pair{kFormDecorations, ScriptValue(Array{decoration_to_value(under)})},
                                    std::pair{kFormDecorations, ScriptValue(Array{decoration_to_value(under),
                                                                                  decoration_to_value(under)})},
                                    std::pair{kFormIndexList, d.value("(1, 2, 3, 4, 5)")}}) {
    void* copy = form->ops().clone_box(&value);
    const ScriptValue& copied = *static_cast<const ScriptValue*>(copy);
    // Equal contents would not be enough here: the copied array must refer to the same entries as
    // the source. The hashes are compared afterwards to show that the shared entries are read the
    // same way through the copy.
    EXPECT_TRUE(copied.as<Array>().shares_with(value.as<Array>()));
    Hasher128 a, b;
    form->ops().hash(&value, a);
    form->ops().hash(copy, b);
    EXPECT_EQ(a.finish(), b.finish());
    form->ops().drop(copy);
    ::operator delete(copy);  // as a property box frees its clone
  }
}

// Errors in children are gathered, not cut off at the first one. They are joined with semicolons
// in the order of the arguments.
TEST(FieldFormDebugText, EveryFailingChildIsReported) {
  // The integer 5 and auto each give an error, while the valid [a] between the brackets adds
  // nothing. A version that stopped at the first bad child would report the integer alone.
  EXPECT_EQ(eval_code("stack(5, auto, [a])"),
            "error: expected relative length, fraction, or content, found integer; "
            "error: expected relative length, fraction, or content, found auto");
  // Table parts are refused inside a grid, and each message carries a hint with the matching grid
  // element. The plain [b] between them is accepted and does not interrupt the gathering.
  EXPECT_EQ(eval_code("grid(table.cell[a], [b], table.hline())"),
            "error: cannot use `table.cell` as a grid cell (hint: use `grid.cell` instead); "
            "error: cannot use `table.hline` as a grid line (hint: use `grid.hline` instead)");
  // A header may hold neither another header nor a footer, whichever family it comes from. The
  // message names the inner element, so the footer is reported as a table footer although the
  // outer header is a grid's.
  EXPECT_EQ(eval_code("grid.header(grid.header(), table.footer())"),
            "error: cannot place a grid header within another header or footer; "
            "error: cannot place a table footer within another footer or header");
}

// The children are taken in their order wherever the named arguments stand among them, and
// a named argument the element does not know is still found.
TEST(FieldFormDebugText, ChildrenAmongNamedArgumentsKeepTheirOrder) {
  Debug d;
  // In the first row two named arguments are scattered between three children; the result is the
  // same as with both of them in front. The second row has the named argument at the very end.
  const std::pair<const char*, const char*> cases[] = {
      {"stack(1pt, dir: ltr, [a], spacing: none, 2fr)",
       "StackElem { dir: Some(LTR), spacing: Some(None), children: [Rel(1.0pt), \"a\", Fr(2.0fr)] }"},
      {"stack([a], [b], dir: ttb)", "StackElem { dir: Some(TTB), spacing: None, children: [\"a\", \"b\"] }"},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(d.element(code), want) << code;
  // Taking the children out of the arguments must not swallow the remaining ones: tilt is left
  // over and reported, although it stands between two valid children.
  EXPECT_EQ(eval_code("stack([a], tilt: 1, [b])"), "error: unexpected argument: tilt");
  // Both bad children are reported here too, with a valid named argument between them, in the same
  // words and order as without it.
  EXPECT_EQ(eval_code("stack(5, dir: ltr, auto)"),
            "error: expected relative length, fraction, or content, found integer; "
            "error: expected relative length, fraction, or content, found auto");
}

}  // namespace
}  // namespace setmark::test

namespace setmark::test {
namespace {

// Typed element records list every field under its name with underscores, settable
// ones as None or Some; the text settings print by their types; labels in angle brackets.
TEST(FieldFormDebugText, TextSettingsMathRecordsAndLabels) {
  // Short inputs are completed before they are stored. The delimiter "[" becomes a pair with its
  // closing bracket, and augment: 1 becomes one vertical line at 1, an empty horizontal list and
  // an Auto stroke. Quotes given for double alone leave single as Auto. The index of a root has
  // three states: Some(Some("3")), Some(None) for none, and None in a square root, where it is not
  // given.
  Debug d;
  struct Case {
    const char* code;
    const char* debug;
  } elements[] = {
      {"math.root([3], [x])", "RootElem { index: Some(Some(\"3\")), radicand: \"x\" }"},
      {"math.root(none, [x])", "RootElem { index: Some(None), radicand: \"x\" }"},
      {"math.sqrt[x]", "RootElem { index: None, radicand: \"x\" }"},
      {"pagebreak(weak: true)", "PagebreakElem { weak: Some(true), to: None }"},
      {"metadata(1)", "MetadataElem { value: 1 }"},
      {"highlight(radius: 2pt)[x]",
       "HighlightElem { fill: None, stroke: None, top_edge: None, bottom_edge: None, extent: None, "
       "radius: Some(Corners::splat(Some(2.0pt))), body: \"x\" }"},
      {"<intro>", "Label(\"intro\")"},
      {"math.mat(delim: \"[\", augment: 1, ([1],))",
       "MatElem { delim: Some(DelimiterPair { open: Delimiter(Some('[')), close: Delimiter(Some(']')) }), "
       "align: None, augment: Some(Augment { hline: AugmentOffsets([]), vline: AugmentOffsets([1]), stroke: Auto }), "
       "row_gap: None, column_gap: None, rows: [[\"1\"]] }"},
      {"math.mat(augment: (hline: (1, 2), stroke: 1pt), ([1],))",
       "MatElem { delim: None, align: None, augment: Some(Augment { hline: AugmentOffsets([1, 2]), "
       "vline: AugmentOffsets([]), stroke: Custom(Stroke { paint: None, thickness: Some(1.0pt), cap: None, join: None, "
       "dash: None, miter_limit: None }) }), row_gap: None, column_gap: None, rows: [[\"1\"]] }"},
      {"math.vec(delim: (none, \"|\"), [1])",
       "VecElem { delim: Some(DelimiterPair { open: Delimiter(None), close: Delimiter(Some('|')) }), align: None, "
       "gap: None, children: [\"1\"] }"},
      {"smartquote(quotes: (double: (\"<\", \">\")))",
       "SmartQuoteElem { double: None, enabled: None, alternative: None, quotes: Some(Custom(SmartQuoteDict { "
       "double: Custom(SmartQuoteSet { open: \"<\", close: \">\" }), single: Auto })) }"},
  };
  for (const Case& c : elements) EXPECT_EQ(d.element(c.code), c.debug) << c.code;
  // Every row here sets one field of text, so the owner and name are fixed in the loop below. The
  // rows show the stored form, not the written one: "light" becomes 300 while 450 stays as it is,
  // and the font name "Serif" is stored in lower case. An edge is either a Metric or a Length, and
  // auto prints as Auto inside the type of its setting.
  struct SetCase {
    const char* args;
    const char* debug;
  } settings[] = {
      {"style: \"oblique\"", "[Set(text.style: Oblique)]"},
      {"weight: 700", "[Set(text.weight: 700)]"},
      {"weight: \"light\"", "[Set(text.weight: 300)]"},
      {"weight: 450", "[Set(text.weight: 450)]"},
      {"size: 1em", "[Set(text.size: TextSize(1.0em))]"},
      {"dir: rtl", "[Set(text.dir: TextDir(Custom(RTL)))]"},
      {"dir: auto", "[Set(text.dir: TextDir(Auto))]"},
      {"top-edge: \"x-height\"", "[Set(text.top-edge: Metric(XHeight))]"},
      {"bottom-edge: -1pt", "[Set(text.bottom-edge: Length(-1.0pt))]"},
      {"number-type: \"old-style\"", "[Set(text.number-type: Custom(OldStyle))]"},
      {"number-type: auto", "[Set(text.number-type: Auto)]"},
      {"stretch: 50%", "[Set(text.stretch: FontStretch(50.0%))]"},
      {"font: \"Serif\"", "[Set(text.font: FontList([\"serif\"]))]"},
      {"features: (\"kern\",)", "[Set(text.features: FontFeatures([\"kern\"]))]"},
  };
  for (const SetCase& c : settings) EXPECT_EQ(debug_format_styles(d.set("global", "text", c.args)), c.debug) << c.args;
  // The settings that show rules give text (small capitals, strong, emph).
  const TableElementKind* text = table_element_kind("global", "text");
  // These fields are pushed as properties directly, without a set rule, from the plain integers
  // and booleans that stand for them. The field name must exist in the text element's table.
  auto styled = [&](std::string_view field, ScriptValue v) {
    return debug_format_styles(styles_push_property(Styles{}, table_field_property(*text, *text->field(field), std::move(v))));
  };
  // The integer is the place of the choice, 0 for Minuscules and 1 for All, and the text shows the
  // name of the choice and not the number.
  EXPECT_EQ(styled("smallcaps", ScriptValue(std::int64_t(0))), "[Set(text.smallcaps: Minuscules)]");
  EXPECT_EQ(styled("smallcaps", ScriptValue(std::int64_t(1))), "[Set(text.smallcaps: All)]");
  EXPECT_EQ(styled("delta", ScriptValue(std::int64_t(300))), "[Set(text.delta: WeightDelta(300))]");
  EXPECT_EQ(styled("emph", ScriptValue(true)), "[Set(text.emph: ItalicToggle(true))]");
  // The owner "html" selects an element outside the global scope; the dictionary of attributes is
  // wrapped in its type name and keeps its keys and values in quotes.
  EXPECT_EQ(debug_format_styles(d.set("html", "elem", "attrs: (lang: \"en\")")),
            "[Set(elem.attrs: HtmlAttrs({\"lang\": \"en\"}))]");
}

}  // namespace
}  // namespace setmark::test
