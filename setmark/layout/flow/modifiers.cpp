// The link and hide modifiers of blocks: a link destination in the styles becomes one
// clickable area over the whole frame (the body laid out as if unlinked), and hidden
// content keeps its size and tags only.
#include "layout/flow/flow_internal.hpp"
#include "layout/inline/collect.hpp"
#include "library/foundations/cascade.hpp"
#include "library/layout/align_settings.hpp"
#include "utils/fatal.hpp"

namespace setmark::flow {

namespace {

// The link destination and hidden flag of the styles; with a destination, the styles the
// body is laid out with (the destination unset).
struct Modifiers {
  LinkUnset link;
  bool hidden = false;

  explicit Modifiers(const StyleCascade& styles) : link(styles), hidden(style_hidden(styles)) {}
  const StyleCascade& body_styles(const StyleCascade& outer) const { return link.body_styles(outer); }
  void apply(Frame& f) const { frame_apply_modifiers(f, link.dest, hidden); }
};

}  // namespace

void frame_apply_modifiers(Frame& f, const std::optional<LinkDestination>& dest, bool hidden) {
  if (dest) frame_push(f, {}, LinkItem{*dest, f.size});
  if (hidden) frame_hide(f);
}

Result<Frame> flow_block_single_styled(const Content& element, EngineContext& engine, Locator locator,
                                       const StyleCascade& styles, const LayoutRegion& region) {
  Modifiers m(styles);
  auto r = layout_single_block(element, engine, std::move(locator), m.body_styles(styles), region);
  if (r) m.apply(*r);
  return r;
}

Result<LayoutFragment> flow_block_multi_styled(const Content& element, EngineContext& engine, Locator locator,
                                               const StyleCascade& styles, const RegionSequence& regions) {
  Modifiers m(styles);
  auto r = layout_multi_block(element, engine, std::move(locator), m.body_styles(styles), regions);
  if (r)
    for (Frame& f : r->frames) m.apply(f);
  return r;
}

Result<Frame> flow_single_styled(const StyleCascade& styles, EngineContext& engine, const Content& body,
                                 Locator locator, Size base) {
  if (!engine.routines || !engine.routines->layout_frame) fatal("layout needs the routines table");
  Modifiers m(styles);
  auto r = engine.routines->layout_frame(engine, body, std::move(locator), m.body_styles(styles),
                                         LayoutRegion{base, {false, false}});
  if (r) m.apply(*r);
  return r;
}

Result<std::unique_ptr<ResumableLayout>> flow_block_multi_resumable(const Content& element, EngineContext& engine,
                                                                    const Locator& locator,
                                                                    const StyleCascade& styles,
                                                                    const RegionSequence& regions, bool flows) {
  // The body's styles point into the modifiers: they live as long as the layout.
  auto m = std::make_shared<const Modifiers>(styles);
  auto r = layout_multi_block_resumable(element, engine, locator, m->body_styles(styles), regions, flows);
  if (!r || !*r || (!m->link.dest && !m->hidden)) return r;
  return resumable_finished(std::move(*r), [m](Frame& f, FrameSpot) { m->apply(f); }, regions);
}

}  // namespace setmark::flow
