// Running deep recursion without overflowing the thread's stack: a call continues on a
// fresh 2 MiB segment when less than 32 KiB of the current stack remain.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

namespace setmark {

// The address sanitizer makes frames several times larger, so its builds keep more room.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kStackRedZone = 256 * 1024;
inline constexpr std::size_t kStackSegmentSize = 8 * 1024 * 1024;
#else
inline constexpr std::size_t kStackRedZone = 32 * 1024;
inline constexpr std::size_t kStackSegmentSize = 2 * 1024 * 1024;
#endif

// Bytes left on the current stack, or 0 when unknown.
std::size_t stack_remaining();
// Runs `f` here when enough stack remains, else on a new segment (same thread).
void run_with_stack(const std::function<void()>& f);

// Gives f(), computed on a new segment when the current stack runs low; recursion over
// deeply nested values calls it at each level.
template <class F>
decltype(auto) with_stack_room(F&& f) {
  using R = std::invoke_result_t<F&>;
  std::size_t left = stack_remaining();
  if (left == 0 || left >= kStackRedZone) return std::forward<F>(f)();
  if constexpr (std::is_void_v<R>) {
    run_with_stack([&] { f(); });
  } else {
    std::optional<R> result;
    run_with_stack([&] { result.emplace(f()); });
    return R(std::move(*result));
  }
}

}  // namespace setmark
