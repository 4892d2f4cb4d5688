/*
 * Tries the presets in order and returns the first that fits in logical pixels: 1920x1040 at scale
 * 1.5 is 1280 by 693.33, which gives width 1280 and height 693.33.
 */
#include "app/sizing/window_size.h"

#include <cmath>

namespace proselane::sizing {

std::optional<LogicalSize> choose_main_window_size(std::uint32_t work_width, std::uint32_t work_height,
                                                   double scale_factor) {
  // Floating-point division by a zero scale gives infinity or NaN instead of trapping.
  const double w = static_cast<double>(work_width) / scale_factor;
  const double h = static_cast<double>(work_height) / scale_factor;
  for (const LogicalSize& preset : kWindowSizePresets) {
    if (w >= preset.width) {  // false for NaN
      const double height = std::isnan(h) || h >= preset.height ? preset.height : h;
      return LogicalSize{preset.width, height};
    }
  }
  return std::nullopt;
}

}  // namespace proselane::sizing
