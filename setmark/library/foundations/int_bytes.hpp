// Integer bit operations, integer byte conversion and the bytes accessors.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>

#include "library/foundations/value.hpp"

namespace setmark {

inline std::int64_t int_signum(std::int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
inline std::int64_t int_bit_not(std::int64_t v) { return ~v; }
inline std::int64_t int_bit_and(std::int64_t a, std::int64_t b) { return a & b; }
inline std::int64_t int_bit_or(std::int64_t a, std::int64_t b) { return a | b; }
inline std::int64_t int_bit_xor(std::int64_t a, std::int64_t b) { return a ^ b; }
// Shifts past 63 fail with "the result is too large"; bits leaving the top are dropped.
std::expected<std::int64_t, HintedMessage> int_bit_lshift(std::int64_t v, std::uint32_t shift);
std::int64_t int_bit_rshift(std::int64_t v, std::uint32_t shift, bool logical);

// At most 8 bytes, read in the byte order, sign-extended when signed.
std::expected<std::int64_t, HintedMessage> int_from_bytes(const Bytes& bytes, bool little,
                                                          bool is_signed);
// The least significant min(size, 8) bytes, zero-padded without sign extension.
// Sizes past kMaxToBytesSize fail with "bytes are too large".
inline constexpr std::uint64_t kMaxToBytesSize = std::uint64_t(1) << 28;
std::expected<Bytes, HintedMessage> int_to_bytes(std::int64_t v, bool little, std::uint64_t size);

// The IEEE 754 pattern of a float: 8 bytes as they are, 4 bytes as a single-precision
// float widened exactly; other lengths fail with "bytes must have a length of 4 or 8".
std::expected<double, HintedMessage> float_from_bytes(const Bytes& bytes, bool little);
// Size 8 gives the 64-bit pattern, 4 the float rounded to single precision; other sizes
// fail with "size must be either 4 or 8".
std::expected<Bytes, HintedMessage> float_to_bytes(double v, bool little, std::uint32_t size);

// The byte at an index (negative from the end), the default, or the error.
ValueResult bytes_at_impl(const Bytes& b, std::int64_t index, std::optional<ScriptValue> dflt);
std::expected<Bytes, HintedMessage> bytes_slice_impl(const Bytes& b, std::int64_t start,
                                                     std::optional<std::int64_t> end,
                                                     std::optional<std::int64_t> count);

}  // namespace setmark
