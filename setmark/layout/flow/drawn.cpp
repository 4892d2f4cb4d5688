/*
 * Walks a frame's entries depth first and grows one bounding box, carrying the summed offset of
 * the enclosing groups so that nested items land in the outer frame's coordinates. Entries of
 * kinds not matched here, such as tags, add nothing.
 */
#include "layout/flow/drawn.hpp"

#include <algorithm>
#include <cmath>

namespace setmark {

namespace {

void reach_into(const Frame& f, double dx, double dy, DrawnReach& r) {
  auto take = [&](double x0, double y0, double x1, double y1) {
    // The first box replaces the zero defaults, which would otherwise count as a point drawn at
    // the origin.
    if (!r.any) {
      r = {true, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
      return;
    }
    r.left = std::min({r.left, x0, x1});
    r.top = std::min({r.top, y0, y1});
    r.right = std::max({r.right, x0, x1});
    r.bottom = std::max({r.bottom, y0, y1});
  };
  for (const FrameEntry& e : frame_entries(f)) {
    double x = dx + e.point.x.v, y = dy + e.point.y.v;
    if (const FrameGroup* g = frame_node_if<FrameGroup>(&e.node)) {
      const Transform& t = g->transform;
      // Summed offsets hold only without scale or skew; other groups count at their entry point,
      // their transform left out.
      bool moves_only = t.sx.v.v == 1 && t.sy.v.v == 1 && t.kx.v.v == 0 && t.ky.v.v == 0;
      if (moves_only && !g->clip)
        reach_into(g->frame, x + t.tx.v, y + t.ty.v, r);
      else
        take(x, y, x + frame_width(g->frame).v, y + frame_height(g->frame).v);
    } else if (const GlyphRun* run = frame_node_if<GlyphRun>(&e.node)) {
      take(x, y - run->size.v, x + glyph_run_width(*run).v, y);
    } else if (const ImageItem* image = frame_node_if<ImageItem>(&e.node)) {
      take(x, y, x + image->size.x.v, y + image->size.y.v);
    } else if (const ShapeItem* shape = frame_node_if<ShapeItem>(&e.node)) {
      if (const ShapeLine* line = std::get_if<ShapeLine>(&shape->shape.geometry)) {
        double lx = line->to.x.v, ly = line->to.y.v, len = std::hypot(lx, ly);
        // Half the thickness per unit of length, so each axis gives up its share: to (10, 0) with
        // thickness 2, half is 0.1 and cx 1, leaving x+1 to x+9. The cap shrinks a short thick
        // line to its middle instead of turning the box inside out.
        double half = shape->shape.stroke && len > 0 ? shape->shape.stroke->thickness.v / 2 / len : 0;
        double cx = std::min(half * std::abs(lx), std::abs(lx) / 2), cy = std::min(half * std::abs(ly), std::abs(ly) / 2);
        take(x + std::min(0.0, lx) + cx, y + std::min(0.0, ly) + cy, x + std::max(0.0, lx) - cx,
             y + std::max(0.0, ly) - cy);
      } else if (const ShapeRect* rect = std::get_if<ShapeRect>(&shape->shape.geometry)) {
        take(x, y, x + rect->size.x.v, y + rect->size.y.v);
      }
    }
  }
}

}  // namespace

DrawnReach frame_drawn_reach(const Frame& f) {
  DrawnReach r;
  reach_into(f, 0, 0, r);
  return r;
}

}  // namespace setmark
