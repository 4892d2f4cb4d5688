/*
 * Converts script values into typed settings (sides, corners, strokes, spacing, numbering,
 * alignments, per-cell settings) and back. The `cast_` functions test the kind of a value and
 * build the typed form, or return an error that names the accepted kinds. The `field_` functions
 * check a value this way and store it either as given or in a normalised form built by the
 * `_to_value` functions. The value folds read two stored settings back, merge them with the inner
 * one taking precedence, and store the result, so a stored form has to stay readable by the cast
 * of its own setting.
 */
#include "library/visualize/cast_layout.hpp"

#include "library/foundations/dict.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

using K = ValueKind;
AcceptedInput kind(K k) { return AcceptedInput::of_kind(k); }
AcceptedInput lib_type(LibraryType t) { return AcceptedInput::of_type(library_type_record(t)); }

// Moves the error into a result of another type, so `r` is spent afterwards and the caller should
// return at once.
template <class T>
std::unexpected<HintedMessage> fail(CastResult<T>& r) {
  return std::unexpected(std::move(r.error()));
}
std::unexpected<HintedMessage> mismatch(std::initializer_list<AcceptedInput> parts, const ScriptValue& v) {
  return std::unexpected(cast_mismatch_error(accepted_union(parts), v));
}

// Callers dereference `cast_relative` without a check after this test, so a kind added here must
// be one that cast accepts.
bool is_relative_kind(const ScriptValue& v) { return v.is<Length>() || v.is<Ratio>() || v.is<Relative>(); }
// None is included, as a way to ask for no stroke. A dictionary passes by its kind alone; its keys
// are looked at later, in the cast.
bool is_stroke_kind(const ScriptValue& v) {
  return v.is<NoneValue>() || v.is<Length>() || v.is<Color>() || v.is<Gradient>() || v.is<Tiling>() ||
         v.is<Dictionary>() || value_as_stroke(v) != nullptr;
}

// Compares the parts as written, not as resolved: 10 pt and 1 em differ even at a text size of 10
// pt.
bool relative_eq(const Relative& a, const Relative& b) {
  return a.rel.v.v == b.rel.v.v && a.abs.abs.v == b.abs.abs.v && a.abs.em.v == b.abs.em.v;
}
bool opt_stroke_eq(const OptStroke& a, const OptStroke& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || stroke_eq(*a, *b);
}

// Four unset parts count as uniform too, which is why `parts_to_value` also asks whether the first
// part is set.
template <class T, class Eq>
bool uniform(const std::array<std::optional<T>, 4>& p, Eq eq) {
  for (std::size_t i = 1; i < 4; ++i) {
    if (p[i].has_value() != p[0].has_value()) return false;
    if (p[0] && !eq(*p[0], *p[i])) return false;
  }
  return true;
}

// The dictionary's keys, for the unexpected-keys errors.
std::vector<std::string> keys_of(const Dictionary& d) {
  std::vector<std::string> out;
  for (const auto& e : d) out.emplace_back(e.key.view());
  return out;
}
// Tells a dictionary split by side or corner from one that means something else, such as a single
// stroke.
bool has_any_key(const Dictionary& d, std::span<const std::string_view> keys) {
  for (auto k : keys)
    if (dict_contains_key(d, k)) return true;
  return false;
}

// Takes a key out and casts it; absent keys give nothing.
template <class T, class Cast>
CastResult<std::optional<T>> take_key(Dictionary& d, std::string_view key, Cast&& cast) {
  // Removing the key is what lets callers treat whatever remains in the dictionary as unexpected.
  // An absent key differs from a key set to none: none is handed to the cast, which may accept it
  // as a value.
  auto v = dict_remove(d, key);
  if (!v) return std::optional<T>();
  auto r = cast(std::move(*v));
  if (!r) return fail(r);
  return std::optional<T>(std::move(*r));
}

// Function-local, so casts work during static initialisation too.
const std::vector<std::string_view>& side_keys() {
  static const std::vector<std::string_view> keys = {"left", "top", "right", "bottom", "x", "y", "rest"};
  return keys;
}
const std::vector<std::string_view>& corner_keys() {
  static const std::vector<std::string_view> keys = {"top-left", "top-right", "bottom-right", "bottom-left", "left",
                                                     "top",      "right",     "bottom",       "rest"};
  return keys;
}

// The per-side dictionary rule over an entry cast.
template <class T, class Cast>
CastResult<Sides<T>> sides_from_value(ScriptValue v, Cast&& cast, bool (*direct)(const ScriptValue&),
                                      std::initializer_list<AcceptedInput> expected) {
  if (const Dictionary* dp = v.get_if<Dictionary>()) {
    // Tested before `direct`, so an empty dictionary leaves the four sides unset, also for
    // strokes, where a dictionary would otherwise be read as one stroke.
    if (dp->empty()) return Sides<T>{};
    // One known key is enough to read the dictionary by sides, and a key outside the list is then
    // an error. With no known key, the dictionary is left to `direct`.
    if (has_any_key(*dp, side_keys())) {
      // Empties `v`, and `dp` with it. The paths from here on return inside this block, so neither
      // is read again.
      Dictionary d = std::move(v.as_mut<Dictionary>());
      std::optional<T> part[7];  // rest, x, y, left, top, right, bottom
      constexpr std::string_view order[] = {"rest", "x", "y", "left", "top", "right", "bottom"};
      // The fixed order also settles which error is reported when several entries are bad: the one
      // that comes first here, whatever the order in the dictionary.
      for (std::size_t i = 0; i < 7; ++i) {
        auto r = take_key<T>(d, order[i], cast);
        if (!r) return fail(r);
        part[i] = std::move(*r);
      }
      auto& [rest, x, y, left, top, right, bottom] = part;
      // The value nearest to the side wins: a side key, then its axis, then `rest`. With left 3
      // pt, x 1 pt and rest 2 pt, left is 3 pt, right is 1 pt, and top and bottom are 2 pt.
      if (!x) x = rest;
      if (!y) y = rest;
      if (!d.empty()) return std::unexpected(HintedMessage{Str(unexpected_keys_error(keys_of(d), &side_keys())), {}});
      // The choice asks whether a part is present, not what it holds, so `left` set to none
      // overrides a stroke given by `x`.
      return Sides<T>{left ? left : x, top ? top : y, right ? right : x, bottom ? bottom : y};
    }
  }
  if (direct(v)) {
    auto r = cast(std::move(v));
    if (!r) return fail(r);
    return Sides<T>{*r, *r, *r, *r};
  }
  // A dictionary gets here when `direct` does not take dictionaries, as for relative lengths. The
  // error then names the keys that were found.
  if (const Dictionary* dp = v.get_if<Dictionary>())
    return std::unexpected(HintedMessage{Str(unexpected_keys_error(keys_of(*dp), nullptr)), {}});
  return mismatch(expected, v);
}

template <class T, class ToValue>
ScriptValue parts_to_value(const std::array<std::optional<T>, 4>& p, std::span<const std::string_view> names,
                           bool is_uniform, ToValue&& to_value) {
  // Four equal parts shrink to one plain value. Otherwise only the set parts are written, so unset
  // ones stay unset when read back, and four unset parts give an empty dictionary, which
  // `sides_from_value` and `cast_rel_corners` read as unset again.
  if (is_uniform && p[0]) return to_value(*p[0]);
  Dictionary d;
  for (std::size_t i = 0; i < 4; ++i)
    if (p[i]) dict_insert(d, Str(names[i]), to_value(*p[i]));
  return ScriptValue(std::move(d));
}

// The names follow the order in which the parts are stored, so these lists and the casts that fill
// the parts must change together.
constexpr std::string_view kSideNames[] = {"left", "top", "right", "bottom"};
constexpr std::string_view kCornerNames[] = {"top-left", "top-right", "bottom-right", "bottom-left"};

ScriptValue rel_to_value(const Relative& r) { return ScriptValue(r); }

CastResult<Relative> relative_cast(ScriptValue v) { return cast_relative(v); }

// The cast serves as a check, and the value is stored as it was given. Callers must not move `v`
// into the cast, because the same `v` is the second argument and the two are evaluated in no fixed
// order.
template <class T>
CastResult<ScriptValue> keep(CastResult<T> r, ScriptValue v) {
  if (!r) return fail(r);
  return v;
}

// A per-cell setting: an array casts each item (the first failure ends it), a
// function stays, anything else is one value.
template <class T, class Cast>
CastResult<PerCell<T>> per_cell(ScriptValue v, Cast&& cast, bool (*direct)(const ScriptValue&),
                                std::initializer_list<AcceptedInput> expected) {
  // Arrays are taken first, so an array is a list of cell values and does not reach `direct`.
  if (const Array* a = v.get_if<Array>()) {
    std::vector<T> items;
    for (const auto& item : *a) {
      auto r = cast(item);
      if (!r) return fail(r);
      items.push_back(std::move(*r));
    }
    return PerCell<T>(std::move(items));
  }
  // The function is neither called nor checked here, so what it returns is not covered by this
  // cast.
  if (const Function* f = v.get_if<Function>()) return PerCell<T>(*f);
  if (direct(v)) {
    auto r = cast(std::move(v));
    if (!r) return fail(r);
    return PerCell<T>(std::move(*r));
  }
  return mismatch(expected, v);
}

// The stored form of a per-cell setting: arrays hold the items' stored forms.
template <class T, class Cast, class Store>
CastResult<ScriptValue> per_cell_field(ScriptValue v, Cast&& cast, Store&& store) {
  // `v` is passed without a move because the items given in it are needed again below.
  auto r = cast(v);
  if (!r) return fail(r);
  switch (r->index()) {
    case 0: return store(std::get<0>(*r), v);
    case 1: {
      Array out;
      const Array& given = v.as<Array>();
      // Both lists have the same length and order, since `per_cell` adds one item for each array
      // item or fails as a whole.
      for (std::size_t i = 0; i < given.size(); ++i) out.push_back(store(std::get<1>(*r)[i], given[i]));
      return ScriptValue(std::move(out));
    }
    // The remaining alternative is the function, which is stored as it is.
    default: return v;
  }
}

bool is_opt_alignment_kind(const ScriptValue& v) { return v.is<AutoValue>() || is_alignment_value(v); }
bool is_opt_paint_kind(const ScriptValue& v) {
  return v.is<NoneValue>() || v.is<Color>() || v.is<Gradient>() || v.is<Tiling>();
}
CastResult<std::optional<Alignment>> opt_alignment(const ScriptValue& v) {
  // Auto turns into an empty optional, so a cell set to auto can be told from one with an
  // alignment.
  if (v.is<AutoValue>()) return std::optional<Alignment>();
  auto a = cast_alignment(v);
  // Array items end up here too, so the message names what a single cell takes and leaves out
  // arrays and functions.
  if (!a) return std::unexpected(cast_mismatch_error(accepted_union({lib_type(LibraryType::Alignment), kind(K::Auto)}), v));
  return std::optional<Alignment>(*a);
}
CastResult<std::optional<Paint>> opt_paint(const ScriptValue& v) {
  if (v.is<NoneValue>()) return std::optional<Paint>();
  // The result is dereferenced unchecked, which relies on `cast_paint` taking these three kinds.
  if (v.is<Color>() || v.is<Gradient>() || v.is<Tiling>()) return std::optional<Paint>(*cast_paint(v));
  return mismatch({kind(K::Color), kind(K::Gradient), kind(K::Tiling), kind(K::None)}, v);
}

constexpr char32_t kCountingSymbols[] = {U'1', U'a', U'A', U'i', U'I', U'α', U'Α', U'*',
                                         U'א', U'一', U'壹', U'あ', U'い', U'ア', U'イ', U'ㄱ',
                                         U'가', U'١', U'۱', U'१', U'১', U'ক', U'①', U'⓵'};

}  // namespace

// --- Relative lengths ------------------------------------------------------------------

CastResult<Sides<Relative>> cast_rel_sides(ScriptValue v) {
  // Dictionaries are not direct values here, so one with entries but no side key is an error.
  return sides_from_value<Relative>(std::move(v), &relative_cast, &is_relative_kind,
                                    {kind(K::Relative), kind(K::Dictionary)});
}

// A corner's own key wins, then its top or bottom side, then its left or right side. With top 4 pt
// and left 2 pt, both top corners are 4 pt, bottom-left is 2 pt and bottom-right stays unset.
CastResult<Corners<Relative>> cast_rel_corners(ScriptValue v) {
  if (const Dictionary* dp = v.get_if<Dictionary>()) {
    if (dp->empty()) return Corners<Relative>{};
    if (has_any_key(*dp, corner_keys())) {
      Dictionary d = std::move(v.as_mut<Dictionary>());
      std::optional<Relative> side[5];  // rest, left, top, right, bottom
      constexpr std::string_view side_order[] = {"rest", "left", "top", "right", "bottom"};
      for (std::size_t i = 0; i < 5; ++i) {
        auto r = take_key<Relative>(d, side_order[i], &relative_cast);
        if (!r) return fail(r);
        side[i] = *r;
        // Sides without a key take `rest` before the corners look at them. With rest 1 pt and left
        // 2 pt, bottom-left is therefore 1 pt: bottom already holds the rest value and is asked
        // before left.
        if (i > 0 && !side[i]) side[i] = side[0];
      }
      auto& [rest, left, top, right, bottom] = side;
      // For each corner, in the order of `kCornerNames`, the side to ask first and the one to ask
      // second.
      const std::optional<Relative>* fallback[4][2] = {{&top, &left}, {&top, &right}, {&bottom, &right}, {&bottom, &left}};
      Corners<Relative> out;
      for (std::size_t i = 0; i < 4; ++i) {
        auto r = take_key<Relative>(d, kCornerNames[i], &relative_cast);
        if (!r) return fail(r);
        out[i] = *r ? *r : *fallback[i][0] ? *fallback[i][0] : *fallback[i][1];
      }
      // Side and corner keys have been taken out by now, so what is left is unknown.
      if (!d.empty()) return std::unexpected(HintedMessage{Str(unexpected_keys_error(keys_of(d), &corner_keys())), {}});
      return out;
    }
  }
  if (is_relative_kind(v)) {
    Relative r = *cast_relative(v);
    return Corners<Relative>{r, r, r, r};
  }
  if (const Dictionary* dp = v.get_if<Dictionary>())
    return std::unexpected(HintedMessage{Str(unexpected_keys_error(keys_of(*dp), nullptr)), {}});
  return mismatch({kind(K::Relative), kind(K::Dictionary)}, v);
}

ScriptValue sides_rel_to_value(const Sides<Relative>& s) {
  return parts_to_value(s, kSideNames, uniform(s, relative_eq), &rel_to_value);
}
ScriptValue corners_rel_to_value(const Corners<Relative>& c) {
  return parts_to_value(c, kCornerNames, uniform(c, relative_eq), &rel_to_value);
}

// --- Strokes -----------------------------------------------------------------------------

AcceptedInput describe_stroke_input() {
  // None belongs in this list because an optional stroke accepts it; `describe_stroke_only` is the
  // same list without it.
  return accepted_union({kind(K::Length), kind(K::Color), kind(K::Gradient), kind(K::Tiling), kind(K::Dictionary),
                         lib_type(LibraryType::Stroke), kind(K::None)});
}
AcceptedInput describe_smart_stroke_input() {
  return join_accepted_inputs(describe_stroke_input(), kind(K::Auto));
}

CastResult<OptStroke> cast_stroke_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return OptStroke();
  // Tested before the cast so that the error for a wrong kind lists none among the accepted
  // inputs.
  if (!is_stroke_kind(v)) return std::unexpected(cast_mismatch_error(describe_stroke_input(), v));
  auto s = cast_stroke(std::move(v));
  if (!s) return fail(s);
  return OptStroke(std::move(*s));
}

// None as the whole value sets the four sides to no stroke, while an empty dictionary leaves them
// unset and open to an outer setting in a fold.
CastResult<Sides<OptStroke>> cast_sides_stroke(ScriptValue v) {
  // A dictionary without side keys is one stroke written as a dictionary.
  return sides_from_value<OptStroke>(std::move(v), &cast_stroke_or_none, &is_stroke_kind,
                                     {describe_stroke_input()});
}

ScriptValue opt_stroke_to_value(const OptStroke& s) { return s ? stroke_to_value(*s) : ScriptValue(); }

ScriptValue sides_stroke_to_value(const Sides<OptStroke>& s) {
  // A side set to none is written as none, and an unset side is left out, so the two remain
  // distinct in the stored form.
  return parts_to_value(s, kSideNames, uniform(s, opt_stroke_eq), [](const OptStroke& x) { return opt_stroke_to_value(x); });
}

// --- Spacing, numbering, augmentation -------------------------------------------------------

CastResult<Spacing> cast_spacing(ScriptValue v) {
  if (const Fraction* f = v.get_if<Fraction>()) return Spacing(*f);
  // The kind test makes the unchecked dereference valid, here and in the other casts that test the
  // kind first.
  if (is_relative_kind(v)) return Spacing(*cast_relative(v));
  return mismatch({kind(K::Relative), kind(K::Fraction)}, v);
}

// One counting symbol anywhere is enough: "(1)" is a pattern, "--" and an empty text are not, and
// a word with an `a` in it passes as well.
bool is_numbering_pattern(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto d = utf8::decode(text, i);
    for (char32_t c : kCountingSymbols)
      if (d.ch == c) return true;
    // Moves on by the decoded length, since many of the symbols take several bytes in UTF-8.
    i += d.len;
  }
  return false;
}

CastResult<Numbering> cast_numbering(ScriptValue v) {
  if (v.is<Str>() || v.is<Symbol>()) {
    // A symbol is turned into its text here, so the typed form knows just text and functions.
    Str text = *cast_str(v);
    if (!is_numbering_pattern(text.view())) return std::unexpected(HintedMessage{Str("invalid numbering pattern"), {}});
    return Numbering(std::move(text));
  }
  if (v.is<Function>() || v.is<TypeRef>()) {
    auto f = cast_function(std::move(v));
    if (!f) return fail(f);
    return Numbering(std::move(*f));
  }
  return mismatch({kind(K::Str), kind(K::Function)}, v);
}

CastResult<MatrixAugment> cast_augment(ScriptValue v) {
  // A lone integer becomes the one entry of the second list, with the first list empty and no
  // stroke of its own.
  if (const std::int64_t* i = v.get_if<std::int64_t>()) return MatrixAugment{{}, {*i}, std::nullopt};
  if (v.is<Dictionary>()) {
    // The dictionary is moved out of `v`, and this block returns on each path, so the mismatch
    // below still sees an intact value.
    Dictionary d = std::move(v.as_mut<Dictionary>());
    MatrixAugment out;
    auto offsets = [](ScriptValue x) { return cast_augment_offsets(x); };
    auto h = take_key<std::vector<std::int64_t>>(d, "hline", offsets);
    if (!h) return fail(h);
    if (*h) out.hline = std::move(**h);
    auto vl = take_key<std::vector<std::int64_t>>(d, "vline", offsets);
    if (!vl) return fail(vl);
    if (*vl) out.vline = std::move(**vl);
    auto s = take_key<AutoOrValue<Stroke>>(d, "stroke", [](ScriptValue x) -> CastResult<AutoOrValue<Stroke>> {
      if (x.is<AutoValue>()) return AutoOrValue<Stroke>::automatic();
      auto st = cast_stroke(std::move(x));
      if (!st) return fail(st);
      return AutoOrValue<Stroke>::of(std::move(*st));
    });
    if (!s) return fail(s);
    // An auto stroke carries no value, so it ends up like a missing key; `augment_to_value` writes
    // auto for both.
    if (*s) out.stroke = (*s)->value;
    static const std::vector<std::string_view> valid = {"hline", "vline", "stroke"};
    // Comes after the three keys were taken, so the leftovers are keys the setting does not know.
    auto rest = dict_reject_leftover_keys(d, &valid);
    if (!rest) return std::unexpected(std::move(rest.error()));
    return out;
  }
  return mismatch({kind(K::Int), kind(K::Dictionary)}, v);
}

ScriptValue augment_to_value(const MatrixAugment& a) {
  auto list = [](const std::vector<std::int64_t>& xs) {
    Array out;
    for (auto x : xs) out.push_back(ScriptValue(x));
    return ScriptValue(std::move(out));
  };
  Dictionary d;
  // The keys are written even when their lists are empty, so a setting given as an integer is
  // stored as a dictionary, which `cast_augment` can read back.
  dict_insert(d, Str("hline"), list(a.hline));
  dict_insert(d, Str("vline"), list(a.vline));
  dict_insert(d, Str("stroke"), a.stroke ? stroke_to_value(*a.stroke) : ScriptValue(AutoValue{}));
  return ScriptValue(std::move(d));
}

// --- Smart and optional values ---------------------------------------------------------------------

CastResult<AutoOrValue<Alignment>> cast_smart_alignment(ScriptValue v) {
  if (v.is<AutoValue>()) return AutoOrValue<Alignment>::automatic();
  if (!is_alignment_value(v)) return mismatch({lib_type(LibraryType::Alignment), kind(K::Auto)}, v);
  return AutoOrValue<Alignment>::of(*cast_alignment(v));
}

CastResult<AutoOrValue<VAlign>> cast_smart_v_alignment(ScriptValue v) {
  if (v.is<AutoValue>()) return AutoOrValue<VAlign>::automatic();
  if (!is_alignment_value(v)) return mismatch({lib_type(LibraryType::Alignment), kind(K::Auto)}, v);
  // An alignment value can still be refused here, so the error of this cast is passed on instead
  // of a kind mismatch.
  auto a = cast_v_alignment(v);
  if (!a) return fail(a);
  return AutoOrValue<VAlign>::of(*a);
}

CastResult<AutoOrValue<Direction>> cast_auto_or_direction(ScriptValue v) {
  if (v.is<AutoValue>()) return AutoOrValue<Direction>::automatic();
  if (auto d = cast_direction(v)) return AutoOrValue<Direction>::of(*d);
  // Replaces the error of `cast_direction` with one that offers auto as well.
  return mismatch({lib_type(LibraryType::Direction), kind(K::Auto)}, v);
}

ScriptValue smart_alignment_into_value(const AutoOrValue<Alignment>& a) {
  return a.is_auto() ? ScriptValue(AutoValue{}) : alignment_to_value(*a.value);
}

// Keeps three cases apart: an empty optional is none, and a filled one holds either auto or an
// alignment.
CastResult<std::optional<AutoOrValue<Alignment>>> cast_auto_alignment_or_none(ScriptValue v) {
  using R = std::optional<AutoOrValue<Alignment>>;
  if (v.is<NoneValue>()) return R();
  if (v.is<AutoValue>()) return R(AutoOrValue<Alignment>::automatic());
  if (is_alignment_value(v)) return R(AutoOrValue<Alignment>::of(*cast_alignment(v)));
  return mismatch({lib_type(LibraryType::Alignment), kind(K::Auto), kind(K::None)}, v);
}

CastResult<AutoOrValue<Point>> cast_smart_point(ScriptValue v) {
  if (v.is<Array>()) {
    // Being an array does not settle that it is a point, so an error about its contents is passed
    // on.
    auto p = cast_point(std::move(v));
    if (!p) return fail(p);
    return AutoOrValue<Point>::of(*p);
  }
  if (v.is<AutoValue>()) return AutoOrValue<Point>::automatic();
  return mismatch({kind(K::Array), kind(K::Auto)}, v);
}

CastResult<std::optional<AutoOrValue<Point>>> cast_auto_array_or_none(ScriptValue v) {
  using R = std::optional<AutoOrValue<Point>>;
  if (v.is<NoneValue>()) return R();
  // The kinds are tested here although `cast_smart_point` tests them again, because its message
  // would not mention none. The other casts ending in `_or_none` below do the same.
  if (!v.is<Array>() && !v.is<AutoValue>()) return mismatch({kind(K::Array), kind(K::Auto), kind(K::None)}, v);
  auto p = cast_smart_point(std::move(v));
  if (!p) return fail(p);
  return R(*p);
}

CastResult<std::optional<Spacing>> cast_spacing_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Spacing>();
  if (!is_relative_kind(v) && !v.is<Fraction>())
    return mismatch({kind(K::Relative), kind(K::Fraction), kind(K::None)}, v);
  // Dereferenced unchecked because `cast_spacing` fails on the wrong kind alone. A further way to
  // fail there would need a check here.
  return std::optional<Spacing>(*cast_spacing(std::move(v)));
}

CastResult<std::optional<Numbering>> cast_numbering_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Numbering>();
  if (!v.is<Str>() && !v.is<Symbol>() && !v.is<Function>() && !v.is<TypeRef>())
    return mismatch({kind(K::Str), kind(K::Function), kind(K::None)}, v);
  // Unlike spacing, a value of the right kind can still fail, for instance a text without a
  // counting symbol.
  auto n = cast_numbering(std::move(v));
  if (!n) return fail(n);
  return std::optional<Numbering>(std::move(*n));
}

CastResult<std::optional<AutoOrValue<VAlign>>> cast_auto_v_alignment_or_none(ScriptValue v) {
  using R = std::optional<AutoOrValue<VAlign>>;
  if (v.is<NoneValue>()) return R();
  if (!v.is<AutoValue>() && !is_alignment_value(v))
    return mismatch({lib_type(LibraryType::Alignment), kind(K::Auto), kind(K::None)}, v);
  auto a = cast_smart_v_alignment(std::move(v));
  if (!a) return fail(a);
  return R(*a);
}

CastResult<std::optional<MatrixAugment>> cast_augment_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<MatrixAugment>();
  if (!v.is<std::int64_t>() && !v.is<Dictionary>()) return mismatch({kind(K::Int), kind(K::Dictionary), kind(K::None)}, v);
  auto a = cast_augment(std::move(v));
  if (!a) return fail(a);
  return std::optional<MatrixAugment>(std::move(*a));
}

namespace {
// `is_stroke_kind` lets none through, which does not suit a setting that takes a stroke or auto,
// so none is taken out again.
bool is_stroke_not_none(const ScriptValue& v) { return !v.is<NoneValue>() && is_stroke_kind(v); }
bool is_sides_of_relative(const ScriptValue& v) { return is_relative_kind(v) || v.is<Dictionary>(); }
bool is_spacing_kind(const ScriptValue& v) { return is_relative_kind(v) || v.is<Fraction>(); }
AcceptedInput describe_stroke_only() {
  return accepted_union({kind(K::Length), kind(K::Color), kind(K::Gradient), kind(K::Tiling), kind(K::Dictionary),
                         lib_type(LibraryType::Stroke)});
}
AcceptedInput describe_sides_of_relative() { return accepted_union({kind(K::Relative), kind(K::Dictionary)}); }
AcceptedInput describe_alignment() { return lib_type(LibraryType::Alignment); }
AcceptedInput describe_spacing() { return accepted_union({kind(K::Relative), kind(K::Fraction)}); }
CastResult<HAlign> h_alignment(ScriptValue v) { return cast_h_alignment(v); }
}  // namespace

CastResult<AutoOrValue<Stroke>> cast_auto_or_stroke(ScriptValue v) {
  // Test, cast and description belong together: the kinds the test admits should be those the cast
  // takes and the error text names.
  return cast_auto_or<&cast_stroke, &is_stroke_not_none, &describe_stroke_only>(std::move(v));
}
CastResult<AutoOrValue<OptStroke>> cast_auto_stroke_or_none(ScriptValue v) {
  return cast_auto_or<&cast_stroke_or_none, &is_stroke_kind, &describe_stroke_input>(std::move(v));
}
CastResult<AutoOrValue<Sides<OptStroke>>> cast_auto_or_sides_of_stroke(ScriptValue v) {
  // The test admits dictionaries, so those split by side reach `cast_sides_stroke` as well as
  // those that describe one stroke.
  return cast_auto_or<&cast_sides_stroke, &is_stroke_kind, &describe_stroke_input>(std::move(v));
}
CastResult<AutoOrValue<Sides<Relative>>> cast_auto_or_sides_of_relative(ScriptValue v) {
  return cast_auto_or<&cast_rel_sides, &is_sides_of_relative, &describe_sides_of_relative>(std::move(v));
}
CastResult<AutoOrValue<HAlign>> cast_auto_or_horizontal_alignment(ScriptValue v) {
  return cast_auto_or<&h_alignment, &is_alignment_value, &describe_alignment>(std::move(v));
}
CastResult<AutoOrValue<Spacing>> cast_auto_relative_or_fraction(ScriptValue v) {
  return cast_auto_or<&cast_spacing, &is_spacing_kind, &describe_spacing>(std::move(v));
}

// --- Per-cell settings --------------------------------------------------------------------------

CastResult<PerCell<Sides<Relative>>> cast_celled_rel_sides(ScriptValue v) {
  // Dictionaries count as direct values so that one split by side applies to the cells as a whole;
  // inside an array, an item may be such a dictionary too.
  return per_cell<Sides<Relative>>(
      std::move(v), [](ScriptValue x) { return cast_rel_sides(std::move(x)); },
      [](const ScriptValue& x) { return is_relative_kind(x) || x.is<Dictionary>(); },
      {kind(K::Relative), kind(K::Dictionary), kind(K::Array), kind(K::Function)});
}

CastResult<PerCell<Sides<OptStroke>>> cast_celled_stroke_sides(ScriptValue v) {
  // `is_stroke_kind` covers none, so none as the whole setting is one value for the cells and not
  // an error.
  return per_cell<Sides<OptStroke>>(
      std::move(v), [](ScriptValue x) { return cast_sides_stroke(std::move(x)); }, &is_stroke_kind,
      {describe_stroke_input(), kind(K::Array), kind(K::Function)});
}

CastResult<PerCell<std::optional<Alignment>>> cast_celled_alignment(ScriptValue v) {
  return per_cell<std::optional<Alignment>>(std::move(v), &opt_alignment, &is_opt_alignment_kind,
                                            {lib_type(LibraryType::Alignment), kind(K::Auto), kind(K::Array),
                                             kind(K::Function)});
}

CastResult<PerCell<std::optional<Paint>>> cast_celled_paint(ScriptValue v) {
  return per_cell<std::optional<Paint>>(std::move(v), &opt_paint, &is_opt_paint_kind,
                                        {kind(K::Color), kind(K::Gradient), kind(K::Tiling), kind(K::None),
                                         kind(K::Array), kind(K::Function)});
}

// --- Folds ------------------------------------------------------------------------------------------

OptStroke fold_optional_stroke(OptStroke inner, const OptStroke& outer) {
  // An inner none stays none and so switches off an outer stroke. With an outer none there is
  // nothing to merge.
  if (!inner || !outer) return inner;
  return fold_stroke(std::move(*inner), *outer);
}

Sides<OptStroke> fold_sides_stroke(Sides<OptStroke> inner, const Sides<OptStroke>& outer) {
  for (std::size_t i = 0; i < 4; ++i) {
    // An unset side takes the outer one, while a side set to none counts as set. With inner left
    // none and an outer 1 pt stroke around, left has no stroke and the other three sides have 1
    // pt.
    if (!inner[i]) inner[i] = outer[i];
    else if (outer[i]) inner[i] = fold_optional_stroke(std::move(*inner[i]), *outer[i]);
  }
  return inner;
}

// Fills the one axis the inner alignment leaves open: an inner right inside an outer left + top
// gives right + top.
Alignment fold_alignment(Alignment inner, const Alignment& outer) {
  if (inner.h && inner.v) return inner;
  if (!inner.v && inner.h) inner.v = outer.v;
  else if (!inner.h && inner.v) inner.h = outer.h;
  return inner;
}

MatrixAugment fold_matrix_augment(MatrixAugment inner, const MatrixAugment& outer) {
  return fold_augment(std::move(inner), outer, [](Stroke a, const Stroke& b) { return fold_stroke(std::move(a), b); });
}

namespace {

// Folds two stored values through their typed form; a value that does not read back
// (auto, none, another kind) keeps the inner value.
template <auto Read, auto Fold, auto Store>
ScriptValue fold_stored(ScriptValue inner, const ScriptValue& outer) {
  auto a = Read(inner);
  auto b = Read(outer);
  // The reads leave `inner` as it was, so it can be returned whole when either side does not fit.
  if (!a || !b) return inner;
  return Store(Fold(std::move(*a), *b));
}
CastResult<Sides<Relative>> read_rel_sides(const ScriptValue& v) { return cast_rel_sides(v); }
CastResult<Corners<Relative>> read_rel_corners(const ScriptValue& v) { return cast_rel_corners(v); }
CastResult<Sides<OptStroke>> read_sides_stroke(const ScriptValue& v) {
  // The message stays empty because `fold_stored` asks only whether the read succeeded.
  if (v.is<AutoValue>()) return std::unexpected(HintedMessage{});
  return cast_sides_stroke(v);
}
std::optional<Stroke> read_stroke(const ScriptValue& v) {
  // Works on values that hold a finished stroke, the form the stroke fields store. None and auto
  // hold none, so the fold keeps the inner value.
  const Stroke* s = value_as_stroke(v);
  return s ? std::optional<Stroke>(*s) : std::nullopt;
}
// Used for corners as well, since both are four optional parts in a fixed order.
Sides<Relative> fold_rel_parts(Sides<Relative> inner, const Sides<Relative>& outer) { return fold_parts(inner, outer); }
ScriptValue store_stroke(Stroke s) { return stroke_to_value(std::move(s)); }

}  // namespace

ScriptValue fold_rel_sides_value(ScriptValue inner, ScriptValue outer) {
  return fold_stored<&read_rel_sides, &fold_rel_parts, &sides_rel_to_value>(std::move(inner), outer);
}
ScriptValue fold_rel_corners_value(ScriptValue inner, ScriptValue outer) {
  return fold_stored<&read_rel_corners, &fold_rel_parts, &corners_rel_to_value>(std::move(inner), outer);
}
ScriptValue fold_sides_stroke_value(ScriptValue inner, ScriptValue outer) {
  return fold_stored<&read_sides_stroke, &fold_sides_stroke, &sides_stroke_to_value>(std::move(inner), outer);
}
ScriptValue fold_stroke_value(ScriptValue inner, ScriptValue outer) {
  return fold_stored<&read_stroke, &fold_stroke, &store_stroke>(std::move(inner), outer);
}
ScriptValue fold_alignment_value(ScriptValue inner, ScriptValue outer) {
  return fold_stored<&cast_alignment, &fold_alignment, &alignment_to_value>(std::move(inner), outer);
}

// --- Field casts ------------------------------------------------------------------------------------

CastResult<ScriptValue> field_relative(ScriptValue v) { return keep(cast_relative(v), v); }

CastResult<ScriptValue> field_auto_relative(ScriptValue v) {
  // A test of the kind is enough here, and the value is stored as given, so a length stays a
  // length.
  if (v.is<AutoValue>() || is_relative_kind(v)) return v;
  return mismatch({kind(K::Relative), kind(K::Auto)}, v);
}

namespace {

// A typed cast, then the stored form of its result.
template <auto Cast, auto Store>
CastResult<ScriptValue> store_with(ScriptValue v) {
  // Unlike `keep`, this stores a rebuilt value, so different spellings of one setting end up the
  // same.
  auto r = Cast(std::move(v));
  if (!r) return fail(r);
  return Store(*r);
}
// auto stays auto; a value takes its stored form.
template <auto Store, class T>
ScriptValue auto_or(const AutoOrValue<T>& a) {
  return a.is_auto() ? ScriptValue(AutoValue{}) : Store(*a.value);
}
// none stays none.
template <auto Store, class T>
ScriptValue none_or(const std::optional<T>& a) {
  return a ? Store(*a) : ScriptValue();
}
ScriptValue stroke_value(const Stroke& s) { return stroke_to_value(s); }

}  // namespace

CastResult<ScriptValue> field_rel_sides(ScriptValue v) {
  // Sides given as x 2 pt and y 2 pt are stored as plain 2 pt.
  return store_with<&cast_rel_sides, &sides_rel_to_value>(std::move(v));
}
CastResult<ScriptValue> field_auto_rel_sides(ScriptValue v) {
  // The type of `auto_or` is written out because its address is a template argument, where there
  // is no call to deduce it from.
  return store_with<&cast_auto_or_sides_of_relative, &auto_or<&sides_rel_to_value, Sides<Relative>>>(std::move(v));
}
CastResult<ScriptValue> field_rel_corners(ScriptValue v) {
  return store_with<&cast_rel_corners, &corners_rel_to_value>(std::move(v));
}
CastResult<ScriptValue> field_stroke(ScriptValue v) { return store_with<&cast_stroke, &stroke_value>(std::move(v)); }
CastResult<ScriptValue> field_stroke_or_none(ScriptValue v) {
  return store_with<&cast_stroke_or_none, &opt_stroke_to_value>(std::move(v));
}
CastResult<ScriptValue> field_auto_stroke(ScriptValue v) {
  return store_with<&cast_auto_or_stroke, &auto_or<&stroke_value, Stroke>>(std::move(v));
}
CastResult<ScriptValue> field_smart_stroke(ScriptValue v) {
  return store_with<&cast_auto_stroke_or_none, &auto_or<&opt_stroke_to_value, OptStroke>>(std::move(v));
}
CastResult<ScriptValue> field_sides_stroke(ScriptValue v) {
  return store_with<&cast_sides_stroke, &sides_stroke_to_value>(std::move(v));
}
CastResult<ScriptValue> field_auto_sides_stroke(ScriptValue v) {
  return store_with<&cast_auto_or_sides_of_stroke, &auto_or<&sides_stroke_to_value, Sides<OptStroke>>>(std::move(v));
}

CastResult<ScriptValue> field_alignment(ScriptValue v) { return keep(cast_alignment(v), v); }

CastResult<ScriptValue> field_auto_alignment(ScriptValue v) { return keep(cast_smart_alignment(v), v); }

CastResult<ScriptValue> field_auto_alignment_or_none(ScriptValue v) {
  // None and auto stay in the stored value as they are; the cast only confirms that they are
  // allowed.
  return keep(cast_auto_alignment_or_none(v), v);
}

CastResult<ScriptValue> field_h_alignment(ScriptValue v) { return keep(cast_h_alignment(v), v); }
CastResult<ScriptValue> field_v_alignment(ScriptValue v) { return keep(cast_v_alignment(v), v); }

CastResult<ScriptValue> field_auto_v_alignment_or_none(ScriptValue v) {
  return keep(cast_auto_v_alignment_or_none(v), v);
}

CastResult<ScriptValue> field_alignment_outer_h(ScriptValue v) { return keep(cast_alignment_outer_h(v), v); }

CastResult<ScriptValue> field_direction(ScriptValue v) { return keep(cast_direction(v), v); }

CastResult<ScriptValue> field_auto_direction(ScriptValue v) { return keep(cast_auto_or_direction(v), v); }

CastResult<ScriptValue> field_spacing(ScriptValue v) { return keep(cast_spacing(v), v); }
CastResult<ScriptValue> field_auto_spacing(ScriptValue v) { return keep(cast_auto_relative_or_fraction(v), v); }
CastResult<ScriptValue> field_auto_h_alignment(ScriptValue v) { return keep(cast_auto_or_horizontal_alignment(v), v); }

// A type gives its constructor.
ScriptValue numbering_to_value(const Numbering& n) {
  // Alternative 1 is the function and alternative 0 the pattern text.
  return n.index() == 1 ? ScriptValue(std::get<1>(n)) : ScriptValue(std::get<0>(n));
}

CastResult<ScriptValue> field_numbering(ScriptValue v) {
  // Stored from the typed form because the cast may change the kind: a symbol becomes a str and a
  // type becomes a function.
  return store_with<&cast_numbering, &numbering_to_value>(std::move(v));
}
CastResult<ScriptValue> field_numbering_or_none(ScriptValue v) {
  return store_with<&cast_numbering_or_none, &none_or<&numbering_to_value, Numbering>>(std::move(v));
}
CastResult<ScriptValue> field_augment_or_none(ScriptValue v) {
  // An integer comes out as the dictionary form, and none remains none.
  return store_with<&cast_augment_or_none, &none_or<&augment_to_value, MatrixAugment>>(std::move(v));
}

CastResult<ScriptValue> field_paint_or_none(ScriptValue v) { return keep(opt_paint(v), v); }

CastResult<ScriptValue> field_celled_rel_sides(ScriptValue v) {
  // The items are normalised one by one: an array of 1 pt and a dictionary with x 2 pt is stored
  // as 1 pt and a dictionary with left and right 2 pt.
  return per_cell_field<Sides<Relative>>(std::move(v), &cast_celled_rel_sides,
                                         [](const Sides<Relative>& s, const ScriptValue&) { return sides_rel_to_value(s); });
}

CastResult<ScriptValue> field_celled_stroke(ScriptValue v) {
  return per_cell_field<Sides<OptStroke>>(std::move(v), &cast_celled_stroke_sides,
                                          [](const Sides<OptStroke>& s, const ScriptValue&) {
                                            // Uses the typed sides and ignores the given item, so
                                            // cells with equal strokes on the four sides store a
                                            // single stroke.
                                            return sides_stroke_to_value(s);
                                          });
}

CastResult<ScriptValue> field_celled_alignment(ScriptValue v) {
  // Hands back the item as given, since an empty optional no longer holds the auto it came from.
  return per_cell_field<std::optional<Alignment>>(std::move(v), &cast_celled_alignment,
                                                  [](const auto&, const ScriptValue& given) { return given; });
}

CastResult<ScriptValue> field_celled_paint(ScriptValue v) {
  // Paints are kept as given too, so none in a cell is stored as none.
  return per_cell_field<std::optional<Paint>>(std::move(v), &cast_celled_paint,
                                              [](const auto&, const ScriptValue& given) { return given; });
}

}  // namespace setmark
