// The bracket format-description language of date-time display.
#pragma once
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/time.hpp"
#include "utils/diag.hpp"

namespace setmark {

struct FormatItem {
  enum class Kind : std::uint8_t { Literal, Component, Optional, First };
  Kind kind = Kind::Literal;
  std::string text;  // literal bytes, or the component's name
  std::vector<std::pair<std::string, std::string>> modifiers;
  std::vector<std::vector<FormatItem>> nested;  // one list for optional, several for first
};

struct DatetimePattern {
  std::string text;
  std::vector<FormatItem> items;
};

// Parses a pattern such as "[year]-[month repr:short]"; errors name a byte index.
std::expected<DatetimePattern, HintedMessage> parse_datetime_format(std::string_view text);
// Writes the date-time by the pattern, or by its form's default format when none is given.
std::expected<std::string, HintedMessage> format_datetime(const Datetime& d,
                                                          const DatetimePattern* pattern);

}  // namespace setmark
