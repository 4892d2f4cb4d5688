/*
 * Feeds script values of many kinds to decimal_construct and float_construct and compares the
 * outcome as text. A failed row is rendered as "error: " plus its message, so one string per row
 * covers success and failure alike. The imprecise literal warning depends on where the value was
 * written, so that test parses a small source and looks up node spans in it with first_span.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "helpers.hpp"
#include "library/foundations/construct.hpp"
#include "syntax/file.hpp"
#include "syntax/source.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// The span of the first node of a kind in a parsed source.
Span first_span(const SyntaxNode& n, SyntaxKind k) {
  // The node is tested before its children, so an outer match wins over a nested one.
  if (n.kind() == k) return n.span();
  for (const auto& c : n.children()) {
    Span s = first_span(c, k);
    // A default span doubles as "not found", which lets the loop go on to the next sibling.
    if (s != Span()) return s;
  }
  return Span();
}

TEST(Decimal, Constructor) {
  struct C {
    ScriptValue v;
    const char* expected;
  };
  // U+2212 is accepted as a minus sign besides the ASCII hyphen. Being finite is not enough for a
  // float: 1e30 is refused just as infinity is, while 2.0 * 1e30 / 1e30 comes back to 2 and
  // passes.
  const C cases[] = {
      {"\u22121.5", "-1.5"},
      {"-1.5", "-1.5"},
      {"1.5x", "error: invalid decimal: 1.5x"},
      {true, "1"},
      {-7, "-7"},
      {2.5, "2.5"},
      {1e30, "error: float is not a valid decimal: 1e30"},
      {ScriptValue(2.0 * 1e30 / 1e30), "2"},
      {ScriptValue(INFINITY), "error: float is not a valid decimal: float.inf"},
      {pt_value(1), "error: expected decimal, integer, boolean, float, or string, found length"},
  };
  for (const auto& c : cases) {
    DiagnosticList warnings;
    auto r = decimal_construct(c.v, Span(), nullptr, warnings);
    std::string got = r ? r->to_string() : "error: " + r.error()[0].message.str();
    EXPECT_EQ(got, c.expected);
    // The 2.5 row is a float too, but with a detached span and no source it must stay silent.
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(Decimal, FloatLiteralWarning) {
  Source src = source_new(file_id_new(std::nullopt, rooted_path_new("/main.smk")), "#decimal(1.1)");
  Span lit = first_span(src.root(), SyntaxKind::Float);
  // Without this stop, a failed lookup would pass a detached span on and show up only as a missing
  // warning further down.
  ASSERT_NE(lit, Span());
  DiagnosticList warnings;
  auto r = decimal_construct(ScriptValue(1.1), lit, &src, warnings);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->to_string(), "1.1");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].severity, Severity::Warning);
  EXPECT_EQ(warnings[0].message.view(), "creating a decimal using imprecise float literal");
  ASSERT_EQ(warnings[0].hints.size(), 1u);
  EXPECT_EQ(warnings[0].hints[0].view(),
            "use a string in the decimal constructor to avoid loss of precision: `decimal(\"1.1\")`");
  // The same float from anywhere else gives no warning.
  DiagnosticList none;
  decimal_construct(ScriptValue(1.1), first_span(src.root(), SyntaxKind::FuncCall), &src, none);
  EXPECT_TRUE(none.empty());
}

TEST(Float, Constructor) {
  struct C {
    ScriptValue v;
    std::string expected;
  };
  // Names for infinity and NaN are matched without regard to case, but surrounding blanks, a
  // doubled sign and a NaN payload are refused.
  const C cases[] = {
      {true, "1.0"},
      {3, "3.0"},
      {ratio_value(0.5), "0.5"},
      {dec("1.25"), "1.25"},
      {"\u22121.5", "-1.5"},
      {"+2e3", "2000.0"},
      {"INF", "float.inf"},
      {"-infinity", "-float.inf"},
      {"NaN", "float.nan"},
      {" 1", "error: invalid float:  1"},
      {"1 ", "error: invalid float: 1 "},
      {"+-1", "error: invalid float: +-1"},
      {"nan(1)", "error: invalid float: nan(1)"},
      {pt_value(1), "error: expected float, boolean, integer, decimal, ratio, or string, found length"},
  };
  for (const auto& c : cases) {
    auto r = float_construct(c.v);
    std::string got = r ? repr_value(ScriptValue(*r)) : "error: " + r.error().message.str();
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
