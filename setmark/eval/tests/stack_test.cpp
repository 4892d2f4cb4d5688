// Deep nesting on a small thread stack: calls and rule nests continue on fresh segments.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "utils/stack.hpp"
#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// Small, yet larger than the red zone, so the first calls still run on the thread's own stack.
constexpr std::size_t kSmallStack = 2 * kStackRedZone + 192 * 1024;

// Runs `f` on a thread whose stack is `size` bytes.
template <class F>
void on_small_stack(std::size_t size, F f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size);
  pthread_t thread;
  auto trampoline = [](void* p) -> void* {
    (*static_cast<F*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &f), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(StackTest, RecursionToTheDepthLimitOnASmallStack) {
  std::string result;
  on_small_stack(kSmallStack, [&] {
    result = eval_code("let down(n) = if n == 0 { 0 } else { down(n - 1) + 1 }; down(75)");
  });
  EXPECT_EQ(result, "75");
}

TEST(StackTest, ThousandsOfNestedSetRulesOnASmallStack) {
  std::string source;
  for (int i = 0; i < 3000; ++i) source += "#show: it => it\n";
  source += "end";
  ModuleRun run;
  on_small_stack(kSmallStack, [&] { run = run_markup(source, true); });
  EXPECT_EQ(run.result, "end");
}

TEST(StackTest, ThousandsOfRulesInACodeBlockOnASmallStack) {
  std::string source = "#{ ";
  for (int i = 0; i < 3000; ++i) source += i % 2 ? "show: it => it; " : "set math.root([2]); ";
  source += "[end] }";
  ModuleRun run;
  on_small_stack(kSmallStack, [&] { run = run_markup(source, true); });
  EXPECT_EQ(run.result, "end");
}

TEST(StackTest, NestedEvalStopsAtTheCallDepthOnASmallStack) {
  std::string result;
  on_small_stack(kSmallStack, [&] {
    result = eval_code("let f(n) = eval(\"f(n + 1)\", scope: (f: f, n: n)); f(0)");
  });
  EXPECT_EQ(result, "error: maximum function call depth exceeded");
}

TEST(StackTest, ReportsRemainingStackOnTheMainThread) { EXPECT_GT(stack_remaining(), kStackRedZone); }

}  // namespace
}  // namespace setmark::test
