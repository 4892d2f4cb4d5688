/*
 * Turns script values into the typed settings that layout elements take, such as spacing,
 * numbering, alignments and per-cell values, and answers a value that does not fit with an error.
 * The cast functions return the typed form; the field functions run such a cast and return a
 * ScriptValue to store, in some cases the given one and in others one rebuilt from the typed form.
 * Several casts that also take auto or none test the kind of value first, so a wrong kind is
 * reported with the full list of choices, while a value of the right kind that fails further in
 * keeps the inner cast's error.
 */
#include "library/layout/cast_layout.hpp"

#include "library/foundations/element_row_values.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/part_casts.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// A per-cell setting: an array casts each item (the first failure ends it), a
// function stays, anything else is one value.
template <class T, class Cast>
CastResult<PerCell<T>> per_cell(ScriptValue v, Cast&& cast, bool (*direct)(const ScriptValue&),
                                std::initializer_list<AcceptedInput> expected) {
  // Arrays are tested first, so an array is read as a list of cell values and never as one value.
  // An empty array gives an empty list. Items go straight to `cast` without the `direct` test, so
  // a bad item carries the error of `cast` itself.
  if (const Array* a = v.get_if<Array>()) {
    std::vector<T> items;
    for (const auto& item : *a) {
      auto r = cast(item);
      if (!r) return part_casts::fail(r);
      items.push_back(std::move(*r));
    }
    return PerCell<T>(std::move(items));
  }
  if (const Function* f = v.get_if<Function>()) return PerCell<T>(*f);
  // `direct` decides by kind alone whether the value may stand for all cells. A wrong kind thus
  // gets the mismatch that also names arrays and functions, which the error of `cast` could not
  // know about.
  if (direct(v)) {
    auto r = cast(std::move(v));
    if (!r) return part_casts::fail(r);
    return PerCell<T>(std::move(*r));
  }
  return part_casts::mismatch(expected, v);
}

// The stored form of a per-cell setting: arrays hold the items' stored forms.
template <class T, class Cast, class Store>
CastResult<ScriptValue> per_cell_field(ScriptValue v, Cast&& cast, Store&& store) {
  // The cast works on a copy, since `v` is still needed below as the source of the given items or
  // as the result.
  auto r = cast(v);
  if (!r) return part_casts::fail(r);
  // The variant index tells the forms apart: 0 is one value for all cells, 1 is a list, and the
  // remaining case is a function, which is stored as it was given.
  switch (r->index()) {
    case 0: return store(std::get<0>(*r), v);
    case 1: {
      Array out;
      const Array& given = v.as<Array>();
      // per_cell pushes exactly one result for each item, so position i in the cast list belongs
      // to position i in the given array.
      for (std::size_t i = 0; i < given.size(); ++i) out.push_back(store(std::get<1>(*r)[i], given[i]));
      return ScriptValue(std::move(out));
    }
    default: return v;
  }
}

bool is_opt_alignment_kind(const ScriptValue& v) { return v.is<AutoValue>() || is_alignment_value(v); }
bool is_opt_paint_kind(const ScriptValue& v) {
  return v.is<NoneValue>() || v.is<Color>() || v.is<Gradient>() || v.is<Tiling>();
}
CastResult<std::optional<Alignment>> opt_alignment(const ScriptValue& v) {
  // Auto becomes an empty optional, meaning that the cell sets no alignment of its own.
  if (v.is<AutoValue>()) return std::optional<Alignment>();
  auto a = cast_alignment(v);
  // The error of cast_alignment is replaced by one that lists auto as well, because auto is
  // accepted here.
  if (!a)
    return std::unexpected(cast_mismatch_error(
        accepted_union({part_casts::lib_type(LibraryType::Alignment), part_casts::kind(ValueKind::Auto)}), v));
  return std::optional<Alignment>(*a);
}
bool is_spacing_kind(const ScriptValue& v) { return part_casts::is_relative_kind(v) || v.is<Fraction>(); }
AcceptedInput describe_alignment() { return part_casts::lib_type(LibraryType::Alignment); }
AcceptedInput describe_spacing() {
  return accepted_union({part_casts::kind(ValueKind::Relative), part_casts::kind(ValueKind::Fraction)});
}
// This wrapper has the plain by-value signature that is handed to cast_auto_or as a template
// argument.
CastResult<HAlign> h_alignment(ScriptValue v) { return cast_h_alignment(v); }

// Finding a single one of these symbols anywhere in a text is enough to make it a numbering
// pattern.
constexpr char32_t kCountingSymbols[] = {U'1', U'a', U'A', U'i', U'I', U'α', U'Α', U'*',
                                         U'א', U'一', U'壹', U'あ', U'い', U'ア', U'イ', U'ㄱ',
                                         U'가', U'١', U'۱', U'१', U'১', U'ক', U'①', U'⓵'};

}  // namespace

CastResult<Spacing> cast_spacing(ScriptValue v) {
  if (const Fraction* f = v.get_if<Fraction>()) return Spacing(*f);
  // The dereference relies on is_relative_kind accepting only values that cast_relative can
  // convert.
  if (part_casts::is_relative_kind(v)) return Spacing(*cast_relative(v));
  return part_casts::mismatch({part_casts::kind(ValueKind::Relative), part_casts::kind(ValueKind::Fraction)}, v);
}

bool is_numbering_pattern(std::string_view text) {
  // Walks the text by code point and not by byte, because many of the symbols take several bytes
  // in UTF-8. "(a)" matches at its second character, and "Chapter" also counts as a pattern
  // because it contains an "a". Text without a counting symbol, such as "--" or the empty text,
  // does not.
  for (std::size_t i = 0; i < text.size();) {
    auto d = utf8::decode(text, i);
    for (char32_t c : kCountingSymbols)
      if (d.ch == c) return true;
    i += d.len;
  }
  return false;
}

CastResult<Numbering> cast_numbering(ScriptValue v) {
  // A symbol is read as text and must pass the same pattern test as a string.
  if (v.is<Str>() || v.is<Symbol>()) {
    Str text = *cast_str(v);
    if (!is_numbering_pattern(text.view())) return std::unexpected(HintedMessage{Str("invalid numbering pattern"), {}});
    return Numbering(std::move(text));
  }
  // A type is accepted where a function is, and goes through cast_function too. Nothing is checked
  // here about the parameters it takes.
  if (v.is<Function>() || v.is<TypeRef>()) {
    auto f = cast_function(std::move(v));
    if (!f) return part_casts::fail(f);
    return Numbering(std::move(*f));
  }
  return part_casts::mismatch({part_casts::kind(ValueKind::Str), part_casts::kind(ValueKind::Function)}, v);
}

CastResult<AutoOrValue<Alignment>> cast_smart_alignment(ScriptValue v) {
  if (v.is<AutoValue>()) return AutoOrValue<Alignment>::automatic();
  if (!is_alignment_value(v))
    return part_casts::mismatch({part_casts::lib_type(LibraryType::Alignment), part_casts::kind(ValueKind::Auto)}, v);
  return AutoOrValue<Alignment>::of(*cast_alignment(v));
}

CastResult<AutoOrValue<VAlign>> cast_smart_v_alignment(ScriptValue v) {
  if (v.is<AutoValue>()) return AutoOrValue<VAlign>::automatic();
  if (!is_alignment_value(v))
    return part_casts::mismatch({part_casts::lib_type(LibraryType::Alignment), part_casts::kind(ValueKind::Auto)}, v);
  // The value is known to be an alignment by now, so a failure here means its parts do not suit a
  // vertical setting, and the error of cast_v_alignment says more than a kind mismatch would.
  auto a = cast_v_alignment(v);
  if (!a) return part_casts::fail(a);
  return AutoOrValue<VAlign>::of(*a);
}

CastResult<AutoOrValue<Direction>> cast_auto_or_direction(ScriptValue v) {
  if (v.is<AutoValue>()) return AutoOrValue<Direction>::automatic();
  // Whatever the reason for a failed direction cast, its error is dropped for the mismatch below,
  // which names auto too.
  if (auto d = cast_direction(v)) return AutoOrValue<Direction>::of(*d);
  return part_casts::mismatch({part_casts::lib_type(LibraryType::Direction), part_casts::kind(ValueKind::Auto)}, v);
}

ScriptValue smart_alignment_into_value(const AutoOrValue<Alignment>& a) {
  return a.is_auto() ? ScriptValue(AutoValue{}) : alignment_to_value(*a.value);
}

CastResult<std::optional<AutoOrValue<Alignment>>> cast_auto_alignment_or_none(ScriptValue v) {
  using R = std::optional<AutoOrValue<Alignment>>;
  // None and auto stay distinct: none gives an empty outer optional, while auto gives a filled one
  // that holds the automatic state. Callers have to test the outer level first.
  if (v.is<NoneValue>()) return R();
  if (v.is<AutoValue>()) return R(AutoOrValue<Alignment>::automatic());
  if (is_alignment_value(v)) return R(AutoOrValue<Alignment>::of(*cast_alignment(v)));
  return part_casts::mismatch({part_casts::lib_type(LibraryType::Alignment), part_casts::kind(ValueKind::Auto),
                               part_casts::kind(ValueKind::None)},
                              v);
}

CastResult<AutoOrValue<Point>> cast_smart_point(ScriptValue v) {
  // An array is committed to being a point: if cast_point refuses its contents, that error is
  // returned and the kind mismatch below is not used.
  if (v.is<Array>()) {
    auto p = cast_point(std::move(v));
    if (!p) return part_casts::fail(p);
    return AutoOrValue<Point>::of(*p);
  }
  if (v.is<AutoValue>()) return AutoOrValue<Point>::automatic();
  return part_casts::mismatch({part_casts::kind(ValueKind::Array), part_casts::kind(ValueKind::Auto)}, v);
}

CastResult<std::optional<AutoOrValue<Point>>> cast_auto_array_or_none(ScriptValue v) {
  using R = std::optional<AutoOrValue<Point>>;
  if (v.is<NoneValue>()) return R();
  // The kinds are tested here, before handing over, because the mismatch of cast_smart_point would
  // leave none out of the accepted list.
  if (!v.is<Array>() && !v.is<AutoValue>())
    return part_casts::mismatch(
        {part_casts::kind(ValueKind::Array), part_casts::kind(ValueKind::Auto), part_casts::kind(ValueKind::None)}, v);
  auto p = cast_smart_point(std::move(v));
  if (!p) return part_casts::fail(p);
  return R(*p);
}

CastResult<std::optional<Spacing>> cast_spacing_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Spacing>();
  // This test accepts the same kinds as cast_spacing, which is why its result can be dereferenced
  // unchecked below. A kind added to one must be added to the other.
  if (!part_casts::is_relative_kind(v) && !v.is<Fraction>())
    return part_casts::mismatch({part_casts::kind(ValueKind::Relative), part_casts::kind(ValueKind::Fraction),
                                 part_casts::kind(ValueKind::None)},
                                v);
  return std::optional<Spacing>(*cast_spacing(std::move(v)));
}

CastResult<std::optional<Numbering>> cast_numbering_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Numbering>();
  // The four kinds repeat those that cast_numbering takes; a kind added only there would be turned
  // away here. A string without a counting symbol passes this test and then fails inside with the
  // pattern error.
  if (!v.is<Str>() && !v.is<Symbol>() && !v.is<Function>() && !v.is<TypeRef>())
    return part_casts::mismatch(
        {part_casts::kind(ValueKind::Str), part_casts::kind(ValueKind::Function), part_casts::kind(ValueKind::None)},
        v);
  auto n = cast_numbering(std::move(v));
  if (!n) return part_casts::fail(n);
  return std::optional<Numbering>(std::move(*n));
}

CastResult<std::optional<AutoOrValue<VAlign>>> cast_auto_v_alignment_or_none(ScriptValue v) {
  using R = std::optional<AutoOrValue<VAlign>>;
  if (v.is<NoneValue>()) return R();
  // Only the kind is tested here. An alignment with unsuitable parts gets through and is refused
  // by cast_smart_v_alignment with its own error.
  if (!v.is<AutoValue>() && !is_alignment_value(v))
    return part_casts::mismatch({part_casts::lib_type(LibraryType::Alignment), part_casts::kind(ValueKind::Auto),
                                 part_casts::kind(ValueKind::None)},
                                v);
  auto a = cast_smart_v_alignment(std::move(v));
  if (!a) return part_casts::fail(a);
  return R(*a);
}

CastResult<AutoOrValue<HAlign>> cast_auto_or_horizontal_alignment(ScriptValue v) {
  // The three template arguments are the cast for a value other than auto, the test for its kind
  // and the description used in the error.
  return cast_auto_or<&h_alignment, &is_alignment_value, &describe_alignment>(std::move(v));
}

CastResult<AutoOrValue<Spacing>> cast_auto_relative_or_fraction(ScriptValue v) {
  return cast_auto_or<&cast_spacing, &is_spacing_kind, &describe_spacing>(std::move(v));
}

CastResult<PerCell<Sides<Relative>>> cast_celled_rel_sides(ScriptValue v) {
  // Since an array already means one entry per cell, separate sides for a single value have to
  // come as a dictionary, and a relative value is the other direct form.
  return per_cell<Sides<Relative>>(
      std::move(v), [](ScriptValue x) { return cast_rel_sides(std::move(x)); },
      [](const ScriptValue& x) { return part_casts::is_relative_kind(x) || x.is<Dictionary>(); },
      {part_casts::kind(ValueKind::Relative), part_casts::kind(ValueKind::Dictionary),
       part_casts::kind(ValueKind::Array), part_casts::kind(ValueKind::Function)});
}

CastResult<PerCell<Sides<OptStroke>>> cast_celled_stroke_sides(ScriptValue v) {
  // The stroke test and its description come as a pair from the stroke casts, so what is accepted
  // and what the error lists are kept together.
  return per_cell<Sides<OptStroke>>(
      std::move(v), [](ScriptValue x) { return cast_sides_stroke(std::move(x)); }, &is_stroke_input,
      {describe_stroke_input(), part_casts::kind(ValueKind::Array), part_casts::kind(ValueKind::Function)});
}

CastResult<PerCell<std::optional<Alignment>>> cast_celled_alignment(ScriptValue v) {
  // Auto is allowed both as the whole setting and as one item: an array of `left` and auto gives
  // two entries, the second an empty optional.
  return per_cell<std::optional<Alignment>>(
      std::move(v), &opt_alignment, &is_opt_alignment_kind,
      {part_casts::lib_type(LibraryType::Alignment), part_casts::kind(ValueKind::Auto),
       part_casts::kind(ValueKind::Array), part_casts::kind(ValueKind::Function)});
}

CastResult<PerCell<std::optional<Paint>>> cast_celled_paint(ScriptValue v) {
  // None is an ordinary value here, so it can be given for all cells or for one item of an array.
  return per_cell<std::optional<Paint>>(
      std::move(v), &cast_paint_or_none, &is_opt_paint_kind,
      {part_casts::kind(ValueKind::Color), part_casts::kind(ValueKind::Gradient), part_casts::kind(ValueKind::Tiling),
       part_casts::kind(ValueKind::None), part_casts::kind(ValueKind::Array), part_casts::kind(ValueKind::Function)});
}

Alignment fold_alignment(Alignment inner, const Alignment& outer) {
  if (inner.h && inner.v) return inner;
  // Only the missing axis is filled in: an inner `center` with an outer `right + top` becomes
  // `center + top`. If the outer value lacks that axis too, it stays unset. An inner value with
  // neither axis set is returned as it is and takes nothing from the outer one.
  if (!inner.v && inner.h) inner.v = outer.v;
  else if (!inner.h && inner.v) inner.h = outer.h;
  return inner;
}

ScriptValue fold_alignment_value(ScriptValue inner, ScriptValue outer) {
  // Applies fold_alignment to stored values: they are cast to alignments, folded, and turned back
  // into a ScriptValue.
  return part_casts::fold_stored<&cast_alignment, &fold_alignment, &alignment_to_value>(std::move(inner), outer);
}

// The field functions that use `keep` cast a copy of the value and pass the result on together
// with the original, so the cast must not be given `v` by move.
CastResult<ScriptValue> field_alignment(ScriptValue v) { return part_casts::keep(cast_alignment(v), v); }
CastResult<ScriptValue> field_auto_alignment(ScriptValue v) { return part_casts::keep(cast_smart_alignment(v), v); }
CastResult<ScriptValue> field_h_alignment(ScriptValue v) { return part_casts::keep(cast_h_alignment(v), v); }
CastResult<ScriptValue> field_v_alignment(ScriptValue v) { return part_casts::keep(cast_v_alignment(v), v); }
CastResult<ScriptValue> field_alignment_outer_h(ScriptValue v) {
  return part_casts::keep(cast_alignment_outer_h(v), v);
}
CastResult<ScriptValue> field_direction(ScriptValue v) { return part_casts::keep(cast_direction(v), v); }
CastResult<ScriptValue> field_auto_direction(ScriptValue v) { return part_casts::keep(cast_auto_or_direction(v), v); }
CastResult<ScriptValue> field_spacing(ScriptValue v) {
  auto kept = part_casts::keep(cast_spacing(v), v);
  if (!kept) return kept;
  // Spacing takes one step more than its neighbours: after a successful check the kept value is
  // put through spacing_value_form before it is stored.
  return spacing_value_form(std::move(*kept));
}
CastResult<ScriptValue> field_auto_spacing(ScriptValue v) {
  return part_casts::keep(cast_auto_relative_or_fraction(v), v);
}
CastResult<ScriptValue> field_auto_h_alignment(ScriptValue v) {
  return part_casts::keep(cast_auto_or_horizontal_alignment(v), v);
}

CastResult<ScriptValue> field_auto_alignment_or_none(ScriptValue v) {
  return part_casts::keep(cast_auto_alignment_or_none(v), v);
}

CastResult<ScriptValue> field_auto_v_alignment_or_none(ScriptValue v) {
  return part_casts::keep(cast_auto_v_alignment_or_none(v), v);
}

ScriptValue numbering_to_value(const Numbering& n) {
  // The index must be tested before the matching std::get, which throws for an alternative that is
  // not held. A symbol has already become text in cast_numbering, so it comes out of here as a
  // string.
  return n.index() == 1 ? ScriptValue(std::get<1>(n)) : ScriptValue(std::get<0>(n));
}

CastResult<ScriptValue> field_numbering(ScriptValue v) {
  return part_casts::store_with<&cast_numbering, &numbering_to_value>(std::move(v));
}

CastResult<ScriptValue> field_numbering_or_none(ScriptValue v) {
  // none_or wraps numbering_to_value so that it also takes the empty optional that stands for
  // none.
  return part_casts::store_with<&cast_numbering_or_none, &part_casts::none_or<&numbering_to_value, Numbering>>(
      std::move(v));
}

CastResult<ScriptValue> field_celled_rel_sides(ScriptValue v) {
  // The stored value is rebuilt from the cast sides and the given one is ignored, so a single
  // relative value and a dictionary end up in the same form.
  return per_cell_field<Sides<Relative>>(std::move(v), &cast_celled_rel_sides,
                                         [](const Sides<Relative>& s, const ScriptValue&) { return sides_rel_to_value(s); });
}

CastResult<ScriptValue> field_celled_stroke(ScriptValue v) {
  // As with the relative sides, the stored form is made from the cast result, for one value as
  // well as for each item of an array.
  return per_cell_field<Sides<OptStroke>>(std::move(v), &cast_celled_stroke_sides,
                                          [](const Sides<OptStroke>& s, const ScriptValue&) {
                                            return sides_stroke_to_value(s);
                                          });
}

CastResult<ScriptValue> field_celled_alignment(ScriptValue v) {
  // Here the cast serves only as a check and the given value is stored. Auto therefore remains
  // auto, where the typed form would hold an empty optional.
  return per_cell_field<std::optional<Alignment>>(std::move(v), &cast_celled_alignment,
                                                  [](const auto&, const ScriptValue& given) { return given; });
}

CastResult<ScriptValue> field_celled_paint(ScriptValue v) {
  // The given paint is stored unchanged, so none stays none; an array is rebuilt from its own
  // items.
  return per_cell_field<std::optional<Paint>>(std::move(v), &cast_celled_paint,
                                              [](const auto&, const ScriptValue& given) { return given; });
}

}  // namespace setmark
