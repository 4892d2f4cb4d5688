// The variant of a symbol that a list of applied modifiers selects.
#pragma once
#include <optional>
#include <span>

#include "library/foundations/value.hpp"

namespace setmark {

// The variant with every applied name that has the most of them, then the fewest names,
// then comes first; none when no variant has every applied name.
std::optional<char32_t> symbol_best_variant(std::span<const SymbolVariant> list,
                                            std::span<const CowString> applied);

}  // namespace setmark
