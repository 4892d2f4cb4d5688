// Shared helpers of the value tests.
#pragma once
#include <string>
#include <vector>

#include "library/foundations/casts.hpp"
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

// "ok", or the message of a failed cast.
template <class T>
std::string cast_outcome(const CastResult<T>& r) {
  return r ? "ok" : r.error().message.str();
}
// A string, an integer, a dictionary and an array value.
inline ScriptValue str_value(std::string_view t) { return ScriptValue(Str(t)); }
inline ScriptValue int_value(std::int64_t n) { return ScriptValue(n); }
inline ScriptValue dict_value(std::initializer_list<std::pair<std::string_view, ScriptValue>> entries) {
  Dictionary d;
  for (const auto& [k, v] : entries) d.insert(Str(k), v);
  return ScriptValue(std::move(d));
}
inline ScriptValue array_of(std::initializer_list<ScriptValue> items) {
  Array a;
  for (const auto& v : items) a.push_back(v);
  return ScriptValue(std::move(a));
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
