// The fields of `move`, `scale`, `rotate` and `skew` as layout reads them: the own value,
// else the innermost style, else the default; `origin` is folded part by part from the
// own value outwards over center + horizon, so it always has both parts. Nothing is
// resolved here.
#pragma once
#include <optional>
#include <variant>

#include "library/layout/element_getters.hpp"

namespace setmark {

// A scale factor: a ratio, or a length the body's extent is scaled to.
using ScaleFactor = std::variant<Ratio, Length>;

Relative move_dx(const Content& move, const StyleCascade& chain);
Relative move_dy(const Content& move, const StyleCascade& chain);

// Nothing: auto.
std::optional<ScaleFactor> scale_x(const Content& scale, const StyleCascade& chain);
std::optional<ScaleFactor> scale_y(const Content& scale, const StyleCascade& chain);
Alignment scale_origin(const Content& scale, const StyleCascade& chain);
bool scale_reflow(const Content& scale, const StyleCascade& chain);

Angle rotate_angle(const Content& rotate, const StyleCascade& chain);
Alignment rotate_origin(const Content& rotate, const StyleCascade& chain);
bool rotate_reflow(const Content& rotate, const StyleCascade& chain);

Angle skew_ax(const Content& skew, const StyleCascade& chain);
Angle skew_ay(const Content& skew, const StyleCascade& chain);
Alignment skew_origin(const Content& skew, const StyleCascade& chain);
bool skew_reflow(const Content& skew, const StyleCascade& chain);

}  // namespace setmark
