// Every word of the source is printed, or the compile says why: documents whose settings
// leave no room for their text, or move it off the page, or have no font to set it in,
// compiled by the developer driver and read back with pdftotext; and the glyph-by-glyph
// check on frames built here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "layout/flow/tests/compiled_document.hpp"
#include "layout/pages/page_run.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/glyph_run.hpp"
#include "library/testing/test_fonts.hpp"

namespace setmark {
namespace {

using compiled_test::compile_markup;
using compiled_test::CompiledDocument;

// Sets an environment variable while alive.
class EnvScope {
 public:
  EnvScope(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvScope() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

const std::vector<std::string> kWords = {"Alpha", "Bravo", "Charlie", "Delta"};

// Each case's words are printed in order, or the driver warns with the case's message.
void expect_printed_or_told(const std::string& what, const CompiledDocument& doc, const std::string& message) {
  ASSERT_EQ(doc.status, 0) << what << ": " << doc.err;
  ASSERT_FALSE(doc.pages.empty()) << what << ": no PDF read back (is pdftotext installed?) " << doc.err;
  std::string lost = doc.lost(kWords);
  if (message.empty()) {
    EXPECT_EQ(lost, "") << what << ": " << doc.err;
    EXPECT_EQ(doc.err.find("warning"), std::string::npos) << what << ": " << doc.err;
  } else {
    EXPECT_NE(lost, "") << what << ": the text is printed after all, the case tests nothing";
    EXPECT_NE(doc.err.find("warning: " ), std::string::npos) << what << ": " << lost;
    EXPECT_NE(doc.err.find(message), std::string::npos) << what << " (" << lost << "): " << doc.err;
  }
}

TEST(LostText, TextOutsideThePageIsWarned) {
  const std::string text = "Alpha Bravo\n\nCharlie Delta\n";
  const std::string off = "text lies outside the page and is not printed";
  struct Case {
    const char* what;
    std::string markup;
    std::string message;  // empty: everything is printed
  };
  const Case cases[] = {
      {"an ordinary page", text, ""},
      {"a page 1pt high", "#set page(height: 1pt)\n" + text, off},
      {"a leading of -1e9pt", "#set par(leading: -1e9pt)\n#lorem(200) " + text, off},
      {"margins of 1e9pt", "#set page(margin: 1e9pt)\n" + text, off},
      {"a spacing of -1e300pt", "#h(-1e300pt) " + text, off},
      {"a scale of 1e300%", "#scale(1e300%)[" + text + "]", off},
      {"a text size past the largest length", "#set text(size: 1e308pt)\n" + text, off},
      {"a scale of 1e300% that reflows", "#scale(1e300%, reflow: true)[" + text + "]", off},
      {"text moved off the page", "#move(dx: 2000pt)[" + text + "]", off},
      {"text moved out of a clip, on purpose", "Alpha Bravo Charlie Delta #box(clip: true, width: 30pt)[#move(dx: 2000pt)[Echo]]",
       ""},
  };
  for (const Case& c : cases) expect_printed_or_told(c.what, compile_markup(c.markup), c.message);
}

TEST(LostText, EachGlyphsMiddleDecides) {
  // A 10pt run of ten letters on a 100pt page, its baseline at (x, 50); glyph i has span
  // i + 1. Advances and offsets are in em.
  const Font font = testing::dejavu_with_tables({});
  struct Case {
    const char* what;
    double x;
    std::vector<double> advances;  // glyph i's advance, the rest 0.5
    std::vector<double> offsets;   // glyph i's offset, the rest 0
    std::optional<std::uint64_t> lost;  // the span of the first glyph lost
    const char* text = "abcdefghij";
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const Case cases[] = {
      {"inside the page", 10, {}, {}, std::nullopt},
      {"running past the right edge", 60, {}, {}, 9},
      {"ending past the edge, the last middle on it", 52.5, {}, {}, std::nullopt},
      {"ending just past the slack", 53.1, {}, {}, 10},
      {"starting left of the page", -3.1, {}, {}, 1},
      {"the first middle on the left edge", -2.5, {}, {}, std::nullopt},
      {"a backward advance off the left", 5, {-1.0}, {}, 2},
      {"a backward advance that stays on", 30, {-1.0}, {}, std::nullopt},
      {"an offset off the page", 10, {}, {0, 0, 0, 10}, 4},
      {"a negative zero offset", 10, {}, {-0.0, -0.0}, std::nullopt},
      {"an offset back onto the page", 55, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, -0.5}, std::nullopt},
      {"a NaN advance counts as none", 10, {nan, nan}, {}, std::nullopt},
      {"an infinite advance counts as none", 10, {0.5, inf}, {}, std::nullopt},
      {"an advance that overflows", 10, {1e308}, {}, 1},
      {"blanks past the edge are not text", 60, {}, {}, std::nullopt, "abcdefg   "},
  };
  for (const Case& c : cases) {
    GlyphRun run{font, abs_pt(10), Str("en"), std::nullopt, Color{}, nullptr, Str(c.text), {}};
    for (std::uint16_t i = 0; i < 10; ++i) {
      TextGlyph g;
      g.x_advance = i < c.advances.size() ? c.advances[i] : 0.5;
      g.x_offset = i < c.offsets.size() ? c.offsets[i] : 0.0;
      g.span = Span::from_raw(i + 1);
      g.id = 1;
      g.range_start = i;
      g.range_end = i + 1;
      run.glyphs.push_back(g);
    }
    Frame line = frame_soft({abs_pt(50), abs_pt(12)});
    frame_push(line, {abs_pt(0), abs_pt(9)}, run);
    Frame page = frame_hard({abs_pt(100), abs_pt(100)});
    frame_push_frame(page, {abs_pt(c.x), abs_pt(41)}, line);
    std::optional<Span> lost = text_off_page(page);
    ASSERT_EQ(lost.has_value(), c.lost.has_value()) << c.what;
    if (lost) EXPECT_EQ(lost->raw(), Span::from_raw(*c.lost).raw()) << c.what;
  }
}

// A character that none of the fonts tried covers is set as the placeholder box, and warned
// of; one that a fallback font has is printed.
TEST(LostText, CharactersNoFontCoversAreWarned) {
  const std::string boxed = "no font can show this character, so a placeholder box is printed in its place";
  struct Case {
    const char* what;
    std::string markup;
    bool warns;
  };
  const Case cases[] = {
      {"a character a fallback font has", "Alpha \u6F22 Bravo\n", false},
      {"the same without fallback", "#set text(fallback: false)\nAlpha \u6F22 Bravo\n", true},
      {"a character no font has", "Alpha \U0010FFFD Bravo\n", true},
      {"tabs and line separators", "Alpha\tBravo \u2028 Charlie\n", false},
  };
  for (const Case& c : cases) {
    CompiledDocument doc = compile_markup(c.markup);
    ASSERT_EQ(doc.status, 0) << c.what << ": " << doc.err;
    EXPECT_EQ(doc.lost({"Alpha", "Bravo"}), "") << c.what;
    EXPECT_EQ(doc.err.find(boxed) != std::string::npos, c.warns) << c.what << ": " << doc.err;
  }
}

TEST(LostText, TextWithoutAFontIsWarned) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("setmark-broken-fonts-" + std::to_string(::getpid()));
  fs::create_directories(dir / "fonts");
  std::ofstream(dir / "fonts" / "Broken.ttf", std::ios::binary) << std::string("\0\1\0\0\0\x10garbage", 13);
  std::ofstream(dir / "fonts" / "Broken.otf", std::ios::binary) << "OTTO and nothing else";
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                       "<fontconfig><dir>"
                                    << (dir / "fonts").string() << "</dir><cachedir>" << (dir / "cache").string()
                                    << "</cachedir></fontconfig>\n";
  {
    EnvScope only_broken("FONTCONFIG_FILE", (dir / "fonts.conf").string());
    expect_printed_or_told("only broken fonts", compile_markup("Alpha Bravo\n\nCharlie Delta\n"),
                           "no font can show this text, so it is not printed");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace setmark
