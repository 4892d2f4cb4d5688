// Shared helpers of the value tests.
#pragma once
#include <string>
#include <vector>

#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark::testing {

// Records every deprecation it receives.
struct RecordingSink : DeprecationSink {
  std::vector<std::string> messages;
  std::vector<std::vector<std::string>> hints;
  void emit(std::string_view m, std::span<const std::string_view> h) override {
    messages.emplace_back(m);
    hints.emplace_back(h.begin(), h.end());
  }
};

// The repr of a result, or "error: " and the message.
inline std::string show(const ValueResult& r) {
  if (!r) return "error: " + r.error().message.str();
  return repr_value(*r);
}

inline ScriptValue dec(std::string_view text) { return ScriptValue(*Decimal::parse(text)); }
inline ScriptValue date(int y, int m, int d) {
  return ScriptValue(*datetime_construct(y, m, d, std::nullopt, std::nullopt, std::nullopt));
}
inline ScriptValue time_of_day(int h, int m, int s) {
  return ScriptValue(*datetime_construct(std::nullopt, std::nullopt, std::nullopt, h, m, s));
}
inline ScriptValue hours(std::int64_t h) { return ScriptValue(*duration_from_parts(0, 0, h, 0, 0)); }

}  // namespace setmark::testing
