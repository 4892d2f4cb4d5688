#include "library/layout/layout_show.hpp"

#include <mutex>

#include <fmt/format.h>

#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/element_getters.hpp"
#include "library/foundations/content_build.hpp"
#include "utils/fatal.hpp"

namespace setmark {

Result<Content> block_of_callback(const Content& element, std::optional<LayoutCallback::Routine> routine,
                                  const StyleCascade& styles) {
  if (!routine)
    return fail(element.span, fmt::format("{} layout is not available yet", content_element_data(element).name));
  static const TableElementKind* block = table_element_kind("global", "block");
  invariant(block != nullptr, "the block element is described");
  ScriptValue body = layout_callback_value(element, *routine);
  const std::string_view name = content_element_data(element).name;
  const TableElementKind* own = table_element_kind_of(element);
  Content out;
  if (own && (name == "image" || name == "rect" || name == "square" || name == "circle" || name == "ellipse")) {
    // Images and the basic shapes size their block: their width and height through the chain.
    auto read = [&](std::string_view field) {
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

struct Entry {
  std::string_view name;
  ShowRoutineCapability show;
};

const Entry kEntries[] = {
    {"align", {&show_align}},
    {"hide", {&show_hide}},
    {"grid", {&show_as_layout_block<&EngineRoutines::layout_grid>}},
    {"stack", {&show_as_layout_block<&EngineRoutines::layout_stack>}},
    {"columns", {&show_as_layout_block<&EngineRoutines::layout_columns>}},
    {"move", {&show_as_layout_block<&EngineRoutines::layout_move>}},
    {"rotate", {&show_as_layout_block<&EngineRoutines::layout_rotate>}},
    {"scale", {&show_as_layout_block<&EngineRoutines::layout_scale>}},
    {"skew", {&show_as_layout_block<&EngineRoutines::layout_skew>}},
    {"repeat", {&show_as_layout_block<&EngineRoutines::layout_repeat>}},
    {"pad", {&show_as_layout_block<&EngineRoutines::layout_pad>}},
    {"line", {&show_as_layout_block<&EngineRoutines::layout_line>}},
    {"curve", {&show_as_layout_block<&EngineRoutines::layout_curve>}},
    {"path", {&show_as_layout_block<&EngineRoutines::layout_path>}},
    {"polygon", {&show_as_layout_block<&EngineRoutines::layout_polygon>}},
    {"rect", {&show_as_layout_block<&EngineRoutines::layout_rect>}},
    {"square", {&show_as_layout_block<&EngineRoutines::layout_square>}},
    {"ellipse", {&show_as_layout_block<&EngineRoutines::layout_ellipse>}},
    {"circle", {&show_as_layout_block<&EngineRoutines::layout_circle>}},
    {"image", {&show_as_layout_block<&EngineRoutines::layout_image>}},
};

}  // namespace

void install_layout_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const Entry& e : kEntries) register_capability("global", e.name, kShowRoutineCapability, &e.show);
  });
}

}  // namespace setmark
