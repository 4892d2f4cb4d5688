// The element layouts of the shapes folder, in the order of their slots in the engine's
// routines table: stack (10), move, rotate, scale, skew, repeat (12 to 16), pad (17), line,
// curve, path, polygon, rect, square, ellipse, circle, image (18 to 26).
#pragma once
#include "library/foundations/context.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/regions.hpp"

namespace setmark {

// Works on a whole region sequence and returns a fragment, which can hold several frames; the
// layouts that take one region return a single frame.
Result<LayoutFragment> layout_stack(const Content& element, EngineContext& engine, Locator locator,
                                    const StyleCascade& styles, const RegionSequence& regions);

Result<Frame> layout_move(const Content& element, EngineContext& engine, Locator locator, const StyleCascade& styles,
                          const LayoutRegion& region);
Result<Frame> layout_rotate(const Content& element, EngineContext& engine, Locator locator,
                            const StyleCascade& styles, const LayoutRegion& region);
Result<Frame> layout_scale(const Content& element, EngineContext& engine, Locator locator,
                           const StyleCascade& styles, const LayoutRegion& region);
Result<Frame> layout_skew(const Content& element, EngineContext& engine, Locator locator, const StyleCascade& styles,
                          const LayoutRegion& region);
// Fails if the region's width or the body's height is not finite. Otherwise the frame has the
// region's full width and the body's height, even when no copy fits.
Result<Frame> layout_repeat(const Content& element, EngineContext& engine, Locator locator,
                            const StyleCascade& styles, const LayoutRegion& region);

// Errors from laying out the body are passed on, and the first frame that cannot be grown back by
// the insets fails the whole call.
Result<LayoutFragment> layout_pad(const Content& element, EngineContext& engine, Locator locator,
                                  const StyleCascade& styles, const RegionSequence& regions);

// The engine and locator are not used by line, curve, path and polygon, which lay out no body;
// they are there so that the signature matches the other single-region layouts.
Result<Frame> layout_line(const Content& element, EngineContext& engine, Locator locator, const StyleCascade& styles,
                          const LayoutRegion& region);
// Any point that is not finite makes it fail. Components that draw nothing still give a frame,
// without a shape.
Result<Frame> layout_curve(const Content& element, EngineContext& engine, Locator locator,
                           const StyleCascade& styles, const LayoutRegion& region);
// No vertices give an empty frame of zero size rather than an error; a point or handle that is not
// finite is an error.
Result<Frame> layout_path(const Content& element, EngineContext& engine, Locator locator, const StyleCascade& styles,
                          const LayoutRegion& region);
// Always closed and made of straight edges. It fails on a vertex that is not finite.
Result<Frame> layout_polygon(const Content& element, EngineContext& engine, Locator locator,
                             const StyleCascade& styles, const LayoutRegion& region);
Result<Frame> layout_rect(const Content& element, EngineContext& engine, Locator locator, const StyleCascade& styles,
                          const LayoutRegion& region);
Result<Frame> layout_square(const Content& element, EngineContext& engine, Locator locator,
                            const StyleCascade& styles, const LayoutRegion& region);
Result<Frame> layout_ellipse(const Content& element, EngineContext& engine, Locator locator,
                             const StyleCascade& styles, const LayoutRegion& region);
Result<Frame> layout_circle(const Content& element, EngineContext& engine, Locator locator,
                            const StyleCascade& styles, const LayoutRegion& region);
Result<Frame> layout_image(const Content& element, EngineContext& engine, Locator locator,
                           const StyleCascade& styles, const LayoutRegion& region);

// Puts the routines above into their slots of a table.
void install_shape_routines(EngineRoutines& routines);

}  // namespace setmark
