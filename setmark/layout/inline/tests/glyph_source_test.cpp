// Where the glyphs of a compiled document say they came from: the span of their text and
// the offset into it, with the run's own offset added (raw lines set one per piece).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/layout/frame.hpp"
#include "library/layout/glyph_run.hpp"
#include "realize/compile.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {

namespace fs = std::filesystem;

const GlyphRun* find_run(const Frame& f, std::string_view starts_with) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (const auto* r = frame_node_if<GlyphRun>(&e.node); r && r->text.view().starts_with(starts_with)) return r;
    if (const auto* g = frame_node_if<FrameGroup>(&e.node))
      if (const GlyphRun* r = find_run(g->frame, starts_with)) return r;
  }
  return nullptr;
}

struct SourceCase {
  const char* name;
  const char* raw;           // code that makes the raw text
  const char* run;           // the start of the glyph run looked at
  std::size_t glyph;         // its glyph
  std::uint16_t offset;      // the glyph's span offset
};

TEST(GlyphSource, SpanOffsetsOfRawPieces) {
  const SourceCase cases[] = {
      {"a glyph inside its piece", "\"x + \" + \"a\" * 70000", "aaa", 10, 14},
      {"a glyph past 65,535 bytes of its piece takes the piece's offset", "\"x + \" + \"a\" * 70000", "aaa", 66000, 4},
      {"a piece starting past 65,535 bytes", "\"a\" * 70000 + \" + x\"", "x", 0, 65535},
  };
  static int counter = 0;
  for (const SourceCase& c : cases) {
    fs::path dir = fs::temp_directory_path() / ("glyph-source-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir);
    std::ofstream(dir / "main.smk") << "#set page(width: 300pt, height: auto, margin: 10pt)\n#raw(lang: \"smkc\", "
                                    << c.raw << ")\n";
    CompileResult r;
    {
      FsEnvironment env(dir, dir / "main.smk");
      r = compile(env);
    }
    fs::remove_all(dir);
    ASSERT_TRUE(r.document) << c.name;
    ASSERT_FALSE(r.document->pages.empty()) << c.name;
    const GlyphRun* run = find_run(r.document->pages[0].frame, c.run);
    ASSERT_NE(run, nullptr) << c.name;
    ASSERT_GT(run->glyphs.size(), c.glyph) << c.name;
    EXPECT_EQ(run->glyphs[c.glyph].span_offset, c.offset) << c.name;
    EXPECT_FALSE(run->glyphs[c.glyph].span.is_detached()) << c.name;
  }
}

}  // namespace
}  // namespace setmark
