// The language type "arguments" and the natives lower and upper, called as the
// evaluator calls them.
#include "library/foundations/args_type.hpp"

#include <gtest/gtest.h>

#include "library/foundations/args.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/repr.hpp"
#include "library/text/text_case.hpp"
#include "library/foundations/type_desc.hpp"
#include "call_args.hpp"

namespace setmark {
namespace {

// One engine and one context serve the calls a test makes through the same object, so those calls
// share whatever state the two hold.
struct Calls {
  EngineContext engine;
  CallContext context;

  Result<ScriptValue> call(const NativeFunctionRecord& rec, Arguments args) {
    return call_function(native_function(rec), engine, context, std::move(args));
  }
  // A method call: the receiver first, then the arguments.
  Result<ScriptValue> method(const Scope& scope, std::string_view name, ScriptValue self, Arguments args) {
    const ScopeEntry* e = scope.get(name);
    EXPECT_NE(e, nullptr) << name;
    // The receiver goes in at index 0 because the natives take self as their first positional
    // argument. Spans were numbered before this insertion, so value_span(0) in a check still means
    // the first explicit argument, not the receiver.
    insert_positional_argument(args, 0, Span::from_number(2, 9), std::move(self));
    return call_function(e->value.as<Function>(), engine, context, std::move(args));
  }
};

// Turns success and failure into one string form, so a single comparison covers both. Only the
// first error's message is kept; spans need a check of their own.
std::string shown(const Result<ScriptValue>& r) {
  if (!r) return "error: " + r.error()[0].message.str();
  return repr_value(*r);
}

TEST(ArgumentsType, ConstructorKeepsTheCallAsAValue) {
  Calls c;
  auto ctor = type_constructor(kind_type_record(ValueKind::Arguments));
  ASSERT_TRUE(ctor);
  // An empty first part makes an item positional and a string makes it named, so this list is two
  // positional items and one named a.
  auto made = call_function(*ctor, c.engine, c.context, numbered_arguments({{{}, 1}, {{}, 2}, {"a", 3}}));
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->is<Arguments>());
  EXPECT_EQ(made->as<Arguments>().span, kCall);
  EXPECT_EQ(made->as<Arguments>().items.size(), 3u);
  auto empty = call_function(*ctor, c.engine, c.context, numbered_arguments({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->as<Arguments>().items.empty());
}

TEST(ArgumentsType, MethodsAtPosNamed) {
  Calls c;
  const Scope& scope = type_scope(kind_type_record(ValueKind::Arguments));
  // This must stop the test on failure, since the next lines index slots 0 to 2.
  ASSERT_EQ(scope.size(), 3u);
  EXPECT_EQ(scope.slots()[0].name.view(), "at");
  EXPECT_EQ(scope.slots()[1].name.view(), "pos");
  EXPECT_EQ(scope.slots()[2].name.view(), "named");
  ScriptValue self = ScriptValue(numbered_arguments({{{}, 1}, {{}, 2}, {"a", 3}}));

  // Negative positions count back over the positional items alone: with (1, 2) and a: 3, the key
  // -1 gives 2, not 3.
  EXPECT_EQ(shown(c.method(scope, "at", self, numbered_arguments({{{}, -1}}))), "2");
  EXPECT_EQ(shown(c.method(scope, "at", self, numbered_arguments({{{}, "a"}}))), "3");
  EXPECT_EQ(shown(c.method(scope, "at", self, numbered_arguments({{{}, 5}, {"default", "d"}}))), "\"d\"");
  auto missing = c.method(scope, "at", self, numbered_arguments({{{}, 5}}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error()[0].message.view(),
            "arguments do not contain key 5 and no default value was specified");
  // An absent key is reported at the whole call, while a key of the wrong type, as below, is
  // reported at the key's own value.
  EXPECT_EQ(missing.error()[0].span, kCall);
  auto float_key = c.method(scope, "at", self, numbered_arguments({{{}, 1.5}}));
  ASSERT_FALSE(float_key);
  EXPECT_EQ(float_key.error()[0].message.view(), "expected integer or string, found float");
  EXPECT_EQ(float_key.error()[0].span, value_span(0));
  auto no_key = c.method(scope, "at", self, numbered_arguments({}));
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error()[0].message.view(), "missing argument: key");

  EXPECT_EQ(shown(c.method(scope, "pos", self, numbered_arguments({}))), "(1, 2)");
  EXPECT_EQ(shown(c.method(scope, "named", self, numbered_arguments({}))), "(a: 3)");
  // pos takes nothing but its receiver, so the 7 is left over and becomes an error instead of
  // being ignored.
  auto extra = c.method(scope, "pos", self, numbered_arguments({{{}, 7}}));
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error()[0].message.view(), "unexpected argument");
}

TEST(ArgumentsType, WrongReceiver) {
  Calls c;
  // Goes through call, not method, so nothing is put in front and the integer 1 itself stands
  // where the receiver belongs.
  auto r = c.call(arguments_pos_record(), numbered_arguments({{{}, 1}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()[0].message.view(), "expected arguments, found integer");
  auto none = c.call(arguments_pos_record(), numbered_arguments({}));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error()[0].message.view(), "missing argument: self");
}

TEST(TextCase, StringConversion) {
  struct Row {
    TextCase c;
    std::string_view in, out;
  };
  // Conversion may change the length: "straße" has six letters and its upper case seven. Sigma
  // depends on its place, so in the two-word row both words must end in the final form.
  Row rows[] = {
      {TextCase::Upper, "straße", "STRASSE"},
      {TextCase::Lower, "ΟΔΟΣ", "οδος"},
      {TextCase::Lower, "ΟΔΟΣ ΟΔΟΣ", "οδος οδος"},
      {TextCase::Upper, "abc", "ABC"},
      {TextCase::Lower, "", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(case_convert_str(r.c, r.in), r.out) << r.in;
  // The final sigma is the small final form.
  EXPECT_EQ(case_convert_str(TextCase::Lower, "ΟΔΟΣ").substr(6), "\xCF\x82");
}

TEST(TextCase, NativesTakeTheirArgumentAndCheckLeftovers) {
  Calls c;
  EXPECT_EQ(shown(c.call(upper_record(), numbered_arguments({{{}, "straße"}}))), "\"STRASSE\"");
  // A symbol is accepted like a string and comes back as one, hence the quotes in the expected
  // text.
  EXPECT_EQ(shown(c.call(lower_record(), numbered_arguments({{{}, Symbol{Symbol::Form::Single, U'A', {}, {}}}}))), "\"a\"");
  auto number = c.call(lower_record(), numbered_arguments({{{}, 5}}));
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error()[0].message.view(), "expected string or content, found integer");
  EXPECT_EQ(number.error()[0].span, value_span(0));
  auto two = c.call(lower_record(), numbered_arguments({{{}, "a"}, {{}, "b"}}));
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error()[0].message.view(), "unexpected argument");
  // The surplus argument is marked as a whole with arg_span, while a wrong type is marked at the
  // value with value_span.
  EXPECT_EQ(two.error()[0].span, arg_span(1));
  auto none = c.call(upper_record(), numbered_arguments({}));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error()[0].message.view(), "missing argument: text");
  EXPECT_EQ(none.error()[0].span, kCall);
}

}  // namespace
}  // namespace setmark
