// Messages of failing foundation operations: string, byte and argument indexes, the
// decimal-float mix, unknown variables, constants and citations.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "library/foundations/value.hpp"

namespace setmark {

// Emits the deprecation when a string naming a type is compared with a type.
void string_type_comparison_warning(DeprecationSink& sink, std::string_view text);

std::string str_index_out_of_bounds_error(std::int64_t index, std::size_t len);
std::string str_index_error(std::int64_t index);
std::string str_index_no_default_error(std::int64_t index, std::size_t len);
HintedMessage decimal_float_mix_error();
std::string bytes_index_error(std::int64_t index, std::size_t len);
std::string bytes_index_no_default_error(std::int64_t index, std::size_t len);
HintedMessage unknown_variable_error(std::string_view name);
HintedMessage unknown_math_variable_error(std::string_view name, bool in_global_scope);
HintedMessage constant_mutation_error(std::string_view name);
HintedMessage citation_isolation_error();
std::string args_missing_key_error(const std::variant<std::int64_t, Str>& key);

}  // namespace setmark
