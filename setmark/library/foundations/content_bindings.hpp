// The methods of the language type `content`: func, has, at, fields, location.
#pragma once
#include "library/foundations/content.hpp"
#include "library/foundations/scope.hpp"

namespace setmark {

const Scope& define_content_type_scope();
const NativeFunctionRecord* content_method_record(std::string_view name);

}  // namespace setmark
