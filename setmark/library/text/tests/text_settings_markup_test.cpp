// Text settings as a document meets them: sizes and em lengths, font lists and their
// casts, the unknown-family warning, weights, stretches and stylistic sets. Each case is
// a markup file, its plain text (or its errors) and its warnings, over a host whose
// catalogue holds the families "DejaVu Sans" and "Inria Serif".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/tests/helpers.hpp"
#include "library/text/font_catalog.hpp"

namespace setmark::test {
namespace {

// The memory host with a small font catalogue.
class FontedEnv final : public CompileEnvironment {
 public:
  // The tests need these entries for their family names, which decide whether a warning is given.
  // Covering just the letter a is enough because no text is shaped here.
  FontedEnv() {
    for (std::string family : {"DejaVu Sans", "Inria Serif"})
      font_catalog_push(catalog_, FaceEntry{family, {}, 0, coverage_from_codepoints({'a'})});
  }
  // Public so that a run can add its markup and name the main file before evaluating. The
  // overrides below forward to it, and the font catalogue is the one thing this host supplies
  // itself.
  MemoryEnv files;

  LibraryScopes standard_library() const override { return files.standard_library(); }
  u128 standard_library_hash() const override { return files.standard_library_hash(); }
  FileId main_file() const override { return files.main_file(); }
  std::expected<Source, FileError> source_file(FileId id) const override { return files.source_file(id); }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override { return files.file_bytes(id); }
  std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const override {
    return files.current_date(offset);
  }
  const FontCatalog* font_catalog() const override { return &catalog_; }

 private:
  FontCatalog catalog_;
};

struct Case {
  const char* markup;
  const char* result;
  // A row that leaves this out still makes a claim: its run must give no warnings.
  std::vector<std::string> warnings = {};
};
// Lets the test framework name a failing case by its markup instead of dumping the bytes of the
// struct. It is found through argument-dependent lookup, so it has to stay in the same namespace
// as Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.markup; }

// Evaluates one markup file in a fresh environment with a fresh sink, so no warning carries over
// from another case.
ModuleRun run_fonted(const char* markup) {
  FontedEnv env;
  env.files.add("/main.smk", markup);
  env.files.set_main("/main.smk");
  DiagnosticSink sink;
  auto m = eval_main_module(env, sink);
  ModuleRun run;
  // One string holds either outcome: the plain text of the module's content, or its errors. The
  // warnings are collected from the sink in both cases, so a failing run is checked for stray
  // warnings too.
  run.result = m ? content_plain_text(m->record->content) : describe_all(env, m.error(), true);
  for (const auto& w : sink.warnings) run.warnings.push_back(describe(env, w, true));
  return run;
}

class TextSettingsMarkupTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextSettingsMarkupTest, GivesTheTextErrorsAndWarnings) {
  ModuleRun run = run_fonted(GetParam().markup);
  EXPECT_EQ(run.result, GetParam().result) << GetParam().markup;
  EXPECT_EQ(run.warnings, GetParam().warnings) << GetParam().markup;
}

// A set rule adds no text, so an empty result means that the rule was accepted; the size it leads
// to is not checked. In the last row the named size wins and the positional one is left over:
// column 11 is where 18pt starts, after the ten characters of "#set text(".
const Case kSizes[] = {
    {"#set text(size: 20pt)", ""},
    {"#set text(size: 20pt)\n#set text(size: 1.5em)", ""},
    {"#set text(18pt)", ""},
    {"#set text(18pt, size: 10pt)", "error: 1:11: unexpected argument"},
};
INSTANTIATE_TEST_SUITE_P(Sizes, TextSettingsMarkupTest, ::testing::ValuesIn(kSizes));

// Errors point at the whole font value, even when an item within it is at fault: "#set text(font:
// " is 16 characters long, hence column 17. Just the first bad item is reported, so the list with
// 3 and true complains about the integer. A coverage regex is tried on one letter at a time, so x,
// a dot or a class passes while sequences, alternatives, repeats and groups are refused. The four
// backslashes before p{Han} pass through two string literals and reach the regex as one.
const Case kFonts[] = {
    {"#set text(font: \"Inria Serif\")", ""},
    {"#set text(font: (\"Inria Serif\", \"DejaVu Sans\"))",
     ""},
    {"#set text(font: ())", ""},
    {"#set text(font: (name: \"Inria Serif\", covers: \"latin-in-cjk\"))",
     ""},
    {"#set text(font: (name: \"Inria Serif\", covers: regex(\"[0-9]\")))",
     ""},
    {"#set text(font: (name: \"DejaVu Sans\", covers: regex(\"\\\\p{Han}\")))", ""},
    {"#set text(font: (name: \"DejaVu Sans\", covers: regex(\".\")))", ""},
    {"#set text(font: (name: \"DejaVu Sans\", covers: regex(\"x\")))", ""},
    {"#set text(font: (covers: \"latin-in-cjk\"))", "error: 1:17: dictionary does not contain key \"name\""},
    {"#set text(font: (name: \"Inria Serif\", foo: 1))",
     "error: 1:17: unexpected key \"foo\", valid keys are \"name\" and \"covers\""},
    {"#set text(font: (name: \"Inria Serif\", covers: regex(\"ab\")))",
     "error: 1:17: coverage regex may only use dot, letters, and character classes "
     "(hint: the regex is applied to each letter individually)"},
    {"#set text(font: (name: \"Inria Serif\", covers: regex(\"a|b\")))",
     "error: 1:17: coverage regex may only use dot, letters, and character classes "
     "(hint: the regex is applied to each letter individually)"},
    {"#set text(font: (name: \"Inria Serif\", covers: regex(\"a+\")))",
     "error: 1:17: coverage regex may only use dot, letters, and character classes "
     "(hint: the regex is applied to each letter individually)"},
    {"#set text(font: (name: \"Inria Serif\", covers: regex(\"(a)\")))",
     "error: 1:17: coverage regex may only use dot, letters, and character classes "
     "(hint: the regex is applied to each letter individually)"},
    {"#set text(font: (name: \"Inria Serif\", covers: \"Latin-in-cjk\"))",
     "error: 1:17: expected \"latin-in-cjk\" or regex"},
    {"#set text(font: (\"Inria Serif\", 3, true))", "error: 1:17: expected string or dictionary, found integer"},
    {"#set text(font: 3)", "error: 1:17: expected string, dictionary, or array, found integer"},
};
INSTANTIATE_TEST_SUITE_P(Fonts, TextSettingsMarkupTest, ::testing::ValuesIn(kFonts));

// Names are reported in lower case, so Foo appears as foo. Warnings are not merged by position
// alone: Foo and Bar share column 13 and both are kept, whereas three passes of the loop over the
// same rule leave one.
const Case kUnknownFamilies[] = {
    {"#set text(font: (\"Inria Serif\", \"Foo\"))", "", {"warning: 1:17: unknown font family: foo"}},
    // One place warns once, however often it runs.
    {"#for i in range(3) { set text(font: \"Foo\") }", "", {"warning: 1:37: unknown font family: foo"}},
    {"#text(font: (\"Foo\", \"Bar\"))[x]", "x",
     {"warning: 1:13: unknown font family: foo", "warning: 1:13: unknown font family: bar"}},
    // A value that does not cast warns nothing.
    {"#set text(font: (\"Foo\", 3))", "error: 1:17: expected string or dictionary, found integer"},
};
INSTANTIATE_TEST_SUITE_P(UnknownFamilies, TextSettingsMarkupTest, ::testing::ValuesIn(kUnknownFamilies));

// Integers such as -3, 50 and 950 pass without an error or a warning, while 700.0 is refused for
// being a float. Weight names are case-sensitive. "Bold" has an accepted type but an unknown
// value, so its message lacks the ", found float" ending that a wrong type gets.
const Case kWeightsAndStretches[] = {
    {"#set text(weight: 700)", ""},
    {"#set text(weight: 650)", ""},
    {"#set text(weight: 50)", ""},
    {"#set text(weight: 950)", ""},
    {"#set text(weight: -3)", ""},
    {"#set text(weight: \"semibold\")", ""},
        {"#set text(weight: \"Bold\")", "error: 1:19: expected integer, \"thin\", \"extralight\", \"light\", "
                                    "\"regular\", \"medium\", \"semibold\", \"bold\", \"extrabold\", or \"black\""},
    {"#set text(weight: 700.0)", "error: 1:19: expected integer, \"thin\", \"extralight\", \"light\", "
                                 "\"regular\", \"medium\", \"semibold\", \"bold\", \"extrabold\", or \"black\", found float"},
        {"#set text(stretch: 25%)", ""},
    {"#set text(stretch: 300%)", ""},
    {"#set text(stretch: 87.5%)", ""},
    {"#set text(stretch: 66.66%)", ""},
    {"#set text(stylistic-set: (5, 2))", ""},
    };
INSTANTIATE_TEST_SUITE_P(WeightsAndStretches, TextSettingsMarkupTest, ::testing::ValuesIn(kWeightsAndStretches));

}  // namespace
}  // namespace setmark::test
