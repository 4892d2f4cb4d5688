/*
 * Sets single bits, doubling the word storage from a minimum of 4 words and zero-filling new
 * words.
 */
#include "utils/bitset.hpp"

namespace setmark {

void BitSet::insert(std::size_t m) {
  std::size_t w = m / 64;
  if (w >= words_.size()) {
    std::size_t need = w + 1;
    if (need > words_.capacity()) {
      std::size_t cap = words_.capacity() == 0 ? 4 : words_.capacity() * 2;
      words_.reserve(cap < need ? need : cap);
    }
    words_.resize(need, 0);
  }
  // Index 70 is bit 6 of word 1.
  words_[w] |= std::uint64_t(1) << (m % 64);
}

}  // namespace setmark
