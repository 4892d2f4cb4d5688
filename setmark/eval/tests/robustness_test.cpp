// Each adversarial document ends with a value or a clear error within the limits of its
// child process (CPU time and address space, see robustness_cases.hpp): no crash, no
// abort on a failed allocation, no run past the CPU limit.
#include <gtest/gtest.h>

#include <csignal>

#include "eval/tests/robustness_cases.hpp"

namespace setmark::test {
namespace {

class Robustness : public ::testing::TestWithParam<RobustnessCase> {};

TEST_P(Robustness, EndsWithAValueOrAClearErrorWithinTheLimits) {
  const RobustnessCase& c = GetParam();
  BoundedRun run = run_bounded(c);
  ASSERT_TRUE(run.exited) << "killed by signal " << run.code
                          << (run.code == SIGXCPU ? " (over the CPU time limit)" : "") << "; reported: " << run.text;
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.text.substr(0, c.expected.size()), c.expected) << run.text.substr(0, 300);
  // The address-space limit bounds the plain build; the sanitizer build is judged by what its
  // peak adds to what the child held as it began: the pages it shares with this process, whose
  // size grows with the cases run before (about 500 MB after the whole program's other cases).
  if (!kLimitAddressSpace) {
    EXPECT_LT(std::size_t(run.max_rss_kib - run.start_rss_kib) * 1024, kCaseMemoryBytes)
        << "peak " << run.max_rss_kib << " KiB, " << run.start_rss_kib << " KiB at its start";
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, Robustness, ::testing::ValuesIn(robustness_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace setmark::test
