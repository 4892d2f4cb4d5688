// The error of a failed value operation: its message, without hints.
#pragma once
#include <expected>
#include <string_view>

#include "utils/diag.hpp"

namespace setmark {

inline std::unexpected<HintedMessage> value_error(std::string_view message) {
  return std::unexpected(HintedMessage{CowString(message), {}});
}

}  // namespace setmark
