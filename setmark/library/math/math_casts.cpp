/*
 * Converts script values into typed math delimiters and matrix augmentations, and back into script
 * values for storage. The casts return either the typed value or an error that is passed up
 * unchanged through the callers. The field functions at the end of each half cast a value and
 * write it back in a normal form, and that form has to pass the same cast again with the same
 * meaning.
 */
#include "library/math/math_casts.hpp"

#include <fmt/format.h>

#include "library/foundations/part_casts.hpp"
#include "utils/math_class.hpp"

namespace setmark {

namespace {

bool is_delimiter_class(char32_t c) {
  // The class is optional; a character without one equals none of the three and is rejected.
  auto cls = math_class_of_char(c);
  return cls == MathClass::Opening || cls == MathClass::Closing || cls == MathClass::Fence;
}

}  // namespace

CastResult<std::optional<char32_t>> cast_math_delimiter(const ScriptValue& v) {
  char32_t c;
  // None is a successful cast to an empty optional, so callers must tell "no delimiter" apart from
  // a failed cast.
  if (v.is<NoneValue>()) return std::optional<char32_t>();
  if (const Symbol* s = v.get_if<Symbol>()) {
    c = symbol_char(*s);
  } else if (v.is<Str>()) {
    auto ch = cast_char(v);
    if (!ch) return std::unexpected(ch.error());
    c = *ch;
  } else {
    return part_casts::mismatch_of(
        accepted_union({AcceptedInput::of_kind(ValueKind::None), AcceptedInput::of_kind(ValueKind::Symbol),
                        AcceptedInput::of_kind(ValueKind::Str)}),
        v);
  }
  // Symbols and strings meet at this one test: "(" passes, while "a" fails with its character
  // quoted in the message.
  if (!is_delimiter_class(c)) {
    Str m("invalid delimiter: \"");
    m.push_char(c);
    m.push_char(U'"');
    return std::unexpected(HintedMessage{std::move(m), {}});
  }
  return std::optional<char32_t>(c);
}

CastResult<std::vector<std::int64_t>> cast_augment_offsets(const ScriptValue& v) {
  // A lone integer is shorthand for a one-item list, so 3 becomes {3}.
  if (v.is<std::int64_t>()) return std::vector<std::int64_t>{v.as<std::int64_t>()};
  if (const Array* items = v.get_if<Array>()) {
    std::vector<std::int64_t> out;
    out.reserve(items->size());
    for (const ScriptValue& item : *items) {
      // The first item that is not an integer ends the cast, and the error describes that item,
      // not the whole array. An empty array gives an empty list.
      if (!item.is<std::int64_t>()) return part_casts::mismatch_of(AcceptedInput::of_kind(ValueKind::Int), item);
      out.push_back(item.as<std::int64_t>());
    }
    return out;
  }
  return part_casts::mismatch_of(
      accepted_union({AcceptedInput::of_kind(ValueKind::Int), AcceptedInput::of_kind(ValueKind::Array)}), v);
}

CastResult<MatrixAugment> cast_augment(ScriptValue v) {
  // A bare integer means one vertical line: 2 gives no horizontal offsets, vline {2} and no
  // stroke.
  if (const std::int64_t* i = v.get_if<std::int64_t>()) return MatrixAugment{{}, {*i}, std::nullopt};
  if (v.is<Dictionary>()) {
    Dictionary d = std::move(v.as_mut<Dictionary>());
    MatrixAugment out;
    auto offsets = [](ScriptValue x) { return cast_augment_offsets(x); };
    auto h = part_casts::take_key<std::vector<std::int64_t>>(d, "hline", offsets);
    // The result has two layers: the outer one is a failed cast, the inner one an absent key. An
    // absent key leaves the list empty.
    if (!h) return part_casts::fail(h);
    if (*h) out.hline = std::move(**h);
    auto vl = part_casts::take_key<std::vector<std::int64_t>>(d, "vline", offsets);
    if (!vl) return part_casts::fail(vl);
    if (*vl) out.vline = std::move(**vl);
    // A missing stroke is auto, and so is a given auto: the value an augmentation reads back as
    // writes "stroke: auto", and it must cast again. Other keys are ignored.
    auto s =
        part_casts::take_key<AutoOrValue<Stroke>>(d, "stroke", [](ScriptValue x) -> CastResult<AutoOrValue<Stroke>> {
          if (x.is<AutoValue>()) return AutoOrValue<Stroke>::automatic();
          auto st = cast_stroke(std::move(x));
          if (!st) return part_casts::fail(st);
          return AutoOrValue<Stroke>::of(std::move(*st));
        });
    if (!s) return part_casts::fail(s);
    if (*s) out.stroke = (*s)->value;
    return out;
  }
  return part_casts::mismatch({part_casts::kind(ValueKind::Int), part_casts::kind(ValueKind::Dictionary)}, v);
}

ScriptValue augment_to_value(const MatrixAugment& a) {
  // One vertical line in the default style reads back as its offset.
  if (!a.stroke && a.hline.empty() && a.vline.size() == 1) return ScriptValue(a.vline[0]);
  auto list = [](const std::vector<std::int64_t>& xs) {
    Array out;
    for (auto x : xs) out.push_back(ScriptValue(x));
    return ScriptValue(std::move(out));
  };
  Dictionary d;
  // Offsets are written as arrays even when there is only one, a form cast_augment_offsets also
  // reads.
  dict_insert(d, Str("hline"), list(a.hline));
  dict_insert(d, Str("vline"), list(a.vline));
  dict_insert(d, Str("stroke"), a.stroke ? stroke_to_value(*a.stroke) : ScriptValue(AutoValue{}));
  return ScriptValue(std::move(d));
}

CastResult<std::optional<MatrixAugment>> cast_augment_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<MatrixAugment>();
  // Tested before delegating so that the error lists none among the accepted kinds; cast_augment
  // would name only the integer and the dictionary.
  if (!v.is<std::int64_t>() && !v.is<Dictionary>())
    return part_casts::mismatch(
        {part_casts::kind(ValueKind::Int), part_casts::kind(ValueKind::Dictionary), part_casts::kind(ValueKind::None)},
        v);
  auto a = cast_augment(std::move(v));
  if (!a) return part_casts::fail(a);
  return std::optional<MatrixAugment>(std::move(*a));
}

MatrixAugment fold_matrix_augment(MatrixAugment inner, const MatrixAugment& outer) {
  // The inner augmentation is consumed and the outer one only read; the lambda supplies how two
  // strokes combine.
  return fold_augment(std::move(inner), outer, [](Stroke a, const Stroke& b) { return fold_stroke(std::move(a), b); });
}

CastResult<ScriptValue> field_augment_or_none(ScriptValue v) {
  // The cast and the writer named here must stay a matching pair, with none handled on both sides.
  return part_casts::store_with<&cast_augment_or_none, &part_casts::none_or<&augment_to_value, MatrixAugment>>(
      std::move(v));
}

}  // namespace setmark

namespace setmark {

namespace {

// The closing side a single opening value implies.
std::optional<char32_t> inferred_close(std::optional<char32_t> open) {
  if (!open) return std::nullopt;
  // Square brackets and braces are listed because their partners lie two code points apart: "[" is
  // U+005B and "]" is U+005D, so the single step below would land on the backslash.
  switch (*open) {
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    default: break;
  }
  const std::optional<MathClass> cls = math_class_of_char(*open);
  std::uint32_t c = *open;
  // Other pairs are taken to be neighbours: "(" at U+0028 steps up to ")" at U+0029, and ")" steps
  // down to "(". A character of any other class, such as the fence "|", closes itself.
  if (cls == MathClass::Opening) ++c;
  else if (cls == MathClass::Closing) --c;
  else return open;
  // The step may leave the range of valid characters or enter the surrogates; no closing side is
  // implied then.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return char32_t(c);
}

ScriptValue delimiter_value(std::optional<char32_t> c) {
  if (!c) return ScriptValue::none();
  Str s;
  s.push_char(*c);
  return ScriptValue(std::move(s));
}

}  // namespace

CastResult<DelimiterPair> cast_delimiter_pair(const ScriptValue& v) {
  // An array states both sides, so nothing is inferred: "(" with none keeps the closing side
  // empty.
  if (const Array* items = v.get_if<Array>()) {
    if (items->size() != 2)
      return std::unexpected(HintedMessage{Str(fmt::format("expected 2 delimiters, found {}", items->size())), {}});
    auto open = cast_math_delimiter((*items)[0]);
    if (!open) return std::unexpected(open.error());
    auto close = cast_math_delimiter((*items)[1]);
    if (!close) return std::unexpected(close.error());
    return DelimiterPair{*open, *close};
  }
  // A single value sets the opening side and implies the other: "[" gives "[" and "]", and none
  // gives none on both sides. Other kinds skip this branch so that the error below can also name
  // the array.
  if (v.is<NoneValue>() || v.is<Symbol>() || v.is<Str>()) {
    auto open = cast_math_delimiter(v);
    if (!open) return std::unexpected(open.error());
    return DelimiterPair{*open, inferred_close(*open)};
  }
  return part_casts::mismatch_of(
      accepted_union({AcceptedInput::of_kind(ValueKind::Array), AcceptedInput::of_kind(ValueKind::None),
                      AcceptedInput::of_kind(ValueKind::Symbol), AcceptedInput::of_kind(ValueKind::Str)}),
      v);
}

CastResult<ScriptValue> field_delimiter_pair(ScriptValue v) {
  auto pair = cast_delimiter_pair(v);
  if (!pair) return std::unexpected(pair.error());
  // The stored form is a two-item array, even for a single input: "(" is stored as "(" and ")".
  // Casting it again takes the array branch, so the closing side is not inferred twice. Symbols
  // come out as strings.
  Array out;
  out.push_back(delimiter_value(pair->open));
  out.push_back(delimiter_value(pair->close));
  return ScriptValue(std::move(out));
}

}  // namespace setmark
