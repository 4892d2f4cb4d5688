// What the shape tests share: bodies laid out by a stand-in for flow layout ("WxH" text
// becomes a frame of that size, the region's size on an expanding axis, holding one marker
// rectangle of the content's size), elements built through their constructors, and regions.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "element_args.hpp"
#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/frame_dump.hpp"

namespace setmark::shape_tests {

using setmark::testing::named_arg;
using setmark::testing::positional_arg;

inline ScriptValue pt(double v) { return ScriptValue(Length{abs_pt(v), Scalar(0.0)}); }
inline ScriptValue percent(double v) { return ScriptValue(Ratio{Scalar(v / 100)}); }
inline ScriptValue deg(double v) { return ScriptValue(Angle{Scalar(v * 3.14159265358979323846 / 180)}); }
inline ScriptValue point(ScriptValue x, ScriptValue y) {
  Array a;
  a.push_back(std::move(x));
  a.push_back(std::move(y));
  return ScriptValue(std::move(a));
}

// Content the stand-in lays out as a w x h box.
inline Content box(double w, double h) {
  return table_element_kind("global", "text")->make({{"text", ScriptValue(Str(fmt_abs_pt(abs_pt(w)) + "x" + fmt_abs_pt(abs_pt(h))))}});
}
inline ScriptValue box_value(double w, double h) { return ScriptValue(box(w, h)); }

inline Size box_size(const Content& c) {
  const TableElementKind* text = table_element_kind("global", "text");
  double w = 0, h = 0;
  if (text->is(c))
    if (const ScriptValue* v = text->get(c, "text"))
      std::sscanf(std::string(v->as<Str>().view()).c_str(), "%lfptx%lfpt", &w, &h);
  return Size{abs_pt(w), abs_pt(h)};
}

inline Frame stand_in_frame(const Content& c, Size region, Axes<bool> expand) {
  Size content = box_size(c);
  Frame f = frame_soft(Size{expand.x ? region.x : content.x, expand.y ? region.y : content.y});
  frame_push(f, AbsPoint{}, FrameNode(ShapeItem{Shape{ShapeRect{content}, std::nullopt, FillRule::NonZero, std::nullopt}}));
  return f;
}

inline Result<Frame> stand_in_layout_frame(EngineContext&, const Content& c, Locator, const StyleCascade&,
                                           const LayoutRegion& region) {
  return stand_in_frame(c, region.size, region.expand);
}

// Taller content than the current region continues in the next ones.
inline Result<LayoutFragment> stand_in_flow_entry(EngineContext&, const Content& c, Locator, const StyleCascade&,
                                                  const RegionSequence& regions) {
  LayoutFragment out;
  Size content = box_size(c);
  AbsLength left = content.y;
  AbsLength height = regions.size.y;
  std::size_t next = 0;
  while (true) {
    AbsLength here = scalar_min(left, height);
    Size part{content.x, here};
    Frame f = frame_soft(Size{regions.expand.x ? regions.size.x : part.x, regions.expand.y ? height : part.y});
    frame_push(f, AbsPoint{}, FrameNode(ShapeItem{Shape{ShapeRect{part}, std::nullopt, FillRule::NonZero, std::nullopt}}));
    out.frames.push_back(std::move(f));
    left = scalar_sub(left, here);
    if (left.v <= 0) break;
    if (next < regions.backlog.size()) height = regions.backlog[next++];
    else if (regions.last) height = *regions.last;
    else break;
  }
  return out;
}

class ShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    routines_.layout_frame = &stand_in_layout_frame;
    engine_.routines = &routines_;
    saved_ = shapes_flow_entry();
    shapes_flow_entry() = &stand_in_flow_entry;
  }
  void TearDown() override { shapes_flow_entry() = saved_; }

  static Content make(std::string_view name, std::initializer_list<Argument> items) {
    EngineContext engine;
    Arguments args = setmark::testing::args_of(items);
    auto c = layout_element_kind("global", name).record->construct(engine, args);
    if (!c) throw std::runtime_error(std::string(c.error()[0].message.view()));
    return *c;
  }
  static LayoutRegion region(double w, double h, bool ex = false, bool ey = false) {
    return LayoutRegion{Size{abs_pt(w), abs_pt(h)}, Axes<bool>{ex, ey}};
  }
  static LayoutRegion unbounded() {
    return LayoutRegion{Size{Scalar(INFINITY), Scalar(INFINITY)}, Axes<bool>{false, false}};
  }

  EngineRoutines routines_;
  EngineContext engine_;
  StyleCascade styles_{};
  ShapesFlowEntry saved_ = nullptr;
};

inline std::string dump(const Result<Frame>& f) {
  if (!f) return "error: " + std::string(f.error()[0].message.view());
  return frame_dump(*f);
}
inline std::string dump(const Result<LayoutFragment>& f) {
  if (!f) return "error: " + std::string(f.error()[0].message.view());
  std::string out;
  for (const Frame& frame : f->frames) out += frame_dump(frame);
  return out;
}

// A layout routine of one shape and a case of it: the element built from `args`, laid out
// in `region`, and the frame dump it should give.
using Routine = Result<Frame> (*)(const Content&, EngineContext&, Locator, const StyleCascade&, const LayoutRegion&);

struct ShapeCase {
  std::string_view name;
  std::string_view element;
  Routine routine;
  std::vector<Argument> args;
  LayoutRegion region;
  std::string_view want;
};

// The element of that name, built through its constructor (of the global scope, or of `owner`).
inline Content build(std::string_view name, const std::vector<Argument>& items) {
  EngineContext engine;
  Arguments args = setmark::testing::args_of({});
  for (const Argument& a : items) args.items.push_back(a);
  auto c = layout_element_kind("global", name).record->construct(engine, args);
  if (!c) throw std::runtime_error(std::string(c.error()[0].message.view()));
  return *c;
}
inline Content build(std::string_view owner, std::string_view name, const std::vector<Argument>& items) {
  EngineContext engine;
  Arguments args = setmark::testing::args_of({});
  for (const Argument& a : items) args.items.push_back(a);
  auto c = table_element_kind(owner, name)->record->construct(engine, args);
  if (!c) throw std::runtime_error(std::string(c.error()[0].message.view()));
  return *c;
}

}  // namespace setmark::shape_tests
