// libFuzzer target of the evaluator: the input's bytes choose a small program (a main
// file with virtual files it imports) from the language's grammar, which is compiled; an
// input that starts with "//" is itself the program (files split by "//file NAME" lines).
// A crash, a sanitizer report or a broken expectation of `evaluate_program` is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/eval_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace setmark::fuzz;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  FuzzProgram program = text.starts_with("//") ? program_from_text(text)
                                                : generate_program(std::span<const std::uint8_t>(data, size));
  // SETMARK_FUZZ_SHOW=1 prints each program first, for a crash that ends the process.
  static const bool show = std::getenv("SETMARK_FUZZ_SHOW") != nullptr;
  if (show) std::fprintf(stderr, "program:\n%s\n", program_to_text(program).c_str());
  EvalOutcome outcome = evaluate_program(program);
  if (!outcome.faults.empty()) {
    std::fprintf(stderr, "program:\n%s\n", program_to_text(program).c_str());
    for (const auto& f : outcome.faults) std::fprintf(stderr, "fault: %s\n", f.c_str());
    std::abort();
  }
  return 0;
}
