// HarfBuzz fonts of the engine's faces, shared by shaping, math and SVG text.
#pragma once
#include <hb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "library/foundations/font.hpp"

namespace setmark {

// Whether a font must draw something for the character: not a separator, control, format,
// unassigned or default-ignorable character, nor one blank by design (the blank Braille
// pattern U+2800, the object replacement U+FFFC).
bool is_inked_char(char32_t c);

// Which glyphs of a face draw nothing: HarfBuzz's extents give them an empty box (no outline,
// no bitmap). Each glyph is measured when first asked and the answer kept; safe to ask from
// several threads. Faces with colour glyphs (drawn from tables the extents may not read)
// have no blank glyphs.
class GlyphInk {
 public:
  explicit GlyphInk(hb_font_t* hb);
  bool blank(std::uint32_t glyph) const {
    if (glyph >= count_) return false;
    const std::uint8_t known = state_[glyph].load(std::memory_order_relaxed);
    return known ? known == kBlank : measure(glyph);
  }

 private:
  static constexpr std::uint8_t kInked = 1, kBlank = 2;
  bool measure(std::uint32_t glyph) const;
  hb_font_t* hb_;
  std::uint32_t count_ = 0;  // 0 for a face with colour glyphs
  std::unique_ptr<std::atomic<std::uint8_t>[]> state_;
};

// The face's HarfBuzz font at one unit per font unit (1000 units per em when the face gives
// none), made once per face and kept, immutable, for the whole process.
hb_font_t* hb_font_of(const Font& font);
// The font kept beside that HarfBuzz font: equal to `font`, at an address that stays valid
// for the whole process, so that many holders can point at it without counting references.
const Font& hb_kept_font(const Font& font);
// The blank glyphs of that HarfBuzz font, kept beside it.
const GlyphInk& hb_glyph_ink(const Font& font);
// All three kept for a face, found at once.
struct HbKept {
  HbKept(Font f, hb_font_t* h) : font(std::move(f)), hb(h), ink(h) {}
  Font font;
  hb_font_t* hb;
  GlyphInk ink;
};
const HbKept& hb_kept(const Font& font);

}  // namespace setmark
