// The resolved text style of a style chain: what layout reads of the text element's
// settings (size, lengths at that size, face variant, font families, OpenType features,
// direction, language), each folded or looked up through the chain with its default.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/foundations/font.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/length.hpp"
#include "library/text/font_list.hpp"
#include "library/text/lang.hpp"

namespace setmark {

// Field ids of the text element used by the getters.
namespace text_field {
inline constexpr std::uint8_t kFont = 0, kFallback = 1, kStyle = 2, kWeight = 3, kStretch = 4, kSize = 5,
                              kTracking = 8, kSpacing = 9, kBaseline = 11, kLang = 15, kRegion = 16, kDir = 18,
                              kKerning = 21, kAlternates = 22, kStylisticSet = 23, kLigatures = 24,
                              kDiscretionaryLigatures = 25, kHistoricalLigatures = 26, kNumberType = 27,
                              kNumberWidth = 28, kSlashedZero = 29, kFractions = 30, kFeatures = 31,
                              kDelta = 34, kEmph = 35, kSmallcaps = 38;
}

struct TableElementKind;
// The text element's table kind; fatal when the library has no rows for it.
const TableElementKind& text_element_kind();

// One feature as the shaper takes it, over the whole text.
struct ShapingFeature {
  std::uint32_t tag = 0;  // first character in the most significant byte
  std::uint32_t value = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0xffffffffu;
  friend bool operator==(const ShapingFeature&, const ShapingFeature&) = default;
};

// em × size; a NaN amount, or a product that is NaN or infinite, counts as 0.
AbsLength em_at_size(double em, AbsLength size);
// The font size: each set size's em part taken relative to the size outside it (11 pt
// outermost), then scaled by the script-scale of math script levels.
AbsLength text_size(const StyleCascade& chain);
// An em amount at the chain's text size; 0 without reading the size when the amount is 0.
AbsLength resolve_em(double em, const StyleCascade& chain);
// The absolute part plus the em part at the chain's text size.
AbsLength resolve_length(const Length& length, const StyleCascade& chain);

// Word spacing (ratio unchanged, length at the text size), tracking and baseline shift.
Relative text_spacing(const StyleCascade& chain);
AbsLength text_tracking(const StyleCascade& chain);
AbsLength text_baseline(const StyleCascade& chain);

// Style, weight and stretch with the folded weight deltas and emphasis toggles.
FaceVariant text_face_variant(const StyleCascade& chain);
bool text_fallback(const StyleCascade& chain);
FontList text_font_list(const StyleCascade& chain);
// The requested families, then the built-in fallback families when fallback is on.
FontList text_font_families(const StyleCascade& chain);
// The switches in their fixed order, then the folded raw features (outermost first).
std::vector<ShapingFeature> text_font_features(const StyleCascade& chain);

Lang text_lang(const StyleCascade& chain);
std::optional<Region> text_region(const StyleCascade& chain);
// The set direction, or right to left for a right-to-left language.
Direction text_dir(const StyleCascade& chain);

// Installs `text_size` as the text-size resolver of the value core.
void install_text_style();

}  // namespace setmark
