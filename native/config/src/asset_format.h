// Layout of an asset table blob, shared by the packer and the reader.
// Little-endian throughout; every offset is from the start of the blob.
//
//   header      magic "PLASSET1", u64 hash key, u32 entry count, u32 bucket count,
//               u64 entries offset, u64 displacements offset,
//               u64 policy offset, u64 policy size, u64 blob size
//   entries     per slot: u64 key offset, u64 key length, u64 data offset, u64 data length
//   displacements  per bucket: u32 d1, u32 d2
//   policy      u32 count, count × text; u32 page count, per page: text key,
//               u32 count, count × text   (text = u32 length + bytes)
//   keys and compressed data
//
// A key's 64-bit hash h gives its bucket (h >> 32) % buckets, and its slot
// (d2 + f1·d1 + f2) % entries with f1 = low 32 bits of h, f2 = low 32 bits of
// mix(h + kGolden), wrapping 32-bit arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace proselane::asset_format {

inline constexpr std::array<char, 8> kMagic{'P', 'L', 'A', 'S', 'S', 'E', 'T', '1'};
inline constexpr std::size_t kHeaderSize = 8 + 8 + 4 + 4 + 8 * 5;
inline constexpr std::size_t kEntrySize = 32;
inline constexpr std::size_t kDisplacementSize = 8;
inline constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

inline std::uint64_t load_u64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline std::uint32_t load_u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

inline constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

inline constexpr std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Keyed 64-bit hash of a key's bytes.
inline std::uint64_t hash_key(std::string_view text, std::uint64_t key) {
  std::uint64_t h = key ^ (text.size() * kGolden);
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t n = text.size();
  while (n >= 8) {
    h = rotl(h ^ mix(load_u64(p) ^ key), 29) * kGolden;
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < n; ++i) tail |= std::uint64_t(p[i]) << (8 * i);
  h = rotl(h ^ mix(tail ^ key ^ (std::uint64_t(n) << 59)), 29) * kGolden;
  return mix(h);
}

struct SlotHashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

inline SlotHashes split(std::uint64_t h) {
  return {std::uint32_t(h >> 32), std::uint32_t(h), std::uint32_t(mix(h + kGolden))};
}

inline std::uint32_t displace(std::uint32_t f1, std::uint32_t f2, std::uint32_t d1,
                              std::uint32_t d2) {
  return d2 + f1 * d1 + f2;
}

}  // namespace proselane::asset_format
