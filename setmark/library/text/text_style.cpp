/*
 * Reads the text element's settings through a style chain and turns them into plain values:
 * absolute lengths, a face variant, font families and shaping features. Simple settings take the
 * innermost set value or the default, while size, weight deltas, emphasis and raw features combine
 * the values set along the chain. Lengths with an em part go through `text_size`, which walks the
 * size settings on each call. Nothing is cached here but the two table lookups, so the getters
 * depend on the chain they are given.
 */
#include "library/text/text_style.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <string_view>

#include "library/foundations/element_table.hpp"
#include "library/foundations/length_bindings.hpp"
#include "library/text/cast_settings.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

namespace tf = text_field;

// The innermost set value of a text field, else its default.
ScriptValue text_value(const StyleCascade& chain, std::uint8_t id) { return text_element_kind().in_chain(id, chain); }

// A value of another kind, such as auto, reads as false.
bool text_bool(const StyleCascade& chain, std::uint8_t id) {
  ScriptValue v = text_value(chain, id);
  return v.is<bool>() && v.as<bool>();
}

// The view points into `v`, so the caller has to keep that value in a variable for as long as it
// uses the view.
std::string_view text_str(const ScriptValue& v) { return v.is<Str>() ? v.as<Str>().view() : std::string_view(); }

// Walks the set values of a field, innermost first, into a small buffer (no allocation
// for chains of up to 16 settings) and hands them to `use` outermost first.
template <class Use>
void outermost_first(const StyleCascade& chain, const ElementRecord& record, std::uint8_t id, Use&& use) {
  StyleFoldIter<ScriptValue> walk(chain, record, id, nullptr);
  std::array<const ScriptValue*, 16> small{};
  std::size_t n = 0;
  std::vector<const ScriptValue*> more;
  while (const ScriptValue* v = walk.next()) {
    if (n < small.size()) {
      small[n++] = v;
    } else {
      // The seventeenth value moves the walk to the heap: the 16 pointers collected so far are
      // copied once, and later ones are appended, so `more` then holds the whole chain in order.
      if (more.empty()) more.assign(small.begin(), small.end());
      more.push_back(v);
    }
  }
  if (!more.empty()) {
    for (auto it = more.rbegin(); it != more.rend(); ++it) use(**it);
    return;
  }
  for (std::size_t i = n; i > 0; --i) use(*small[i - 1]);
}

// This one also drops infinities, while `number_or_zero` lets them through and replaces only NaN.
double finite_or_zero(double x) { return std::isfinite(x) ? x : 0.0; }
double number_or_zero(double x) { return std::isnan(x) ? 0.0 : x; }

// The length part of a length or relative length value.
Length length_part(const ScriptValue& v) {
  if (v.is<Length>()) return v.as<Length>();
  if (v.is<Relative>()) return v.as<Relative>().abs;
  return Length{};
}

// At a size of 10 pt, 2 pt + 0.5 em gives 7 pt. Without an em part the absolute part is returned
// untouched.
AbsLength length_at(const Length& l, AbsLength size) {
  if (l.em.v == 0.0) return l.abs;
  return AbsLength(number_or_zero(l.abs.v + em_at_size(l.em.v, size).v));
}

// The math script level of the chain: its scale factor (1 outside scripts).
double math_script_factor(const StyleCascade& chain) {
  // Looked up once. A null result is kept too, so without equation rows each later call returns 1
  // right away.
  static const TableElementKind* eq = table_element_kind("math", "equation");
  if (!eq) return 1.0;
  auto size_id = eq->field("size");
  auto scale_id = eq->field("script-scale");
  if (!size_id || !scale_id) return 1.0;
  const ScriptValue* size = style_find<ScriptValue>(chain, *eq->record, *size_id);
  // EquationSize: 0 script-script, 1 script, 2 text, 3 display.
  if (!size || !size->is<std::int64_t>()) return 1.0;
  std::int64_t level = size->as<std::int64_t>();
  if (level != 0 && level != 1) return 1.0;
  // Percentages used when no usable `script-scale` pair is set: at 11 pt, a script is 7.7 pt and a
  // script-script 5.5 pt.
  double percent = level == 1 ? 70.0 : 50.0;
  if (const ScriptValue* scale = style_find<ScriptValue>(chain, *eq->record, *scale_id))
    if (scale->is<Array>() && scale->as<Array>().size() == 2) {
      // The pair lists the script percentage before the script-script one, the reverse of the
      // level numbers, so level 1 reads item 0 and level 0 reads item 1.
      const ScriptValue& p = scale->as<Array>()[level == 1 ? 0 : 1];
      if (p.is<std::int64_t>()) percent = double(p.as<std::int64_t>());
    }
  return percent / 100.0;
}

// Integers are clamped to 100..900. A name counts by its position, so "semibold" at index 5 gives
// 600, and anything else gives 400, the regular weight.
std::uint16_t weight_of(const ScriptValue& v) {
  static constexpr std::string_view kNames[] = {"thin",     "extralight", "light",     "regular", "medium",
                                                "semibold", "bold",       "extrabold", "black"};
  if (v.is<std::int64_t>()) return std::uint16_t(std::clamp<std::int64_t>(v.as<std::int64_t>(), 100, 900));
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (text_str(v) == kNames[i]) return std::uint16_t(100 * (i + 1));
  return 400;
}

// Packs four bytes with the first one highest: "kern" becomes 0x6b65726e. Shorter tags are padded
// with spaces, and bytes past the fourth are ignored.
std::uint32_t tag_of(std::string_view four) {
  std::uint32_t t = 0;
  for (std::size_t i = 0; i < 4; ++i) t = (t << 8) | std::uint8_t(i < four.size() ? four[i] : ' ');
  return t;
}

// Small capitals as library code sets them: a mode 0 (minuscules) or 1 (all), the
// strings "minuscules" and "all", or a bool (whether all).
std::optional<bool> smallcaps_all(const ScriptValue& v) {
  // Integers other than 1 count as minuscules. An empty result means that no small-capital feature
  // is added.
  if (v.is<std::int64_t>()) return v.as<std::int64_t>() == 1;
  if (v.is<bool>()) return v.as<bool>();
  if (text_str(v) == "all") return true;
  if (text_str(v) == "minuscules") return false;
  return std::nullopt;
}

// The resolver can be called without a chain and then uses the same 11 pt that `text_size` starts
// from.
double text_size_units(const StyleCascade* chain) {
  if (!chain) return 11 * kUnitsPerPt;
  return text_size(*chain).v;
}

}  // namespace

const TableElementKind& text_element_kind() {
  static const TableElementKind* k = [] {
    const TableElementKind* found = table_element_kind("global", "text");
    // Throwing here leaves the static uninitialised, so a later call repeats the lookup and throws
    // again if the rows are still absent.
    if (!found) throw FatalError("the text element has no rows");
    return found;
  }();
  return *k;
}

AbsLength em_at_size(double em, AbsLength size) {
  // An infinite amount at size 0 gives NaN, which is why the product is tested as well as the
  // amount.
  double product = number_or_zero(em) * size.v;
  return AbsLength(finite_or_zero(product));
}

AbsLength text_size(const StyleCascade& chain) {
  double size = 11 * kUnitsPerPt;
  // The order matters because an em refers to the size set around it: 20 pt outside and 1.5 em
  // inside give 30 pt, whereas an inner 10 pt has no em part and replaces the outer size.
  outermost_first(chain, *text_element_kind().record, tf::kSize, [&](const ScriptValue& v) {
    if (!v.is<Length>()) return;
    const Length& l = v.as<Length>();
    size = number_or_zero(l.abs.v + number_or_zero(l.em.v * size));
  });
  // The math factor is applied once, after the fold, so nested size settings do not multiply it
  // again.
  return AbsLength(number_or_zero(size * math_script_factor(chain)));
}

AbsLength resolve_em(double em, const StyleCascade& chain) {
  if (em == 0.0) return AbsLength(0.0);
  return em_at_size(em, text_size(chain));
}

AbsLength resolve_length(const Length& length, const StyleCascade& chain) {
  if (length.em.v == 0.0) return length.abs;
  return AbsLength(number_or_zero(length.abs.v + resolve_em(length.em.v, chain).v));
}

Relative text_spacing(const StyleCascade& chain) {
  ScriptValue v = text_value(chain, tf::kSpacing);
  // A plain length is read as ratio 1 plus that length, so 2 pt widens the normal space instead of
  // replacing it.
  Relative r = v.is<Relative>() ? v.as<Relative>() : Relative{Ratio{Scalar(1.0)}, length_part(v)};
  if (r.abs.em.v != 0.0) r.abs = Length{length_at(r.abs, text_size(chain)), Scalar(0.0)};
  return r;
}

AbsLength text_tracking(const StyleCascade& chain) {
  Length l = length_part(text_value(chain, tf::kTracking));
  return l.em.v == 0.0 ? l.abs : length_at(l, text_size(chain));
}

AbsLength text_baseline(const StyleCascade& chain) {
  Length l = length_part(text_value(chain, tf::kBaseline));
  return l.em.v == 0.0 ? l.abs : length_at(l, text_size(chain));
}

FaceVariant text_face_variant(const StyleCascade& chain) {
  FaceVariant variant;
  // Held in a variable because `style` is a view into it.
  const ScriptValue style_value = text_value(chain, tf::kStyle);
  std::string_view style = text_str(style_value);
  variant.style = style == "italic" ? FontStyle::Italic : style == "oblique" ? FontStyle::Oblique : FontStyle::Normal;
  variant.weight = weight_of(text_value(chain, tf::kWeight));
  ScriptValue stretch = text_value(chain, tf::kStretch);
  // Stretch is kept in thousandths and limited to half and double width: 0.75 becomes 750 and 3.0
  // becomes 2000.
  if (stretch.is<Ratio>()) variant.stretch = std::uint16_t(std::lround(std::clamp(stretch.as<Ratio>().v.v, 0.5, 2.0) * 1000.0));

  const ElementRecord& record = *text_element_kind().record;
  std::int64_t delta = 0;
  StyleFoldIter<ScriptValue> deltas(chain, record, tf::kDelta, nullptr);
  while (const ScriptValue* d = deltas.next())
    if (d->is<std::int64_t>()) {
      std::int64_t add = d->as<std::int64_t>();
      // The sum stops at the integer limits, because signed overflow would be undefined behaviour.
      if (add > 0 && delta > std::numeric_limits<std::int64_t>::max() - add) delta = std::numeric_limits<std::int64_t>::max();
      else if (add < 0 && delta < std::numeric_limits<std::int64_t>::min() - add) delta = std::numeric_limits<std::int64_t>::min();
      else delta += add;
    }
  // Narrowing the delta first keeps the addition below far from overflow. The end result lies in
  // 100..900: 700 with deltas of 300 and 100 gives 900.
  delta = std::clamp<std::int64_t>(delta, -32768, 32767);
  std::int64_t weight = std::clamp<std::int64_t>(std::int64_t(variant.weight) + delta, 0, 65535);
  variant.weight = std::uint16_t(std::clamp<std::int64_t>(weight, 100, 900));

  bool toggle = false;
  StyleFoldIter<ScriptValue> emphs(chain, record, tf::kEmph, nullptr);
  // Each true flips the toggle and a false leaves it, so emphasis inside emphasis cancels out.
  while (const ScriptValue* e = emphs.next())
    if (e->is<bool>()) toggle = toggle != e->as<bool>();
  // Emphasis on an italic or oblique style switches back to normal.
  if (toggle) variant.style = variant.style == FontStyle::Normal ? FontStyle::Italic : FontStyle::Normal;
  return variant;
}

bool text_fallback(const StyleCascade& chain) { return text_bool(chain, tf::kFallback); }

FontList text_font_list(const StyleCascade& chain) {
  const ScriptValue* v = style_find<ScriptValue>(chain, *text_element_kind().record, tf::kFont);
  if (!v) return text_font_default();
  return font_list_from_stored(*v);
}

FontList text_font_families(const StyleCascade& chain) {
  FontList families = text_font_list(chain);
  if (text_fallback(chain)) {
    const FontList& builtin = builtin_fallback_families();
    families.insert(families.end(), builtin.begin(), builtin.end());
  }
  return families;
}

std::vector<ShapingFeature> text_font_features(const StyleCascade& chain) {
  std::vector<ShapingFeature> out;
  auto add = [&](std::string_view tag, std::uint32_t value) { out.push_back(ShapingFeature{tag_of(tag), value}); };
  // Kerning and ligatures add an entry with value 0 when they are off; the other switches add one
  // with value 1 when they are on.
  if (!text_bool(chain, tf::kKerning)) add("kern", 0);
  // Looks for a set value without falling back to the default, so an unset field adds nothing.
  if (const ScriptValue* sc = style_find<ScriptValue>(chain, *text_element_kind().record, tf::kSmallcaps))
    if (auto all = smallcaps_all(*sc)) {
      add("smcp", 1);
      if (*all) add("c2sc", 1);
    }
  if (text_bool(chain, tf::kAlternates)) add("salt", 1);
  if (auto sets = cast_stylistic_set(text_value(chain, tf::kStylisticSet)))
    for (unsigned n = 1; n <= 20; ++n)
      if (*sets & (1u << n)) {
        char tag[4] = {'s', 's', char('0' + n / 10), char('0' + n % 10)};
        add(std::string_view(tag, 4), 1);
      }
  if (!text_bool(chain, tf::kLigatures)) {
    add("liga", 0);
    add("clig", 0);
  }
  if (text_bool(chain, tf::kDiscretionaryLigatures)) add("dlig", 1);
  if (text_bool(chain, tf::kHistoricalLigatures)) add("hlig", 1);
  // The views read the values kept here (a short text lives inside its value).
  const ScriptValue number_type_value = text_value(chain, tf::kNumberType);
  std::string_view number_type = text_str(number_type_value);
  if (number_type == "lining") add("lnum", 1);
  if (number_type == "old-style") add("onum", 1);
  const ScriptValue number_width_value = text_value(chain, tf::kNumberWidth);
  std::string_view number_width = text_str(number_width_value);
  if (number_width == "proportional") add("pnum", 1);
  if (number_width == "tabular") add("tnum", 1);
  if (text_bool(chain, tf::kSlashedZero)) add("zero", 1);
  if (text_bool(chain, tf::kFractions)) add("frac", 1);
  outermost_first(chain, *text_element_kind().record, tf::kFeatures, [&](const ScriptValue& v) {
    if (auto features = cast_font_features(v))
      for (const auto& [tag, value] : *features) out.push_back(ShapingFeature{tag, value});
  });
  return out;
}

Lang text_lang(const StyleCascade& chain) {
  auto lang = cast_lang(text_value(chain, tf::kLang));
  // A language that cannot be cast falls back to English.
  return lang ? *lang : kEnglish;
}

std::optional<Region> text_region(const StyleCascade& chain) {
  ScriptValue v = text_value(chain, tf::kRegion);
  // None means no region and is handled before the cast; a failed cast ends the same way.
  if (v.is<NoneValue>()) return std::nullopt;
  auto region = cast_region(std::move(v));
  if (!region) return std::nullopt;
  return *region;
}

Direction text_dir(const StyleCascade& chain) {
  // Auto, the default, is not cast: a failed cast words its error.
  ScriptValue v = text_value(chain, tf::kDir);
  if (!v.is<AutoValue>())
    if (auto d = cast_direction(v)) return *d;
  // Reached for auto and for a value that is not a direction; the language then decides.
  return lang_is_rtl(text_lang(chain)) ? Direction::Rtl : Direction::Ltr;
}

void install_text_style() {
  static std::once_flag once;
  // Repeated calls, also from several threads, install the resolver once.
  std::call_once(once, [] { set_text_size_resolver(&text_size_units); });
}

}  // namespace setmark
