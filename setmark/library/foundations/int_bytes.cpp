/*
 * Implements the arithmetic behind the int and float methods and the bytes accessors: shifts,
 * conversion between numbers and byte strings, and indexed access. Failures come back as messages,
 * to which the int and float bindings add the call's span. Int conversions go through a fixed
 * eight-byte buffer and float conversions through a bit pattern, while the two accessors share
 * resolve for negative indices.
 */
#include "library/foundations/int_bytes.hpp"

#include <bit>

#include <fmt/format.h>

#include <cstring>

namespace setmark {

namespace {
}  // namespace

std::expected<std::int64_t, HintedMessage> int_bit_lshift(std::int64_t v, std::uint32_t shift) {
  if (shift > 63) return value_error("the result is too large");
  // Shifting as unsigned lets bits move through the sign position: 1 shifted by 63 gives the
  // smallest int.
  return std::int64_t(std::uint64_t(v) << shift);
}

std::int64_t int_bit_rshift(std::int64_t v, std::uint32_t shift, bool logical) {
  // Shifting a 64-bit value by 64 or more is undefined, so both forms cap it: the logical one
  // yields 0, the arithmetic one shifts by 63 and leaves 0 or -1.
  if (logical) return shift >= 64 ? 0 : std::int64_t(std::uint64_t(v) >> shift);
  return v >> (shift > 63 ? 63 : shift);
}

std::expected<std::int64_t, HintedMessage> int_from_bytes(const Bytes& bytes, bool little,
                                                          bool is_signed) {
  std::string_view b = bytes.view();
  std::size_t n = b.size();
  if (n == 0) return 0;
  if (n > 8) return value_error("too many bytes to convert to a 64 bit number");
  // The input sits at the low-order end of the buffer in its own order: the front for
  // little-endian, the back for big-endian. The other bytes stay zero unless a set top bit calls
  // for 0xFF, so big-endian FF FE gives -2 when signed and 65534 otherwise.
  unsigned char buf[8] = {};
  if (little) std::memcpy(buf, b.data(), n);
  else std::memcpy(buf + 8 - n, b.data(), n);
  unsigned char top = static_cast<unsigned char>(little ? b[n - 1] : b[0]);
  if (is_signed && (top & 0x80)) {
    if (little) std::memset(buf + n, 0xFF, 8 - n);
    else std::memset(buf, 0xFF, 8 - n);
  }
  std::uint64_t u = 0;
  for (int i = 0; i < 8; ++i) {
    int k = little ? 7 - i : i;
    u = (u << 8) | buf[k];
  }
  return std::int64_t(u);
}

std::expected<Bytes, HintedMessage> int_to_bytes(std::int64_t v, bool little, std::uint64_t size) {
  if (size > kMaxToBytesSize) return value_error("bytes are too large");
  unsigned char form[8];
  auto u = std::uint64_t(v);
  for (int i = 0; i < 8; ++i) {
    unsigned char byte = static_cast<unsigned char>(u >> (8 * i));
    form[little ? i : 7 - i] = byte;
  }
  // Zero bytes fill what the eight cannot cover, at the high-order end. Big-endian 258 at size 4
  // gives 00 00 01 02, and at size 1 just 02.
  std::string out(std::size_t(size), '\0');
  std::size_t k = size < 8 ? std::size_t(size) : 8;
  if (little) std::memcpy(out.data(), form, k);
  else std::memcpy(out.data() + (size - k), form + (8 - k), k);
  return Bytes(std::move(out));
}

namespace {
// Accepts len itself, since a slice may end there: at length 5, index -1 gives 4, 5 gives 5, and
// -6 or 6 gives none.
std::optional<std::size_t> resolve(std::int64_t index, std::size_t len) {
  std::int64_t i = index;
  if (i < 0 && __builtin_add_overflow(i, std::int64_t(len), &i)) return std::nullopt;
  if (i < 0 || i > std::int64_t(len)) return std::nullopt;
  return std::size_t(i);
}
}  // namespace

ValueResult bytes_at_impl(const Bytes& b, std::int64_t index, std::optional<ScriptValue> dflt) {
  auto i = resolve(index, b.size());
  if (i && *i < b.size()) return ScriptValue(std::int64_t(static_cast<unsigned char>(b.view()[*i])));
  if (dflt) return *dflt;
  return value_error(fmt::format(
      "byte index out of bounds (index: {}, len: {}) and no default value was specified", index,
      b.size()));
}

std::expected<Bytes, HintedMessage> bytes_slice_impl(const Bytes& b, std::int64_t start,
                                                     std::optional<std::int64_t> end,
                                                     std::optional<std::int64_t> count) {
  auto oob = [&](std::int64_t index) {
    return value_error(fmt::format("byte index out of bounds (index: {}, len: {})", index, b.size()));
  };
  auto s = resolve(start, b.size());
  if (!s) return oob(start);
  // An explicit end wins over count, and with neither the slice runs to the last byte. An end
  // before the start gives empty bytes, not an error.
  std::int64_t e_index = std::int64_t(b.size());
  if (end) e_index = *end;
  else if (count && __builtin_add_overflow(start, *count, &e_index)) return oob(start);
  auto e = resolve(e_index, b.size());
  if (!e) return oob(e_index);
  if (*e < *s) return Bytes(std::string());
  return Bytes(std::string(b.view().substr(*s, *e - *s)));
}

namespace {
// The bytes of an unsigned pattern of `size` bytes in the chosen order, and back.
std::string pattern_bytes(std::uint64_t bits, std::size_t size, bool little) {
  // Step i writes the byte of weight 256^i, so 0x1234 at size 2 becomes 34 12 in little-endian
  // order and 12 34 in big-endian.
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[little ? i : size - 1 - i] = char((bits >> (8 * i)) & 0xFF);
  return out;
}
std::uint64_t pattern_bits(std::string_view bytes, bool little) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bits |= std::uint64_t(std::uint8_t(bytes[little ? i : bytes.size() - 1 - i])) << (8 * i);
  return bits;
}
}  // namespace

std::expected<double, HintedMessage> float_from_bytes(const Bytes& bytes, bool little) {
  std::uint64_t bits = pattern_bits(bytes.view(), little);
  if (bytes.size() == 8) return std::bit_cast<double>(bits);
  if (bytes.size() == 4) return double(std::bit_cast<float>(std::uint32_t(bits)));
  return std::unexpected(HintedMessage{CowString("bytes must have a length of 4 or 8"), {}});
}

std::expected<Bytes, HintedMessage> float_to_bytes(double v, bool little, std::uint32_t size) {
  if (size == 8) return Bytes(pattern_bytes(std::bit_cast<std::uint64_t>(v), 8, little));
  if (size == 4) return Bytes(pattern_bytes(std::bit_cast<std::uint32_t>(float(v)), 4, little));
  return std::unexpected(HintedMessage{CowString("size must be either 4 or 8"), {}});
}

}  // namespace setmark
