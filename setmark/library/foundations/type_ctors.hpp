// The constructors of `version` and `type`, and the scope of `version` (its method `at`).
#pragma once
#include <cstdint>

#include "library/foundations/function_record.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// The component at `index` (negative: from the end); a component past the end is 0.
ValueResult version_at(const Version& v, std::int64_t index);

const NativeFunctionRecord& version_constructor_record();
const NativeFunctionRecord& type_constructor_record();
const Scope& version_type_scope();

// Attaches the constructors and the scope to the fixed type records, once.
void install_type_constructors();

}  // namespace setmark
