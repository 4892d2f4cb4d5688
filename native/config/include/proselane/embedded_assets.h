// The asset table compiled into this executable (a library made by the CMake
// function proselane_add_asset_table).
#pragma once

#include "proselane/asset_table.h"

namespace proselane {

// Opened on first use, without allocation; lives until the process ends.
// Throws std::logic_error if the embedded blob is damaged (a broken build).
const AssetTable& embedded_assets();

}  // namespace proselane
