// Casts of math settings: delimiters and matrix augmentation lines.
#pragma once
#include <optional>

#include <vector>

#include "library/foundations/arg_casts.hpp"
#include "library/visualize/stroke.hpp"

namespace setmark {

// none gives no delimiter; a symbol or a one-character str must be an opening,
// closing or fence character.
CastResult<std::optional<char32_t>> cast_math_delimiter(const ScriptValue& v);

// One side each; absent: no delimiter.
struct DelimiterPair {
  std::optional<char32_t> open, close;
};
// An array of two delimiters, or one (none, symbol or str) whose closing side is
// inferred: brackets and braces by their mirror, other opening and closing characters
// by the next or previous code point, anything else by itself.
CastResult<DelimiterPair> cast_delimiter_pair(const ScriptValue& v);
// The field form: an array of two one-character strs or nones.
CastResult<ScriptValue> field_delimiter_pair(ScriptValue v);

// The "hline"/"vline" entries of a matrix augmentation: an int or an array of ints.
CastResult<std::vector<std::int64_t>> cast_augment_offsets(const ScriptValue& v);

// A matrix augmentation over the stroke type of the drawing library; no stroke is auto.
template <class Stroke>
struct Augment {
  std::vector<std::int64_t> hline, vline;
  std::optional<Stroke> stroke;
};

// The inner lines are kept; an auto stroke on either side gives the other, two strokes
// fold part by part (`fold_stroke(inner, outer)` fills the inner's unset parts).
template <class Stroke, class FoldStroke>
Augment<Stroke> fold_augment(Augment<Stroke> inner, const Augment<Stroke>& outer, FoldStroke fold_stroke) {
  if (!inner.stroke) inner.stroke = outer.stroke;
  else if (outer.stroke) inner.stroke = fold_stroke(std::move(*inner.stroke), *outer.stroke);
  return inner;
}

// An int (one vertical line) or a dictionary of hline, vline and stroke; `stroke`
// empty is auto.
using MatrixAugment = Augment<Stroke>;
CastResult<MatrixAugment> cast_augment(ScriptValue v);
// none, or the above; else the mismatch naming integer, dictionary, none.
CastResult<std::optional<MatrixAugment>> cast_augment_or_none(ScriptValue v);
ScriptValue augment_to_value(const MatrixAugment& a);
MatrixAugment fold_matrix_augment(MatrixAugment inner, const MatrixAugment& outer);
CastResult<ScriptValue> field_augment_or_none(ScriptValue v);

// The names of the math classes, in order: "normal", "punctuation", .. "vary".
AcceptedInput in_math_class();

}  // namespace setmark
