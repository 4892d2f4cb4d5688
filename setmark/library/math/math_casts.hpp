// Casts of math settings: matrix augmentation lines.
#pragma once
#include <optional>

#include "library/foundations/media_casts.hpp"
#include "library/visualize/stroke.hpp"

namespace setmark {

// An int (one vertical line) or a dictionary of hline, vline and stroke; `stroke`
// empty is auto.
using MatrixAugment = Augment<Stroke>;
CastResult<MatrixAugment> cast_augment(ScriptValue v);
// none, or the above; else the mismatch naming integer, dictionary, none.
CastResult<std::optional<MatrixAugment>> cast_augment_or_none(ScriptValue v);
ScriptValue augment_to_value(const MatrixAugment& a);
MatrixAugment fold_matrix_augment(MatrixAugment inner, const MatrixAugment& outer);
CastResult<ScriptValue> field_augment_or_none(ScriptValue v);

}  // namespace setmark
