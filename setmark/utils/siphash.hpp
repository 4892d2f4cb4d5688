// Hasher128: SipHash-1-3 with the all-zero key and 128-bit output, and the feed
// rules every engine value follows when it is hashed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace setmark {

using u128 = unsigned __int128;

// A 128-bit hash as the key of a hash table: its two halves folded.
struct U128Hash {
  std::size_t operator()(u128 v) const noexcept { return std::size_t(std::uint64_t(v) ^ std::uint64_t(v >> 64)); }
};

// SipHash with c compression and d finalization rounds, 128-bit output.
template <int C, int D>
class SipHasher128 {
 public:
  explicit SipHasher128(std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept {
    v0_ = 0x736f6d6570736575ULL ^ k0;
    v1_ = 0x646f72616e646f6dULL ^ k1 ^ 0xee;
    v2_ = 0x6c7967656e657261ULL ^ k0;
    v3_ = 0x7465646279746573ULL ^ k1;
  }

  void write(const void* data, std::size_t n) noexcept {
    const auto* p = static_cast<const unsigned char*>(data);
    total_ += n;
    if (ntail_) {
      while (n && ntail_ < 8) {
        tail_ |= std::uint64_t(*p++) << (8 * ntail_++);
        --n;
      }
      if (ntail_ < 8) return;
      compress(tail_);
      tail_ = 0;
      ntail_ = 0;
    }
    while (n >= 8) {
      std::uint64_t m;
      std::memcpy(&m, p, 8);  // little-endian host
      compress(m);
      p += 8;
      n -= 8;
    }
    while (n--) tail_ |= std::uint64_t(*p++) << (8 * ntail_++);
  }

  u128 finish() const noexcept {
    SipHasher128 s = *this;
    std::uint64_t b = (std::uint64_t(s.total_) << 56) | s.tail_;
    s.compress(b);
    s.v2_ ^= 0xee;
    for (int i = 0; i < D; ++i) s.round();
    std::uint64_t lo = s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
    s.v1_ ^= 0xdd;
    for (int i = 0; i < D; ++i) s.round();
    std::uint64_t hi = s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
    return (u128(hi) << 64) | lo;
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }
  void round() noexcept {
    v0_ += v1_; v1_ = rotl(v1_, 13); v1_ ^= v0_; v0_ = rotl(v0_, 32);
    v2_ += v3_; v3_ = rotl(v3_, 16); v3_ ^= v2_;
    v0_ += v3_; v3_ = rotl(v3_, 21); v3_ ^= v0_;
    v2_ += v1_; v1_ = rotl(v1_, 17); v1_ ^= v2_; v2_ = rotl(v2_, 32);
  }
  void compress(std::uint64_t m) noexcept {
    v3_ ^= m;
    for (int i = 0; i < C; ++i) round();
    v0_ ^= m;
  }

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;
  std::uint32_t ntail_ = 0;
  std::uint64_t total_ = 0;
};

// The engine's hasher, with the feed rules of its values.
class Hasher128 {
 public:
  void write_bytes(const void* p, std::size_t n) noexcept { s_.write(p, n); }
  void write_u8(std::uint8_t v) noexcept { s_.write(&v, 1); }
  void write_u16(std::uint16_t v) noexcept { s_.write(&v, 2); }
  void write_u32(std::uint32_t v) noexcept { s_.write(&v, 4); }
  void write_u64(std::uint64_t v) noexcept { s_.write(&v, 8); }
  void write_u128(u128 v) noexcept { s_.write(&v, 16); }
  void write_i64(std::int64_t v) noexcept { s_.write(&v, 8); }
  void write_f64(double v) noexcept { s_.write(&v, 8); }  // bit pattern, not normalised
  void write_bool(bool v) noexcept { write_u8(v ? 1 : 0); }
  void write_size(std::size_t v) noexcept { write_u64(std::uint64_t(v)); }
  // Kind index of a value with several kinds, or of a small enumeration.
  void write_kind(std::int64_t index) noexcept { write_i64(index); }
  // Presence word of an optional or auto-or-custom value.
  void write_presence(bool present) noexcept { write_u64(present ? 1 : 0); }
  // Element count that starts every sequence.
  void write_length_prefix(std::size_t n) noexcept { write_u64(std::uint64_t(n)); }
  // Strings: bytes then 0xFF, no length prefix.
  void write_str(std::string_view s) noexcept {
    s_.write(s.data(), s.size());
    write_u8(0xFF);
  }
  u128 finish() const noexcept { return s_.finish(); }

 private:
  SipHasher128<1, 3> s_;
};

// Type-erased hasher for values whose type is known only at run time. Each
// operation appends exactly the bytes of the matching direct write.
class HasherOps {
 public:
  virtual ~HasherOps() = default;
  virtual void write_bytes(const void* p, std::size_t n) = 0;
  virtual void write_u8(std::uint8_t v) = 0;
  virtual void write_u16(std::uint16_t v) = 0;
  virtual void write_u32(std::uint32_t v) = 0;
  virtual void write_u64(std::uint64_t v) = 0;
  virtual void write_u128(u128 v) = 0;
  virtual void write_size(std::size_t v) = 0;
  virtual void write_kind(std::int64_t v) = 0;
  virtual void write_length_prefix(std::size_t n) = 0;
  virtual void write_str(std::string_view s) = 0;
};

class Hasher128Ops final : public HasherOps {
 public:
  explicit Hasher128Ops(Hasher128& h) : h_(h) {}
  void write_bytes(const void* p, std::size_t n) override { h_.write_bytes(p, n); }
  void write_u8(std::uint8_t v) override { h_.write_u8(v); }
  void write_u16(std::uint16_t v) override { h_.write_u16(v); }
  void write_u32(std::uint32_t v) override { h_.write_u32(v); }
  void write_u64(std::uint64_t v) override { h_.write_u64(v); }
  void write_u128(u128 v) override { h_.write_u128(v); }
  void write_size(std::size_t v) override { h_.write_size(v); }
  void write_kind(std::int64_t v) override { h_.write_kind(v); }
  void write_length_prefix(std::size_t n) override { h_.write_length_prefix(n); }
  void write_str(std::string_view s) override { h_.write_str(s); }

 private:
  Hasher128& h_;
};

// Digest of a byte run on a fresh hasher.
inline u128 hash128_bytes(std::string_view bytes) noexcept {
  Hasher128 h;
  h.write_bytes(bytes.data(), bytes.size());
  return h.finish();
}

}  // namespace setmark
