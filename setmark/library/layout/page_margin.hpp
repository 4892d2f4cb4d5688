// The page's margin and binding: their casts from values, the value a margin reads back
// as, the fold of margins along a style chain, and their style-property forms.
#pragma once
#include <array>
#include <optional>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// One margin side: unset (nothing given), auto or a relative length.
using MarginSide = std::optional<AutoOrValue<Relative>>;

// Sides in the order left, top, right, bottom. When `two_sided` is true the left slot
// holds the inside margin and the right slot the outside margin.
struct Margin {
  std::array<MarginSide, 4> sides;
  std::optional<bool> two_sided;
  // Four auto sides: the default.
  static Margin automatic();
};
bool margin_eq(const Margin& a, const Margin& b);

// auto, a relative length for all sides, or a dictionary of rest, x, y, top, bottom,
// outside, inside, left, right.
CastResult<Margin> cast_page_margin(ScriptValue v);
// auto, one relative length, or a dictionary of the set sides.
ScriptValue margin_into_value(const Margin& m);
// Each inner side wins when set; the flag is the inner margin's own.
Margin fold_page_margin(const Margin& inner, Margin outer);

enum class PageBinding : std::uint8_t { Left = 0, Right };
// Only the alignments `left` and `right`.
CastResult<PageBinding> cast_left_or_right(const ScriptValue& v);
ScriptValue binding_to_value(PageBinding b);

template <>
struct PropertyValueTraits<Margin> {
  static void debug(const Margin& m, std::string& out);
  static void hash(const Margin& m, Hasher128& h);
};
template <>
struct PropertyValueTraits<PageBinding> {
  static void debug(PageBinding b, std::string& out) { out += b == PageBinding::Left ? "Left" : "Right"; }
  static void hash(PageBinding b, Hasher128& h) { h.write_u8(std::uint8_t(b)); }
};

}  // namespace setmark
