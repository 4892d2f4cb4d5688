// Paints and shapes from markup: the tiling constructor's size and spacing errors, the tile
// laid out once at the given size with the default styles only, the paint reaching the
// frames; polygon.regular.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "library/layout/tiling_record.hpp"
#include "library/visualize/color.hpp"
#include "realize/compile.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {

namespace fs = std::filesystem;

// Outcome of compiling one markup text, with the errors flattened so that a test can compare them
// as a single string; the string is empty when there are none.
struct Compiled {
  CompileResult result;
  std::string errors;  // "message (hint)" lines
};

// Writes the text to main.smk in a directory of its own, compiles it from there and deletes the
// directory before returning.
Compiled compile_text(const std::string& text) {
  static int counter = 0;
  // The process id separates test processes running at the same time, and the counter separates
  // calls within one process.
  fs::path dir = fs::temp_directory_path() / ("tiling-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  fs::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the compiler reads it.
  std::ofstream(dir / "main.smk") << text;
  Compiled out;
  {
    // The inner scope ends the environment's life before its directory is removed.
    FsEnvironment env(dir, dir / "main.smk");
    out.result = compile(env);
  }
  fs::remove_all(dir);
  for (const auto& e : out.result.errors) {
    out.errors += std::string(e.message.view());
    for (const auto& h : e.hints) out.errors += " (" + std::string(h.view()) + ")";
    out.errors += "\n";
  }
  return out;
}

// A tiling shows its tile size in points, and its spacing when that is not zero.
TEST(Tiling, ReprShowsSizeAndSpacingInPoints) {
  // Lengths are converted to points and rounded: 1cm is 28.35pt and 1in is 72pt. An explicit zero
  // spacing prints the same as none.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"tiling(size: (10pt, 20pt))[]", "tiling((10pt, 20pt), ..)"},
      {"tiling(size: (10pt, 20pt), spacing: (0pt, 2pt))[]", "tiling((10pt, 20pt), spacing: (0pt, 2pt), ..)"},
      {"tiling(size: (10pt, 20pt), spacing: (0pt, 0pt))[]", "tiling((10pt, 20pt), ..)"},
      {"tiling(size: (1cm, 1in))[]", "tiling((28.35pt, 72pt), ..)"},
  };
  for (const auto& [code, repr] : cases) {
    // The comparison runs inside the compiled markup, so a wrong repr shows up as a compile error.
    Compiled c = compile_text("#assert.eq(repr(" + std::string(code) + "), \"" + std::string(repr) + "\")");
    EXPECT_EQ(c.errors, "") << code;
  }
}

TEST(Tiling, SizeAndSpacingErrors) {
  // Some rows fix the order of the checks: (1em, 0pt) reports the relative length before the zero,
  // and a bad spacing is reported before the zero size of an empty body.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"#tiling(size: (10pt, 0pt))[x]", "tile size must be non-zero and non-infinite\n"},
      {"#tiling(size: (1em, 10pt))[x]", "tile size must be absolute\n"},
      {"#tiling(size: (1em, 0pt))[x]", "tile size must be absolute\n"},
      {"#tiling(size: (10pt, 10pt), spacing: (1em, 0pt))[x]", "tile spacing must be absolute\n"},
      {"#tiling(spacing: (1em, 0pt))[]", "tile spacing must be absolute\n"},
      {"#tiling(size: (10pt,))[x]", "length array must contain exactly two entries\n"},
      {"#tiling[]", "tile size must be non-zero (try setting the size manually)\n"},
      {"#tiling(relative: \"left\")[x]", ""},  // any cast error; checked below
  };
  for (const auto& [source, want] : cases) {
    Compiled c = compile_text(std::string(source));
    // An empty want accepts any error but still requires one, so it cannot stand for a row that
    // should compile.
    if (want.empty()) EXPECT_FALSE(c.errors.empty()) << source;
    else EXPECT_EQ(c.errors, want) << source;
  }
}

// Visits each node before descending into it. Only groups are entered; the frame held by a tiling
// paint is not, so a tile's content needs a walk of its own.
void walk(const Frame& f, const std::function<void(const FrameNode&)>& visit) {
  for (const auto& e : frame_entries(f)) {
    visit(e.node);
    if (auto* g = frame_node_if<FrameGroup>(&e.node)) walk(g->frame, visit);
  }
}

// Collects tilings used as shape fills, in page and frame order; strokes are not looked at.
// Without a document the list is empty.
std::vector<Tiling> tilings_of(const CompileResult& r) {
  std::vector<Tiling> out;
  if (!r.document) return out;
  for (const auto& page : r.document->pages)
    walk(page.frame, [&](const FrameNode& n) {
      if (auto* s = frame_node_if<ShapeItem>(&n))
        if (s->shape.fill)
          if (auto* t = std::get_if<Tiling>(&*s->shape.fill)) out.push_back(*t);
    });
  return out;
}

// The two rectangles cover a given size and an automatic one. The second is written with pattern
// and must yield the same Tiling paint.
TEST(Tiling, TileKeepsItsSizeAndDefaultStyles) {
  Compiled c = compile_text(
      "#set text(fill: red)\n"
      "#rect(width: 50pt, height: 50pt, fill: tiling(size: (20pt, 20pt), spacing: (2pt, 3pt), relative: \"parent\")"
      "[#rect(width: 40pt, height: 40pt) x])\n"
      "#rect(fill: pattern[#box(width: 4pt, height: 6pt)])\n");
  ASSERT_EQ(c.errors, "");
  auto found = tilings_of(c.result);
  // Guards the indexing below, which relies on the order of the rectangles in the markup.
  ASSERT_EQ(found.size(), 2u);
  const TilingRecord& big = *found[0].record;
  // Stored lengths are in internal units, hence the factor on each expected point value.
  EXPECT_DOUBLE_EQ(big.size.x.v, 20 * kUnitsPerPt);
  EXPECT_DOUBLE_EQ(big.size.y.v, 20 * kUnitsPerPt);
  EXPECT_DOUBLE_EQ(big.frame.size.x.v, 20 * kUnitsPerPt);  // content larger than the tile is not scaled
  EXPECT_DOUBLE_EQ(big.spacing.x.v, 2 * kUnitsPerPt);
  EXPECT_DOUBLE_EQ(big.spacing.y.v, 3 * kUnitsPerPt);
  ASSERT_TRUE(big.relative.has_value());
  EXPECT_EQ(*big.relative, RelativePlacement::Parent);
  // The set rule around the call does not reach the tile's text.
  int runs = 0;
  walk(big.frame, [&](const FrameNode& n) {
    if (auto* run = frame_node_if<GlyphRun>(&n)) {
      ++runs;
      auto* col = std::get_if<Color>(&run->fill);
      // A failed assertion here leaves only the lambda, not the whole test.
      ASSERT_TRUE(col);
      EXPECT_EQ(col->space, color_tag::Luma);  // black, not the red around the call
    }
  });
  // Without this count the colour check would pass unnoticed on a tile that holds no text.
  EXPECT_EQ(runs, 1);
  // An auto size is the body's.
  const TilingRecord& small = *found[1].record;
  EXPECT_DOUBLE_EQ(small.size.x.v, 4 * kUnitsPerPt);
  EXPECT_DOUBLE_EQ(small.size.y.v, 6 * kUnitsPerPt);
  // No relative argument was given, so the record keeps it unset instead of choosing a placement.
  EXPECT_FALSE(small.relative.has_value());
}

TEST(PolygonRegular, FromMarkup) {
  EXPECT_EQ(compile_text("#polygon.regular(vertices: -1)").errors, "number must be at least zero\n");
  // Compares only the first 19 characters, the length of "unexpected argument", and leaves the
  // rest of the message open.
  EXPECT_EQ(compile_text("#polygon.regular(sides: 3)").errors.substr(0, 19), "unexpected argument");
  Compiled c = compile_text("#polygon.regular(vertices: 3, size: 30pt, fill: red, stroke: none)");
  ASSERT_EQ(c.errors, "");
  int shapes = 0;
  for (const auto& page : c.result.document->pages)
    walk(page.frame, [&](const FrameNode& n) {
      if (auto* s = frame_node_if<ShapeItem>(&n)) {
        ++shapes;
        EXPECT_TRUE(s->shape.fill.has_value());
        EXPECT_FALSE(s->shape.stroke.has_value());
      }
    });
  // Proves that the checks in the lambda ran, and that the polygon is drawn as a single shape.
  EXPECT_EQ(shapes, 1);
}

}  // namespace
}  // namespace setmark
