// Show routines of elements with a layout routine of their own: the element becomes a block
// whose body is a layout callback holding the element and its routine from the engine's
// routines table. A routine that is not built yet fails the show with "… is not available yet".
#pragma once
#include <string_view>

#include "library/foundations/context.hpp"
#include "library/layout/layout_callback.hpp"

namespace setmark {

// The block around a callback, with the element's span: not breakable around a single-region
// body; images and the basic shapes give it their width and height.
Result<Content> block_of_callback(const Content& element, std::optional<LayoutCallback::Routine> routine,
                                  const StyleCascade& styles);

// Outside a compile (no routines table at all) the element stays as it is.
template <auto Slot>
Result<Content> show_as_layout_block(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  if (!engine.routines) return element;
  if (!(engine.routines->*Slot)) return block_of_callback(element, std::nullopt, styles);
  return block_of_callback(element, LayoutCallback::Routine(engine.routines->*Slot), styles);
}

// Registers the show routines of grid, stack, columns, the transforms, repeat, pad, the
// shapes and image.
void install_layout_show();

}  // namespace setmark
