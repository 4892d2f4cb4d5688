// Padding: the body laid out in regions shrunk by the insets, each frame grown back.
#include "layout/flow/flow_internal.hpp"
#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/em_length.hpp"
#include "realize/memo_call.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

Insets pad_insets(const TableElementKind& k, const Content& element, const StyleCascade& styles) {
  Insets insets;
  Relative* sides[4] = {&insets.left, &insets.top, &insets.right, &insets.bottom};
  for (std::uint8_t i = 0; i < 4; ++i)
    *sides[i] = resolve_em_relative(value_as_relative(element_field_in_chain(k, element, i, styles)), styles,
                                    &text_size_length);
  return insets;
}

Content pad_body(const TableElementKind& k, const Content& element) {
  const ScriptValue* b = k.get(element, "body");
  return b && b->is<Content>() ? b->as<Content>() : Content();
}

// Padding over the regions as a resumable layout: its body's flow in the shrunk regions, each
// frame grown back as it becomes final; null for other elements and insets that cannot grow.
Result<std::unique_ptr<flow::ResumableLayout>> pad_resumable_body(const Content& element, EngineContext& engine,
                                                                  const Locator& locator, const StyleCascade& styles,
                                                                  const RegionSequence& regions) {
  using None = std::unique_ptr<flow::ResumableLayout>;
  const TableElementKind& k = layout_element_kind("global", "pad");
  if (!k.is(element) || shapes_flow_entry() != &layout_flow_entry) return None{};
  Insets insets = pad_insets(k, element, styles);
  if (insets.left.rel.v.v + insets.right.rel.v.v >= 1.0 || insets.top.rel.v.v + insets.bottom.rel.v.v >= 1.0)
    return None{};
  auto inner = flow::flow_fitted_resumable(
      engine, pad_body(k, element), locator, styles, regions,
      [insets](const RegionSequence& outer) { return pad_shrink_regions(outer, insets); }, false);
  if (!inner || !*inner) return inner;
  Span span = element.span;
  return flow::resumable_finished(
      std::move(*inner), [insets, span](Frame& f, flow::FrameSpot) { (void)frame_grow_by_inset(f, insets, span); },
      regions);
}

// The rests of blocks holding padding lay it out resumably.
const bool g_resumable_registered = (flow::add_resumable_body(&pad_resumable_body), true);

}  // namespace

Result<LayoutFragment> layout_pad(const Content& element, EngineContext& engine, Locator locator,
                                  const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_pad", element.span);
  const TableElementKind& k = layout_element_kind("global", "pad");
  Insets insets = pad_insets(k, element, styles);
  Content body = pad_body(k, element);
  RegionSequence inner = pad_shrink_regions(regions, insets);
  Result<LayoutFragment> fragment;
  {
    // The padded layout is kept by the call that asked for it.
    MemoNextResultUnkept unkept;
    fragment = shapes_flow_entry()(engine, body, std::move(locator), styles, inner);
  }
  if (!fragment) return fragment;
  for (Frame& f : fragment->frames) {
    auto grown = frame_grow_by_inset(f, insets, element.span);
    if (!grown) return std::unexpected(std::move(grown.error()));
  }
  return fragment;
}

}  // namespace setmark
