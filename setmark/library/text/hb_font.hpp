// HarfBuzz fonts of the engine's faces, shared by shaping, math and SVG text.
#pragma once
#include <hb.h>

#include "library/foundations/font.hpp"

namespace setmark {

// The face's HarfBuzz font at one unit per font unit (1000 units per em when the face gives
// none), made once per face and kept, immutable, for the whole process.
hb_font_t* hb_font_of(const Font& font);
// The font kept beside that HarfBuzz font: equal to `font`, at an address that stays valid
// for the whole process, so that many holders can point at it without counting references.
const Font& hb_kept_font(const Font& font);

}  // namespace setmark
