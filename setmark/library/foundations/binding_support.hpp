// Shared steps of native call routines: take a parameter or return its diagnostics, and
// refuse arguments left after the last parameter (the macros, for use inside routine
// bodies only); what the routines return, and the records that name them.
#pragma once
#include <utility>

#include "library/foundations/args.hpp"
#include "library/foundations/function_record.hpp"

// Binds `var` to the value of `expr` (a result), or returns its error from the routine.
#define SETMARK_TRY(var, expr)                                      \
  auto var##_r = (expr);                                            \
  if (!var##_r) return std::unexpected(std::move(var##_r.error())); \
  auto var = std::move(*var##_r)

// Returns the error of any argument the routine did not take (needs `args` in scope).
#define SETMARK_DONE()                                                               \
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left) \
  return std::unexpected(std::move(left.error()))

namespace setmark {

// What a native call routine returns.
using RoutineResult = Result<ScriptValue>;

// The record of a native function: its routine, name, title, docs and the maker of its
// parameter list.
constexpr NativeFunctionRecord native_record(NativeCallRoutine call, std::string_view name, std::string_view title,
                                             std::string_view docs, ParameterList (*params)()) {
  return NativeFunctionRecord{.call = call, .name = name, .title = title, .docs = docs, .params = params};
}

}  // namespace setmark
