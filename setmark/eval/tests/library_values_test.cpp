// Library values as a document meets them: points and path vertices, curve components,
// shape size shorthands, spacings read back, casts of numbers, modes, costs and term
// items, tilings compared, internal elements refused, matrices and binomials, raw
// themes and syntaxes loaded when evaluated. Each case is a markup file and its plain
// text (or its errors with positions).
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/scope.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/layout/tiling_record.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark::test {
namespace {

// The document beside a broken theme, a broken syntax and a working syntax.
std::string run_beside_syntaxes(const char* source) {
  MemoryEnv env;
  env.add("/main.smk", source);
  env.add("/bad.tmTheme", "not a theme");
  env.add("/bad.sublime-syntax", "not: [a syntax");
  env.add("/s.sublime-syntax", "name: S\nscope: source.s\nfile_extensions: [s]\ncontexts:\n  main: []\n");
  env.set_main("/main.smk");
  return run_module(env, true).result;
}

class LibraryValuesTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LibraryValuesTest, GivesTheTextOrErrors) {
  const CodeCase& c = GetParam();
  EXPECT_EQ(run_beside_syntaxes(c.code), c.expected) << c.code;
}

// Points of lines, polygons and curve segments, and path vertices.
const CodeCase kPoints[] = {
    {"#line(start: (1pt, 2pt, 3pt))", "error: 1:14: point array must contain exactly two entries"},
    {"#line(end: (1pt,))", "error: 1:12: point array must contain exactly two entries"},
    {"#line(start: (\"a\", \"b\"))", "error: 1:14: expected relative length, found string"},
    {"#line(start: 1pt)", "error: 1:14: expected array, found length"},
    {"#line(end: 1pt)", "error: 1:12: expected array or none, found length"},
    {"#repr(line(start: (1pt, 50%)).start) #repr(line(end: none).end)", "(0% + 1pt, 50% + 0pt) none"},
    {"#polygon((1pt, \"a\"), (0pt, 0pt))", "error: 1:10: expected relative length, found string"},
    {"#polygon((0pt, 0pt), (1pt, 1pt, 1pt))", "error: 1:22: point array must contain exactly two entries"},
    {"#path(((0pt, 0pt), (1pt, 1pt), (2pt, 2pt), (3pt, 3pt)))",
     "error: 1:7: path vertex must have 1, 2, or 3 points"},
    {"#path(())", "error: 1:7: path vertex must have 1, 2, or 3 points"},
    {"#path((10pt, (1pt, 2pt)))", "error: 1:7: expected relative length, found array"},
    {"#path(5pt)", "error: 1:7: expected array, found length"},
    {"#repr(path((10pt, 20pt), ((1pt, 2pt),), ((0pt, 0pt), (5pt, 0pt))).vertices)",
     "(\n  (0% + 10pt, 0% + 20pt),\n  (0% + 1pt, 0% + 2pt),\n  ((0% + 0pt, 0% + 0pt), (0% + 5pt, 0% + 0pt)),\n)"},
    {"#curve(\"x\")", "error: 1:8: expecting a curve element"},
    {"#curve(curve.move((0pt, 0pt)), [x])", "error: 1:32: expecting a curve element"},
    {"#curve(1)", "error: 1:8: expected content, found integer"},
    {"#curve.move((1pt,))", "error: 1:13: point array must contain exactly two entries"},
    {"#curve.cubic(auto, (1pt, 2pt, 3pt), (0pt, 0pt))", "error: 1:20: point array must contain exactly two entries"},
    {"#repr(curve.quad(none, (1pt, 2pt)).control) #repr(curve.quad(auto, (1pt, 2pt)).end)", "none (0% + 1pt, 0% + 2pt)"},
};
INSTANTIATE_TEST_SUITE_P(Points, LibraryValuesTest, ::testing::ValuesIn(kPoints));

// Shapes: the size shorthands exclude width and height, a body is content or none.
const CodeCase kShapes[] = {
    {"#square(size: 1cm, height: 2cm)", "error: 1:20: unexpected argument: height"},
    {"#circle(radius: 1cm, width: 3cm)", "error: 1:22: unexpected argument: width"},
    {"#repr(circle(radius: auto).width) #repr(circle(radius: 1cm).height)", "auto 0% + 56.69pt"},
    {"#set circle(width: 3cm)\n#repr(circle(radius: auto).width) #repr(circle(radius: 5pt).width)", "auto 0% + 10pt"},
    {"#repr(circle(width: 1cm, height: 2cm).height) #repr(square(size: 1cm).width)", "0% + 56.69pt 0% + 28.35pt"},
    {"#rect(5pt)", "error: 1:7: unexpected argument"},
    {"#ellipse(radius: 1cm)", "error: 1:10: unexpected argument: radius"},
    {"#repr(rect[a].body) #repr(square(none).body)", "[a] none"},
};
INSTANTIATE_TEST_SUITE_P(Shapes, LibraryValuesTest, ::testing::ValuesIn(kShapes));

// Spacings read back as a length, a ratio or a relative length.
const CodeCase kSpacings[] = {
    {"#repr(block(above: 1em).above) #repr(block(below: 50%).below) #repr(block(spacing: 2pt).below)",
     "1em 50% 2pt"},
    {"#repr(block(above: 10% + 1pt).above) #repr(block(above: 1fr).above)", "10% + 1pt 1fr"},
    {"#repr(stack(0pt).children) #repr(stack(50%, 1fr, 10% + 2pt).children)", "(0pt,) (50%, 1fr, 10% + 2pt)"},
    {"#repr(stack(spacing: 0%).spacing)", "0pt"},
};
INSTANTIATE_TEST_SUITE_P(Spacings, LibraryValuesTest, ::testing::ValuesIn(kSpacings));

// Casts of numbers, evaluation modes, text costs and term items.
const CodeCase kCasts[] = {
    {"#int(float.nan) #int(3.9) #int(true)", "0 3 1"},
    {"#int(float.inf)", "error: 1:6: number too large"},
    {"#eval(\"1\", mode: \"x\")", "error: 1:18: expected \"code\", \"markup\", or \"math\""},
    {"#set text(costs: (hyphenation: 0.5))", "error: 1:18: expected ratio, found float"},
    {"#set text(costs: (foo: 50%))",
     "error: 1:18: unexpected key \"foo\", valid keys are \"hyphenation\", \"runt\", \"widow\", and \"orphan\""},
    {"#set text(costs: (foo: 1, runt: 2))", "error: 1:18: expected ratio, found integer"},
    {"#set text(costs: 50%)", "error: 1:18: expected dictionary, found ratio"},
    {"#terms(1)", "error: 1:8: expected array or content, found integer"},
    {"#terms([a])", "error: 1:8: expected term item or array"},
    {"#terms((1, 2, 3))", "error: 1:8: array must contain exactly two entries"},
};
INSTANTIATE_TEST_SUITE_P(Casts, LibraryValuesTest, ::testing::ValuesIn(kCasts));

// Internal elements cannot be called; outlines need locatable targets.
const CodeCase kInternal[] = {
    {"#let f = counter(\"x\").step().func()\n#f(key: \"x\")", "error: 2:2: cannot be constructed manually"},
    {"#let f = state(\"x\").update(1).func()\n#f(key: \"x\")", "error: 2:2: cannot be constructed manually"},
    {"#outline(target: selector(\"x\"))", "error: 1:18: text is not locatable"},
    {"#outline(target: text)", "error: 1:18: text is not locatable"},
};
INSTANTIATE_TEST_SUITE_P(Internal, LibraryValuesTest, ::testing::ValuesIn(kInternal));

// Matrices and binomials.
const CodeCase kMath[] = {
    {"#repr(math.mat().rows) #repr(math.mat(augment: 2).augment)", "((),) 2"},
    {"#repr(math.mat(augment: (vline: 1, stroke: red)).augment.vline)", "(1,)"},
    {"$binom(1)$", "error: 1:2: missing argument: lower"},
    {"#math.binom()", "error: 1:2: missing argument: upper"},
    {"#repr(math.binom([a], 1, 2.5).lower)", "([1], [2.5])"},
};
INSTANTIATE_TEST_SUITE_P(Math, LibraryValuesTest, ::testing::ValuesIn(kMath));

// Raw themes and syntaxes are read when the element or the set rule is evaluated.
const CodeCase kRawSources[] = {
    {"#raw(\"x\", theme: \"missing.tmTheme\")", "error: 1:18: file not found (searched at /missing.tmTheme)"},
    {"#set raw(theme: \"missing.tmTheme\")", "error: 1:17: file not found (searched at /missing.tmTheme)"},
    {"#set raw(syntaxes: (\"missing.sublime-syntax\",))",
     "error: 1:20: file not found (searched at /missing.sublime-syntax)"},
    {"#raw(\"x\", theme: none) #repr(raw(\"x\", theme: auto).theme)", "x auto"},
};
INSTANTIATE_TEST_SUITE_P(RawSources, LibraryValuesTest, ::testing::ValuesIn(kRawSources));

// A broken theme or syntax fails at its argument, with the parser's message.
TEST(LibraryValues, BrokenRawSourcesFailAtTheArgument) {
  const std::pair<const char*, const char*> cases[] = {
      {"#raw(\"x\", theme: \"bad.tmTheme\")", "error: 1:18: failed to parse theme ("},
      {"#set raw(theme: \"bad.tmTheme\")", "error: 1:17: failed to parse theme ("},
      {"#set raw(syntaxes: \"bad.sublime-syntax\")", "error: 1:20: failed to parse syntax file `bad.sublime-syntax` ("},
  };
  for (auto [source, start] : cases) {
    std::string r = run_beside_syntaxes(source);
    EXPECT_EQ(r.rfind(start, 0), 0u) << source << ": " << r;
  }
}

// Loaded sources read back as written, and elements naming them compare equal.
TEST(LibraryValues, LoadedRawSourcesReadBackAsWritten) {
  EXPECT_EQ(run_beside_syntaxes("#let r = raw(\"x\", syntaxes: \"s.sublime-syntax\")\n"
                                "#repr(r.syntaxes) #(r == raw(\"x\", syntaxes: \"s.sublime-syntax\"))"),
            "(\"s.sublime-syntax\",) true");
}

// Tilings compare by identity, then by the tile's hash, size, spacing and placement.
TEST(LibraryValues, TilingsCompareByIdentityThenRecord) {
  MemoryEnv env;  // installs the library
  auto tiling = [](double w, double spacing, std::optional<RelativePlacement> relative) {
    TilingRecord r;
    r.size = Size{Scalar(w), Scalar(5)};
    r.spacing = Size{Scalar(spacing), Scalar(0)};
    r.relative = relative;
    return ScriptValue(Tiling{std::make_shared<const TilingRecord>(std::move(r))});
  };
  SilentSink sink;
  ScriptValue t = tiling(5, 0, std::nullopt);
  EXPECT_TRUE(values_equal(t, t, sink));
  EXPECT_TRUE(values_equal(t, tiling(5, 0, std::nullopt), sink));
  EXPECT_FALSE(values_equal(t, tiling(6, 0, std::nullopt), sink));
  EXPECT_FALSE(values_equal(t, tiling(5, 1, std::nullopt), sink));
  EXPECT_FALSE(values_equal(t, tiling(5, 0, RelativePlacement::Parent), sink));
  EXPECT_EQ(script_value_hash(t), script_value_hash(tiling(5, 0, std::nullopt)));
}

// The methods of counters and states, in their scopes' order.
TEST(LibraryValues, CounterAndStateMethodsInOrder) {
  MemoryEnv env;  // installs the library
  auto names = [](LibraryType type) {
    std::string out;
    for (const auto& slot : library_type_record(type).scope()->slots()) out += std::string(slot.name.view()) + " ";
    return out;
  };
  EXPECT_EQ(names(LibraryType::Counter), "final update display at get step ");
  EXPECT_EQ(names(LibraryType::State), "final update at get ");
}

}  // namespace
}  // namespace setmark::test
