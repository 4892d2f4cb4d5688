/*
 * Measures how much of the running stack is left and, when too little remains, runs a callable on
 * a heap-allocated segment through ucontext. The bounds of the current stack sit in a thread-local
 * that run_with_stack repoints before the switch and restores after it, so a nested call measures
 * the segment it really runs on. A second thread-local hands the callable over and brings an
 * exception back.
 */
#include "utils/stack.hpp"

#include <pthread.h>
#include <ucontext.h>

#include <cstdint>
#include <exception>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define SETMARK_ASAN 1
#endif

namespace setmark {

namespace {

struct StackBounds {
  std::uintptr_t low = 0, high = 0;
};

thread_local StackBounds t_bounds;

StackBounds thread_bounds() {
  // A zero high means the bounds are not known yet; a failed query leaves it zero, so the next
  // call asks again.
  if (t_bounds.high) return t_bounds;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
      t_bounds.low = reinterpret_cast<std::uintptr_t>(addr);
      t_bounds.high = t_bounds.low + size;
    }
    pthread_attr_destroy(&attr);
  }
  return t_bounds;
}

struct Trampoline {
  const std::function<void()>* f;
  std::exception_ptr error;
  ucontext_t caller;
  const void* caller_bottom = nullptr;
  std::size_t caller_size = 0;
};
thread_local Trampoline* t_trampoline = nullptr;

void segment_entry() {
  // makecontext passes only int arguments, so the record comes through the thread-local.
  Trampoline* t = t_trampoline;
#ifdef SETMARK_ASAN
  __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
  // Unwinding cannot cross from the segment to the caller's stack, so the exception is stored and
  // rethrown after the switch back.
  try {
    (*t->f)();
  } catch (...) {
    t->error = std::current_exception();
  }
#ifdef SETMARK_ASAN
  __sanitizer_start_switch_fiber(nullptr, t->caller_bottom, t->caller_size);
#endif
  // Returning ends the segment; uc_link resumes the caller.
}

}  // namespace

std::size_t stack_remaining() {
  StackBounds b = thread_bounds();
  if (!b.high) return 0;
  char here;
  auto sp = reinterpret_cast<std::uintptr_t>(&here);
  if (sp < b.low || sp > b.high) return 0;
  return sp - b.low;
}

void run_with_stack(const std::function<void()>& f) {
  // An unknown size reads as 0 and takes the segment, whereas with_stack_room calls directly then.
  if (stack_remaining() >= kStackRedZone) {
    f();
    return;
  }
  std::unique_ptr<char[]> stack(new char[kStackSegmentSize]);
  StackBounds saved = t_bounds;
  Trampoline t{&f, nullptr, {}, reinterpret_cast<const void*>(saved.low), saved.high - saved.low};
  Trampoline* saved_trampoline = t_trampoline;
  t_trampoline = &t;
  ucontext_t segment;
  getcontext(&segment);
  segment.uc_stack.ss_sp = stack.get();
  segment.uc_stack.ss_size = kStackSegmentSize;
  segment.uc_link = &t.caller;
  makecontext(&segment, segment_entry, 0);
  t_bounds.low = reinterpret_cast<std::uintptr_t>(stack.get());
  t_bounds.high = t_bounds.low + kStackSegmentSize;
#ifdef SETMARK_ASAN
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, stack.get(), kStackSegmentSize);
#endif
  swapcontext(&t.caller, &segment);
#ifdef SETMARK_ASAN
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
  t_bounds = saved;
  t_trampoline = saved_trampoline;
  if (t.error) std::rethrow_exception(t.error);
}

}  // namespace setmark
