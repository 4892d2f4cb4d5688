// The evaluation fuzzer without coverage guidance, for a bounded run in any sanitizer
// build: random byte strings choose programs from the same grammar as the libFuzzer
// target and each is compiled with the same check. Each input is bounded in time here
// (SIGALRM) and in memory by the sanitizer's limits (ASAN_OPTIONS hard_rss_limit_mb and
// malloc_limit_mb); a finding prints its program in the corpus's text form.
// usage: setmark_fuzz_random SECONDS [SEED] [PER_INPUT_SECONDS]
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/eval_check.hpp"

namespace {

// The program being compiled, kept for the alarm handler; written before each input.
std::string g_current;

extern "C" void on_alarm(int) {
  const char head[] = "timeout: the input ran past its bound; program:\n";
  (void)!::write(2, head, sizeof head - 1);
  (void)!::write(2, g_current.data(), g_current.size());
  ::_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace setmark::fuzz;
  if (argc < 2) {
    std::fputs("usage: setmark_fuzz_random SECONDS [SEED] [PER_INPUT_SECONDS]\n", stderr);
    return 2;
  }
  const long seconds = std::strtol(argv[1], nullptr, 10);
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : std::random_device{}();
  const unsigned per_input = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 20;
  // SETMARK_FUZZ_SHOW=1 prints each program first, for a crash that ends the process.
  const bool show = std::getenv("SETMARK_FUZZ_SHOW") != nullptr;
  std::signal(SIGALRM, on_alarm);
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::size_t> length(8, 2048);
  std::uniform_int_distribution<int> byte(0, 255);
  std::printf("evaluation fuzzing: seed %llu, %ld s\n", static_cast<unsigned long long>(seed), seconds);
  const time_t end = ::time(nullptr) + seconds;
  std::size_t runs = 0;
  std::vector<std::uint8_t> bytes;
  while (::time(nullptr) < end) {
    bytes.resize(length(rng));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
    FuzzProgram program = generate_program(bytes);
    g_current = program_to_text(program);
    if (show) std::fprintf(stderr, "program:\n%s\n", g_current.c_str());
    ::alarm(per_input);
    EvalOutcome outcome = evaluate_program(program);
    ::alarm(0);
    ++runs;
    if (!outcome.faults.empty()) {
      std::fprintf(stderr, "finding after %zu programs (seed %llu); program:\n%s\n", runs,
                   static_cast<unsigned long long>(seed), g_current.c_str());
      for (const auto& f : outcome.faults) std::fprintf(stderr, "fault: %s\n", f.c_str());
      return 1;
    }
  }
  std::printf("evaluation fuzzing: %zu programs, no finding\n", runs);
  return 0;
}
