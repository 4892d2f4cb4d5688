/*
 * Turns a `decimal(value)` call into a Decimal and registers that function as the constructor of
 * the decimal kind. install_decimal_bindings stores a getter for the record; a call through the
 * record reaches d_construct, which takes the argument, hands it to decimal_construct and passes
 * the resulting warnings on to the engine's sink.
 */
#include "library/foundations/decimal_bindings.hpp"

#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/construct.hpp"
#include "library/foundations/data_source.hpp"
#include "library/foundations/decimal.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/foundations/world_access.hpp"

namespace setmark {

namespace {

Result<ScriptValue> d_construct(EngineContext& engine, const CallContext&, Arguments& args) {
  auto value = require_positional_spanned<cast_any>(args, "value");
  if (!value) return std::unexpected(std::move(value.error()));
  // Runs after the value is taken, so whatever remains is surplus, and before the conversion, so a
  // stray argument is reported instead of a conversion error or warning.
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  // The argument's source file tells whether it was written as a float literal.
  std::optional<Source> source;
  // Only a float needs its source looked up; other kinds skip this and pass a null source.
  if (value->value.is<double>()) source = world_source_at(engine, value->span);
  DiagnosticList warnings;
  auto r = decimal_construct(value->value, value->span, source ? &*source : nullptr, warnings);
  // Warnings go out before the result is examined, so they reach the sink even when the conversion
  // fails; without a sink they are dropped.
  if (engine.sink)
    for (auto& w : warnings) engine.sink->add_warning(std::move(w));
  if (!r) return std::unexpected(std::move(r.error()));
  return ScriptValue(*r);
}

ParameterList params() {
  AcceptedInput k[] = {AcceptedInput::of_kind(ValueKind::Decimal), AcceptedInput::of_kind(ValueKind::Int),
                       AcceptedInput::of_kind(ValueKind::Bool), AcceptedInput::of_kind(ValueKind::Float),
                       AcceptedInput::of_kind(ValueKind::Str)};
  return {param_positional(accepted_union({k[0], k[1], k[2], k[3], k[4]}), "value",
                           "The value that should be converted to a decimal.")};
}

const NativeFunctionRecord kDecimalConstruct{.call = &d_construct,
                                      .name = "decimal",
                                      .title = "Construct",
                                      .docs = "Converts a value to a `decimal`.",
                                      .params = &params};

}  // namespace

const NativeFunctionRecord& decimal_constructor_record() { return kDecimalConstruct; }

void install_decimal_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_kind_type_parts(ValueKind::Decimal, KindTypeParts{nullptr, [] { return &decimal_constructor_record(); }});
  });
}

}  // namespace setmark
