// The content type's methods, and the repr of every kind built here.
#include "library/foundations/content_bindings.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "content_test_support.hpp"
#include "helpers.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/repr_value.hpp"

namespace setmark {
namespace {

// Runs a content method through the ordinary native call path, with the content itself as the
// first positional argument and dflt passed as the named argument "default". The record lookup is
// dereferenced unchecked, so m must name a registered method.
std::string call_method(std::string_view m, std::initializer_list<ScriptValue> pos,
                 std::optional<ScriptValue> dflt = std::nullopt) {
  EngineContext engine;
  CallContext ctx;
  Arguments args;
  args.span = Span::from_number(1, 9);
  for (const auto& v : pos) args.items.push_back(Argument{std::nullopt, v, {}, {}});
  if (dflt) args.items.push_back(Argument{Str("default"), *dflt, {}, {}});
  auto r = call_function(native_function(*content_method_record(m)), engine, ctx, std::move(args));
  if (!r) return "error: " + r.error()[0].message.str();
  return repr_script_value_text(*r);
}

TEST(ContentMethods, FuncHasAtFieldsLocation) {
  Content b = content_labelled(testing::box(testing::text("x")), Label{pico_str_intern("intro")});
  ScriptValue v(b);
  EXPECT_EQ(call_method("func", {v}), "box");
  EXPECT_EQ(call_method("has", {v, "body"}), "true");
  // A field that box has but that was left unset counts as absent, the same answer as for the
  // unknown name "nope". The label counts as a field once one is attached.
  EXPECT_EQ(call_method("has", {v, "size"}), "false");
  EXPECT_EQ(call_method("has", {v, "nope"}), "false");
  EXPECT_EQ(call_method("has", {v, "label"}), "true");
  EXPECT_EQ(call_method("at", {v, "label"}), "<intro>");
  // The unset size falls back to the given 3. Without a default, the lookup of "nope" below
  // becomes an error instead.
  EXPECT_EQ(call_method("at", {v, "size"}, ScriptValue(3)), "3");
  EXPECT_EQ(call_method("at", {v, "nope"}),
            "error: box does not have field \"nope\" and no default was specified");
  EXPECT_EQ(call_method("fields", {v}), "(body: [x], label: <intro>)");
  // No location was ever set on this content, and that is reported as none, not as an error.
  EXPECT_EQ(call_method("location", {v}), "none");
  // A surplus positional argument is rejected rather than ignored.
  EXPECT_EQ(call_method("fields", {v, 1}), "error: unexpected argument");
  EXPECT_EQ(call_method("fields", {1}), "error: expected content, found integer");
  const Scope& s = define_content_type_scope();
  // Both the number of methods and the place of the last one are fixed here, so adding or
  // reordering methods means updating these two checks.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s.slots()[4].name.str(), "location");
  // The element function of a content compares equal to the element's function.
  install_function_hooks();
  SilentSink sink;
  EngineContext engine;
  auto f = call_function(native_function(*content_method_record("func")), engine, CallContext{},
                         Arguments{{}, {Argument{std::nullopt, v, {}, {}}}});
  // The function returned by the method and the one built here come from separate calls, so this
  // needs equality by element.
  EXPECT_TRUE(values_equal(*f, ScriptValue(element_function(testing::TestBox::record())), sink));
}

TEST(ReprValue, Kinds) {
  Array many;
  // Five more than the 40 items that are printed: 0 to 39 appear and 40 to 44 are summed up as "5
  // items omitted".
  for (int i = 0; i < 45; ++i) many.push_back(ScriptValue(i));
  Dictionary wide;
  // One pair past the same limit of 40, the smallest dictionary that gets cut.
  for (int i = 0; i < 41; ++i) wide.insert(Str("k" + std::to_string(i)), ScriptValue(i));
  std::string many_repr = repr_script_value_text(ScriptValue(many));
  std::string wide_repr = repr_script_value_text(ScriptValue(wide));
  struct Case {
    ScriptValue v;
    // Numbers are rounded for display: 1 radian is 57.2957... degrees and prints as 57.3deg, and a
    // third prints as 33.33%. A one-item array keeps its trailing comma, and an empty dictionary
    // prints as (:) to stay distinct from the empty array ().
    std::string want;
  } cases[] = {
      {ScriptValue(0), "0"},
      {ScriptValue(0.0), "0.0"},
      {ScriptValue(1e-5), "1e-5"},
      {ScriptValue(100000.0), "100000.0"},
      {angle_value(std::numbers::pi / 2), "90deg"},
      {angle_value(1.0), "57.3deg"},
      {ratio_value(1.0 / 3), "33.33%"},
      {fraction_value(2.5), "2.5fr"},
      {fraction_value(1), "1fr"},
      {type_value(ValueKind::None), "type(none)"},
      {type_value(ValueKind::Auto), "type(auto)"},
      {type_value(ValueKind::Int), "int"},
      {ScriptValue(Bytes(std::string("abcde"))), "bytes(5)"},
      {ScriptValue(Bytes()), "bytes(0)"},
      {label_value("intro"), "<intro>"},
      {ScriptValue(Symbol{Symbol::Form::Single, U'\u03B1', {}, nullptr}), "symbol(\"\u03B1\")"},
      {ScriptValue(Styles()), ".."},
      {array_value({1}), "(1,)"},
      {ScriptValue(Array()), "()"},
      {ScriptValue(Dictionary()), "(:)"},
      {ScriptValue(Module{Str("m"), nullptr}), "<module m>"},
      {ScriptValue(Module{}), "<module>"},
      {ScriptValue(testing::text("hi")), "[hi]"},
      {array_value({ScriptValue(testing::text("a"))}), "([a],)"},
  };
  for (const auto& c : cases) EXPECT_EQ(repr_script_value_text(c.v), c.want);
  EXPECT_TRUE(many_repr.ends_with(".. (5 items omitted),\n)")) << many_repr;
  // Together these two pin the cut exactly: 39 is the last item printed and 40 is already left
  // out.
  EXPECT_NE(many_repr.find("39,"), std::string::npos);
  EXPECT_EQ(many_repr.find("40,"), std::string::npos);
  EXPECT_TRUE(wide_repr.ends_with(".. (1 pairs omitted),\n)")) << wide_repr;
}

TEST(ReprValue, DeepNestingIsCut) {
  ScriptValue v(1);
  // Each round wraps the previous value in a one-item array, so the integer 1 ends up under 300
  // levels.
  for (int i = 0; i < 300; ++i) v = array_value({v});
  std::string r = repr_script_value_text(v);
  EXPECT_NE(r.find(".."), std::string::npos);
  // The digit occurs only at the innermost level, so its absence shows that the output stopped
  // before reaching it.
  EXPECT_EQ(r.find("1"), std::string::npos);
}

}  // namespace
}  // namespace setmark
