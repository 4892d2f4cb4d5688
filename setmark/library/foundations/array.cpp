/*
 * Implements array access, editing and building on top of one index rule and one memory limit.
 * Signed script indices go through resolve_array_index first, and the operations then work with
 * the plain position it returns. Operations that can enlarge an array or build one from a computed
 * count test the budget before they allocate, so a refused request leaves its input unchanged.
 * Reads return copies, whereas the _mut functions return pointers into the array, which are good
 * only until a change moves or removes the item.
 */
#include "library/foundations/array.hpp"

#include <fmt/format.h>

#include "library/foundations/ops.hpp"
#include "utils/memory_budget.hpp"

namespace setmark {

bool array_fits_budget(std::uint64_t count) { return fits_memory_budget(count, sizeof(ScriptValue)); }

// For length 3, -1 gives 2, -3 gives 0 and -4 gives nothing; 3 is accepted only with end_ok.
std::optional<std::size_t> resolve_array_index(std::int64_t index, std::size_t len, bool end_ok) {
  std::int64_t pos = index;
  if (index < 0) {
    if (len > std::size_t(INT64_MAX)) return std::nullopt;
    if (__builtin_add_overflow(index, std::int64_t(len), &pos)) return std::nullopt;
    if (pos < 0) return std::nullopt;
  }
  auto p = std::uint64_t(pos);
  if (p < len || (end_ok && p == len)) return std::size_t(p);
  return std::nullopt;
}

std::string array_index_error(std::int64_t index, std::size_t len) {
  return fmt::format("array index out of bounds (index: {}, len: {})", index, len);
}
std::string array_index_no_default_error(std::int64_t index, std::size_t len) {
  return fmt::format(
      "array index out of bounds (index: {}, len: {}) and no default value was specified", index,
      len);
}

OpResult<ScriptValue> array_at(const Array& a, std::int64_t index,
                               std::optional<ScriptValue> dflt) {
  if (auto p = resolve_array_index(index, a.size(), false)) return a[*p];
  if (dflt) return std::move(*dflt);
  return value_error(array_index_no_default_error(index, a.size()));
}

OpResult<ScriptValue*> array_at_mut(Array& a, std::int64_t index) {
  auto p = resolve_array_index(index, a.size(), false);
  if (!p) return value_error(array_index_error(index, a.size()));
  return &a.at_mut(*p);
}
OpResult<ScriptValue*> array_first_mut(Array& a) {
  if (a.empty()) return value_error(kArrayEmpty);
  return &a.at_mut(0);
}
OpResult<ScriptValue*> array_last_mut(Array& a) {
  if (a.empty()) return value_error(kArrayEmpty);
  return &a.at_mut(a.size() - 1);
}
OpResult<ScriptValue> array_first(const Array& a) {
  if (a.empty()) return value_error(kArrayEmpty);
  return a.front();
}
OpResult<ScriptValue> array_last(const Array& a) {
  if (a.empty()) return value_error(kArrayEmpty);
  return a.back();
}

OpResult<void> array_push(Array& a, ScriptValue v) {
  if (!array_fits_budget(std::uint64_t(a.size()) + 1)) return value_error(kArrayTooLarge);
  if (a.size() == a.capacity()) {
    std::size_t most = memory_budget() / sizeof(ScriptValue);
    // A full buffer doubles, so repeated pushes rarely reallocate: capacity goes from 0 to 4, then
    // to 8 and 16. The clamp below stops the doubling at the number of items the budget can hold.
    std::size_t want = a.size() < 4 ? 4 : 2 * a.size();
    a.reserve(want < most ? want : most);
  }
  a.push_back(std::move(v));
  return {};
}

OpResult<ScriptValue> array_pop(Array& a) {
  if (a.empty()) return value_error(kArrayEmpty);
  // The value is moved out first, because pop_back destroys the slot.
  ScriptValue last = std::move(a.at_mut(a.size() - 1));
  a.pop_back();
  return last;
}

OpResult<void> array_insert(Array& a, std::int64_t index, ScriptValue v) {
  // The end position is allowed here, so index 3 of a 3-item array appends, while -1 resolves to 2
  // and inserts before the last item.
  auto p = resolve_array_index(index, a.size(), true);
  if (!p) return value_error(array_index_error(index, a.size()));
  if (!array_fits_budget(std::uint64_t(a.size()) + 1)) return value_error(kArrayTooLarge);
  a.insert(*p, std::move(v));
  return {};
}

OpResult<ScriptValue> array_remove(Array& a, std::int64_t index,
                                   std::optional<ScriptValue> dflt) {
  auto p = resolve_array_index(index, a.size(), false);
  if (!p) {
    // The default stands in for the missing item, and the array stays as it was.
    if (dflt) return std::move(*dflt);
    return value_error(array_index_no_default_error(index, a.size()));
  }
  ScriptValue item = std::move(a.at_mut(*p));
  a.erase(*p);
  return item;
}

// An explicit end takes precedence over count, and with neither the slice runs to the last item.
// For length 5, start -3 and count 2 give the end value -1; these resolve to 2 and 4, so items 2
// and 3 are copied.
OpResult<Array> array_slice(const Array& a, std::int64_t start, std::optional<std::int64_t> end,
                            std::optional<std::int64_t> count) {
  std::size_t n = a.size();
  auto s = resolve_array_index(start, n, true);
  if (!s) return value_error(array_index_error(start, n));
  std::int64_t end_value = std::int64_t(n);
  if (end) {
    end_value = *end;
  } else if (count) {
    // The sum is formed before a negative start is resolved; past the range it is out
    // of bounds anyway, so saturate.
    if (__builtin_add_overflow(start, *count, &end_value))
      end_value = *count > 0 ? INT64_MAX : INT64_MIN;
  }
  auto e = resolve_array_index(end_value, n, true);
  if (!e) return value_error(array_index_error(end_value, n));
  // An end before the start yields an empty slice; without this clamp the unsigned subtraction
  // below would wrap around.
  std::size_t stop = *e < *s ? *s : *e;
  return array_from_slice(a.as_span().subspan(*s, stop - *s));
}

OpResult<Array> array_range(std::int64_t start, std::int64_t end, std::int64_t step) {
  if (step == 0) return value_error("number must not be zero");
  auto sign = [](std::int64_t x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); };
  // Item count, computed without overflow in 128 bits.
  __int128 span = __int128(end) - __int128(start);
  int span_sign = span > 0 ? 1 : (span < 0 ? -1 : 0);
  // Covers a step pointing away from end and also start equal to end, where the span's sign is 0
  // and cannot match a nonzero step.
  if (span_sign != sign(step)) return Array{};
  __int128 mag = span < 0 ? -span : span;
  // Widened before negating, since the negative of INT64_MIN does not fit in 64 bits.
  __int128 st = step < 0 ? -__int128(step) : __int128(step);
  // Division rounded up, so a partial last step still counts. From 0 to 10 by 3 this is (10 + 2) /
  // 3 = 4 items: 0, 3, 6, 9. From 5 to 0 by -2 it is (5 + 1) / 2 = 3 items: 5, 3, 1.
  __int128 count = (mag + st - 1) / st;
  // The 64-bit limit is tested first, because the cast for the budget check would otherwise cut
  // off high bits.
  if (count > __int128(UINT64_MAX) || !array_fits_budget(std::uint64_t(count))) return value_error(kArrayTooLarge);
  Array out;
  out.reserve(std::size_t(count));
  // The counter is 128 bits wide because the step after the last item may leave the 64-bit range.
  // The values pushed lie between start and end, so narrowing them loses nothing.
  __int128 c = start;
  for (__int128 i = 0; i < count; ++i, c += step) out.push_back(ScriptValue(std::int64_t(c)));
  return out;
}

OpResult<Array> array_repeat(const Array& a, std::uint64_t n) {
  std::uint64_t total = 0;
  // The product is checked for overflow, as a wrapped total could look small enough for the
  // budget.
  if (__builtin_mul_overflow(std::uint64_t(a.size()), n, &total) || !array_fits_budget(total))
    return value_error(fmt::format("cannot repeat this array {} times", n));
  Array out;
  out.reserve(std::size_t(total));
  // An empty array passes the budget check for any n, so the emptiness test keeps a huge n from
  // spinning through rounds that add nothing.
  for (std::uint64_t k = 0; k < n && !a.empty(); ++k)
    for (const auto& item : a) out.push_back(item);
  return out;
}

Array array_from_slice(std::span<const ScriptValue> items) {
  Array out;
  out.reserve(items.size());
  for (const auto& v : items) out.push_back(v);
  return out;
}

}  // namespace setmark
