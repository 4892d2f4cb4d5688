// Rounding of floats and integers to a number of decimal digits.
#pragma once
#include <cstdint>
#include <optional>

namespace setmark {

double round_to_digits(double x, std::int16_t digits);
std::optional<std::int64_t> round_int_to_digits(std::int64_t value, std::int16_t digits);

}  // namespace setmark
