// Random small Setmark programs for the evaluation fuzzer: a main markup file and a few
// virtual files it imports, grown from a grammar of the language. Every choice is read
// from a byte stream, so the fuzzer's mutations of the bytes steer the program; an
// exhausted stream picks the first alternative, which is always a leaf, so every
// program is finite. Sizes, loop counts and repetitions are kept small on purpose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace setmark::fuzz {

struct FuzzProgram {
  // Rooted paths ("/main.smk") with their texts; the first file is the main file.
  std::vector<std::pair<std::string, std::string>> files;
};

// The program that the bytes choose.
FuzzProgram generate_program(std::span<const std::uint8_t> choices);

// A program written out by hand: the text is the main file, and each line
// "//file NAME" starts another file, "/NAME" (the form of the regression cases).
FuzzProgram program_from_text(std::string_view text);
// The inverse: the files in the form that `program_from_text` reads.
std::string program_to_text(const FuzzProgram& program);

}  // namespace setmark::fuzz
