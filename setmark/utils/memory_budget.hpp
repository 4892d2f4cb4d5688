// The memory budget of a compile: the most bytes that one string, array, dictionary or
// byte buffer built by an operation may take. Operations check it before they allocate
// and fail with their "… is too large" error beyond it. A compile sets the budget for its
// thread while it runs; elsewhere the default holds.
#pragma once
#include <cstddef>
#include <cstdint>

namespace setmark {

inline constexpr std::size_t kDefaultMemoryBudget = std::size_t(128) << 20;

namespace detail {
inline thread_local std::size_t t_memory_budget = kDefaultMemoryBudget;
}

inline std::size_t memory_budget() { return detail::t_memory_budget; }

// Whether `count` items of `item_bytes` each stay within the budget (no overflow).
inline bool fits_memory_budget(std::uint64_t count, std::size_t item_bytes) {
  std::uint64_t total = 0;
  if (__builtin_mul_overflow(count, std::uint64_t(item_bytes), &total)) return false;
  return total <= memory_budget();
}

// Sets the budget of the current thread while alive.
class MemoryBudgetScope {
 public:
  explicit MemoryBudgetScope(std::size_t bytes) : saved_(detail::t_memory_budget) { detail::t_memory_budget = bytes; }
  ~MemoryBudgetScope() { detail::t_memory_budget = saved_; }
  MemoryBudgetScope(const MemoryBudgetScope&) = delete;
  MemoryBudgetScope& operator=(const MemoryBudgetScope&) = delete;

 private:
  std::size_t saved_;
};

}  // namespace setmark
