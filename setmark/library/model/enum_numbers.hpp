// The numbers a numbered list gives its items: the start (auto: 1, or the count of
// children when reversed), an item's own number resetting the running count, then up by
// one, or down when reversed (never below 0).
#pragma once
#include <cstdint>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"

namespace setmark {

std::vector<std::uint64_t> enum_item_numbers(const Content& list, const StyleCascade& styles);

}  // namespace setmark
