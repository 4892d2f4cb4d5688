// The math module's functions and values: the delimiter functions (`abs`, `norm`,
// `round`, `floor`, `ceil`), `sqrt`, the accent functions that called symbols stand for,
// the predefined text operators, `dif`/`Dif` and the spacing constants.
#pragma once
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/content.hpp"

namespace setmark {

// An accent mark written as a spacing character, an operator or an arrow, in its
// combining form; any other character unchanged.
char32_t accent_normalize(char32_t c);

// The accent field's cast: a str or symbol of one character, or a symbol element, to the
// str of its normalised mark.
CastResult<ScriptValue> field_accent(ScriptValue v);

// Binds the functions, operators and spacings into the math module, and makes called
// accent, floor and ceiling symbols reach the real functions.
void install_math_functions();

}  // namespace setmark
