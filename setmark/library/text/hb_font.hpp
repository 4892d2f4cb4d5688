// HarfBuzz fonts of the engine's faces, shared by shaping, math and SVG text.
#pragma once
#include <hb.h>

#include "library/foundations/font.hpp"

namespace setmark {

// The face's HarfBuzz font at one unit per font unit (1000 units per em when the face gives
// none), made once per face and kept, immutable, for the whole process.
hb_font_t* hb_font_of(const Font& font);

}  // namespace setmark
