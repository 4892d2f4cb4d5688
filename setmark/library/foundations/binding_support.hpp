// Shared steps of native call routines: take a parameter or return its diagnostics, and
// refuse arguments left after the last parameter. For use inside routine bodies only.
#pragma once
#include <utility>

#include "library/foundations/args.hpp"

// Binds `var` to the value of `expr` (a result), or returns its error from the routine.
#define SETMARK_TRY(var, expr)                                      \
  auto var##_r = (expr);                                            \
  if (!var##_r) return std::unexpected(std::move(var##_r.error())); \
  auto var = std::move(*var##_r)

// Returns the error of any argument the routine did not take (needs `args` in scope).
#define SETMARK_DONE()                                                               \
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left) \
  return std::unexpected(std::move(left.error()))
