// SVG text with the engine's fonts: the family walk, and pieces shaped with HarfBuzz into
// glyph runs on their baselines, chunk by chunk, aligned by their anchors.
#include <hb.h>

#include <algorithm>

#include "layout/svg/svg.hpp"
#include "layout/svg/svg_text.hpp"
#include "library/text/font_catalog.hpp"
#include "library/text/hb_font.hpp"

namespace setmark {

namespace {

// Turns a text piece into glyph runs. svg_shape_piece finds a face through svg_font_from_families,
// or through the host's fallback, and shapes the whole text with shape_in. Only if glyphs are
// missing does it cut the text into covered and uncovered stretches and shape each one again. The
// generic keywords listed here are passed over in the SVG's families.
constexpr std::string_view kGeneric[] = {"serif", "sans-serif", "cursive", "fantasy", "monospace"};

}  // namespace

// The SVG's families are tried first, in order, then the document's; the first face that select
// returns wins. A generic keyword is skipped, so "Foo, serif" falls through to the document's
// families when Foo isn't found.
std::optional<Font> svg_font_from_families(std::span<const std::string> svg_families,
                                           std::span<const std::string> document_families,
                                           const FaceVariant& variant, const SvgFontSelect& select) {
  if (!select) return std::nullopt;
  for (const std::string& name : svg_families) {
    std::string key = font_family_key(name);
    if (std::find(std::begin(kGeneric), std::end(kGeneric), key) != std::end(kGeneric)) continue;
    if (auto f = select(key, variant)) return f;
  }
  for (const std::string& name : document_families)
    if (auto f = select(font_family_key(name), variant)) return f;
  return std::nullopt;
}

namespace {

// The text shaped in one face: glyphs in order, at the piece's size.
GlyphRun shape_in(const Font& font, std::string_view text, AbsLength size) {
  hb_font_t* hb = hb_font_of(font);
  struct Buffer {
    hb_buffer_t* b = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(b); }
  };
  // One buffer per thread is reused by every call and destroyed when the thread ends. It must be
  // cleared before text is added, or the previous text would be shaped again.
  thread_local Buffer held;
  hb_buffer_t* buffer = held.b;
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
  // Script and direction are guessed from the buffer's contents, so this has to follow the adding
  // of the text.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(hb, buffer, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  // Advances and offsets are stored as fractions of the em: 600 of 1000 units becomes 0.6. The
  // default of 1000 avoids a division by zero.
  double upem = font.metrics().units_per_em ? double(font.metrics().units_per_em) : 1000.0;
  GlyphRun run{font, size, Str("en"), std::nullopt, Paint(Color{}), nullptr, Str(std::string(text)), {}};
  for (unsigned i = 0; i < n; ++i) {
    TextGlyph g;
    g.id = std::uint16_t(info[i].codepoint);
    g.x_advance = pos[i].x_advance / upem;
    g.x_offset = pos[i].x_offset / upem;
    // A glyph covers the bytes from its cluster to the next higher one. Clusters 0, 0, 2 in three
    // bytes give 0-2, 0-2 and 2-3. All glyphs are searched because clusters descend in
    // right-to-left text.
    std::size_t start = info[i].cluster, end = text.size();
    for (unsigned k = 0; k < n; ++k)
      if (info[k].cluster > start && info[k].cluster < end) end = info[k].cluster;
    g.range_start = std::uint16_t(std::min<std::size_t>(start, 65535));
    g.range_end = std::uint16_t(std::min<std::size_t>(end, 65535));
    run.glyphs.push_back(g);
  }
  return run;
}

}  // namespace

std::vector<GlyphRun> svg_shape_piece(const svg::TextPiece& piece, const SvgHosts& hosts) {
  std::vector<GlyphRun> out;
  if (piece.text.empty()) return out;
  FaceVariant variant;
  variant.weight = std::uint16_t(std::clamp<int>(piece.weight, 100, 900));
  variant.stretch = piece.stretch;
  variant.style = FontStyle(piece.style);
  AbsLength size = abs_pt(piece.size);
  auto font = svg_font_from_families(piece.families, hosts.document_families, variant, hosts.select_font);
  if (!font && hosts.fallback_font) font = hosts.fallback_font(piece.text, nullptr, variant);
  if (!font) return out;
  GlyphRun run = shape_in(*font, piece.text, size);
  // Glyph 0 is the font's missing glyph.
  bool missing = std::any_of(run.glyphs.begin(), run.glyphs.end(), [](const TextGlyph& g) { return g.id == 0; });
  if (!missing || !hosts.fallback_font) {
    out.push_back(std::move(run));
    return out;
  }
  // Characters the face lacks: each stretch of them in a face that covers its first
  // character and resembles the chosen one; what that face lacks too stays as it was.
  std::size_t i = 0, n = run.glyphs.size();
  while (i < n) {
    std::size_t j = i;
    bool covered = run.glyphs[i].id != 0;
    while (j < n && (run.glyphs[j].id != 0) == covered) ++j;
    std::size_t a = run.glyphs[i].range_start, b = run.glyphs[j - 1].range_end;
    if (b < a) std::swap(a, b);
    std::string_view part = std::string_view(piece.text).substr(a, b - a);
    // Covered stretches stay in the chosen face. Each run holds only its own part of the text, so
    // its glyph ranges count from that part's start.
    std::optional<Font> other = covered ? std::nullopt : hosts.fallback_font(part, &*font, variant);
    if (other) out.push_back(shape_in(*other, part, size));
    else {
      GlyphRun slice = shape_in(*font, part, size);
      out.push_back(std::move(slice));
    }
    i = j;
  }
  return out;
}

}  // namespace setmark
