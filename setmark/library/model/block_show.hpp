// Show routines of the lists and tables: each becomes a block laid out by its routine.
#pragma once

namespace setmark {

void install_block_show();

}  // namespace setmark
