// HashCell: a record's cached 128-bit hash, loaded and stored as one atomic unit.
// Zero means "not computed yet".
#pragma once
#include <atomic>

#include "utils/siphash.hpp"

namespace setmark {

class HashCell {
 public:
  HashCell() noexcept : v_(0) {}
  HashCell(const HashCell& o) noexcept : v_(o.load()) {}
  HashCell& operator=(const HashCell& o) noexcept {
    store(o.load());
    return *this;
  }
  u128 load() const noexcept { return v_.load(std::memory_order_acquire); }
  void store(u128 v) noexcept { v_.store(v, std::memory_order_release); }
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
  std::atomic<u128> v_;
};

}  // namespace setmark
