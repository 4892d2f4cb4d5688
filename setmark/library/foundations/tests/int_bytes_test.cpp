/*
 * Checks integer, float and byte-string operations against fixed values: shifts, packing and
 * unpacking in both byte orders, and indexing and slicing. bytes_of() builds the raw strings used
 * as input and as expected output. Results that can fail are either dereferenced or compared by
 * error message. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "library/foundations/int_bytes.hpp"

using namespace setmark;

namespace {

// Appends one char at a time, so zero bytes are kept, and takes ints so that values above 127 can
// be written directly.
std::string bytes_of(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += char(b);
  return s;
}

TEST(IntNatives, Bits) {
  EXPECT_EQ(*int_bit_lshift(5, 2), 20);
  // Bit 63 is the sign bit, so the shifted 1 becomes the minimum; one step further is an error.
  EXPECT_EQ(*int_bit_lshift(1, 63), INT64_MIN);
  EXPECT_EQ(int_bit_lshift(1, 64).error().message.view(), "the result is too large");
  EXPECT_EQ(int_bit_rshift(-8, 1, false), -4);
  // A logical shift reads -8 as 2^64 - 8 and halves it to 2^63 - 4.
  EXPECT_EQ(int_bit_rshift(-8, 1, true), 9223372036854775804);
  // Shifting past the width leaves only the fill: sign bits give -1, zeros give 0.
  EXPECT_EQ(int_bit_rshift(-8, 100, false), -1);
  EXPECT_EQ(int_bit_rshift(-8, 100, true), 0);
  EXPECT_EQ(int_bit_not(0), -1);
  EXPECT_EQ(int_signum(-7), -1);
}

TEST(IntNatives, FromBytes) {
  struct C {
    std::string bytes;
    bool little, is_signed;
    std::int64_t expected;
  };
  // The sign comes from the top bit of the given bytes: 0, 128 is 0x8000 in little endian, so
  // -32768, but 0x0080 in big endian, so 128. Empty input gives 0.
  const C cases[] = {
      {"", true, true, 0},
      {"", false, false, 0},
      {bytes_of({255}), true, true, -1},
      {bytes_of({255}), true, false, 255},
      {bytes_of({0, 128}), true, true, -32768},
      {bytes_of({0, 128}), false, true, 128},
      {bytes_of({1, 0, 0, 0, 0, 0, 0, 0}), true, true, 1},
      {bytes_of({1, 0, 0, 0, 0, 0, 0, 0}), false, true, 72057594037927936},
      {bytes_of({254}), true, true, -2},
      {bytes_of({254}), false, false, 254},
  };
  for (const auto& c : cases) EXPECT_EQ(*int_from_bytes(Bytes(c.bytes), c.little, c.is_signed), c.expected);
  EXPECT_EQ(int_from_bytes(Bytes(std::string(9, 'a')), true, true).error().message.view(),
            "too many bytes to convert to a 64 bit number");
}

TEST(IntNatives, ToBytes) {
  struct C {
    std::int64_t v;
    bool little;
    std::uint64_t size;
    std::string expected;
  };
  // 10000 is 39 * 256 + 16. Beyond eight bytes the padding is zero even for -1, and in big endian
  // it comes first. Sizes that are too small keep the low bytes, so -2 becomes 254.
  const C cases[] = {
      {1, true, 8, bytes_of({1, 0, 0, 0, 0, 0, 0, 0})},
      {1, false, 8, bytes_of({0, 0, 0, 0, 0, 0, 0, 1})},
      {10000, true, 4, bytes_of({16, 39, 0, 0})},
      {10000, false, 4, bytes_of({0, 0, 39, 16})},
      {10000, true, 0, ""},
      {-1, true, 12, std::string(8, '\xff') + std::string(4, '\0')},
      {-1, false, 12, std::string(4, '\0') + std::string(8, '\xff')},
      {-2, true, 1, bytes_of({254})},
      {-2, false, 1, bytes_of({254})},
  };
  for (const auto& c : cases) EXPECT_EQ(int_to_bytes(c.v, c.little, c.size)->view(), c.expected);
  EXPECT_EQ(int_to_bytes(1, true, std::uint64_t(1) << 40).error().message.view(), "bytes are too large");
}

TEST(FloatBytes, Patterns) {
  EXPECT_EQ(float_to_bytes(1.0, true, 8)->view(), bytes_of({0, 0, 0, 0, 0, 0, 240, 63}));
  EXPECT_EQ(float_to_bytes(1.0, false, 8)->view(), bytes_of({63, 240, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(float_to_bytes(1.0, true, 4)->view(), bytes_of({0, 0, 128, 63}));
  EXPECT_EQ(float_to_bytes(1.0, true, 2).error().message.view(), "size must be either 4 or 8");
  EXPECT_EQ(*float_from_bytes(Bytes(bytes_of({0, 0, 0, 0, 0, 0, 240, 63})), true), 1.0);
  EXPECT_EQ(*float_from_bytes(Bytes(bytes_of({63, 240, 0, 0, 0, 0, 0, 0})), false), 1.0);
  // 1.5 as a four-byte float is 0x3FC00000, so the length of the input selects the precision.
  EXPECT_EQ(*float_from_bytes(Bytes(bytes_of({0, 0, 192, 63})), true), 1.5);
  EXPECT_EQ(float_from_bytes(Bytes(bytes_of({1, 2, 3})), true).error().message.view(),
            "bytes must have a length of 4 or 8");
}

TEST(BytesNatives, AtAndSlice) {
  Bytes b(bytes_of({10, 20, 30, 40}));
  // Negative indices count from the end, so -1 is index 3. Index 4 equals the length and needs a
  // default.
  EXPECT_EQ(bytes_at_impl(b, -1, std::nullopt)->as<std::int64_t>(), 40);
  EXPECT_EQ(bytes_at_impl(b, 4, std::nullopt).error().message.view(),
            "byte index out of bounds (index: 4, len: 4) and no default value was specified");
  EXPECT_EQ(bytes_at_impl(b, 4, ScriptValue(7))->as<std::int64_t>(), 7);
  // The last argument is a count: two bytes from index 1. An end before the start gives an empty
  // slice, but an end past the length fails.
  EXPECT_EQ(bytes_slice_impl(b, 1, std::nullopt, 2)->view(), bytes_of({20, 30}));
  EXPECT_EQ(bytes_slice_impl(b, 2, 1, std::nullopt)->size(), 0u);
  EXPECT_EQ(bytes_slice_impl(b, 1, 9, std::nullopt).error().message.view(),
            "byte index out of bounds (index: 9, len: 4)");
}

}  // namespace
