// Markup cases of the layout primitives run through `setmark-dev eval` (and `frames`):
// each case's standard output and diagnostics as the driver prints them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct DriverRun {
  std::string out, err;
  int status = -1;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the driver on a main file holding `markup`.
DriverRun run_driver(std::string_view command, std::string_view markup) {
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() / ("setmark-layout-markup-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(counter++));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk", std::ios::binary) << markup;
  std::string cmd = std::string(SETMARK_DEV) + " " + std::string(command) + " " + (dir / "main.smk").string() +
                    " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  int rc = std::system(cmd.c_str());
  DriverRun r{slurp(dir / "out"), slurp(dir / "err"), WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
  fs::remove_all(dir);
  return r;
}

TEST(LayoutMarkup, EvalCases) {
  ASSERT_TRUE(fs::exists(SETMARK_DEV)) << "setmark-dev is missing: " << SETMARK_DEV;
  struct Case {
    std::string_view markup;
    std::string_view out;
    std::string_view err;
  };
  const Case cases[] = {
      {"#repr(12pt + 1.5em)", "12pt + 1.5em\n", ""},
      {"#repr(12pt) #repr(1.5em) #repr(0pt + 0em) #repr(1pt / 3)", "12pt 1.5em 0pt 0.33pt\n", ""},
      {"#let b = block(spacing: 2em, above: 1em)\n#repr(b.above) #repr(b.below)", "1em 2em\n", ""},
      {"#let b = block(spacing: 2em)\n#repr(b.above) #repr(b.has(\"spacing\"))", "2em false\n", ""},
      {"#repr(block(spacing: auto).below)", "auto\n", ""},
      {"#block(spacing: \"x\", above: 1em, below: 1em)", "",
       "error: 1:17: expected relative length, fraction, or auto, found string\n"},
      {"#box(inset: (left: 1pt, foo: 1pt, bar: 2pt))[x]", "",
       "error: 1:13: unexpected keys \"foo\" and \"bar\", valid keys are \"left\", \"top\", \"right\", "
       "\"bottom\", \"x\", \"y\", and \"rest\"\n"},
      {"#box(inset: (foo: 1pt))[x]", "", "error: 1:13: unexpected key \"foo\"\n"},
      {"#box(radius: (top-left: 1pt, foo: 1pt))[x]", "",
       "error: 1:14: unexpected key \"foo\", valid keys are \"top-left\", \"top-right\", \"bottom-right\", "
       "\"bottom-left\", \"left\", \"top\", \"right\", \"bottom\", and \"rest\"\n"},
      {"#box(inset: (left: \"a\", foo: 1pt))[x]", "",
       "error: 1:13: expected relative length, found string\n"},
      {"#let s = scale(x: -100%)[a]\n#repr(s.x) #repr(s.has(\"y\"))", "-100% false\n", ""},
      {"#repr(scale(50%, y: 200%)[a].fields())", "(x: 50%, y: 200%, body: [a])\n", ""},
      {"#rotate(angle: 45deg)[x]", "", "error: 1:9: unexpected argument: angle\n"},
      {"#repr(rotate(45deg)[x].angle)", "45deg\n", ""},
      {"#repr(x => x)", "(..) => ..\n", ""},
      {"#repr((a, b) => a + b)", "(..) => ..\n", ""},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("eval", c.markup);
    EXPECT_EQ(r.out, c.out) << c.markup;
    EXPECT_EQ(r.err, c.err) << c.markup;
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1) << c.markup;
  }
}

TEST(LayoutMarkup, FramesSaysLayoutIsMissing) {
  DriverRun ok = run_driver("frames", "Hello");
  EXPECT_EQ(ok.out, "");
  EXPECT_NE(ok.err.find("layout is not available yet"), std::string::npos) << ok.err;
  EXPECT_EQ(ok.status, 2);

  // Diagnostics of the evaluation come first, and stop there.
  DriverRun bad = run_driver("frames", "#rotate(angle: 45deg)[x]");
  EXPECT_EQ(bad.err, "error: 1:9: unexpected argument: angle\n");
  EXPECT_EQ(bad.status, 1);
}

}  // namespace
