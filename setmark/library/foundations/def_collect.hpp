// Collection and conversion steps that library operations share: the failing
// collection (the first failing item decides), font features, bytes from integers,
// dictionary keys left over, gradient stops of sharp and repeated gradients, plug-in
// argument lengths and spaced letters.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/foundations/casts.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// Casts every item of an array taken over (moved out when unshared, else copied) with
// `cast_item`; the first failure is returned unchanged and ends the walk.
template <class T, class F>
CastResult<std::vector<T>> collect_failing(Array items, F&& cast_item) {
  std::vector<T> out;
  if (items.empty()) return out;
  out.reserve(std::max<std::size_t>(4, items.size()));
  if (items.is_unique()) {
    for (ScriptValue& v : items.as_mut_span()) {
      auto r = cast_item(std::move(v));
      if (!r) return std::unexpected(std::move(r.error()));
      out.push_back(std::move(*r));
    }
  } else {
    for (const ScriptValue& v : items) {
      auto r = cast_item(ScriptValue(v));
      if (!r) return std::unexpected(std::move(r.error()));
      out.push_back(std::move(*r));
    }
  }
  return out;
}

// An OpenType tag from a feature name: the first byte most significant, short names
// filled with spaces, bytes after the fourth ignored; the empty name gives 0.
std::uint32_t font_feature_tag(std::string_view name);
using FontFeature = std::pair<std::uint32_t, std::uint32_t>;
// An array of names (each switched on with 1), in order.
CastResult<std::vector<FontFeature>> collect_font_features_from_array(Array items);
// A dictionary from names to unsigned 32-bit values, in insertion order; the value is
// cast before the key gives its tag.
CastResult<std::vector<FontFeature>> collect_font_features_from_dict(const Dictionary& d);

// The items of the bytes constructor's array, read in place: integers 0 to 255.
CastResult<std::string> collect_bytes_from_ints(const Array& items);
// The integers of a stylistic-set array (their range is the caller's check).
CastResult<std::vector<std::int64_t>> collect_stylistic_set(Array items);

// The keys of the entries left after a cast took the keys it knows, in entry order.
std::vector<std::string_view> collect_dict_keys(const Dictionary& rest);

// The byte length of every argument as a 32-bit plug-in integer (the low 32 bits).
std::vector<std::uint32_t> plugin_argument_lengths(std::span<const Bytes> args);

// "abc" becomes "a b c".
std::string spaced_letters(std::string_view name);

}  // namespace setmark
