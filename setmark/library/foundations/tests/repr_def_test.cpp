// Representation parts of compound values, the bottom-edge cast, zip length errors and
// the length methods.
#include "library/foundations/repr_def.hpp"

#include <gtest/gtest.h>

#include "library/foundations/args.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/length_bindings.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {
namespace {

TEST(ReprDef, DictionaryKeys) {
  struct Row {
    std::string_view key, shown;
  };
  // A key is shown bare only if it reads as an identifier. A hyphen is fine inside ("b-c") but not
  // in front ("-a"), and neither a leading digit, a space nor an empty key will do. Quoted keys
  // have their own quotes escaped.
  Row rows[] = {{"a", "a"},         {"b-c", "b-c"},       {"_x", "_x"},        {"é", "é"},
                {"1st", "\"1st\""}, {"", "\"\""},         {"a b", "\"a b\""}, {"-a", "\"-a\""},
                {"x1", "x1"},       {"q\"", "\"q\\\"\""}};
  for (const auto& r : rows) EXPECT_EQ(repr_dict_key(r.key), r.shown) << r.key;
}

// Dots separate the modifiers within one variant name, and the empty name stands for the variant
// without modifiers.
constexpr SymbolVariant kArrows[] = {{"", U'→'}, {"l", U'←'}, {"r.double", U'⇒'}};

TEST(ReprDef, SymbolVariants) {
  using V = std::vector<std::string>;
  // With nothing applied, every variant is listed. The one with the empty name appears as a lone
  // string, the others as pairs of name and character.
  EXPECT_EQ(repr_symbol_variants(kArrows, {}), (V{"\"→\"", "(\"l\", \"←\")", "(\"r.double\", \"⇒\")"}));
  std::string_view r[] = {"r"};
  // Applying "r" keeps the variants that carry it and takes it out of their names, so "r.double"
  // is listed as "double".
  EXPECT_EQ(repr_symbol_variants(kArrows, r), (V{"(\"double\", \"⇒\")"}));
  std::string_view dr[] = {"double", "r"};
  // The order of applied modifiers does not matter. Once both are used up no name is left, and the
  // character stands alone.
  EXPECT_EQ(repr_symbol_variants(kArrows, dr), (V{"\"⇒\""}));
  std::string_view rd[] = {"r.double"};
  // One applied string may itself hold several modifiers joined by dots.
  EXPECT_EQ(repr_symbol_variants(kArrows, rd), (V{"\"⇒\""}));
  std::string_view x[] = {"x"};
  EXPECT_TRUE(repr_symbol_variants(kArrows, x).empty());
  EXPECT_EQ(repr_symbol(Symbol{Symbol::Form::Single, U'à', {}, {}}), "symbol(\"à\")");
  EXPECT_EQ(repr_symbol(Symbol{Symbol::Form::Static, 0, kArrows, {}}),
            "symbol(\"→\", (\"l\", \"←\"), (\"r.double\", \"⇒\"))");
}

TEST(ReprDef, VersionComponents) {
  EXPECT_EQ(repr_version_components(version_value({0, 13, 1}).as<Version>()),
            (std::vector<std::string>{"0", "13", "1"}));
  // A version without components gives an empty list, not a list of zeros.
  EXPECT_TRUE(repr_version_components(Version{}).empty());
}

TEST(ReprDef, Tiling) {
  // Spacing is printed only if one of its two parts is non-zero, and then both are shown, as in
  // (0pt, 2pt).
  EXPECT_EQ(repr_tiling(10, 20, 0, 0), "tiling((10pt, 20pt), ..)");
  EXPECT_EQ(repr_tiling(10, 20, 0, 2), "tiling((10pt, 20pt), spacing: (0pt, 2pt), ..)");
}

TEST(ReprDef, BottomEdge) {
  EXPECT_EQ(*cast_bottom_edge("descender"), BottomEdgeMetric::Descender);
  auto caps = cast_bottom_edge("Baseline");
  ASSERT_FALSE(caps);
  // Names are matched by exact case. A wrong string gets only the list of choices, while a value
  // of another type also gets "found integer".
  EXPECT_EQ(caps.error().message.view(), "expected \"baseline\", \"descender\", or \"bounds\"");
  auto num = cast_bottom_edge(1);
  ASSERT_FALSE(num);
  EXPECT_EQ(num.error().message.view(), "expected \"baseline\", \"descender\", or \"bounds\", found integer");
}

TEST(ReprDef, ZipLengthErrors) {
  // The first array has 2 items, so the operands of 3 and 1 each give an error at their own span,
  // in operand order, and the one of 2 gives none.
  ZipOperand others[] = {{2, Span::from_number(1, 1)}, {3, Span::from_number(1, 2)}, {1, Span::from_number(1, 3)}};
  auto errs = zip_length_errors(2, others);
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(errs[0].message.view(), "array has different length (3) from first array (2)");
  EXPECT_EQ(errs[0].span, Span::from_number(1, 2));
  EXPECT_EQ(errs[1].message.view(), "array has different length (1) from first array (2)");
  ZipOperand same[] = {{2, Span()}, {2, Span()}};
  EXPECT_TRUE(zip_length_errors(2, same).empty());
}

// Calls a length method the way a script would: finds it in the type's scope, collects the extra
// arguments, then inserts self in front of them as the first positional argument. The call, self
// and the two spans of an extra argument are numbered 50, 51, 60 and 61, so a test can tell which
// one an error points at.
Result<ScriptValue> call_length_method(std::string_view name, ScriptValue self,
                                       std::initializer_list<ScriptValue> extra = {},
                                       CallContext context = {}) {
  const Scope& scope = type_scope(kind_type_record(ValueKind::Length));
  const ScopeEntry* e = scope.get(name);
  EXPECT_NE(e, nullptr);
  Arguments args{Span::from_number(1, 50), {}};
  for (const auto& v : extra) args.items.push_back(Argument{std::nullopt, v, Span::from_number(1, 60), Span::from_number(1, 61)});
  insert_positional_argument(args, 0, Span::from_number(1, 51), std::move(self));
  EngineContext engine;
  return call_function(e->value.as<Function>(), engine, context, std::move(args));
}

TEST(LengthMethods, UnitsAndErrors) {
  const Scope& scope = type_scope(kind_type_record(ValueKind::Length));
  ASSERT_EQ(scope.size(), 5u);
  // Slots keep the order of definition, so this check also fixes the place of the last method.
  EXPECT_EQ(scope.slots()[4].name.view(), "to-absolute");
  // A point is 127 internal units, so 254 is 2pt. An inch is 72 points, or 9144 units, which makes
  // a millimetre 9144 / 25.4 = 360 and a centimetre 3600.
  EXPECT_DOUBLE_EQ(call_length_method("pt", length_value(254, 0))->as<double>(), 2.0);
  EXPECT_DOUBLE_EQ(call_length_method("mm", length_value(720, 0))->as<double>(), 2.0);
  EXPECT_DOUBLE_EQ(call_length_method("cm", length_value(3600, 0))->as<double>(), 1.0);
  EXPECT_DOUBLE_EQ(call_length_method("inches", length_value(9144, 0))->as<double>(), 1.0);
  // This length is 1pt + 1em. The em part is not silently dropped: the conversion fails at the
  // span of the call and offers two hints.
  auto em = call_length_method("pt", length_value(127, 1));
  ASSERT_FALSE(em);
  EXPECT_EQ(em.error()[0].message.view(), "cannot convert a length with non-zero em units (`1pt + 1em`) to pt");
  ASSERT_EQ(em.error()[0].hints.size(), 2u);
  EXPECT_EQ(em.error()[0].hints[0].view(), "use `length.to-absolute()` to resolve its em component (requires context)");
  EXPECT_EQ(em.error()[0].hints[1].view(), "or use `length.abs.pt()` instead to ignore its em component");
  EXPECT_EQ(em.error()[0].span, Span::from_number(1, 50));
  auto extra = call_length_method("pt", pt_value(1), {ScriptValue(1)});
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error()[0].message.view(), "unexpected argument");
  // The error points at the second span of the extra argument, not at the call.
  EXPECT_EQ(extra.error()[0].span, Span::from_number(1, 61));
  // The default call context carries nothing to resolve against, so the method fails even though
  // this length has no em part.
  auto no_context = call_length_method("to-absolute", pt_value(1));
  ASSERT_FALSE(no_context);
  EXPECT_EQ(no_context.error()[0].message.view(), "can only be used when context is known");
}

}  // namespace
}  // namespace setmark
