// The checks flow layout makes when it meets a place element: which combinations of
// alignment, floating and scope can be laid out.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"

namespace setmark {

struct PlacementError {
  std::string message;
  std::vector<std::string> hints;
};

// The place element's fields (own value, else the style chain, else the default) checked
// in the layout's order; none when the placement can be laid out.
std::optional<PlacementError> place_placement_error(const Content& place, const StyleCascade& styles);

}  // namespace setmark
