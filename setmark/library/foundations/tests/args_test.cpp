// The argument list: extraction families, their errors and spans, the leftover check,
// the key lookup of `at`, the repr, and copy-on-write of shared lists.
#include "library/foundations/args.hpp"

#include <gtest/gtest.h>

#include "library/pdf/embed_relationship.hpp"
#include "library/visualize/image_format.hpp"
#include "library/visualize/paint.hpp"

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/repr.hpp"
#include "call_args.hpp"

namespace setmark {
namespace {

// The remaining arguments as a repr, to check what stayed and in which order.
std::string rest(const Arguments& a) { return repr_arguments(a); }

// Reads only the first diagnostic, so the list must not be empty; tests that expect several errors
// index the list themselves.
std::string message(const DiagnosticList& d) { return d[0].message.str(); }

// Both `radius` arguments leave the list although only the last value, 4pt, is returned. A
// duplicate left behind would later be reported as an unexpected argument.
TEST(ArgsNamed, DuplicatesRemoveAllAndTheLastWins) {
  auto args = numbered_arguments({named_spec("radius", pt_value(2)), positional_spec(1), named_spec("radius", pt_value(4))});
  auto r = take_named_length(args, "radius");
  // The result has two layers: the outer one tells whether the cast succeeded, the inner one
  // whether the argument was given at all. An absent name is a success with an empty inner value,
  // so both are checked before `**r`.
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(repr_length(**r), "4pt");
  EXPECT_EQ(rest(args), "arguments(1)");
}

// Duplicates are cast in list order and the first failure ends the work. Item 0 is removed and
// fails as a string, so item 1 is never reached and stays in the list.
TEST(ArgsNamed, IllTypedEarlierDuplicateFailsAndLeavesTheLaterOne) {
  auto args = numbered_arguments({named_spec("radius", "x"), named_spec("radius", pt_value(4))});
  auto r = take_named_length(args, "radius");
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.error()), "expected length, found string");
  // The span is that of the value, not of the whole `radius: "x"` argument, so the message points
  // at what has the wrong type.
  EXPECT_EQ(r.error()[0].span, value_span(0));
  EXPECT_EQ(rest(args), "arguments(radius: 4pt)");
}

// The valid 2pt at index 0 does not rescue the call: the later duplicate is cast as well, and the
// error carries the span of index 1.
TEST(ArgsNamed, IllTypedLaterDuplicateFailsAtItsValue) {
  auto args = numbered_arguments({named_spec("radius", pt_value(2)), named_spec("radius", "x")});
  auto r = take_named_length(args, "radius");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()[0].span, value_span(1));
}

// A different case, a shorter name and a longer name with the same start each miss. The call still
// succeeds, with an empty value, and all three arguments stay for whoever asks for them next.
TEST(ArgsNamed, NamesMatchExactly) {
  auto args = numbered_arguments({named_spec("Radius", 1), named_spec("radiu", 2), named_spec("radius-x", 3)});
  auto r = take_named_int(args, "radius");
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_EQ(args.items.size(), 3u);
}

// There is no value to point at when an argument is missing, so the error falls back to the span
// of the whole call. The unrelated named `size` neither fills `body` nor adds a hint.
TEST(ArgsRequired, MissingArgumentNamesTheParameter) {
  auto args = numbered_arguments({named_spec("size", pt_value(1))});
  auto r = require_positional_str(args, "body");
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.error()), "missing argument: body");
  EXPECT_EQ(r.error()[0].span, kCall);
  EXPECT_TRUE(r.error()[0].hints.empty());
}

// Once the positional 1 is taken, only `body: "x"` is left. The failure then looks for a named
// argument of the wanted name and, finding one, explains the mistake instead of reporting a
// missing argument.
TEST(ArgsRequired, NamedArgumentOfThatNameIsPositional) {
  auto args = numbered_arguments({positional_spec(1), named_spec("body", "x")});
  (void)take_positional_int(args);
  auto r = require_positional_str(args, "body");
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.error()), "the argument `body` is positional");
  // Fatal on purpose: the next line indexes the hints and must not run on an empty list.
  ASSERT_EQ(r.error()[0].hints.size(), 1u);
  EXPECT_EQ(r.error()[0].hints[0].view(), "try removing `body:`");
  // The name is the mistake here, so the span covers the whole argument at index 1 and not just
  // its value.
  EXPECT_EQ(r.error()[0].span, arg_span(1));
}

// A required positional is the first positional, whatever its kind. The string at index 1 is
// removed and fails the boolean cast, and the fitting `true` behind it is neither tried nor
// removed.
TEST(ArgsRequired, WrongFirstPositionalFailsEvenWhenALaterOneFits) {
  auto args = numbered_arguments({named_spec("a", 1), positional_spec("x"), positional_spec(true)});
  auto r = require_positional_bool(args, "condition");
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.error()), "expected boolean, found string");
  EXPECT_EQ(r.error()[0].span, value_span(1));
  EXPECT_EQ(rest(args), "arguments(a: 1, true)");
}

// Span numbers count every argument of the original list, named ones included, so the only
// positional has value span 1 rather than 0.
TEST(ArgsRequired, SpannedInstanceKeepsTheValueSpan) {
  auto args = numbered_arguments({named_spec("x", 1), positional_spec(3)});
  auto r = require_positional_int(args, "index");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value, 3);
  EXPECT_EQ(r->span, value_span(1));
}

// Required positional instances: what each accepts and the messages of its own.
TEST(ArgsRequired, InstanceCastTable) {
  using F = std::string (*)(ScriptValue);
  // The lambdas capture nothing and so convert to one plain function pointer type. Each turns its
  // own result type into a string, which lets instances with different results share a single
  // table.
  struct Row {
    F f;
    ScriptValue value;
    std::string expected;
  };
  // The rows sit at the edges of each cast. 4294967295 is the largest 32-bit unsigned number and
  // passes, while one more is too large; 0 is fine as nonnegative but not as positive. The
  // character `é` is one code point, 233, although it takes two bytes in UTF-8, so characters are
  // counted and not bytes. An integer becomes a float, but a float does not become a ratio.
  std::vector<Row> rows = {
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_float(a, "v"); return r ? std::to_string(*r) : message(r.error()); },
       3, "3.000000"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_ratio(a, "v"); return r ? repr_ratio(*r) : message(r.error()); },
       0.5, "expected ratio, found float"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_char(a, "v"); return r ? std::to_string(std::uint32_t(*r)) : message(r.error()); },
       "ab", "expected exactly one character"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_char(a, "v"); return r ? std::to_string(std::uint32_t(*r)) : message(r.error()); },
       "", "expected exactly one character"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_char(a, "v"); return r ? std::to_string(std::uint32_t(*r)) : message(r.error()); },
       "é", "233"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_nonnegative_int_bounded(a, "v"); return r ? std::to_string(*r) : message(r.error()); },
       std::int64_t(4294967295), "4294967295"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_nonnegative_int_bounded(a, "v"); return r ? std::to_string(*r) : message(r.error()); },
       std::int64_t(4294967296), "number too large"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_nonnegative_int_bounded(a, "v"); return r ? std::to_string(*r) : message(r.error()); },
       -1, "number must be at least zero"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_positive_int(a, "v"); return r ? std::to_string(*r) : message(r.error()); },
       0, "number must be positive"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_nonnegative_int(a, "v"); return r ? std::to_string(*r) : message(r.error()); },
       0, "0"},
      {[](ScriptValue v) { auto a = numbered_arguments({positional_spec(v)}); auto r = require_positional_dictionary(a, "v"); return r ? std::string("dict") : message(r.error()); },
       array_value({}), "expected dictionary, found array"},
  };
  // Rows have no label, so the index is printed to tell which one failed.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].f(rows[i].value), rows[i].expected) << i;
}

// Uses the same wording as the typed instances when nothing is there to take, with the parameter
// name filled in.
TEST(ArgsRequired, ValueInstanceFailsOnlyWhenMissing) {
  auto args = numbered_arguments({});
  auto r = require_positional_value(args, "value");
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.error()), "missing argument: value");
}

// Optional does not mean lenient: the first positional is taken and must fit. The string at index
// 1 is removed and gives an error, and the integer 2 that would have fitted stays in the list.
TEST(ArgsPositional, TakePositionalDoesNotSkipAWrongKind) {
  auto args = numbered_arguments({named_spec("a", 1), positional_spec("x"), positional_spec(2)});
  auto r = take_positional_int(args);
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.error()), "expected integer, found string");
  EXPECT_EQ(r.error()[0].span, value_span(1));
  EXPECT_EQ(rest(args), "arguments(a: 1, 2)");
}

// Unlike taking, finding passes over positionals of another kind without an error or a removal.
// The skipped string is not lost, because the leftover check run at the end reports it at its
// original index 0.
TEST(ArgsPositional, FindPositionalSkipsOtherKindsAndLeavesThemForTheLeftoverCheck) {
  auto args = numbered_arguments({positional_spec("x"), positional_spec(angle_value(1.0))});
  auto r = find_positional_angle(args);
  ASSERT_TRUE(r && *r);
  // The leftover check takes the list by move, so it has to come after every extraction from
  // `args`.
  auto left = reject_leftover_arguments(std::move(args));
  ASSERT_FALSE(left);
  EXPECT_EQ(message(left.error()), "unexpected argument");
  EXPECT_EQ(left.error()[0].span, arg_span(0));
}

// The search selects by kind and only then is the value checked. 1pt is no integer and is skipped;
// 0 is one, so it is removed and then fails the range check. The search does not go on to look for
// another candidate.
TEST(ArgsPositional, FindPositionalTakesACandidateThatThenFails) {
  auto args = numbered_arguments({positional_spec(pt_value(1)), positional_spec(0)});
  auto r = find_positional_positive_int(args);
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.error()), "number must be positive");
  EXPECT_EQ(rest(args), "arguments(1pt)");
}

// An explicit none reads as absent but is still removed from the list; if it stayed, the leftover
// check would reject a call that is valid.
TEST(ArgsPositional, NoneAsAbsentConsumesTheArgument) {
  auto args = numbered_arguments({positional_spec(ScriptValue::none())});
  auto r = take_positional_value_or_absent(args);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_TRUE(args.items.empty());
}

// Taking indexes 1 and 3 leaves gaps that are closed without reordering, so `a` still comes before
// `b`.
TEST(ArgsVariadic, CollectsInOrderAndClosesUpNamedOnes) {
  auto args = numbered_arguments({named_spec("a", 1), positional_spec(2), named_spec("b", 3), positional_spec(4)});
  auto r = take_all_positional_nonnegative_int(args);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<std::uint64_t>{2, 4}));
  EXPECT_EQ(rest(args), "arguments(a: 1, b: 3)");
}

// The cast does not stop at the first failure: indexes 0 and 2 each give a diagnostic, in list
// order. The valid 1.5 is dropped from the result but was removed all the same, so only the named
// `k` remains.
TEST(ArgsVariadic, ReportsEveryFailureInOrderAndNoValues) {
  auto args = numbered_arguments({positional_spec("x"), positional_spec(1.5), positional_spec(true), named_spec("k", 1)});
  auto r = take_all_positional_float(args);
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().size(), 2u);
  EXPECT_EQ(r.error()[0].message.view(), "expected float, found string");
  EXPECT_EQ(r.error()[0].span, value_span(0));
  EXPECT_EQ(r.error()[1].message.view(), "expected float, found boolean");
  EXPECT_EQ(r.error()[1].span, value_span(2));
  EXPECT_EQ(rest(args), "arguments(k: 1)");
}

// A variadic parameter may match nothing, so this is a success with an empty list and not a
// missing argument.
TEST(ArgsVariadic, OnlyNamedArgumentsGiveAnEmptyList) {
  auto args = numbered_arguments({named_spec("a", 1), named_spec("b", 2)});
  auto r = take_all_positional_values(args);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  EXPECT_EQ(rest(args), "arguments(a: 1, b: 2)");
}

// The integer 2 arrives as 2.0 beside a real float. Both numbers are exact in binary, so comparing
// the vectors with equality is sound.
TEST(ArgsVariadic, FloatFormConvertsIntegers) {
  auto args = numbered_arguments({positional_spec(2), positional_spec(0.5)});
  auto r = take_all_positional_float(args);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<double>{2.0, 0.5}));
}

// The second collected value was third in the call, so its span is number 2: positions in the
// result and in the original list differ once a named argument lies between.
TEST(ArgsVariadic, SpannedFormKeepsEachValueSpan) {
  auto args = numbered_arguments({positional_spec(1), named_spec("x", 2), positional_spec(3)});
  auto r = take_all_positional_values(args);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[1].span, value_span(2));
}

// `copy` shares its items with `args` until a change. Removing items has to detach `args` first,
// or the copy would lose its arguments too; a positional and a named removal are both tried.
TEST(ArgsCopyOnWrite, ExtractionLeavesASharedCopyUntouched) {
  auto args = numbered_arguments({positional_spec(1), named_spec("a", 2), positional_spec(3)});
  Arguments copy = args;
  ASSERT_TRUE(take_all_positional_values(args));
  ASSERT_TRUE(take_named_int(args, "a"));
  EXPECT_TRUE(args.items.empty());
  EXPECT_EQ(rest(copy), "arguments(1, a: 2, 3)");
}

// A search without a match must not detach the list. The assertions only ask for success, which an
// empty result also gives; the shared storage at the end shows that no copy was made.
TEST(ArgsCopyOnWrite, FailedSearchCopiesNothing) {
  auto args = numbered_arguments({positional_spec(1)});
  Arguments copy = args;
  ASSERT_TRUE(take_named_int(args, "missing"));
  ASSERT_TRUE(find_positional_angle(args));
  EXPECT_TRUE(args.items.shares_with(copy.items));
}

TEST(ArgsLeftover, EmptyListPasses) { EXPECT_TRUE(reject_leftover_arguments(numbered_arguments({}))); }

// Two arguments are left over in each list, yet one diagnostic comes back, for the first in list
// order. A named argument adds its name to the message, a positional one has none to add.
TEST(ArgsLeftover, OnlyTheFirstLeftoverIsReported) {
  auto r = reject_leftover_arguments(numbered_arguments({positional_spec(1), named_spec("x", 2)}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().size(), 1u);
  EXPECT_EQ(message(r.error()), "unexpected argument");
  EXPECT_EQ(r.error()[0].span, arg_span(0));
  auto n = reject_leftover_arguments(numbered_arguments({named_spec("fill", 2), positional_spec(1)}));
  ASSERT_FALSE(n);
  EXPECT_EQ(message(n.error()), "unexpected argument: fill");
  EXPECT_EQ(n.error()[0].span, arg_span(0));
}

// The new item gets two different spans: the argument itself takes the span of the list, and the
// value keeps the one passed in, so later type errors can still point at the receiver.
TEST(ArgsList, InsertPutsTheReceiverFirstWithTheListSpan) {
  auto args = numbered_arguments({positional_spec(2)});
  insert_positional_argument(args, 0, Span::from_number(1, 9), 1);
  EXPECT_EQ(rest(args), "arguments(1, 2)");
  EXPECT_EQ(args.items[0].span, kCall);
  EXPECT_EQ(args.items[0].value_span, Span::from_number(1, 9));
}

// Two positionals are wanted and one is there. The 2 is removed before the shortage shows and is
// not put back, so a caller cannot retry with the same list.
TEST(ArgsList, LeadingPositionalsFailWhenTooFewAndKeepWhatWasTaken) {
  auto args = numbered_arguments({named_spec("a", 1), positional_spec(2)});
  auto r = take_leading_positionals(args, 2);
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.error()), "not enough arguments");
  EXPECT_EQ(r.error()[0].span, kCall);
  EXPECT_EQ(rest(args), "arguments(a: 1)");
  // Asking for zero succeeds even though no positional is left by now.
  auto zero = take_leading_positionals(args, 0);
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero->empty());
}

// A repeated name keeps its first place but takes its last value: `x` was seen before `y` and
// still leads, now with 3 instead of 1.
TEST(ArgsList, PosAndNamed) {
  auto args = numbered_arguments({named_spec("x", 1), positional_spec("a"), named_spec("y", 2), named_spec("x", 3), positional_spec("b")});
  EXPECT_EQ(repr_value(collect_positional_values(args)), "(\"a\", \"b\")");
  EXPECT_EQ(repr_value(collect_named_values(args)), "(x: 3, y: 2)");
}

// The key is kept as a raw script value so that its cast is tested along with the lookup.
// `expected` holds either the repr of the found value or the text of the error.
struct AtCase {
  const char* label;
  ScriptValue key;
  std::optional<ScriptValue> fallback;
  std::string expected;
};

TEST(ArgsAt, KeyLookupTable) {
  // arguments(b: 0, 1, 2, a: 3, b: 4)
  auto args = numbered_arguments({named_spec("b", 0), positional_spec(1), positional_spec(2), named_spec("a", 3), named_spec("b", 4)});
  // Indexes count positionals only. Index 0 gives 1 although `b: 0` comes first, and -1 and -2
  // count from the back to give 2 and 1. With two positionals, -3 is already out of range, as is
  // 5. Names search from the end, so `b` gives 4 and not 0, and a symbol works as a name.
  std::vector<AtCase> cases = {
      {"last positional", -1, std::nullopt, "2"},
      {"first positional past a named one", 0, std::nullopt, "1"},
      {"second from the back", -2, std::nullopt, "1"},
      {"name given twice: the later", "b", std::nullopt, "4"},
      {"symbol as name", Symbol{Symbol::Form::Single, U'a', {}, {}}, std::nullopt, "3"},
      {"missing index", 5, std::nullopt,
       "arguments do not contain key 5 and no default value was specified"},
      {"missing negative index", -3, std::nullopt,
       "arguments do not contain key -3 and no default value was specified"},
      {"missing name", "c", std::nullopt,
       "arguments do not contain key \"c\" and no default value was specified"},
      {"missing with default", 7, ScriptValue("d"), "\"d\""},
      {"float key", 1.5, std::nullopt, "expected integer or string, found float"},
  };
  for (const auto& c : cases) {
    // Two steps can fail, in different forms: the cast of the key gives a diagnostic, the lookup a
    // plain string. Both end up in `got`, so a row need not say which step it expects to fail.
    auto key = cast_argument_key(c.key);
    std::string got;
    if (!key) {
      got = key.error().message.str();
    } else {
      auto r = arguments_at_lookup(args, *key, c.fallback);
      got = r ? repr_value(*r) : r.error();
    }
    EXPECT_EQ(got, c.expected) << c.label;
  }
  // Lookups only read, which is why one list can serve all the rows; its five items are still
  // there.
  EXPECT_EQ(args.items.size(), 5u);
}

// The 46 letters make the list too long for one line, so each argument moves to an indented line
// of its own and the last one also gets a comma. Short and empty lists have neither.
TEST(ArgsRepr, ListsOnOneLineOrOnePerLine) {
  EXPECT_EQ(repr_arguments(numbered_arguments({})), "arguments()");
  EXPECT_EQ(repr_arguments(numbered_arguments({positional_spec(1), positional_spec(2), named_spec("key", 3)})), "arguments(1, 2, key: 3)");
  std::string long_text(46, 'x');
  EXPECT_EQ(repr_arguments(numbered_arguments({positional_spec(ScriptValue(std::string_view(long_text))), named_spec("k", 1)})),
            "arguments(\n  \"" + long_text + "\",\n  k: 1,\n)");
}

// --- Casts of the named and auto-or-X instances --------------------------------------

template <class R>
std::string outcome(const R& r) {
  // Success is reduced to "ok" whatever the value, so rows that care about the value unwrap it
  // themselves instead of calling this.
  if (!r) return "error: " + r.error().message.str();
  return "ok";
}

TEST(ArgsAutoOr, FamilyMessages) {
  struct Row {
    const char* label;
    std::string got;
    std::string expected;
  };
  // Three forms of message appear here. A string that is not among the choices gets the list of
  // choices alone; a value of another kind also gets ", found" and its kind; a number of the right
  // kind but out of range gets only the range message, as heading level 0 does. None and auto are
  // distinct: the spacing cast accepts none but does not report it as auto.
  std::vector<Row> rows = {
      {"number type auto", cast_auto_or_number_type(ScriptValue::auto_())->is_auto() ? "auto" : "value", "auto"},
      {"number type lining", outcome(cast_auto_or_number_type("lining")), "ok"},
      {"number type bold", outcome(cast_auto_or_number_type("bold")),
       "error: expected \"lining\", \"old-style\", or auto"},
      {"number type case matters", outcome(cast_auto_or_number_type("Lining")),
       "error: expected \"lining\", \"old-style\", or auto"},
      {"number type int", outcome(cast_auto_or_number_type(1)),
       "error: expected \"lining\", \"old-style\", or auto, found integer"},
      {"heading level 0", outcome(cast_auto_or_positive_int(0)), "error: number must be positive"},
      {"heading level string", outcome(cast_auto_or_positive_int("2")),
       "error: expected integer or auto, found string"},
      {"nonnegative -1", outcome(cast_auto_or_nonnegative_int(-1)), "error: number must be at least zero"},
      {"cjk-latin-spacing 1", outcome(cast_auto_or_none(1)), "error: expected none or auto, found integer"},
      {"cjk-latin-spacing none", cast_auto_or_none(ScriptValue::none())->is_auto() ? "auto" : "value", "value"},
      {"hyphenate string", outcome(cast_auto_or_bool("true")), "error: expected boolean or auto, found string"},
      {"auto or int float", outcome(cast_auto_or_int(1.5)), "error: expected integer or auto, found float"},
      {"number width", outcome(cast_auto_or_number_width("tabular")), "ok"},
      {"separator int", outcome(cast_auto_or_content(5)), "error: expected content or auto, found integer"},
      {"scale int", outcome(cast_auto_length_or_ratio(2)), "error: expected ratio, length, or auto, found integer"},
      {"scale ratio", outcome(cast_auto_length_or_ratio(ratio_value(0.5))), "ok"},
      {"date string", outcome(cast_auto_datetime_or_none("x")),
       "error: expected datetime, none, or auto, found string"},
      {"image format bmp", outcome(cast_auto_or_image_format("bmp")),
       "error: expected \"png\", \"jpg\", \"gif\", dictionary, \"svg\", or auto"},
      {"image format int", outcome(cast_auto_or_image_format(1)),
       "error: expected \"png\", \"jpg\", \"gif\", dictionary, \"svg\", or auto, found integer"},
      {"image format svg", outcome(cast_auto_or_image_format("svg")), "ok"},
      {"smart relative int", outcome(cast_smart_relative(2)),
       "error: expected relative length or auto, found integer"},
      {"smart relative ratio", outcome(cast_smart_relative(ratio_value(0.5))), "ok"},
      {"smart float from int", std::to_string(*cast_smart_float(2)->value), "2.000000"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.expected) << r.label;
}

// The hint is built from the given number, 2 becoming 2pt, and appears where a length is among the
// accepted kinds. The integer cast lists no length, and its error has no hints.
TEST(ArgsAutoOr, LengthHintOnlyWhereLengthIsListed) {
  auto scale = cast_auto_length_or_ratio(2);
  ASSERT_FALSE(scale);
  ASSERT_EQ(scale.error().hints.size(), 1u);
  EXPECT_EQ(scale.error().hints[0].view(), "a length needs a unit - did you mean 2pt?");
  auto heading = cast_auto_or_positive_int("2");
  ASSERT_FALSE(heading);
  EXPECT_TRUE(heading.error().hints.empty());
}

TEST(ArgsNamedCasts, KindAndRangeMessages) {
  struct Row {
    const char* label;
    std::string got;
    std::string expected;
  };
  // A float is refused as an integer even when whole, as 16.0 shows. The bounded integer reports
  // "too large" in both directions, so -3000000000 gets that text as well, while the unsigned
  // casts answer -1 with "at least zero". 300 is beyond the 255 that eight bits hold. A symbol
  // passes where a string is wanted.
  std::vector<Row> rows = {
      {"ratio from float", outcome(cast_ratio(0.5)), "error: expected ratio, found float"},
      {"ratio", outcome(cast_ratio(ratio_value(0.5))), "ok"},
      {"int from float", outcome(cast_int(16.0)), "error: expected integer, found float"},
      {"bool from int", outcome(cast_bool(1)), "error: expected boolean, found integer"},
      {"year too large", outcome(cast_bounded_int(std::int64_t(3000000000))), "error: number too large"},
      {"year too small", outcome(cast_bounded_int(std::int64_t(-3000000000))), "error: number too large"},
      {"u8 300", outcome(cast_u8(300)), "error: number too large"},
      {"u8 -1", outcome(cast_u8(-1)), "error: number must be at least zero"},
      {"step 0", outcome(cast_nonzero_int(0)), "error: number must not be zero"},
      {"to-bytes size -1", outcome(cast_u32(-1)), "error: number must be at least zero"},
      {"positive or none", outcome(cast_positive_int_or_none(ScriptValue::none())), "ok"},
      {"positive or none str", outcome(cast_positive_int_or_none("x")),
       "error: expected integer or none, found string"},
      {"str or none symbol", outcome(cast_str_or_none(Symbol{Symbol::Form::Single, U'a', {}, {}})), "ok"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.expected) << r.label;
}

TEST(ArgsOptionalEnums, Messages) {
  struct Row {
    const char* label;
    std::string got;
    std::string expected;
  };
  // Taking a ScriptValue by value lets the rows pass plain integers, string literals and symbols,
  // which convert on the call.
  auto rel = [](ScriptValue v) { return outcome(cast_embed_relationship_or_none(std::move(v))); };
  auto form = [](ScriptValue v) { return outcome(cast_citation_form_or_none(std::move(v))); };
  // Choices match by their exact text: a capital letter or a trailing blank is enough to miss.
  // "unspecified" is refused like any unknown word. A symbol is refused by its kind here, although
  // the string cast accepts one.
  std::vector<Row> rows = {
      {"relationship int", rel(1),
       "error: expected \"source\", \"data\", \"alternative\", \"supplement\", or none, found integer"},
      {"relationship other string", rel("Source"),
       "error: expected \"source\", \"data\", \"alternative\", \"supplement\", or none"},
      {"relationship trailing blank", rel("source "),
       "error: expected \"source\", \"data\", \"alternative\", \"supplement\", or none"},
      {"relationship unspecified", rel("unspecified"),
       "error: expected \"source\", \"data\", \"alternative\", \"supplement\", or none"},
      {"relationship symbol", rel(Symbol{Symbol::Form::Single, U'd', {}, {}}),
       "error: expected \"source\", \"data\", \"alternative\", \"supplement\", or none, found symbol"},
      {"form int", form(1), "error: expected \"normal\", \"prose\", \"full\", \"author\", \"year\", or none, found integer"},
      {"form other string", form("short"),
       "error: expected \"normal\", \"prose\", \"full\", \"author\", \"year\", or none"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.expected) << r.label;
  // `value()` unwraps the result of the cast; the optional inside is then empty for none, which
  // keeps a chosen none apart from a failed cast.
  EXPECT_FALSE(cast_embed_relationship_or_none(ScriptValue::none()).value());
  EXPECT_FALSE(cast_citation_form_or_none(ScriptValue::none()).value());
  EXPECT_EQ(*cast_citation_form_or_none("year").value(), CitationForm::Year);
  EXPECT_EQ(*cast_citation_form_or_none("author").value(), CitationForm::Author);
  EXPECT_EQ(*cast_embed_relationship_or_none("data").value(), EmbedRelationship::Data);
}

// Three outcomes must stay distinct: an explicit auto is present and is auto, a missing argument
// is an empty optional, and a bad value is an error. Folding the first two together would lose a
// setting that the call made on purpose.
TEST(ArgsNamed, AutoIsKeptAsAnExplicitSetting) {
  auto args = numbered_arguments({named_spec("level", ScriptValue::auto_())});
  auto r = take_named_auto_or_positive_int(args, "level");
  ASSERT_TRUE(r && *r);
  EXPECT_TRUE((*r)->is_auto());
  auto none = numbered_arguments({});
  auto absent = take_named_auto_or_positive_int(none, "level");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
}

// The name is looked up before any positional, even one that stands earlier in the list. The 12pt
// is not consumed as a second candidate, so it stays for another extraction or the leftover check.
TEST(ArgsNamedOrFind, NamedWinsAndThePositionalStays) {
  auto args = numbered_arguments({positional_spec(pt_value(12)), named_spec("size", pt_value(10)), positional_spec("body")});
  auto r = take_named_or_find_length(args, "size");
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(repr_length(**r), "10pt");
  EXPECT_EQ(rest(args), "arguments(12pt, \"body\")");
  // With the named one gone, the same call now falls back to the search and takes the 12pt,
  // leaving the string that does not fit.
  auto found = take_named_or_find_length(args, "size");
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(repr_length(**found), "12pt");
  EXPECT_EQ(rest(args), "arguments(\"body\")");
}

// The search passes over the string at index 0, and the paint comes back with the span of index 1.
// A default colour will do, since only the span and the remaining list are checked.
TEST(ArgsNamedOrFind, PaintKeepsItsSpan) {
  Color red;
  auto args = numbered_arguments({positional_spec("x"), positional_spec(red)});
  auto r = take_named_or_find_paint(args, "fill");
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->span, value_span(1));
  EXPECT_EQ(rest(args), "arguments(\"x\")");
}

TEST(ArgsRequired, BytesConvertibleAndFunctionOrValue) {
  auto ok = numbered_arguments({positional_spec("AB")});
  EXPECT_EQ(require_positional_bytes_convertible(ok, "value")->size(), 2u);
  // Array items must each fit one byte: 1 does, 256 is one too many. The message is about the
  // number, not about the kind of the argument.
  auto arr = numbered_arguments({positional_spec(array_value({1, 256}))});
  EXPECT_EQ(message(require_positional_bytes_convertible(arr, "value").error()), "number must be between 0 and 255");
  auto num = numbered_arguments({positional_spec(1)});
  EXPECT_EQ(message(require_positional_bytes_convertible(num, "value").error()),
            "expected string, array, or bytes, found integer");
  // A value that cannot be called is no error for this instance; the 5 is kept as a plain value.
  auto plain = numbered_arguments({positional_spec(5)});
  auto kept = require_positional_function_or_value(plain, "update");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(std::holds_alternative<ScriptValue>(*kept));
  // A type stands for its constructor here, so it is not kept as a plain value. Boolean has none,
  // and the extraction fails instead of falling back.
  auto type = numbered_arguments({positional_spec(type_value(ValueKind::Bool))});
  auto no_ctor = require_positional_function_or_value(type, "update");
  ASSERT_FALSE(no_ctor);
  EXPECT_EQ(message(no_ctor.error()), "type boolean does not have a constructor");
}

// The ratio is widened to a relative length with a zero absolute part, hence "50% + 0pt". The
// search stops at this first fit, so the 1pt behind it stays along with the skipped string.
TEST(ArgsPositional, PadFindsARelativeAndLeavesTheRest) {
  auto args = numbered_arguments({positional_spec("x"), positional_spec(ratio_value(0.5)), positional_spec(pt_value(1))});
  auto r = find_positional_relative(args);
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(repr_relative(**r), "50% + 0pt");
  EXPECT_EQ(rest(args), "arguments(\"x\", 1pt)");
}

}  // namespace
}  // namespace setmark
