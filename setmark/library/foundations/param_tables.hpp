// The published parameter lists and return descriptions of catalogued functions and
// elements, by the catalogue's owner and name. The libraries that build these records
// use them as their records' parameter initialisers; the stand-ins carry them until then.
#pragma once
#include <optional>
#include <string_view>

#include "library/foundations/function_record.hpp"

namespace setmark {

// The parameter list of a catalogued function or element, or nothing when it is not
// described here.
std::optional<ParameterList> function_params(std::string_view owner, std::string_view name);
std::optional<ParameterList> element_params(std::string_view owner, std::string_view name);
// The list written here for an element, or nothing when its element table gives it.
std::optional<ParameterList> listed_element_params(std::string_view owner, std::string_view name);
// Accepted inputs that several lists share: label, function, location or selector (a
// locatable target); content, function, none or auto (a supplement).
AcceptedInput model_locatable_input();
AcceptedInput model_supplement_input();
// The description of a function's return value, or nothing.
std::optional<AcceptedInput> function_returns(std::string_view owner, std::string_view name);

}  // namespace setmark
