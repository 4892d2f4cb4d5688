// Prints the program that a fuzzer input stands for, in the text form of the kept cases
// (so a finding can join the corpus as text), then what its evaluation gave.
// usage: setmark_fuzz_program FILE...
#include <cstdio>
#include <fstream>
#include <sstream>

#include "fuzz/eval_check.hpp"

int main(int argc, char** argv) {
  using namespace setmark::fuzz;
  if (argc < 2) {
    std::fputs("usage: setmark_fuzz_program FILE...\n", stderr);
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "setmark_fuzz_program: cannot read %s\n", argv[i]);
      return 2;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();
    FuzzProgram program = bytes.starts_with("//")
                              ? program_from_text(bytes)
                              : generate_program(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::printf("%s", program_to_text(program).c_str());
    EvalOutcome out = evaluate_program(program);
    std::printf("==> %s\n", out.content ? "content" : "errors");
    for (const auto& d : out.diagnostics) std::printf("%s", d.c_str());
    if (out.content) std::printf("%s\n", out.text.c_str());
    for (const auto& f : out.faults) std::printf("fault: %s\n", f.c_str());
    if (!out.faults.empty()) status = 1;
  }
  return status;
}
