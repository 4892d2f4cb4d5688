// The link and hide modifiers of blocks: a link destination in the styles becomes one
// clickable area over the whole frame (the body laid out as if unlinked), and hidden
// content keeps its size and tags only.
#include "layout/flow/flow_internal.hpp"
#include "layout/inline/collect.hpp"
#include "library/foundations/cascade.hpp"
#include "library/layout/align_settings.hpp"

namespace setmark::flow {

namespace {

const TableElementKind& link_kind() {
  static const TableElementKind& k = layout_element_kind("global", "link");
  return k;
}
std::uint8_t current_field() {
  static const std::uint8_t id = *link_kind().field("current");
  return id;
}

// The link destination and hidden flag of the styles; with a destination, the styles the
// body is laid out with (the destination unset).
struct Modifiers {
  std::optional<LinkDestination> dest;
  bool hidden = false;
  Styles unlink;
  StyleCascade inner;

  explicit Modifiers(const StyleCascade& styles) : dest(link_dest_style(styles)), hidden(style_hidden(styles)) {
    if (!dest) return;
    unlink = styles_push_property(Styles{}, make_property<ScriptValue>(*link_kind().record, current_field(),
                                                                          ScriptValue(NoneValue{})));
    inner = style_cascade_extend(styles, unlink);
  }
  const StyleCascade& body_styles(const StyleCascade& outer) const { return dest ? inner : outer; }
  void apply(Frame& f) const { frame_apply_modifiers(f, dest, hidden); }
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

}  // namespace setmark::flow
