// The evaluation fuzzer's parts: the generator writes programs that parse, the same
// bytes give the same program, and every kept case (the seeds and the findings) is
// evaluated with no broken expectation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "fuzz/eval_check.hpp"
#include "fuzz/program_gen.hpp"
#include "syntax/syntax.hpp"

namespace setmark::fuzz {
namespace {

// The C++ standard fixes the sequence std::mt19937 gives for a seed, so a failing seed gives the
// same bytes on any platform. Each byte is the low eight bits of one draw.
std::vector<std::uint8_t> random_bytes(std::uint32_t seed, std::size_t n) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = std::uint8_t(rng());
  return out;
}

// Parses each file by itself and evaluates nothing. An empty result means that every file parsed
// without an error.
std::string syntax_errors(const FuzzProgram& p) {
  std::string out;
  for (const auto& [path, text] : p.files)
    for (const auto& e : parse_markup(text).errors()) out += path + ": " + e.message.str() + "\n";
  return out;
}

TEST(ProgramGenTest, GeneratedProgramsParseWithoutErrors) {
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    // The input grows with the seed, from 64 bytes at seed 0 to 1260 at seed 299.
    FuzzProgram p = generate_program(random_bytes(seed, 64 + seed * 4));
    ASSERT_EQ(syntax_errors(p), "") << program_to_text(p);
  }
}

TEST(ProgramGenTest, TheSameBytesGiveTheSameProgram) {
  auto bytes = random_bytes(7, 500);
  EXPECT_EQ(program_to_text(generate_program(bytes)), program_to_text(generate_program(bytes)));
  // Without this line a generator that ignored its input would pass. It holds for these two inputs
  // and is no general rule that different bytes give different programs.
  EXPECT_NE(program_to_text(generate_program(bytes)), program_to_text(generate_program(random_bytes(8, 500))));
}

TEST(ProgramGenTest, NoBytesGiveASmallProgram) {
  FuzzProgram p = generate_program({});
  ASSERT_EQ(p.files.size(), 1u);
  EXPECT_EQ(p.files[0].first, "/main.smk");
  EXPECT_FALSE(p.files[0].second.empty());
}

TEST(ProgramGenTest, ProgramsGrowOnlyAsFarAsTheirBound) {
  std::size_t largest = 0;
  for (std::uint32_t seed = 0; seed < 200; ++seed)
    for (const auto& f : generate_program(random_bytes(seed, 4096)).files) largest = std::max(largest, f.second.size());
  // The bound is on the largest single file, not on the sum of a program's files.
  EXPECT_LT(largest, std::size_t(16000));
}

TEST(ProgramGenTest, GeneratedProgramsUseTheirVirtualFiles) {
  std::size_t imports = 0, libraries = 0;
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    FuzzProgram p = generate_program(random_bytes(seed, 600));
    // The first file is the main one, so the rest are counted as libraries. With no file at all
    // the unsigned subtraction would wrap.
    libraries += p.files.size() - 1;
    if (p.files[0].second.find("#import \"/lib") != std::string::npos ||
        p.files[0].second.find("#include \"/lib") != std::string::npos)
      ++imports;
  }
  // Both limits are totals over the 200 seeds: more than one library for every two programs on
  // average, and more than one program in ten whose main file names a library.
  EXPECT_GT(libraries, 100u);
  EXPECT_GT(imports, 20u);
}

// The marker line belongs to neither file's text. Reading "//file a.smk" gives the path "/a.smk",
// and writing the program back drops the slash again, so the round trip restores the input.
TEST(ProgramTextTest, FilesAreSplitAtTheirMarkers) {
  FuzzProgram p = program_from_text("//smk\n#import \"/a.smk\": x\n#x\n//file a.smk\n#let x = 1\n");
  ASSERT_EQ(p.files.size(), 2u);
  EXPECT_EQ(p.files[0].first, "/main.smk");
  EXPECT_EQ(p.files[0].second, "//smk\n#import \"/a.smk\": x\n#x\n");
  EXPECT_EQ(p.files[1].first, "/a.smk");
  EXPECT_EQ(p.files[1].second, "#let x = 1\n");
  EXPECT_EQ(program_to_text(p), "//smk\n#import \"/a.smk\": x\n#x\n//file a.smk\n#let x = 1\n");
  EvalOutcome out = evaluate_program(p);
  EXPECT_TRUE(out.faults.empty());
  EXPECT_TRUE(out.content);
  EXPECT_NE(out.text.find("1"), std::string::npos);
}

TEST(EvalCheckTest, ErrorsAreReportedWithTheirPositions) {
  // Lines and columns count from one and the "//smk" line is included, so 3:3 is the x that starts
  // the sum.
  EvalOutcome out = evaluate_program(program_from_text("//smk\n#let x = 1\n#(x + \"a\")\n"));
  EXPECT_TRUE(out.faults.empty());
  EXPECT_FALSE(out.content);
  ASSERT_EQ(out.diagnostics.size(), 1u);
  EXPECT_EQ(out.diagnostics[0], "error: 3:3: cannot add integer and string\n");
}

TEST(EvalCheckTest, AMissingImportIsAnErrorNotAFault) {
  EvalOutcome out = evaluate_program(program_from_text("//smk\n#import \"/nowhere.smk\": y\n"));
  EXPECT_TRUE(out.faults.empty());
  ASSERT_FALSE(out.diagnostics.empty());
  EXPECT_NE(out.diagnostics[0].find("file not found"), std::string::npos) << out.diagnostics[0];
}

// Every kept case: the seeds of the fuzzer's corpus and the findings of earlier runs.
TEST(EvalCheckTest, KeptCasesEvaluateWithoutFaults) {
  std::size_t cases = 0;
  // The macro must name an existing directory, since the iterator's constructor throws otherwise.
  for (const auto& entry : std::filesystem::directory_iterator(SETMARK_FUZZ_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // A case that starts with two slashes is read as program text, any other as raw input for the
    // generator. The span only borrows the bytes of s.
    FuzzProgram p = s.starts_with("//") ? program_from_text(s)
                                         : generate_program(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    EvalOutcome out = evaluate_program(p);
    std::string faults;
    for (const auto& f : out.faults) faults += f + "\n";
    EXPECT_EQ(faults, "") << entry.path();
    ++cases;
  }
  // An empty corpus directory would otherwise pass without checking anything.
  EXPECT_GT(cases, 5u);
}

// A short deterministic run of the fuzzer's loop.
TEST(EvalCheckTest, GeneratedProgramsEvaluateWithoutFaults) {
  for (std::uint32_t seed = 0; seed < 60; ++seed) {
    // Seeds 1000 to 1059 do not overlap those of the generator tests above.
    FuzzProgram p = generate_program(random_bytes(1000 + seed, 300));
    EvalOutcome out = evaluate_program(p);
    std::string faults;
    for (const auto& f : out.faults) faults += f + "\n";
    ASSERT_EQ(faults, "") << program_to_text(p);
  }
}

}  // namespace
}  // namespace setmark::fuzz
