// The show routine of equations: a block equation becomes a block laid out by the block
// equation routine, an inline one an `inline` element laid out by the inline routine.
#pragma once

namespace setmark {

void install_equation_show();

}  // namespace setmark
