// Lookup instances of settable fields: the element, the field id, the value type, the
// shape of the lookup and the default, fixed once per field.
#pragma once
#include "library/foundations/cascade.hpp"

namespace setmark {

// By value: an owned copy; the default is made at every miss.
template <class T>
struct FieldByValue {
  const ElementRecord& (*element)();
  std::uint8_t field;
  T (*make_default)();
  T get(const StyleCascade& chain, const std::optional<T>& own = std::nullopt) const {
    return style_get<T>(chain, element(), field, own, make_default);
  }
};

// By reference: borrowed from the own value, the style list or the field's
// process-wide default, built once.
template <class T>
struct FieldByRef {
  const ElementRecord& (*element)();
  std::uint8_t field;
  DefaultSlot<T> slot;
  const T& get(const StyleCascade& chain, const std::optional<T>& own = std::nullopt) const {
    return cascade_lookup<T>(chain, element(), field, own, slot);
  }
};

}  // namespace setmark
