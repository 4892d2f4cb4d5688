// Repeat: the body laid out once and placed as often as it fits across the width.
#include <algorithm>
#include <cmath>

#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

// Lays out one piece, computes how many fit, then pushes that same frame at growing offsets.
Result<Frame> layout_repeat(const Content& element, EngineContext& engine, Locator locator,
                            const StyleCascade& styles, const LayoutRegion& region) {
  TimedScope timing("layout_repeat", element.span);
  const ScriptValue* b = layout_element_kind("global", "repeat").get(element, "body");
  Content body = b && b->is<Content>() ? b->as<Content>() : Content();
  // Without expansion the piece keeps its natural width, which the count depends on.
  auto laid = shapes_layout_frame(engine, body, locator, styles, LayoutRegion{region.size, {false, false}});
  if (!laid) return laid;
  const Frame& piece = *laid;
  if (!std::isfinite(region.size.x.v) || !std::isfinite(piece.size.y.v))
    return fail(element.span, "repeat with no size restrictions");
  Frame frame = frame_soft(Size{region.size.x, piece.size.y});
  if (piece.baseline) frame.baseline = piece.baseline;

  double width = region.size.x.v, w = piece.size.x.v;
  double gap = resolve_length(repeat_gap(element, styles), styles).v;
  bool justify = repeat_justify(element, styles);
  // n pieces have n - 1 gaps, so one gap is added to the width: width 100, piece 18, gap 2 gives
  // floor(102 / 20) = 5, remaining 2.
  double count = std::floor((width + gap) / (w + gap));
  double remaining = std::fmod(width + gap, w + gap);
  if (std::isnan(remaining)) remaining = 0;
  if (justify) {
    // Above, 2 / 4 widens each gap to 2.5 and fills the 100 exactly. A count of 1 divides by zero,
    // but that gap only follows the last piece.
    double extra = remaining / (count - 1);
    if (std::isnan(extra)) extra = 0;
    gap += extra;
  }
  double offset = 0;
  if (!justify || count == 1) {
    Axes<AxisAlignment> align = resolve_alignment_dir(style_alignment(styles), text_dir(styles));
    offset += align_position(align.x, remaining);
  }
  // Pieces without width are not placed, and at most 1000 are.
  if (w > 0) {
    double n = std::isnan(count) || count < 0 ? 0 : std::min(count, 1000.0);
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
      frame_push_frame(frame, AbsPoint{Scalar(offset), Scalar(0.0)}, piece);
      offset += w + gap;
    }
  }
  return frame;
}

}  // namespace setmark
