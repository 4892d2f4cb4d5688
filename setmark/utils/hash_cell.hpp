// HashCell: a record's cached 128-bit hash, shared by threads without a lock.
// Zero means "not computed yet". The value is kept in two 64-bit words (a 16-byte atomic
// would go through libatomic's locks): the high word is stored before the low one, and a
// low word of zero reads as not computed, so a reader never sees half a value. Every
// thread computes the same value for a record, so racing stores agree; a value whose low
// word is zero is only computed again each time.
#pragma once
#include <atomic>
#include <cstdint>

#include "utils/siphash.hpp"

namespace setmark {

class HashCell {
 public:
  HashCell() noexcept : lo_(0), hi_(0) {}
  HashCell(const HashCell& o) noexcept : HashCell() { store(o.load()); }
  HashCell& operator=(const HashCell& o) noexcept {
    store(o.load());
    return *this;
  }
  u128 load() const noexcept {
    std::uint64_t lo = lo_.load(std::memory_order_acquire);
    if (lo == 0) return 0;
    return (u128(hi_.load(std::memory_order_relaxed)) << 64) | lo;
  }
  void store(u128 v) noexcept {
    hi_.store(std::uint64_t(v >> 64), std::memory_order_relaxed);
    lo_.store(std::uint64_t(v), std::memory_order_release);
  }
  void reset() noexcept { store(0); }
  // The cached value, computing and storing it on first use.
  template <class F>
  u128 get_or_compute(F&& compute) {
    u128 v = load();
    if (v != 0) return v;
    v = compute();
    store(v);
    return v;
  }

 private:
  std::atomic<std::uint64_t> lo_;
  std::atomic<std::uint64_t> hi_;
};

}  // namespace setmark
