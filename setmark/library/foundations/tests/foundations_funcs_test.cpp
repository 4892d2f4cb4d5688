// repr, panic, assert and eval through their records, field access and HTML names.
#include "library/foundations/foundations_funcs.hpp"

#include <gtest/gtest.h>

#include "library/foundations/function.hpp"
#include "call_args.hpp"

namespace setmark {
namespace {

// Each call gets its own default engine and context, so table rows cannot affect one another. The
// argument list carries span 3, which differs from the span 8 that the tests give to named
// arguments, so an error's span tells whether it points at the whole call or at one item.
Result<ScriptValue> call_native(const NativeFunctionRecord& rec, std::initializer_list<Argument> items) {
  EngineContext engine;
  CallContext ctx;
  Arguments args;
  args.span = Span::from_number(1, 3);
  for (const auto& a : items) args.items.push_back(a);
  return call_function(native_function(rec), engine, ctx, std::move(args));
}

// Turns a result into one comparable string: "none", the text of a string, "value" for any other
// kind, or "error: " with the first message. It also requires that first error to sit at the call
// span 3, so a failure reported at a single argument's span must not be sent through here.
std::string outcome(const Result<ScriptValue>& r) {
  if (r) return r->is<NoneValue>() ? "none" : r->is<Str>() ? r->as<Str>().str() : "value";
  EXPECT_EQ(r.error()[0].span, Span::from_number(1, 3));
  return "error: " + r.error()[0].message.str();
}

TEST(FoundationsFuncs, PanicAndAssert) {
  struct Case {
    Result<ScriptValue> r;
    std::string expect;
  };
  // The calls run while the array is built, before any comparison. The row with 1 and 1.0 expects
  // "none", so equality has to hold across integer and float.
  const Case cases[] = {
      {call_native(panic_record(), {}), "error: panicked"},
      {call_native(panic_record(), {positional_at(1), positional_at("a")}), "error: panicked with: 1, \"a\""},
      {call_native(assert_record(), {positional_at(true)}), "none"},
      {call_native(assert_record(), {positional_at(false)}), "error: assertion failed"},
      {call_native(assert_record(), {positional_at(false), named_at("message", "bad", 8)}), "error: assertion failed: bad"},
      {call_native(assert_eq_record(), {positional_at(1), positional_at(2)}), "error: equality assertion failed: value 1 was not equal to 2"},
      {call_native(assert_eq_record(), {positional_at(1), positional_at(1.0)}), "none"},
      {call_native(assert_eq_record(), {positional_at(1), positional_at(2), named_at("message", "m", 8)}), "error: equality assertion failed: m"},
      {call_native(assert_ne_record(), {positional_at("x"), positional_at("x")}),
       "error: inequality assertion failed: value \"x\" was equal to \"x\""},
      {call_native(assert_ne_record(), {positional_at(1), positional_at(2)}), "none"},
      {call_native(repr_record(), {positional_at("a\"b")}), "\"a\\\"b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.r), c.expect);

  // Checked by hand because this error belongs to the argument at span 8, which outcome() would
  // refuse. The condition is true, so the failure can only come from the argument left over.
  auto stray = call_native(assert_record(), {positional_at(true), named_at("extra", 1, 8)});
  ASSERT_FALSE(stray);
  EXPECT_EQ(stray.error()[0].message.view(), "unexpected argument: extra");
  EXPECT_TRUE(assert_record().scope.get().contains("eq"));
  EXPECT_TRUE(assert_record().scope.get().contains("ne"));
}

// Writes everything it was handed into its result: the text, the mode as a number, and x from the
// scope, or "-" when x is absent. A present x must be an integer.
Result<ScriptValue> fake_eval(EngineContext&, std::string_view text, Span, EvalMode mode, const Scope& scope) {
  const ScopeEntry* x = scope.get("x");
  return ScriptValue(Str(std::string(text) + "/" + std::to_string(int(mode)) + "/" +
                         (x ? std::to_string(x->value.as<std::int64_t>()) : "-")));
}

TEST(FoundationsFuncs, EvalHandsTheScopeToTheEvaluator) {
  EngineRoutines routines;
  routines.eval_string = &fake_eval;
  EngineContext engine;
  // The engine keeps only a pointer, so routines has to outlive both calls below.
  engine.routines = &routines;
  CallContext ctx;
  Dictionary scope;
  scope.insert(Str("x"), 4);
  Arguments args;
  args.items.push_back(positional_at("1 + x"));
  args.items.push_back(named_at("mode", "math", 8));
  args.items.push_back(named_at("scope", ScriptValue(scope), 8));
  auto r = call_function(native_function(eval_record()), engine, ctx, std::move(args));
  ASSERT_TRUE(r);
  // Text "1 + x", mode number 1 for "math", and the 4 that the scope dictionary bound to x.
  EXPECT_EQ(r->as<Str>().view(), "1 + x/1/4");

  // The first list was moved away, so a new one is built. The evaluator above cannot fail, so this
  // error has to come from reading the mode.
  Arguments bad;
  bad.items.push_back(positional_at("1"));
  bad.items.push_back(named_at("mode", "prose", 8));
  auto e = call_function(native_function(eval_record()), engine, ctx, std::move(bad));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error()[0].message.view(), "expected \"code\", \"markup\", or \"math\"");
}

TEST(FoundationsFuncs, FieldAccess) {
  // Names the kind through the format: plain numbers, "abs+em" for lengths, and an "r" suffix for
  // ratios. Doubles print with six decimals, so 1.5 becomes "1.500000".
  auto show = [](const ScriptValue& v, std::string_view f) -> std::string {
    auto r = value_field_access(v, f);
    if (!r) return "error: " + r.error().str();
    if (auto i = r->get_if<std::int64_t>()) return std::to_string(*i);
    if (auto d = r->get_if<double>()) return std::to_string(*d);
    if (auto l = r->get_if<Length>()) return std::to_string(l->abs.v) + "+" + std::to_string(l->em.v) + "em";
    if (auto q = r->get_if<Ratio>()) return std::to_string(q->v.v) + "r";
    return "other";
  };
  ScriptValue len = length_value(254, 1.5);
  ScriptValue rel = relative_value(0.5, 127, 0);
  ScriptValue ver = version_value({1, 2});
  EXPECT_EQ(show(len, "em"), "1.500000");
  // Taking "abs" keeps 254 and clears the 1.5 em part; the result is still a length.
  EXPECT_EQ(show(len, "abs"), "254.000000+0.000000em");
  EXPECT_EQ(show(len, "pt"), "error: length does not contain field \"pt\"");
  EXPECT_EQ(show(rel, "ratio"), "0.500000r");
  EXPECT_EQ(show(rel, "length"), "127.000000+0.000000em");
  EXPECT_EQ(show(ver, "minor"), "2");
  // The version holds two components, so "minor" finds the 2 while a third one is an error, not
  // zero.
  EXPECT_EQ(show(ver, "patch"), "error: version does not contain field \"patch\"");
  EXPECT_EQ(show(ScriptValue(3), "x"), "error: cannot access fields on type integer");
}

TEST(FoundationsFuncs, HtmlNames) {
  EXPECT_TRUE(cast_html_tag_name("h1"));
  EXPECT_EQ(cast_html_tag_name("").error().view(), "tag name must not be empty");
  // A hyphen is refused in a tag name but accepted in an attribute name, as "data-x" shows below.
  EXPECT_EQ(cast_html_tag_name("my-tag").error().view(), "the character \"-\" is not valid in a tag name");
  EXPECT_TRUE(cast_html_attr_name("data-x"));
  EXPECT_EQ(cast_html_attr_name("").error().view(), "attribute name must not be empty");
  EXPECT_EQ(cast_html_attr_name("a=b").error().view(), "the character \"=\" is not valid in an attribute name");
  // These bytes are well-formed UTF-8, so the refusal concerns the code point itself and not the
  // decoding.
  EXPECT_FALSE(cast_html_attr_name("a\xef\xb7\x90"));  // U+FDD0
  EXPECT_FALSE(cast_html_attr_name("a\xef\xbf\xbf"));  // U+FFFF
  EXPECT_EQ(*cast_html_attr_name("id"), *cast_html_attr_name("id"));
}

}  // namespace
}  // namespace setmark
