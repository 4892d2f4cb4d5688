// Stand-ins for catalogued functions and elements whose library is not built yet: they
// carry the catalogue's name and title, and calling one (or using an element in a set
// rule) fails with "`NAME` is not available yet: its library is not built". The library
// assembly binds a stand-in wherever no library installed the real record.
#pragma once
#include <string_view>

#include "library/foundations/function_record.hpp"

namespace setmark {

const NativeFunctionRecord* placeholder_function(std::string_view owner, std::string_view name);
const ElementRecord* placeholder_element(std::string_view owner, std::string_view name);
bool is_placeholder(const NativeFunctionRecord& record);
bool is_placeholder(const ElementRecord& record);
// The stand-in error at a span.
DiagnosticList not_available_error(Span span, std::string_view name);

}  // namespace setmark
