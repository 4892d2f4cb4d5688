/*
 * Measures, compares, hashes and describes runs of shaped text. Comparing and hashing cover the
 * same fields of the run and of its glyphs, so a field added to one must be added to the other.
 * Hashing sends the glyphs through a local block that has to stay in step with the bytes the
 * hasher still holds.
 */
#include "library/layout/glyph_run.hpp"

#include "library/foundations/debug_text.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace setmark {

// Advances are summed in em and scaled once: 0.5 and 0.25 at size 12 give 0.75 * 12 = 9. An empty
// run has width 0.
AbsLength glyph_run_width(const GlyphRun& run) {
  double em = 0.0;
  for (const TextGlyph& g : run.glyphs) em += Scalar(g.x_advance).v;
  double w = Scalar(em).v * run.size.v;
  return std::isfinite(w) ? Scalar(w) : Scalar(0.0);
}

namespace {

// Advances and offsets are compared by their bits, as the hash writes them: 0.0 and -0.0 differ,
// while a NaN equals a NaN of the same bits.
bool glyph_eq(const TextGlyph& a, const TextGlyph& b) {
  return a.id == b.id && std::bit_cast<std::uint64_t>(a.x_advance) == std::bit_cast<std::uint64_t>(b.x_advance) &&
         std::bit_cast<std::uint64_t>(a.x_offset) == std::bit_cast<std::uint64_t>(b.x_offset) &&
         a.range_start == b.range_start && a.range_end == b.range_end &&
         a.span.raw() == b.span.raw() && a.span_offset == b.span_offset;
}

}  // namespace

bool glyph_run_eq(const GlyphRun& a, const GlyphRun& b) {
  if (!(a.font == b.font) || a.size.v != b.size.v || a.lang != b.lang || a.region != b.region ||
      !paint_eq(a.fill, b.fill) || bool(a.stroke) != bool(b.stroke) || a.text != b.text ||
      a.glyphs.size() != b.glyphs.size())
    return false;
  if (a.stroke && !fixed_stroke_eq(*a.stroke, *b.stroke)) return false;
  for (std::size_t i = 0; i < a.glyphs.size(); ++i)
    if (!glyph_eq(a.glyphs[i], b.glyphs[i])) return false;
  return true;
}

void hash_glyph_run(const GlyphRun& run, Hasher128& h) {
  h.write_u128(run.font.hash128());
  h.write_f64(run.size.v);
  h.write_str(run.lang.view());
  h.write_presence(run.region.has_value());
  if (run.region) h.write_str(run.region->view());
  hash_paint(run.fill, h);
  h.write_presence(bool(run.stroke));
  if (run.stroke) hash_fixed_stroke(*run.stroke, h);
  h.write_str(run.text.view());
  h.write_length_prefix(run.glyphs.size());
  // The glyphs' fields in their order, gathered into a block that starts with the bytes the
  // hasher holds, so that the block is written a whole word at a time: the same bytes as one
  // write per field, with far fewer calls.
  constexpr std::size_t kGlyphBytes = 2 + 8 + 8 + 2 + 2 + 8 + 2;
  // Room for 64 glyphs of 32 bytes, and 8 more for the bytes taken over from the hasher: 2056 in
  // all.
  unsigned char block[64 * kGlyphBytes + 8];
  std::size_t used = h.take_tail(block);
  // Does not check for room. The casts below fix each field's width, and their sum must stay equal
  // to kGlyphBytes.
  auto put = [&](const auto& v) {
    std::memcpy(block + used, &v, sizeof v);
    used += sizeof v;
  };
  for (const TextGlyph& g : run.glyphs) {
    put(std::uint16_t(g.id));
    put(double(g.x_advance));
    put(double(g.x_offset));
    put(std::uint16_t(g.range_start));
    put(std::uint16_t(g.range_end));
    put(std::uint64_t(g.span.raw()));
    put(std::uint16_t(g.span_offset));
    // Flushes once another glyph might not fit: with 2024 bytes used the next one still ends
    // exactly at 2056.
    if (used > sizeof block - kGlyphBytes) {
      h.write_bytes(block, used);
      used = h.take_tail(block);
    }
  }
  // Needed even for a run without glyphs, since it hands back the bytes taken from the hasher.
  h.write_bytes(block, used);
}

std::string glyph_run_debug(const GlyphRun& run) { return "Text(" + debug_str(run.text.view()) + ")"; }

}  // namespace setmark
