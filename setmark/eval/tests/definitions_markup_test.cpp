// Functions, types, scopes, casts and definitions as code sees them: calls, methods,
// constructors, library names and their messages.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/testing/param_shape.hpp"

namespace setmark::test {
namespace {

// Holds no state. It exists so that each table below can be instantiated under its own prefix
// while sharing the one test body.
class DefinitionsTest : public ::testing::TestWithParam<CodeCase> {};

// The comparison is on exact text, either the shown value or `error: ` with the message and its
// hints. Rewording a library message therefore breaks its row here, while a change of source
// position does not, since these errors carry none.
TEST_P(DefinitionsTest, EvaluatesToExpected) { EXPECT_EQ(eval_code(GetParam().code), GetParam().expected); }

// Function values: constructors of types, non-callable values, `with` and `where`.
const CodeCase kFunctions[] = {
    {"bool(1)", "error: type boolean does not have a constructor"},
    {"content(1)", "error: type content does not have a constructor"},
    {"\"a\"()", "error: expected function, found string"},
    {"sym.alpha()", "error: symbol α is not callable"},
    {"sym.arrow([x])", "accent(base: [x], accent: \"\\u{20d7}\")"},
    {"let f(x, y) = x - y; f.with(10)(4)", "6"},
    {"let f(a, b, c) = (a, b, c); f.with(1).with(2)(3)", "(1, 2, 3)"},
    {"let f(x) = x; f.with(1)(2)", "error: unexpected argument"},
    {"repr.where(a: 1)", "error: `where()` can only be called on element functions"},
    {"pagebreak.where(foo: 1)", "error: element `pagebreak` does not have field `foo`"},
    {"pagebreak.where(weak: true)", "pagebreak.where(weak: true)"},
    {"let f = [_x_].func(); f[y]", "emph(body: [y])"},
    {"function.with == function.with", "true"},
    {"let f(x) = x; f.where", "error: cannot access fields on user-defined functions"},
};
// `with` places its values ahead of those given later: `f.with(10)(4)` computes 10 - 4 = 6, and
// two chained `with` calls keep their order, giving `(1, 2, 3)`. Too many values are reported at
// the final call.
INSTANTIATE_TEST_SUITE_P(Functions, DefinitionsTest, ::testing::ValuesIn(kFunctions));

// Scopes: library constants, captured variables, shadowing.
const CodeCase kScopes[] = {
    {"let x = 1; let f() = { x = 2 }; f()",
     "error: variables from outside the function are read-only and cannot be modified"},
    {"calc = 1", "error: cannot mutate a constant: calc"},
    {"std = 1", "error: cannot mutate a constant: std"},
    {"let repr = 5; repr += 1; repr", "6"},
    {"let x = 1; { let x = 2; x = 3 }; x", "1"},
    {"std.calc.max(1, 2)", "2"},
};
// `let repr = 5` makes a new binding that hides the library's, so `repr += 1` gives 6, while a
// plain `calc = 1` reaches the library constant and fails. In the block case the assignment of 3
// hits the inner `x`, which leaves the outer one at 1.
INSTANTIATE_TEST_SUITE_P(Scopes, DefinitionsTest, ::testing::ValuesIn(kScopes));

// The foundations functions.
const CodeCase kFoundationDefinitions[] = {
    {"panic(1, \"a\")", "error: panicked with: 1, \"a\""},
    {"panic()", "error: panicked"},
    {"assert.eq(1, 2)", "error: equality assertion failed: value 1 was not equal to 2"},
    {"assert.ne(1, 1)", "error: inequality assertion failed: value 1 was equal to 1"},
    {"assert(false, message: \"boom\")", "error: assertion failed: boom"},
    {"assert(1 < 2)", "none"},
    {"repr(\"a\")", "\"\\\"a\\\"\""},
    {"eval(\"1 + 2\")", "3"},
};
// The row for `repr("a")` is quoted twice: the call returns a string that already contains quotes,
// and showing that string as a result escapes them and adds another pair.
INSTANTIATE_TEST_SUITE_P(Foundations, DefinitionsTest, ::testing::ValuesIn(kFoundationDefinitions));

// Argument lists and their extraction.
const CodeCase kArguments[] = {
    {"arguments(1, 2, a: 3).at(-1)", "2"},
    {"arguments(1, 2, a: 3).at(5)", "error: arguments do not contain key 5 and no default value was specified"},
    {"arguments(1, 2, a: 3).at(\"a\")", "3"},
    {"arguments(1, 2, a: 3).at(\"b\", default: 0)", "0"},
    {"repr(arguments(1, b: 2, 3))", "\"arguments(1, b: 2, 3)\""},
    {"upper(1)", "error: expected string or content, found integer"},
    {"upper(\"a\", \"b\")", "error: unexpected argument"},
    {"upper(text: \"a\")", "error: the argument `text` is positional (hint: try removing `text:`)"},
    {"upper()", "error: missing argument: text"},
};
// An integer key counts positional arguments only: in `arguments(1, 2, a: 3)` the key -1 gives 2,
// not the named 3. The repr, by contrast, keeps named and positional arguments in the order they
// were written.
INSTANTIATE_TEST_SUITE_P(Arguments, DefinitionsTest, ::testing::ValuesIn(kArguments));

// Text case natives.
const CodeCase kTextCase[] = {
    {"upper(\"straße\")", "\"STRASSE\""},
    {"lower(\"ÀB\")", "\"àb\""},
    {"upper(\"\")", "\"\""},
};
// Upper-casing can lengthen a string: the six letters of `straße` become the seven of `STRASSE`,
// so the mapping cannot work letter for letter in place.
INSTANTIATE_TEST_SUITE_P(TextCase, DefinitionsTest, ::testing::ValuesIn(kTextCase));

// The library's names, "sys", and the type constructors that the library binds.
const CodeCase kLibrary[] = {
    {"a-b", "error: unknown variable: a-b (hint: if you meant to use subtraction, try adding spaces around the "
            "minus sign: `a - b`)"},
    {"sys.version == version(0, 13, 1)", "true"},
    {"sys.version", "version(0, 13, 1)"},
    {"sys.version.minor", "13"},
    {"version(1, (2, 3), 4)", "version(1, 2, 3, 4)"},
    {"version()", "version()"},
    {"version(1, 2) == version(1, 2, 0)", "true"},
    {"version(-1)", "error: number must be at least zero"},
    {"version(4294967296)", "error: number too large"},
    {"version(\"1\")", "error: expected integer or array, found string"},
    {"version((1, \"x\"))", "error: expected integer, found string"},
    {"version(1, 2).at(1)", "2"},
    {"version(1, 2).at(-1)", "2"},
    {"version(1, 2).at(7)", "0"},
    {"version(1, 2).at(-3)", "error: component index out of bounds (index: -3, len: 2)"},
    {"type(1)", "int"},
    {"type(type(1))", "type"},
    {"type(\"a\") == str", "true"},
    {"type(upper)", "function"},
    {"type()", "error: missing argument: value"},
    {"int == std.int", "true"},
    {"type(calc)", "module"},
};
// Components past the end read as zero, which is why `version(1, 2)` equals `version(1, 2, 0)` and
// `.at(7)` gives 0. A negative index counts back from the components present, so -1 gives 2 but -3
// is out of bounds for length 2. 4294967296 is 2^32, one more than an unsigned 32-bit component
// can hold.
INSTANTIATE_TEST_SUITE_P(Library, DefinitionsTest, ::testing::ValuesIn(kLibrary));

// The calculation module through calls.
const CodeCase kCalcDefinitions[] = {
    {"calc.div-euclid(-7, 2)", "-4"},
    {"calc.rem-euclid(-7, 2)", "1"},
    {"calc.pow(2, 63)", "error: the result is too large"},
    {"calc.clamp(5, 10, 6)", "error: max must be greater than or equal to min"},
};
// The Euclidean remainder is never negative: -7 = 2 * -4 + 1, where truncating division would give
// -3 and -1. 2^63 is one past the largest signed 64-bit integer, so `pow` has to report it rather
// than wrap.
INSTANTIATE_TEST_SUITE_P(Calc, DefinitionsTest, ::testing::ValuesIn(kCalcDefinitions));

// Displayed negatives use the minus sign; the pattern alias warns.
// The function a code expression names; a type stands for its constructor.
std::optional<Function> function_named(CodeValues& cv, std::string_view code) {
  ScriptValue v = cv.value(code);
  // A type is not itself a function value, so its constructor is looked up. A type without one
  // falls through both tests and gives no function.
  if (const TypeRef* t = v.get_if<TypeRef>())
    if (auto ctor = type_constructor(*t->record)) return *ctor;
  if (const Function* f = v.get_if<Function>()) return *f;
  return std::nullopt;
}

// The parameter lists that the library's records publish, as code reaches the records:
// name:flags (p n v r s), then the reprs of the defaults of those that have one.
TEST(DefinitionsMarkup, RecordsPublishTheirParameterLists) {
  CodeValues cv;
  auto shape = [&](std::string_view code) {
    auto f = function_named(cv, code);
    // The text returned here matches no row, so a name that does not resolve shows up as an
    // ordinary mismatch and the empty optional is never dereferenced.
    if (!f) return std::string("not a function");
    // The form tells which record type the pointer refers to. Whatever is not an element is read
    // as a native function, so the rows may name only those two kinds and no function defined in
    // code.
    const ParameterList& list = f->form == Function::Form::Element
                                    ? static_cast<const ElementRecord*>(f->record)->params.get()
                                    : static_cast<const NativeFunctionRecord*>(f->record)->params.get();
    // The bar is added even when nothing stands on one side of it: `here` has no parameters and
    // gives ` |`, and `math.abs` has no defaults and ends in `|`.
    std::string out = testing::param_shape(list) + " |";
    // The default is produced by a call and is absent for parameters without one. The values are
    // printed in list order without names, so `scale` shows five defaults for six parameters, its
    // `body` having none. The `s` flag does not mark a default: `counter.display` prints `auto
    // false` for two parameters that lack it.
    for (const ParameterRecord& p : list)
      if (p.default_value) out += " " + show_value(p.default_value());
    return out;
  };
  struct Case {
    std::string_view code, shape;
  } cases[] = {
      // The positional factor leads; both origins default to the centre.
      {"scale", "factor:ps x:ns y:ns origin:ns reflow:ns body:pr | 100% 100% 100% center + horizon false"},
      {"rotate", "angle:ps origin:ns reflow:ns body:pr | 0deg center + horizon false"},
      // The body of lr is one argument, however many positional values make it.
      {"math.lr", "size:ns body:pr | 100% + 0pt"},
      // The delimiter functions take an optional named size first, with no default.
      {"math.abs", "size:n body:pr |"},
      {"math.norm", "size:n body:pr |"},
      {"math.round", "size:n body:pr |"},
      {"outline", "title:ns target:ns depth:ns indent:ns | auto heading none auto"},
      {"terms.item", "term:pr description:pr |"},
      {"counter.display", "self:pr numbering:p both:n | auto false"},
      {"here", " |"},
      {"tiling", "size:n spacing:n relative:n body:pr | auto (0pt, 0pt) auto"},
      {"state", "key:pr init:p | none"},
      {"counter", "key:pr |"},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(c.code), c.shape) << c.code;
}

// Titles and keywords of native function records, as code reaches them (a type stands
// for its constructor): every constructor is titled "Construct".
TEST(DefinitionsMarkup, RecordsCarryTheirTitlesAndKeywords) {
  CodeValues cv;
  auto title = [&](std::string_view code) {
    auto f = function_named(cv, code);
    // The form is checked before the cast because an element function's record has another type;
    // such a name yields the fallback text.
    if (!f || f->form != Function::Form::Native) return std::string("not a native function");
    const auto* r = static_cast<const NativeFunctionRecord*>(f->record);
    // The title comes first and the keywords follow in record order, so `Panic` with the keyword
    // `error` reads `Panic / error`. A row without a slash also asserts that the record has no
    // keywords.
    std::string out(r->title);
    for (std::string_view k : r->keywords) out += " / " + std::string(k);
    return out;
  };
  struct Case {
    std::string_view code, title;
  } cases[] = {
      {"panic", "Panic / error"},
      {"float.is-nan", "Is Nan"},
      {"str.to-unicode", "To Unicode"},
      {"tiling", "Construct"},
      {"stroke", "Construct"},
      {"counter", "Construct"},
      {"int", "Construct"},
      {"lorem", "Lorem / Blind Text"},
      {"calc.rem-euclid", "Euclidean Remainder / modulo / modulus"},
      {"math.cal", "Calligraphic / mathcal / mathscr"},
  };
  for (const Case& c : cases) EXPECT_EQ(title(c.code), c.title) << c.code;
}

TEST(DefinitionsMarkup, DisplayAndDeprecation) {
  // With `true` the result is the displayed plain text instead of the repr. The minus is U+2212
  // here, while the same call in the calculation table shows `-4` with a hyphen.
  EXPECT_EQ(run_markup("#calc.div-euclid(-7, 2)", true).result, "\u22124");
  // The old name still resolves, to the same function as `tiling`, and adds one warning. Its
  // column 7 is the first letter of `pattern`, after the six characters of `#repr(`.
  ModuleRun run = run_markup("#repr(pattern)", true);
  EXPECT_EQ(run.result, "tiling");
  EXPECT_EQ(run.warnings,
            std::vector<std::string>{"warning: 1:7: the name `pattern` is deprecated, use `tiling` instead"});
}

// Elements built from their field tables, called from code.
const CodeCase kElements[] = {
    {"emph(body: [x])", "error: the argument `body` is positional (hint: try removing `body:`)"},
    {"emph()", "error: missing argument: body"},
    {"emph[x]", "emph(body: [x])"},
    {"text(number-type: \"bold\")[x]", "error: expected \"lining\", \"old-style\", or auto"},
    {"text(red)", "error: missing argument: body"},
    {"text(red)[a]", "styled(child: [a], ..)"},
    {"text(18pt, size: 10pt)[a]", "error: expected content, found length"},
    {"heading(level: 0)[x]", "error: number must be positive"},
    {"heading(level: 2)[Intro]", "heading(level: 2, body: [Intro])"},
    // A repeated named argument can only come from a spread; the last one wins.
    {"let a = arguments(radius: 2pt); rect(..a, radius: 4pt).radius", "0% + 4pt"},
    {"rect.with(radius: 2pt)(radius: 4pt).radius", "0% + 4pt"},
    {"repr(heading(level: 2)[Intro])", "\"heading(level: 2, body: [Intro])\""},
    {"type(heading)", "function"},
    {"sub(size: 1em)[x]", "sub(size: 1em, body: [x])"},
    {"strike(evade: true)[x]", "error: unexpected argument: evade"},
    {"smartquote(double: false)", "smartquote(double: false)"},
    {"raw(\"a\", tab-size: -1)", "error: number must be at least zero"},
    {"raw.line(1, 1, \"a\", [a])", "line(number: 1, count: 1, text: \"a\", body: [a])"},
    {"[a].func() == text", "true"},
    {"[a].text", "\"a\""},
    {"[a].size", "error: text does not have field \"size\""},
    {"sub[x].size", "error: field \"size\" in sub is not known at this point"},
    {"sub[x] == sub[x]", "true"},
    {"sub[x] == super[x]", "false"},
    {"underline[x] == overline[x]", "false"},
    {"[_x_] == emph[x]", "true"},
    {"[`r`].lang", "error: field \"lang\" in raw is not known at this point"},
    {"[ab].fields()", "(text: \"ab\")"},
    {"text(dir: ttb)[x]", "error: text direction must be horizontal"},
    {"text(fill: gradient.linear(red, blue, relative: \"self\"))[x]",
     "error: gradients and tilings on text must be relative to the parent (hint: make sure to set `relative: auto` "
     "on your text fill)"},
    {"text(fill: gradient.linear(red, blue, relative: \"parent\"))[x]", "styled(child: [x], ..)"},
    {"text(fill: 1)[x]", "error: expected color, gradient, or tiling, found integer"},
    {"underline(stroke: 2pt)[x]", "underline(stroke: 2pt, body: [x])"},
    {"raw(\"a\", align: top)", "error: expected `start`, `left`, `center`, `right`, or `end`, found top"},
};
// `text` accepts some positional values by their type: `red` is taken as the fill, so `text(red)`
// lacks only its body. When `size: 10pt` is named as well, the positional 18pt is no longer taken
// as the size and is read as the body, hence `expected content, found length`. Fields left unset
// are not filled in on the element, so `sub[x].size` is not known at this point.
INSTANTIATE_TEST_SUITE_P(Elements, DefinitionsTest, ::testing::ValuesIn(kElements));

// Markup builds the library's elements: repr, plain text and fields.
TEST(DefinitionsMarkup, MarkupBuildsLibraryElements) {
  // The markup form records `depth`, one for the single equals sign, where a call such as
  // `heading(level: 2)` records `level`.
  EXPECT_EQ(run_markup("= Intro").result, "heading(depth: 1, body: [Intro])");
  // A set rule takes no body, so the surplus 18pt is an unexpected argument here, while the same
  // arguments in a call are reported as a wrong body. Column 11 is where 18pt starts.
  EXPECT_EQ(run_markup("#set text(18pt, size: 10pt)\na").result, "error: 1:11: unexpected argument");
  EXPECT_EQ(run_markup("#repr([a \\ b])").result, "[sequence([a], [ ], linebreak(), [ ], [b])]");
  // In plain text the line break becomes a newline and the spaces on both sides of it stay, giving
  // `a \n b`. The quotes come out as straight ones.
  EXPECT_EQ(run_markup("a \\ b \"c\"", true).result, "a \n b \"c\"");
}

// A set rule on text stores one property of the text element; a show rule on
// headings stores its recipe, which shows the heading's body.
TEST(DefinitionsMarkup, SetAndShowRules) {
  // The module is evaluated directly, not through `run_markup`, because the test needs the content
  // itself and not its text. The environment and the sink are used again for the call at the end.
  MemoryEnv env;
  env.add("/main.smk", "#set text(size: 11pt)\n#show heading: it => it.body\n= Intro");
  env.set_main("/main.smk");
  DiagnosticSink sink;
  auto m = eval_main_module(env, sink);
  ASSERT_TRUE(m);
  // The rules wrap the content that follows them: the module's content is one styled node, with
  // the rules in `styles` and the rest of the document in `child`.
  const StyledPayload* styled = content_as_styled(m->record->content);
  ASSERT_NE(styled, nullptr);
  auto entries = styles_entries(styled->styles);
  // Both rules land in a single style list in source order, the set rule at index 0 and the show
  // rule at index 1, rather than in two nested styled nodes.
  ASSERT_EQ(entries.size(), 2u);
  const StyleProperty* size = entries[0].property();
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->element->name, "text");
  // The property identifies its field by number and not by name, so this value is tied to how the
  // text element numbers its fields.
  EXPECT_EQ(size->field, 5);
  // The stored value must be held as a script value. The lookup gives null for another type, so
  // this check has to come before the dereference in the next line.
  ASSERT_NE(size->value.get_as<ScriptValue>(), nullptr);
  EXPECT_EQ(repr_value(*size->value.get_as<ScriptValue>()), "11pt");

  const ShowRecipe* recipe = entries[1].recipe();
  ASSERT_NE(recipe, nullptr);
  // The transform can hold alternatives other than a function. `it => it.body` must be stored as a
  // function, which is called below.
  const Function* f = std::get_if<Function>(&recipe->transform.v);
  ASSERT_NE(f, nullptr);
  // The module's content holds the heading; the selector is its element function.
  const Content* heading = &styled->child;
  if (const auto* children = content_sequence_children(styled->child))
    for (const Content& c : *children)
      if (content_element_data(c).name == "heading") heading = &c;
  ASSERT_NE(heading, nullptr);
  ASSERT_TRUE(recipe->selector && recipe->selector->is<Function>());
  // Compares addresses, not names: the selector has to refer to the very record that the heading's
  // own content points to. This also fails if no heading was found above, since the child would
  // then have a different record.
  EXPECT_EQ(recipe->selector->as<Function>().record, &content_element_data(*heading));
  // Evaluation has only stored the recipe, so the test calls its function by hand. The engine gets
  // the evaluation routines, the same environment and the same sink.
  EngineContext engine;
  engine.routines = &eval_routines();
  engine.world = &env;
  engine.sink = &sink;
  Arguments args{Span::detached(), {}};
  // No name makes this a positional argument, which binds to `it`. The spans are detached because
  // the call is written nowhere in a source file.
  args.items.push_back(Argument{std::nullopt, ScriptValue(*heading), Span::detached(), Span::detached()});
  auto shown = call_function(*f, engine, CallContext{}, std::move(args));
  ASSERT_TRUE(shown);
  // The heading goes in as `it` and `it.body` comes out, so the result is the bare `[Intro]`
  // without the heading around it.
  EXPECT_EQ(show_value(*shown), "[Intro]");
}

}  // namespace
}  // namespace setmark::test
