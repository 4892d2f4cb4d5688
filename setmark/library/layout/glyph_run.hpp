// A run of shaped text inside a frame: one font, one size, its glyphs in visual order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/font.hpp"
#include "library/layout/fixed_stroke.hpp"
#include "utils/cow_vec.hpp"
#include "utils/span.hpp"

namespace setmark {

// The wide fields first, so that a glyph takes 32 bytes, not 48.
struct TextGlyph {
  double x_advance = 0.0;  // em, justification included
  double x_offset = 0.0;   // em
  // Where the cluster's first byte came from: a source span and an offset into it.
  Span span = Span::detached();
  std::uint16_t id = 0;
  // The characters the glyph stands for as a byte range of the run's text: its cluster, or
  // its share of a cluster of several glyphs; saturates at 65535.
  std::uint16_t range_start = 0;
  std::uint16_t range_end = 0;
  std::uint16_t span_offset = 0;
};
static_assert(sizeof(TextGlyph) == 32);

struct GlyphRun {
  Font font;
  AbsLength size;
  // The language code ("en", "grc") and the region ("GB"), as text: the language type
  // belongs to the text library, above this one.
  Str lang;
  std::optional<Str> region;
  Paint fill = Color{};
  std::shared_ptr<const FixedStroke> stroke;  // shared by the runs of a text; null: none
  Str text;
  CowVec<TextGlyph> glyphs;  // shared: a line copied into its page copies no glyph
};

// Sum of the advances (NaN as 0) times the size; 0 when not finite.
AbsLength glyph_run_width(const GlyphRun& run);
// The characters of one glyph: the run's text over its range (clamped to the text); from
// the run's text itself for a loop over many glyphs of one run. Inline: the PDF writer asks
// it for every glyph it writes.
inline std::string_view glyph_text(std::string_view run_text, const TextGlyph& g) {
  std::size_t start = std::min<std::size_t>(g.range_start, run_text.size());
  std::size_t end = std::clamp<std::size_t>(g.range_end, start, run_text.size());
  return std::string_view(run_text.data() + start, end - start);
}
inline std::string_view glyph_text(const GlyphRun& run, const TextGlyph& g) { return glyph_text(run.text.view(), g); }
bool glyph_run_eq(const GlyphRun& a, const GlyphRun& b);
void hash_glyph_run(const GlyphRun& run, Hasher128& h);
// "Text(\"hello\")": the text as a quoted literal.
std::string glyph_run_debug(const GlyphRun& run);

}  // namespace setmark
