/*
 * Exposes `numbering` to scripts as a native function. A call takes the numbering from the
 * arguments first, then the numbers, rejects whatever is left and hands the rest to
 * `numbering_apply`. The record at the end ties the routine to its name, documentation and
 * parameter list.
 */
#include "library/model/numbering_bindings.hpp"

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/numbering.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/layout/cast_layout.hpp"

namespace setmark {

namespace {

// Checks the value through `cast_numbering`, then returns it to a plain script value, because the
// argument helper and `numbering_apply` work with a ScriptValue. The cast yields a string or a
// function, so the second line can take the function directly.
CastResult<ScriptValue> cast_numbering_value(ScriptValue v) {
  auto n = cast_numbering(std::move(v));
  if (!n) return std::unexpected(std::move(n.error()));
  if (auto* s = std::get_if<Str>(&*n)) return ScriptValue(std::move(*s));
  return ScriptValue(std::get<Function>(std::move(*n)));
}

Result<ScriptValue> numbering_native(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  // Read up front, before the argument helpers start taking items out of `args`.
  Span span = args.span;
  // Must come before the numbers: `take_all_positional` consumes all the positional arguments that
  // remain, and the numbering would be read as a number.
  auto numbering = require_positional<&cast_numbering_value>(args, "numbering");
  if (!numbering) return std::unexpected(std::move(numbering.error()));
  auto numbers = take_all_positional<&cast_u64>(args);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  // With the positionals gone, this catches leftovers such as an unknown named argument.
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  // With no numbers given, `numbers` is simply empty and the call still goes ahead.
  return numbering_apply(*numbering, engine, ctx, *numbers, span);
}

// Describes the parameters in the order in which the routine takes them. The variadic one is
// declared as any integer; the narrower range comes from `cast_u64` during the call, so the two
// have to be kept in step.
ParameterList numbering_params() {
  return {param_positional(accepted_union({AcceptedInput::of_kind(ValueKind::Str), AcceptedInput::of_kind(ValueKind::Function)}),
                           "numbering",
                           "Defines how the numbering works.\n\nCounting symbols are `1`, `a`, `A`, `i`, `I`, `α`, `Α`, "
                           "`*`, `א`, `一`, `壹`, `あ`, `い`, `ア`, `イ`, `ㄱ`, `가`, `١`, `۱`, `१`, `১`, `ক`, `①` and `⓵`. "
                           "They are replaced by the number in the sequence, preserving the original case.\n\n"
                           "Alternatively, a function that receives the numbers and returns any value."),
          param_variadic(AcceptedInput::of_kind(ValueKind::Int), "numbers",
                         "The numbers to apply the numbering to. Must be non-negative.")};
}

constexpr std::string_view kNumberingDocs =
    "Applies a numbering to a sequence of numbers.\n\nA numbering defines how a sequence of numbers should be "
    "displayed as content. It is defined either through a pattern string or an arbitrary function.\n\n"
    "A numbering pattern consists of counting symbols, for which the actual number is substituted, their "
    "prefixes, and one suffix. The prefixes and the suffix are repeated as-is.\n\n```example\n"
    "#numbering(\"1.1)\", 1, 2, 3) \\\n#numbering(\"1.a.i\", 1, 2) \\\n#numbering(\"I – 1\", 12, 2)\n```";

const NativeFunctionRecord kNumbering{numbering_native, "numbering", "Numbering", kNumberingDocs, {}, {},
                                      numbering_params, nullptr, false};

}  // namespace

const NativeFunctionRecord& numbering_record() { return kNumbering; }

}  // namespace setmark
