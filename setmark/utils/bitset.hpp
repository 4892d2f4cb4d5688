// Bit sets: a growable vector of 64-bit words, and a set with 64 inline bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace setmark {

class BitSet {
 public:
  void insert(std::size_t m);
  bool contains(std::size_t m) const noexcept {
    std::size_t w = m / 64;
    return w < words_.size() && (words_[w] >> (m % 64) & 1);
  }
  std::size_t word_count() const noexcept { return words_.size(); }

 private:
  std::vector<std::uint64_t> words_;  // an empty vector allocates nothing
};

struct SmallBitSet {
  std::uint64_t low = 0;
  BitSet heap;
};

inline SmallBitSet small_bitset_new() { return {}; }
inline void bitset_insert(BitSet& set, std::size_t m) { set.insert(m); }
inline void small_bitset_insert(SmallBitSet& set, std::size_t n) {
  if (n < 64)
    set.low |= std::uint64_t(1) << n;
  else
    set.heap.insert(n - 64);
}
inline bool small_bitset_contains(const SmallBitSet& set, std::size_t n) {
  if (n < 64) return set.low >> n & 1;
  return set.heap.contains(n - 64);
}

}  // namespace setmark
