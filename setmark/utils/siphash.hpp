// Hasher128: SipHash-1-3 with the all-zero key and 128-bit output, and the feed
// rules every engine value follows when it is hashed.
#pragma once
#include <bit>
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
    v_.v0 = 0x736f6d6570736575ULL ^ k0;
    v_.v1 = 0x646f72616e646f6dULL ^ k1 ^ 0xee;
    v_.v2 = 0x6c7967656e657261ULL ^ k0;
    v_.v3 = 0x7465646279746573ULL ^ k1;
  }

  void write(const void* data, std::size_t n) noexcept {
    const auto* p = static_cast<const unsigned char*>(data);
    if (n < 8) {
      if (n) write_word(load_short(p, n), unsigned(n));
      return;
    }
    const std::size_t rest = n % 8;
    const unsigned char* end = p + (n - rest);
    total_ += n - rest;
    // A local copy stays in registers: the input bytes could alias the members.
    State v = v_;
    if (ntail_) {
      // Each input word completes the buffered word, and its high bytes start the next one.
      const unsigned shift = 8 * ntail_;
      std::uint64_t tail = tail_;
      for (; p != end; p += 8) {
        const std::uint64_t m = load8(p);
        v.compress(tail | (m << shift));
        tail = m >> (64 - shift);
      }
      tail_ = tail;
    } else {
      for (; p != end; p += 8) v.compress(load8(p));
    }
    v_ = v;
    if (rest) write_word(load_short(p, rest), unsigned(rest));
  }

  // Appends the low n bytes of m, n in 1..8; m's bytes above them must be zero. Inline,
  // so that a constant n keeps one path.
  [[gnu::always_inline]] void write_word(std::uint64_t m, unsigned n) noexcept {
    total_ += n;
    if (n == 8) {
      end_word(m);
      return;
    }
    const unsigned fill = ntail_ + n;
    if (fill < 8) {
      tail_ |= m << (8 * ntail_);
      ntail_ = std::uint8_t(fill);
      return;
    }
    complete_word(m, fill - 8);
  }

  // Moves the buffered bytes (fewer than 8) to out[0..8) and returns their count, as if they
  // had not been written: a caller that writes them again ahead of what follows loses nothing,
  // and a block that starts with them has its words where the hasher's words fall.
  unsigned take_tail(unsigned char* out) noexcept {
    const unsigned n = ntail_;
    std::memcpy(out, &tail_, 8);
    total_ -= n;
    tail_ = 0;
    ntail_ = 0;
    return n;
  }

  u128 finish() const noexcept {
    State v = v_;
    v.compress((std::uint64_t(total_) << 56) | tail_);
    v.v2 ^= 0xee;
#pragma GCC unroll 8
    for (int i = 0; i < D; ++i) v.round();
    const std::uint64_t lo = v.v0 ^ v.v1 ^ v.v2 ^ v.v3;
    v.v1 ^= 0xdd;
#pragma GCC unroll 8
    for (int i = 0; i < D; ++i) v.round();
    const std::uint64_t hi = v.v0 ^ v.v1 ^ v.v2 ^ v.v3;
    return (u128(hi) << 64) | lo;
  }

 private:
  struct State {
    std::uint64_t v0, v1, v2, v3;
    static std::uint64_t rotl(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }
    void round() noexcept {
      v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
      v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
      v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
      v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    void compress(std::uint64_t m) noexcept {
      v3 ^= m;
      for (int i = 0; i < C; ++i) round();
      v0 ^= m;
    }
  };

  // Ends the buffered word with m's low bytes; m's bytes beyond them start the next one.
  [[gnu::always_inline]] void end_word(std::uint64_t m) noexcept {
    const unsigned shift = 8 * ntail_;
    v_.compress(tail_ | (m << shift));
    tail_ = shift ? m >> (64 - shift) : 0;
  }
  // The same when m has `left` bytes beyond the buffered word's end.
  [[gnu::noinline]] void complete_word(std::uint64_t m, unsigned left) noexcept {
    end_word(m);
    ntail_ = std::uint8_t(left);
  }

  static std::uint64_t load8(const unsigned char* p) noexcept {
    std::uint64_t m;
    std::memcpy(&m, p, 8);  // little-endian host
    return m;
  }
  // The n bytes at p, n in 1..7, as the low bytes of a word.
  static std::uint64_t load_short(const unsigned char* p, std::size_t n) noexcept {
    if (n >= 4) {
      std::uint32_t lo, hi;
      std::memcpy(&lo, p, 4);
      std::memcpy(&hi, p + n - 4, 4);  // overlaps lo by 8 - n bytes, which agree
      return lo | (std::uint64_t(hi) << (8 * (n - 4)));
    }
    return std::uint64_t(p[0]) | (std::uint64_t(p[n / 2]) << (8 * (n / 2))) | (std::uint64_t(p[n - 1]) << (8 * (n - 1)));
  }

  State v_;
  std::uint64_t tail_ = 0;  // the buffered bytes, ntail_ of them; the bytes above are zero
  std::uint8_t ntail_ = 0;
  std::uint64_t total_ = 0;
};

// The engine's hasher, with the feed rules of its values.
class Hasher128 {
 public:
  void write_bytes(const void* p, std::size_t n) noexcept { s_.write(p, n); }
  // See SipHasher128::take_tail: for a caller that gathers many small fields into a block.
  unsigned take_tail(unsigned char* out) noexcept { return s_.take_tail(out); }
  void write_u8(std::uint8_t v) noexcept { s_.write_word(v, 1); }
  void write_u16(std::uint16_t v) noexcept { s_.write_word(v, 2); }
  void write_u32(std::uint32_t v) noexcept { s_.write_word(v, 4); }
  void write_u64(std::uint64_t v) noexcept { s_.write_word(v, 8); }
  void write_u128(u128 v) noexcept {
    s_.write_word(std::uint64_t(v), 8);
    s_.write_word(std::uint64_t(v >> 64), 8);
  }
  void write_i64(std::int64_t v) noexcept { s_.write_word(std::uint64_t(v), 8); }
  void write_f64(double v) noexcept { s_.write_word(std::bit_cast<std::uint64_t>(v), 8); }  // bit pattern, not normalised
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
