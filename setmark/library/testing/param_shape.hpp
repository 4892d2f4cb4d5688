// A parameter list in short: name:flags for every parameter, flags in the order p n v r s
// (positional, named, variadic, required, settable).
#pragma once
#include <string>

#include "library/foundations/function_record.hpp"

namespace setmark::testing {

inline std::string param_shape(const ParameterList& list) {
  std::string out;
  for (const auto& p : list) {
    if (!out.empty()) out += ' ';
    out += std::string(p.name) + ":" + (p.positional ? "p" : "") + (p.named ? "n" : "") + (p.variadic ? "v" : "") +
           (p.required ? "r" : "") + (p.settable ? "s" : "");
  }
  return out;
}

}  // namespace setmark::testing
