// One input of the evaluation fuzzer: the program's files as a compile environment,
// compiled once, with what must hold whatever the program does.
#pragma once
#include <string>
#include <vector>

#include "fuzz/program_gen.hpp"

namespace setmark::fuzz {

struct EvalOutcome {
  bool content = false;           // the compile gave content
  std::vector<std::string> diagnostics;  // each as setmark-dev prints it
  std::string text;               // the content's plain text and repr
  std::vector<std::string> faults;  // broken expectations: a finding when not empty
};

// Compiles the program (main file first). Never throws: an internal error is a fault.
EvalOutcome evaluate_program(const FuzzProgram& program);

}  // namespace setmark::fuzz
