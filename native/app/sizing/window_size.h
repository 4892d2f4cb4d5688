// The main window's size from the monitor it is on: the first preset whose width fits the
// logical width of the monitor's work area, its height capped at the work area's logical height.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace proselane::sizing {

struct LogicalSize {
  double width;
  double height;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// Widest first.
inline constexpr std::array<LogicalSize, 5> kWindowSizePresets{{
    {1600, 900},
    {1280, 720},
    {1024, 600},
    {920, 518},
    {800, 450},
}};

// work_width/work_height: the work area (monitor less taskbars and docks) in physical pixels;
// scale_factor: physical pixels per logical pixel, possibly NaN. Nothing when no preset fits
// (logical width below 800 or not a number): the window then keeps its configured size.
std::optional<LogicalSize> choose_main_window_size(std::uint32_t work_width, std::uint32_t work_height,
                                                   double scale_factor);

}  // namespace proselane::sizing
