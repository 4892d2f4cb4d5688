/*
 * Each math style function wraps its body in one or two equation properties and returns the styled
 * content. Two handler templates do the work: size_call sets a math size plus the cramped flag,
 * and style_call sets a single property obtained from the function given as its template argument.
 * Both end in leftover_or, which turns any argument still unread into an error. The records tie a
 * handler instance to its name, docs, search keys and parameter list, and install_math_styles
 * registers them in the math module.
 */
#include "library/math/math_styles.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/element_row_values.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/math/equation_settings.hpp"

namespace setmark {

namespace {

// Shared by both parameter lists below, which differ just in the default they publish for
// `cramped`.
constexpr std::string_view kCrampedDocs =
    "Whether to impose a height restriction for exponents, like regular sub-\nand superscripts do.";

AcceptedInput bool_input() { return AcceptedInput::of_kind(ValueKind::Bool); }

// For display and inline. The default published here has to agree with the Cramped argument of
// size_call in the same record, because the handler applies its own value and does not read this
// list.
ParameterList size_params_uncramped() {
  return {param_positional(in_content(), "body", "The content to size."),
          param_named(bool_input(), "cramped", kCrampedDocs, &default_false)};
}
// For script and sscript, whose handlers are instantiated with Cramped = true.
ParameterList size_params_cramped() {
  return {param_positional(in_content(), "body", "The content to size."),
          param_named(bool_input(), "cramped", kCrampedDocs, &default_true)};
}
ParameterList style_params() { return {param_positional(in_content(), "body", "The content to style.")}; }

// Has to run after the handler has taken its own arguments, since whatever remains counts as
// unexpected. The styled result is already built by then and is dropped if the check fails.
Result<ScriptValue> leftover_or(Arguments& args, Content result) {
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  return ScriptValue(std::move(result));
}

// Body, then `cramped` (the function's default when absent), then nothing else.
template <MathSize Size, bool Cramped>
Result<ScriptValue> size_call(EngineContext&, const CallContext&, Arguments& args) {
  // The body is taken first, so a call with no body and a bad `cramped` reports the body.
  auto body = require_positional_content(args, "body");
  if (!body) return std::unexpected(std::move(body.error()));
  auto cramped = take_named_bool(args, "cramped");
  if (!cramped) return std::unexpected(std::move(cramped.error()));
  // Two properties are set, one wrapped around the other: first the size, then the cramped flag.
  Content styled = content_styled_with_property(std::move(*body), equation_size_property(Size));
  // A given value wins over the function's default. script([x]) is cramped because Cramped is true
  // there, while script([x], cramped: false) is not; display works the other way round.
  styled = content_styled_with_property(std::move(styled), equation_cramped_property(cramped->value_or(Cramped)));
  return leftover_or(args, std::move(styled));
}

// Takes a function instead of a property value, so the property is built anew on each call and one
// handler body covers letter shape, weight and variant.
template <StyleProperty (*Property)()>
Result<ScriptValue> style_call(EngineContext&, const CallContext&, Arguments& args) {
  auto body = require_positional_content(args, "body");
  if (!body) return std::unexpected(std::move(body.error()));
  return leftover_or(args, content_styled_with_property(std::move(*body), Property()));
}

// upright and italic set the same property to opposite values, so they are two settings of one
// switch and not two independent styles.
StyleProperty upright_property() { return equation_italic_property(false); }
StyleProperty italic_property() { return equation_italic_property(true); }
// Bold is a property apart from the italic flag and the variant, so it can be combined with them
// by nesting, as in bold(italic(x)).
StyleProperty bold_property() { return equation_bold_property(true); }
// Turns a variant into a function without parameters, the form that style_call expects:
// variant_property<MathVariant::Bb> is the Property of kBb.
template <MathVariant V>
StyleProperty variant_property() { return equation_variant_property(V); }

// The LaTeX command names for the same styles. They are named arrays at namespace scope, so they
// last for the whole program, as the records that refer to them do.
constexpr std::array<std::string_view, 1> kDisplayKeys{"displaystyle"}, kInlineKeys{"textstyle"},
    kScriptKeys{"scriptstyle"}, kSscriptKeys{"scriptscriptstyle"}, kUprightKeys{"mathup"}, kItalicKeys{"mathit"},
    kBoldKeys{"mathbf"}, kSerifKeys{"mathrm"}, kSansKeys{"mathsf"}, kFrakKeys{"mathfrak"}, kMonoKeys{"mathtt"},
    kBbKeys{"mathbb"};
// The calligraphic style has two LaTeX names, hence the separate array of two.
constexpr std::array<std::string_view, 2> kCalKeys{"mathcal", "mathscr"};

// `false` here goes with size_params_uncramped; changing one without the other would make the
// published default differ from the applied one.
const NativeFunctionRecord kDisplay{size_call<MathSize::Display, false>, "display", "Display Size",
                                    "Forced display style in math.\n\nThis is the normal size for block equations.",
                                    kDisplayKeys, {}, size_params_uncramped};
const NativeFunctionRecord kInline{size_call<MathSize::Text, false>, "inline", "Inline Size",
                                   "Forced inline (text) style in math.\n\nThis is the normal size for inline equations.",
                                   kInlineKeys, {}, size_params_uncramped};
// From here to sscript the default is cramped, so `true` goes with size_params_cramped.
const NativeFunctionRecord kScript{size_call<MathSize::Script, true>, "script", "Script Size",
                                   "Forced script style in math.\n\nThis is the smaller size used in powers or sub- or "
                                   "superscripts.",
                                   kScriptKeys, {}, size_params_cramped};
const NativeFunctionRecord kSscript{size_call<MathSize::ScriptScript, true>, "sscript", "Script-Script Size",
                                    "Forced second script style in math.\n\nThis is the smallest size, used in second-level "
                                    "sub- and superscripts (script of the script).",
                                    kSscriptKeys, {}, size_params_cramped};
const NativeFunctionRecord kUpright{style_call<upright_property>, "upright", "Upright",
                                    "Upright (non-italic) font style in math."
                                    "\n\n```example\n$upright(A) != A$\n```", kUprightKeys, {}, style_params};
const NativeFunctionRecord kItalic{style_call<italic_property>, "italic", "Italic", "Italic font style in math.\n\n"
                                   "For roman letters and greek lowercase letters, this is already the default.",
                                   kItalicKeys, {}, style_params};
const NativeFunctionRecord kBold{style_call<bold_property>, "bold", "Bold", "Bold font style in math."
                                 "\n\n```example\n$bold(A) := B^+$\n```", kBoldKeys, {},
                                 style_params};
// Sets the serif variant explicitly. Although this is the default, the call still matters inside
// another variant, as in sans(serif(x)).
const NativeFunctionRecord kSerif{style_call<variant_property<MathVariant::Serif>>, "serif", "Serif",
                                  "Serif (roman) font style in math.\n\nThis is already the default.", kSerifKeys, {},
                                  style_params};
const NativeFunctionRecord kSans{style_call<variant_property<MathVariant::Sans>>, "sans", "Sans Serif",
                                 "Sans-serif font style in math."
                                 "\n\n```example\n$sans(A B C)$\n```", kSansKeys, {}, style_params};
const NativeFunctionRecord kCal{style_call<variant_property<MathVariant::Cal>>, "cal", "Calligraphic",
                                "Calligraphic font style in math."
                                "\n\n```example\nLet $cal(P)$ be the set of ...\n```", kCalKeys, {}, style_params};
const NativeFunctionRecord kFrak{style_call<variant_property<MathVariant::Frak>>, "frak", "Fraktur",
                                 "Fraktur font style in math."
                                 "\n\n```example\n$frak(P)$\n```", kFrakKeys, {}, style_params};
const NativeFunctionRecord kMono{style_call<variant_property<MathVariant::Mono>>, "mono", "Monospace",
                                 "Monospace font style in math."
                                 "\n\n```example\n$mono(x + y = z)$\n```", kMonoKeys, {}, style_params};
const NativeFunctionRecord kBb{style_call<variant_property<MathVariant::Bb>>, "bb", "Blackboard Bold",
                               "Blackboard bold (double-struck) font style in math.\n\nFor uppercase latin letters, "
                               "blackboard bold is additionally available through symbols of the form `NN` and `RR`.",
                               kBbKeys, {}, style_params};

}  // namespace

// Passes the address of each record, which is valid for the whole run because the records are
// namespace-scope constants. A new style needs its record added to this list, or its name is never
// bound. There is no once flag here, so calling it a single time is up to the caller.
void install_math_styles() {
  for (const NativeFunctionRecord* r : {&kDisplay, &kInline, &kScript, &kSscript, &kUpright, &kItalic, &kBold, &kSerif,
                                        &kSans, &kCal, &kFrak, &kMono, &kBb})
    install_library_definition(LibraryTarget::Math, r->name, {.function = r});
}

}  // namespace setmark
