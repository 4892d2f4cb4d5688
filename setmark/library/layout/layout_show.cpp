/*
 * Turns elements into content that layout can place, and registers the routines that do it.
 * Elements with a layout routine go through show_as_layout_block to block_of_callback, which wraps
 * the element and its routine in a callback and makes that the body of a block. Align and hide
 * instead return their body with one style property set, and a grid or table cell returns its body
 * padded and aligned as its fields ask. install_layout_show registers the table of routines as
 * show capabilities, keyed by owner and element name.
 */
#include "library/layout/layout_show.hpp"

#include <mutex>

#include <fmt/format.h>

#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/content_links.hpp"
#include "library/layout/element_getters.hpp"
#include "library/foundations/content_build.hpp"
#include "utils/fatal.hpp"

namespace setmark {

Result<Content> block_of_callback(const Content& element, std::optional<LayoutCallback::Routine> routine,
                                  const StyleCascade& styles) {
  // show_as_layout_block passes no routine when the engine's slot is empty; the error then names
  // the element and carries its span.
  if (!routine)
    return fail(element.span, fmt::format("{} layout is not available yet", content_element_data(element).name));
  // Looked up once and kept for later calls, so the block kind must be described before the first
  // element gets here.
  static const TableElementKind* block = table_element_kind("global", "block");
  invariant(block != nullptr, "the block element is described");
  ScriptValue body = layout_callback_value(element, *routine);
  const std::string_view name = content_element_data(element).name;
  const TableElementKind* own = table_element_kind_of(element);
  Content out;
  // Tested before the routine's kind, so an image or basic shape gets an unbreakable block
  // whichever alternative its routine holds. An element without a table kind skips this branch.
  if (own && (name == "image" || name == "rect" || name == "square" || name == "circle" || name == "ellipse")) {
    // Images and the basic shapes size their block: their width and height through the chain.
    auto read = [&](std::string_view field) {
      // A field that the element's kind lacks reads as auto.
      auto id = own->field(field);
      return id ? element_field_in_chain(*own, element, *id, styles) : ScriptValue(AutoValue{});
    };
    out = block->make({{"body", std::move(body)}, {"breakable", ScriptValue(false)}, {"width", read("width")},
                       {"height", read("height")}});
  } else if (std::holds_alternative<FrameRoutine>(*routine)) {
    // A single-region body cannot break across regions.
    out = block->make({{"body", std::move(body)}, {"breakable", ScriptValue(false)}});
  } else {
    out = block->make({{"body", std::move(body)}});
  }
  out.span = element.span;
  return out;
}

namespace {

// The element must have a table kind with a content `body`, since both are dereferenced directly.
const Content& element_body(const Content& element) {
  return table_element_kind_of(element)->get(element, "body")->as<Content>();
}

// Align and hide lay nothing out themselves: their body takes the alignment (folded with
// the chain) or the hidden flag as a style.
Result<Content> show_align(const Content& element, EngineContext&, const StyleCascade& styles) {
  return content_styled_with_property(element_body(element), align_property(align_alignment_in(element, styles)));
}
Result<Content> show_hide(const Content& element, EngineContext&, const StyleCascade&) {
  return content_styled_with_property(element_body(element), hidden_property());
}

// An unset side counts as zero. Em parts count unresolved, so 0pt + 0.5em is an inset, and so is a
// negative length.
bool any_inset(const Sides<Relative>& sides) {
  for (const auto& side : sides)
    if (side && (side->rel.v.v != 0.0 || side->abs.abs.v != 0.0 || side->abs.em.v != 0.0)) return true;
  return false;
}

// A grid or table cell: its body padded by the cell's inset (when a side is not zero),
// then aligned by the cell's alignment (when it is not auto).
Result<Content> show_cell(const Content& element, EngineContext&, const StyleCascade& styles) {
  const TableElementKind& kind = *table_element_kind_of(element);
  auto read = [&](std::string_view name) { return element_field_in_chain(kind, element, *kind.field(name), styles); };
  Content body = element_body(element);
  ScriptValue inset = read("inset");
  if (!inset.is<AutoValue>()) {
    Sides<Relative> sides = value_as_rel_sides(std::move(inset));
    if (any_inset(sides)) {
      static const TableElementKind& pad = layout_element_kind("global", "pad");
      // Indices run left, top, right, bottom; an unset side reaches pad as an explicit zero.
      auto side = [&](std::size_t i) { return ScriptValue(sides[i] ? *sides[i] : Relative{}); };
      body = pad.make({{"left", side(0)}, {"top", side(1)}, {"right", side(2)}, {"bottom", side(3)},
                       {"body", ScriptValue(std::move(body))}});
    }
  }
  ScriptValue align = read("align");
  // Comes after the padding, so the alignment applies to the padded body and not to the body
  // inside the pad. A value that is neither auto nor an alignment changes nothing.
  if (!align.is<AutoValue>() && is_alignment_value(align)) body = content_aligned(std::move(body), value_as_alignment(align));
  return body;
}

struct ShowEntry {
  std::string_view owner = "global";
  std::string_view name;
  ShowRoutineCapability show;
};

// Grid and table cells share the name `cell`, so the owner tells them apart. Static storage keeps
// the `show` addresses passed at registration valid afterwards.
const ShowEntry kEntries[] = {
    {"elem:grid", "cell", {&show_cell}},
    {"elem:table", "cell", {&show_cell}},
    {"global", "align", {&timed_show<"align", &show_align>}},
    {"global", "hide", {&timed_show<"hide", &show_hide>}},
    {"global", "grid", {&show_as_layout_block<&EngineRoutines::layout_grid>}},
    {"global", "stack", {&show_as_layout_block<&EngineRoutines::layout_stack>}},
    {"global", "columns", {&show_as_layout_block<&EngineRoutines::layout_columns>}},
    {"global", "move", {&show_as_layout_block<&EngineRoutines::layout_move>}},
    {"global", "rotate", {&show_as_layout_block<&EngineRoutines::layout_rotate>}},
    {"global", "scale", {&show_as_layout_block<&EngineRoutines::layout_scale>}},
    {"global", "skew", {&show_as_layout_block<&EngineRoutines::layout_skew>}},
    {"global", "repeat", {&show_as_layout_block<&EngineRoutines::layout_repeat>}},
    {"global", "pad", {&show_as_layout_block<&EngineRoutines::layout_pad>}},
    {"global", "line", {&show_as_layout_block<&EngineRoutines::layout_line>}},
    {"global", "curve", {&show_as_layout_block<&EngineRoutines::layout_curve>}},
    {"global", "path", {&show_as_layout_block<&EngineRoutines::layout_path>}},
    {"global", "polygon", {&show_as_layout_block<&EngineRoutines::layout_polygon>}},
    {"global", "rect", {&show_as_layout_block<&EngineRoutines::layout_rect>}},
    {"global", "square", {&show_as_layout_block<&EngineRoutines::layout_square>}},
    {"global", "ellipse", {&show_as_layout_block<&EngineRoutines::layout_ellipse>}},
    {"global", "circle", {&show_as_layout_block<&EngineRoutines::layout_circle>}},
    {"global", "image", {&show_as_layout_block<&EngineRoutines::layout_image>}},
};

}  // namespace

void install_layout_show() {
  // The flag makes repeated or concurrent calls register the table a single time.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const ShowEntry& e : kEntries) register_capability(e.owner, e.name, kShowRoutineCapability, &e.show);
  });
}

}  // namespace setmark
