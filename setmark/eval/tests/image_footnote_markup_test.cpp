// The image element as a document meets it (its source read at the call, field values
// as written, the format, fit and scaling casts) and the footnote element's fields.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// A tiny PNG (signature and header chunk) and a chapter in a folder of its own.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);

ModuleRun run_with_images(const char* code) {
  MemoryEnv env;
  env.add("/img/dot.png", kPng);
  env.add("/ch/pic.png", kPng);
  env.add("/ch/chapter.smk", "#let pic = image(\"pic.png\")");
  env.add("/main.smk", code);
  env.set_main("/main.smk");
  return run_module(env, true);
}

class ImageMarkupTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ImageMarkupTest, GivesTheTextOrErrors) {
  EXPECT_EQ(run_with_images(GetParam().code).result, GetParam().expected) << GetParam().code;
}

#define ROOT_HINTS \
  " (hint: cannot read file outside of project root) (hint: you can adjust the project root with the --root argument)"

const CodeCase kImages[] = {
    // The source reads back as written, never as the loaded bytes.
    {"#let i = image(\"img/dot.png\")\n#repr(i.source) #repr(i.fields())", "\"img/dot.png\" (source: \"img/dot.png\")"},
    {"#repr(image(bytes((1, 2, 3))).source)", "bytes(3)"},
    // The file is read at the call, before any layout, against the calling file.
    {"#image(\"img/none.png\")", "error: 1:8: file not found (searched at /img/none.png)"},
    {"#import \"ch/chapter.smk\": pic\n#repr(pic.source)", "\"pic.png\""},
    {"#image(\"../dot.png\")", "error: 1:8: failed to load file (access denied)" ROOT_HINTS},
    // A source string is a path, never inline data.
    {"#image(\"<svg viewBox='0 0 1 1'>\")", "error: 1:8: file not found (searched at /<svg viewBox='0 0 1 1'>)"},
    {"#image(\"img/dot.png\", icc: \"img/none.icc\")", "error: 1:28: file not found (searched at /img/none.icc)"},
    {"#repr(image(\"img/dot.png\", icc: bytes((0, 1))).icc)", "bytes(2)"},
    {"#repr(image(\"img/dot.png\", icc: \"img/dot.png\").icc)", "\"img/dot.png\""},
    {"#image()", "error: 1:2: missing argument: source"},
    // Formats, fit and scaling.
    {"#image(\"img/dot.png\", format: \"PNG\")",
     "error: 1:31: expected \"png\", \"jpg\", \"gif\", dictionary, \"svg\", or auto"},
    {"#image(\"img/dot.png\", format: \"jpeg\")",
     "error: 1:31: expected \"png\", \"jpg\", \"gif\", dictionary, \"svg\", or auto"},
    {"#repr(image(\"img/dot.png\", format: (height: 1, width: 2, encoding: \"rgb8\")).format)",
     "(encoding: \"rgb8\", width: 2, height: 1)"},
    {"#image(bytes((1,)), format: (encoding: \"rgb8\", width: -1, height: 1))",
     "error: 1:29: number must be at least zero"},
    {"#image(bytes((1,)), format: (encoding: \"rgb8\", width: 1))", "error: 1:29: dictionary does not contain key \"height\""},
    {"#image(\"img/dot.png\", fit: \"fill\")", "error: 1:28: expected \"cover\", \"contain\", or \"stretch\""},
    {"#image(\"img/dot.png\", scaling: \"crisp\")",
     "error: 1:32: expected \"smooth\", \"pixelated\", or auto"},
    {"#repr(image(\"img/dot.png\", fit: \"contain\", scaling: \"pixelated\").fit)", "\"contain\""},
    // Set rules: a positional argument is unexpected; the field stays unset on the image.
    {"#set image(\"img/dot.png\")", "error: 1:12: unexpected argument"},
    {"#set image(width: 50%)\n#repr(image(\"img/dot.png\").fields())", "(source: \"img/dot.png\")"},
    {"#set image(icc: \"img/none.icc\")", "error: 1:17: file not found (searched at /img/none.icc)"},
    {"#(image(\"img/dot.png\") == image(\"img/dot.png\")) #(image(\"img/dot.png\") == image(\"ch/pic.png\"))", "true false"},
    // The deprecated decode: bytes in both parts of the source, a str as its UTF-8 bytes.
    {"#repr(image.decode(\"<svg/>\").source)", "bytes(6)"},
    {"#repr(image.decode(bytes((1, 2)), fit: \"stretch\").fields())", "(source: bytes(2), fit: \"stretch\")"},
    {"#image.decode(\"x\", icc: auto)", "error: 1:20: unexpected argument: icc"},
    {"#image.decode(1)", "error: 1:15: expected string or bytes, found integer"},
    {"#image.decode()", "error: 1:2: missing argument: data"},
};
INSTANTIATE_TEST_SUITE_P(Images, ImageMarkupTest, ::testing::ValuesIn(kImages));

TEST(ImageDecode, WarnsThatItIsDeprecated) {
  ModuleRun run = run_with_images("#image.decode(\"<svg/>\")");
  EXPECT_EQ(run.result, "");
  ASSERT_EQ(run.warnings.size(), 1u);
  EXPECT_NE(run.warnings[0].find("`image.decode` is deprecated, directly pass bytes to `image` instead"), std::string::npos)
      << run.warnings[0];
}

const CodeCase kFootnotes[] = {
    {"#repr(footnote(<fn>).body)", "<fn>"},
    {"#repr(footnote[x].fields())", "(body: [x])"},
    {"#footnote()", "error: 1:2: missing argument: body"},
    {"#footnote(numbering: \"x\")[a]", "error: 1:22: invalid numbering pattern"},
    {"#footnote.entry(<fn>)", "error: 1:17: expected content, found label"},
    {"#footnote.entry()", "error: 1:2: missing argument: note"},
    // Plain content as the note becomes a new footnote without a numbering.
    {"#let e = footnote.entry[x]\n#e.note.func() #e.note.has(\"numbering\")", "footnote false"},
    {"#let e = footnote.entry(footnote(numbering: \"a\")[x])\n#e.note.numbering", "a"},
    {"#set footnote(numbering: \"*\")\n#repr(footnote[x].fields())", "(body: [x])"},
};
INSTANTIATE_TEST_SUITE_P(Footnotes, ImageMarkupTest, ::testing::ValuesIn(kFootnotes));

}  // namespace
}  // namespace setmark::test
