// Values the foundations' tests build: arrays of integers (and the repr they are checked
// by) and labels.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "library/foundations/array.hpp"
#include "library/foundations/repr.hpp"
#include "utils/pico.hpp"

namespace setmark {

inline Array int_array(std::initializer_list<std::int64_t> xs) {
  Array a;
  for (auto x : xs) a.push_back(ScriptValue(x));
  return a;
}
inline std::string array_repr(const Array& a) { return repr_value(ScriptValue(a)); }

inline Label label_of(std::string_view name) { return Label{pico_str_intern(name)}; }

}  // namespace setmark
