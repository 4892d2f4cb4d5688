/*
 * Checks how descriptions of accepted input are merged and how failed casts are worded. Small
 * builders make single types and unions, the joins run on them, and the result is flattened to a
 * list of type names so that order and duplicates can be seen.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// Reads the type of each item, so the items must be types, not listed values.
std::string names(const AcceptedInput& a) {
  std::string out;
  for (const auto& item : a.items) out += std::string(item.type->name) + " ";
  return out;
}

AcceptedInput t(ValueKind k) { return AcceptedInput::of_kind(k); }
// Fills the union directly instead of joining, so repeated kinds stay in and can serve as input
// for the duplicate checks.
AcceptedInput u(std::initializer_list<ValueKind> ks) {
  AcceptedInput a;
  a.kind = AcceptedInput::Kind::Union;
  for (auto k : ks) a.items.push_back(t(k));
  return a;
}

// Two equal single types both stay, but joining with a union drops repeats. A single type on the
// left goes in front only if the union lacks it: bool leads, while int keeps its place after str.
TEST(AcceptedInput, Join) {
  using K = ValueKind;
  EXPECT_EQ(names(join_accepted_inputs(t(K::Int), t(K::Int))), "int int ");
  EXPECT_EQ(names(join_accepted_inputs(u({K::Int, K::Str}), t(K::Int))), "int str ");
  EXPECT_EQ(names(join_accepted_inputs(t(K::Int), u({K::Str, K::Int}))), "str int ");
  EXPECT_EQ(names(join_accepted_inputs(t(K::Bool), u({K::Str, K::Int}))), "bool str int ");
  EXPECT_EQ(names(join_accepted_inputs(u({K::Int}), u({K::Str, K::Int, K::Str}))), "int str ");
  // Equal strings with different documentation count as different, so of the three only the
  // repeated "two" is dropped.
  auto two = join_accepted_inputs(AcceptedInput::of_value("a", "one"), AcceptedInput::of_value("a", "two"));
  EXPECT_EQ(accepted_union({std::move(two), AcceptedInput::of_value("a", "two")}).items.size(), 2u);
}

TEST(Casts, Messages) {
  EXPECT_EQ(cast_outcome(cast_str_or_regex(5)), "expected string or regex, found integer");
  EXPECT_EQ(cast_outcome(cast_str_regex_or_none(5)), "expected string, regex, or none, found integer");
  EXPECT_EQ(cast_outcome(cast_placement_scope("page")), "expected \"column\" or \"parent\"");
  EXPECT_EQ(cast_outcome(cast_placement_scope(5)), "expected \"column\" or \"parent\", found integer");
  EXPECT_EQ(cast_outcome(cast_placement_scope(ScriptValue::none())),
            "expected \"column\" or \"parent\", found none");
  EXPECT_EQ(cast_outcome(cast_char("")), "expected exactly one character");
  // An e with a combining accent looks like one character but is two code points, so it is
  // refused.
  EXPECT_EQ(cast_outcome(cast_char("e\u0301")), "expected exactly one character");
  EXPECT_EQ(*cast_char(ScriptValue(Symbol{Symbol::Form::Single, U'\u2192', {}, nullptr})), U'\u2192');
  EXPECT_EQ(cast_outcome(cast_regex("a")), "expected regex, found string");
  EXPECT_EQ(cast_mismatch_error(AcceptedInput::any(), 1).message.view(), "expected anything, found integer");
}

}  // namespace
