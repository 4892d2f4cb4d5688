// The cast of the text fill: a paint whose gradient or tiling is not placed relative to
// itself (text is always filled relative to its parent).
#pragma once
#include "library/foundations/casts.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

CastResult<ScriptValue> cast_text_fill(ScriptValue value);

}  // namespace setmark
