// The named paper sizes of the page's `paper` argument.
#pragma once
#include <span>
#include <string_view>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"

namespace setmark {

struct Paper {
  std::string_view name;
  double width_mm;
  double height_mm;
};

// The 107 papers in their documented order.
std::span<const Paper> paper_table();
// Exact, case-sensitive match of a string value; anything else fails listing every name.
CastResult<const Paper*> cast_paper(const ScriptValue& v);
bool is_paper_name(const ScriptValue& v);
AcceptedInput describe_paper_input();

}  // namespace setmark
