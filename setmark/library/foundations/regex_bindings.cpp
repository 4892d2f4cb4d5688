/*
 * Turns a string argument of a script call into a regex value. The function record ties
 * r_construct, which does the work, to params, which describes the argument. r_construct takes the
 * arguments apart, compiles the text and wraps the result, returning an error at the first step
 * that fails.
 */
#include "library/foundations/regex_bindings.hpp"

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/regex.hpp"

namespace setmark {

namespace {

Result<ScriptValue> r_construct(EngineContext&, const CallContext&, Arguments& args) {
  auto pattern = require_positional_spanned<cast_str>(args, "regex");
  if (!pattern) return std::unexpected(std::move(pattern.error()));
  // The pattern has already been taken out of args, so whatever remains is surplus. Checking
  // before compiling means that a call with both a surplus argument and a bad pattern reports the
  // surplus one.
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  auto re = compile_regex(pattern->value.view());
  // The engine's description becomes the message, with an empty hint list, and points at the
  // pattern argument.
  if (!re) return std::unexpected(hinted_message_to_error(pattern->span, HintedMessage{CowString(re.error()), {}}));
  return regex_value(std::move(*re));
}

ParameterList params() {
  return {param_positional(AcceptedInput::of_kind(ValueKind::Str), "regex",
                           "The regular expression as a string.\n\n"
                           "Escapes of the regular expression that are no string escapes, such as\n"
                           "`\\d`, can be written as they are. Those that are string escapes too must\n"
                           "be doubled: a literal backslash takes four backslashes in the string. The\n"
                           "text of a raw element avoids the doubling: `{regex(`\\d+\\.\\d+`.text)}`.")};
}

const NativeFunctionRecord kRegexConstruct{.call = &r_construct,
                                      .name = "regex",
                                      .title = "Construct",
                                      .docs = "Create a regular expression from a string.",
                                      .params = &params};

}  // namespace

const NativeFunctionRecord& regex_constructor_record() { return kRegexConstruct; }

}  // namespace setmark
