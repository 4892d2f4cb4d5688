// The repr of every value kind: the text the language shows for a value as code.
#pragma once
#include <string>

#include "library/foundations/value.hpp"

namespace setmark {

// Containers show at most this many items or pairs.
inline constexpr std::size_t kReprMaxItems = 40;
// Deeper nesting is shown as "..".
inline constexpr std::size_t kReprMaxDepth = 256;

// One level of repr on this thread, counted across value and content reprs (which
// start each other again from the top): deeper than kReprMaxDepth is "..".
class ReprLevel {
 public:
  ReprLevel();
  ~ReprLevel();
  ReprLevel(const ReprLevel&) = delete;
  ReprLevel& operator=(const ReprLevel&) = delete;
  bool too_deep() const;
};

Str repr_script_value(const ScriptValue& v);
std::string repr_script_value_text(const ScriptValue& v);
// An element's repr from its fields: the name, then "(key: value, ...)".
std::string repr_named_fields(std::string_view name, const Dictionary& fields);

}  // namespace setmark
