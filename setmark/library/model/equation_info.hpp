// What references, outlines and counters read of an equation, and its preparation: the
// supplement resolved once (auto: the localised term), the counter of all equations,
// stepped by numbered block equations only, which alone are outlined.
#pragma once

namespace setmark {

void install_equation_info();

}  // namespace setmark
