// Folds of element fields through the style cascade: every matching value, innermost
// first, combined with the fold of everything further out (the default outermost), so
// combine(A, combine(B, combine(C, default))). The combine steps of plain value kinds
// are here; those of strokes, sides and cells belong with their types.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "library/foundations/cascade.hpp"

namespace setmark {

// Folds the values `walk` yields; `combine(inner, outer)` returns the combination.
template <class T, class Combine, class D>
T style_fold(StyleFoldIter<T> walk, Combine&& combine, D&& make_default) {
  std::vector<const T*> found;
  while (const T* v = walk.next()) found.push_back(v);
  T folded = make_default();
  for (auto it = found.rbegin(); it != found.rend(); ++it) folded = combine(**it, std::move(folded));
  return folded;
}

template <class T, class Combine, class D>
T style_fold(const StyleCascade& chain, const ElementRecord& element, std::uint8_t field,
             const std::optional<T>& own, Combine&& combine, D&& make_default) {
  return style_fold(StyleFoldIter<T>(chain, element, field, own ? &*own : nullptr),
                    std::forward<Combine>(combine), std::forward<D>(make_default));
}

// Text size: the inner em part scales the outer size; a NaN counts as 0.
Length fold_text_size(const Length& inner, const Length& outer);

// Counts (depths, weight deltas): the sum, wrapping.
inline std::int64_t fold_count_sum(std::int64_t inner, std::int64_t outer) {
  return std::int64_t(std::uint64_t(inner) + std::uint64_t(outer));
}
// Toggles: exclusive or.
inline bool fold_toggle(bool inner, bool outer) { return inner != outer; }

// Lists: the outer items first, then the inner ones.
template <class List>
List fold_concat(const List& inner, List outer) {
  for (const auto& item : inner) outer.push_back(item);
  return outer;
}

// Part by part (sides, corners, costs): the inner part when set, else the outer one.
template <class T, std::size_t N>
std::array<std::optional<T>, N> fold_parts(const std::array<std::optional<T>, N>& inner,
                                           std::array<std::optional<T>, N> outer) {
  for (std::size_t i = 0; i < N; ++i)
    if (inner[i]) outer[i] = inner[i];
  return outer;
}

}  // namespace setmark
