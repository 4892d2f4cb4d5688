/*
 * Call handlers here take their arguments, refuse leftovers and build `lr`, `root` or `accent`
 * content. Delimiters and accent marks are template parameters, so one handler serves many
 * records. install_math_functions registers the math definitions, then puts symbol_function in
 * front of the existing symbol hook, which it keeps in symbol_stand_in. From then on a called
 * symbol asks the old hook first, and its answer is swapped for the record of the same name, if
 * there is one. field_accent passes a written mark through accent_normalize, so that it compares
 * equal to the marks built into the accent records.
 */
#include "library/foundations/param_tables.hpp"
#include "library/math/math_functions.hpp"

#include <array>
#include <mutex>
#include <string_view>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/element_row_values.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/part_casts.hpp"
#include "library/math/element_root.hpp"
#include "library/math/equation_settings.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

using K = ValueKind;

// A missing entry stops at the invariant, so callers can chain `.make` or `.get` without a null
// check. The key is owner plus name; the symbol element is filed under the owner "none".
const TableElementKind& kind(std::string_view owner, std::string_view name) {
  const TableElementKind* k = table_element_kind(owner, name);
  invariant(k != nullptr, "a math element kind is described");
  return *k;
}

Str char_str(char32_t c) {
  Str s;
  s.push_char(c);
  return s;
}

Content symbol_content(char32_t c) { return kind("none", "symbol").make({{"text", ScriptValue(char_str(c))}}); }

AcceptedInput relative_input() { return AcceptedInput::of_kind(K::Relative); }

// --- Delimiter groups -----------------------------------------------------------------

// `body` between two delimiter symbols in an `lr` group; the group takes the body's span.
Content lr_with_delimiters(Content body, char32_t left, char32_t right, std::optional<Relative> size) {
  // Read first, because the body is moved from when the sequence is built.
  const Span span = body.span;
  Content seq = sequence_from_contents({symbol_content(left), std::move(body), symbol_content(right)});
  // `size` is passed only when the caller gave one. Without it the group has no such field, and
  // abs([x]) shows as lr(body: ...) alone.
  Content out = size ? kind("math", "lr").make({{"size", ScriptValue(*size)}, {"body", ScriptValue(std::move(seq))}})
                     : kind("math", "lr").make({{"body", ScriptValue(std::move(seq))}});
  // A span that the new element already has is kept; just a detached one is replaced.
  if (out.span.is_detached()) out.span = span;
  return out;
}

// The delimiters are fixed at compile time, so each record names its own instance, such as
// delimited_call<U'|', U'|'> for abs. The size is optional and the body required; a second
// positional argument, as in abs([x], [y]), ends in "unexpected argument".
template <char32_t Left, char32_t Right>
Result<ScriptValue> delimited_call(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(size, take_named_relative(args, "size"));
  SETMARK_TRY(body, require_positional_content(args, "body"));
  SETMARK_DONE();
  return ScriptValue(lr_with_delimiters(std::move(body), Left, Right, size));
}

// The published list: the named size first, then the body.
ParameterList delimited_params() { return *function_params("math", "abs"); }

const NativeFunctionRecord kAbs{delimited_call<U'|', U'|'>, "abs", "Abs",
                                "Takes the absolute value of an expression.", {}, {}, delimited_params};
const NativeFunctionRecord kNorm{delimited_call<U'\u2016', U'\u2016'>, "norm", "Norm",
                                 "Takes the norm of an expression.", {}, {}, delimited_params};
// Pairs the left floor bracket with the right ceiling bracket, so round([x]) gives ⌊x⌉.
const NativeFunctionRecord kRound{delimited_call<U'\u230A', U'\u2309'>, "round", "Round", "Rounds an expression.", {},
                                  {}, delimited_params};
// floor and ceil are not bound by install_math_functions, because those names belong to symbols in
// the math module. Their records are reached through kSymbolFunctions when such a symbol is
// called.
const NativeFunctionRecord kFloor{delimited_call<U'\u230A', U'\u230B'>, "floor", "Floor",
                                  "Floors an expression.", {}, {}, delimited_params};
const NativeFunctionRecord kCeil{delimited_call<U'\u2308', U'\u2309'>, "ceil", "Ceil", "Ceils an expression.", {}, {},
                                 delimited_params};

// --- Square root -------------------------------------------------------------------------

Result<ScriptValue> sqrt_call(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(radicand, require_positional_content(args, "radicand"));
  SETMARK_DONE();
  // The index stays unset, which is not the same as an index of none: sqrt([x]) and root(none,
  // [x]) compare unequal.
  Content out = content_from_element(RootElem{std::nullopt, std::move(radicand)});
  if (out.span.is_detached()) out.span = args.span;
  return ScriptValue(std::move(out));
}
ParameterList sqrt_params() {
  return {param_positional(in_content(), "radicand", "The expression to take the square root of.")};
}
const NativeFunctionRecord kSqrt{sqrt_call, "sqrt", "Square Root", "A square root.", {}, {}, sqrt_params};

// --- Accent functions --------------------------------------------------------------------

template <char32_t Mark>
Result<ScriptValue> accent_call(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(base, require_positional_content(args, "base"));
  SETMARK_TRY(size, take_named_relative(args, "size"));
  SETMARK_DONE();
  // The mark is already in combining form here, so it does not pass through accent_normalize.
  const ScriptValue mark(char_str(Mark));
  const TableElementKind& accent = kind("math", "accent");
  // Two calls rather than one with a default, so that an accent without a given size has no `size`
  // field and equals one written without it.
  if (size) return ScriptValue(accent.make({{"base", ScriptValue(std::move(base))}, {"accent", mark}, {"size", ScriptValue(*size)}}));
  return ScriptValue(accent.make({{"base", ScriptValue(std::move(base))}, {"accent", mark}}));
}
ParameterList accent_params() {
  return {param_positional(in_content(), "base", "The base to which the accent is applied."),
          param_named(relative_input(), "size", "The size of the accent, relative to the width of the base.")};
}
constexpr std::string_view kAccentDocs = "The accent function for callable symbol definitions.";

// Defines one record per mark. NAME is also the key by which symbol_function finds the record, so
// it has to equal the name of the function that the earlier hook returns for the symbol.
#define SETMARK_ACCENT(VAR, MARK, NAME, TITLE) \
  const NativeFunctionRecord VAR{accent_call<MARK>, NAME, TITLE, kAccentDocs, {}, {}, accent_params};
SETMARK_ACCENT(kGrave, U'\u0300', "grave", "Grave")
SETMARK_ACCENT(kAcute, U'\u0301', "acute", "Acute")
SETMARK_ACCENT(kHat, U'\u0302', "hat", "Hat")
SETMARK_ACCENT(kTilde, U'\u0303', "tilde", "Tilde")
SETMARK_ACCENT(kMacron, U'\u0304', "macron", "Macron")
SETMARK_ACCENT(kDash, U'\u0305', "dash", "Dash")
SETMARK_ACCENT(kBreve, U'\u0306', "breve", "Breve")
SETMARK_ACCENT(kDot, U'\u0307', "dot", "Dot")
SETMARK_ACCENT(kDotDouble, U'\u0308', "dot-double", "Dot Double")
SETMARK_ACCENT(kCircle, U'\u030A', "circle", "Circle")
SETMARK_ACCENT(kAcuteDouble, U'\u030B', "acute-double", "Acute Double")
SETMARK_ACCENT(kCaron, U'\u030C', "caron", "Caron")
SETMARK_ACCENT(kHarpoonLt, U'\u20D0', "harpoon-lt", "Harpoon Lt")
SETMARK_ACCENT(kHarpoon, U'\u20D1', "harpoon", "Harpoon")
SETMARK_ACCENT(kArrowL, U'\u20D6', "arrow-l", "Arrow L")
SETMARK_ACCENT(kArrow, U'\u20D7', "arrow", "Arrow")
SETMARK_ACCENT(kDotTriple, U'\u20DB', "dot-triple", "Dot Triple")
SETMARK_ACCENT(kDotQuad, U'\u20DC', "dot-quad", "Dot Quad")
SETMARK_ACCENT(kArrowLR, U'\u20E1', "arrow-l-r", "Arrow L R")
#undef SETMARK_ACCENT

// The functions a called symbol can stand for, by name.
constexpr std::array<const NativeFunctionRecord*, 21> kSymbolFunctions{
    &kGrave, &kAcute,       &kHat,   &kTilde,     &kMacron,  &kDash,  &kBreve,  &kDot,      &kDotDouble, &kCircle, &kAcuteDouble,
    &kCaron, &kHarpoonLt,   &kHarpoon, &kArrowL,  &kArrow,   &kDotTriple, &kDotQuad, &kArrowLR, &kFloor,  &kCeil};

// The symbol library's answer (a stand-in until now), replaced by the real function.
std::optional<Function> (*symbol_stand_in)(char32_t) = nullptr;
// Asks the earlier hook, then looks for its answer by name. If that hook returns a function called
// "hat", the loop finds kHat and the real function is returned; a function that is unnamed or not
// in the list goes back unchanged.
std::optional<Function> symbol_function(char32_t c) {
  // Without an earlier hook there is nothing to translate, so no symbol is callable through this
  // path.
  if (!symbol_stand_in) return std::nullopt;
  std::optional<Function> f = symbol_stand_in(c);
  if (!f) return f;
  if (auto name = function_name(*f))
    for (const NativeFunctionRecord* r : kSymbolFunctions)
      if (r->name == *name) return native_function(*r);
  return f;
}

// --- Operators and spacings --------------------------------------------------------------

struct Operator {
  // `name` is what the scope binds and `text` what the operator shows. They differ for liminf and
  // limsup, whose text has a thin space (U+2009) before "inf" and "sup".
  std::string_view name, text;
  bool limits;
};
constexpr Operator kOperators[] = {
    {"arccos", "arccos", false}, {"arcsin", "arcsin", false}, {"arctan", "arctan", false}, {"arg", "arg", false},
    {"cos", "cos", false},       {"cosh", "cosh", false},     {"cot", "cot", false},       {"coth", "coth", false},
    {"csc", "csc", false},       {"csch", "csch", false},     {"ctg", "ctg", false},       {"deg", "deg", false},
    {"det", "det", true},        {"dim", "dim", false},       {"exp", "exp", false},       {"gcd", "gcd", true},
    {"lcm", "lcm", true},        {"hom", "hom", false},       {"id", "id", false},         {"im", "im", false},
    {"inf", "inf", true},        {"ker", "ker", false},       {"lg", "lg", false},         {"lim", "lim", true},
    {"liminf", "lim\u2009inf", true}, {"limsup", "lim\u2009sup", true}, {"ln", "ln", false}, {"log", "log", false},
    {"max", "max", true},        {"min", "min", true},        {"mod", "mod", false},       {"Pr", "Pr", true},
    {"sec", "sec", false},       {"sech", "sech", false},     {"sin", "sin", false},       {"sinc", "sinc", false},
    {"sinh", "sinh", false},     {"sup", "sup", true},        {"tan", "tan", false},       {"tanh", "tanh", false},
    {"tg", "tg", false},         {"tr", "tr", false},
};

// Horizontal spacing of an em amount; `weak` only when given.
Content h_em(double em, std::optional<bool> weak) {
  // An absent `weak` leaves the field unset instead of storing false, so math.thin.has("weak") is
  // false while the space in `dif` shows weak: true.
  const TableElementKind& h = kind("global", "h");
  ScriptValue amount = relative_value(0, 0, em);
  if (weak) return h.make({{"amount", std::move(amount)}, {"weak", ScriptValue(*weak)}});
  return h.make({{"amount", std::move(amount)}});
}

// A weak thin space, then the upright letter.
Content differential(char32_t letter) {
  // The italic property is turned off for the letter alone; the space before it stays outside the
  // styled part.
  Content d = content_styled_with_property(symbol_content(letter), equation_italic_property(false));
  return sequence_from_contents({h_em(1.0 / 6, true), std::move(d)});
}

// Fills a whole scope in one go: the 42 table entries in table order, then dif and Dif, which
// makes 44 names.
void define_operators(Scope& scope) {
  for (const Operator& op : kOperators) {
    Content text = content_makers().text(Str(op.text));
    Content value = kind("math", "op").make({{"text", ScriptValue(std::move(text))}, {"limits", ScriptValue(op.limits)}});
    // The new binding is given the category of the scope it goes into, here and for the two
    // differentials below.
    scope.define(Str(op.name), ScriptValue(std::move(value))).category = scope.category;
  }
  scope.define(Str("dif"), ScriptValue(differential(U'd'))).category = scope.category;
  scope.define(Str("Dif"), ScriptValue(differential(U'D'))).category = scope.category;
}

// The width is a template argument in eighteenths of an em, so each spacing is a plain function
// that can be registered. Dividing by 18.0 keeps the fraction: 3 gives 1/6 em and 36 gives 2 em,
// where integer division would turn 3 into 0.
template <int Eighteenths>
ScriptValue spacing_value(const LibrarySettings&) {
  return ScriptValue(h_em(Eighteenths / 18.0, std::nullopt));
}

}  // namespace

// Several spellings fold into one mark: U+005E and U+02C6 both give U+0302, so accents written
// either way are equal. Combining marks have no case of their own and fall through to the default,
// which makes a second pass harmless.
char32_t accent_normalize(char32_t c) {
  switch (c) {
    case U'\u0060': return U'\u0300';
    case U'\u00B4': return U'\u0301';
    case U'\u005E': case U'\u02C6': return U'\u0302';
    case U'\u007E': case U'\u02DC': case U'\u223C': return U'\u0303';
    case U'\u00AF': return U'\u0304';
    case U'\u002D': case U'\u203E': case U'\u2212': return U'\u0305';
    case U'\u02D8': return U'\u0306';
    case U'\u002E': case U'\u02D9': case U'\u22C5': return U'\u0307';
    case U'\u00A8': return U'\u0308';
    case U'\u2218': case U'\u25CB': return U'\u030A';
    case U'\u02DD': return U'\u030B';
    case U'\u02C7': return U'\u030C';
    case U'\u21BC': return U'\u20D0';
    case U'\u21C0': return U'\u20D1';
    case U'\u2190': return U'\u20D6';
    case U'\u2192': case U'\u27F6': return U'\u20D7';
    case U'\u2194': case U'\u27F7': return U'\u20E1';
    default: return c;
  }
}

// The kind of value decides the error text. A str of the wrong length gives "expected exactly one
// character", none or unsuitable content gives "expected a symbol", and other kinds get a mismatch
// naming string and content.
CastResult<ScriptValue> field_accent(ScriptValue v) {
  char32_t c = 0;
  if (const Symbol* s = v.get_if<Symbol>()) {
    c = symbol_char(*s);
  } else if (v.is<Str>()) {
    auto ch = cast_char(v);
    if (!ch) return std::unexpected(HintedMessage{Str("expected exactly one character"), {}});
    c = *ch;
  } else if (v.is<NoneValue>() || v.is<Content>()) {
    // none shares this branch with content but has no text to read, so `text` stays null and it
    // ends in the same message as content that is no symbol.
    const ScriptValue* text = v.is<Content>() ? kind("none", "symbol").get(v.as<Content>(), "text") : nullptr;
    auto ch = text ? cast_char(*text) : CastResult<char32_t>(std::unexpected(HintedMessage{}));
    if (!ch) return std::unexpected(HintedMessage{Str("expected a symbol"), {}});
    c = *ch;
  } else {
    return part_casts::mismatch({AcceptedInput::of_kind(K::Str), AcceptedInput::of_kind(K::Content)}, v);
  }
  return ScriptValue(char_str(accent_normalize(c)));
}

// The once flag makes repeated calls do nothing, so the definitions are installed and the hook is
// wrapped a single time.
void install_math_functions() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const NativeFunctionRecord* r : {&kAbs, &kNorm, &kRound, &kSqrt})
      install_library_definition(LibraryTarget::Math, r->name, {.function = r});
    // One entry that binds many names: define_operators receives the scope and defines them
    // itself.
    install_library_definition(LibraryTarget::Math, "(operators)", LibraryDefinition{.define_into = &define_operators});
    install_library_definition(LibraryTarget::Math, "thin", {.value = &spacing_value<3>});
    install_library_definition(LibraryTarget::Math, "med", {.value = &spacing_value<4>});
    install_library_definition(LibraryTarget::Math, "thick", {.value = &spacing_value<5>});
    install_library_definition(LibraryTarget::Math, "quad", {.value = &spacing_value<18>});
    install_library_definition(LibraryTarget::Math, "wide", {.value = &spacing_value<36>});
    FunctionHooks& hooks = function_hooks();
    // Saving the old hook must come before replacing it. The test keeps symbol_function from being
    // stored as its own predecessor, which would make it call itself without end.
    if (hooks.symbol_function != &symbol_function) {
      symbol_stand_in = hooks.symbol_function;
      hooks.symbol_function = &symbol_function;
    }
  });
}

}  // namespace setmark
