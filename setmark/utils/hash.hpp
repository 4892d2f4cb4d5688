// The feed rules by which values enter a Hasher128, and the digests built on them.
// Engine types add their own `feed(Hasher128&, const T&)` overloads next to the type.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "utils/cow_string.hpp"
#include "utils/cow_vec.hpp"
#include "utils/hash_cell.hpp"
#include "utils/siphash.hpp"
#include "utils/span.hpp"

namespace setmark {

// Integers at their own width, little-endian; booleans as one byte.
inline void feed(Hasher128& h, bool v) { h.write_bool(v); }
inline void feed(Hasher128& h, std::uint8_t v) { h.write_u8(v); }
inline void feed(Hasher128& h, std::uint16_t v) { h.write_u16(v); }
inline void feed(Hasher128& h, std::uint32_t v) { h.write_u32(v); }
inline void feed(Hasher128& h, char32_t v) { h.write_u32(std::uint32_t(v)); }
inline void feed(Hasher128& h, std::uint64_t v) { h.write_u64(v); }
inline void feed(Hasher128& h, std::int64_t v) { h.write_i64(v); }
inline void feed(Hasher128& h, u128 v) { h.write_u128(v); }
// Floats by their bit pattern: 0.0 and -0.0 differ.
inline void feed(Hasher128& h, double v) { h.write_f64(v); }
// Strings: their bytes, then 0xFF.
inline void feed(Hasher128& h, std::string_view v) { h.write_str(v); }
inline void feed(Hasher128& h, const CowString& v) { h.write_str(v.view()); }
inline void feed(Hasher128& h, Span v) { h.write_u64(v.raw()); }
// Optional values: a presence word, then the value.
template <class T>
void feed(Hasher128& h, const std::optional<T>& v) {
  h.write_presence(v.has_value());
  if (v) feed(h, *v);
}
// Sequences: the count, then each element.
template <class T>
void feed(Hasher128& h, const CowVec<T>& v) {
  h.write_length_prefix(v.size());
  for (const T& x : v) feed(h, x);
}
// Small enumerations are kinds: a 64-bit word with their index.
template <class E>
  requires std::is_enum_v<E>
void feed(Hasher128& h, E v) {
  h.write_kind(std::int64_t(v));
}

// The digest of a value on a fresh hasher.
template <class T>
u128 hash128(const T& value) {
  Hasher128 h;
  feed(h, value);
  return h.finish();
}

// The cached hash of a record: the record type's identity word, then its fields.
template <class F>
u128 cached_hash128(HashCell& cell, std::uint64_t type_identity, F&& feed_fields) {
  return cell.get_or_compute([&] {
    Hasher128 h;
    h.write_u64(type_identity);
    feed_fields(h);
    return h.finish();
  });
}

}  // namespace setmark
