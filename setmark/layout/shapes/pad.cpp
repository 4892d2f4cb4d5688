// Padding: the body laid out in regions shrunk by the insets, each frame grown back.
#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/em_length.hpp"
#include "utils/timing.hpp"

namespace setmark {

Result<LayoutFragment> layout_pad(const Content& element, EngineContext& engine, Locator locator,
                                  const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_pad", element.span);
  const TableElementKind& k = layout_element_kind("global", "pad");
  Insets insets;
  Relative* sides[4] = {&insets.left, &insets.top, &insets.right, &insets.bottom};
  for (std::uint8_t i = 0; i < 4; ++i)
    *sides[i] = resolve_em_relative(value_as_relative(element_field_in_chain(k, element, i, styles)), styles,
                                    &text_size_length);
  const ScriptValue* b = k.get(element, "body");
  Content body = b && b->is<Content>() ? b->as<Content>() : Content();
  RegionSequence inner = pad_shrink_regions(regions, insets);
  auto fragment = shapes_flow_entry()(engine, body, std::move(locator), styles, inner);
  if (!fragment) return fragment;
  for (Frame& f : fragment->frames) {
    auto grown = frame_grow_by_inset(f, insets, element.span);
    if (!grown) return std::unexpected(std::move(grown.error()));
  }
  return fragment;
}

}  // namespace setmark
