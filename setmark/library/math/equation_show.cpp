/*
 * Replaces an equation with content that layout can process and supplies the styles that go with
 * it. The show routine and the style routine each ask equation_block whether the equation is a
 * block, so both take the same branch when given the same chain. The layout routines come from the
 * engine at show time, while the installer only registers the two capabilities.
 */
#include "library/math/equation_show.hpp"

#include <mutex>

#include <fmt/format.h>

#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/layout_show.hpp"
#include "library/math/equation_settings.hpp"
#include "library/text/font_list.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

Result<Content> show_equation(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  if (equation_block(&element, styles)) {
    // Without a block routine the result is still a block, only with no callback; the inline
    // branch below reports an error instead.
    if (!engine.routines || !engine.routines->layout_equation_block) return block_of_callback(element, std::nullopt, styles);
    return block_of_callback(element, LayoutCallback::Routine(engine.routines->layout_equation_block), styles);
  }
  if (!engine.routines || !engine.routines->layout_equation_inline)
    return fail(element.span, "inline equation layout is not available yet");
  // Looked up once and kept, since the kind is the same for every inline equation.
  static const TableElementKind* inline_kind = table_element_kind("none", "inline");
  invariant(inline_kind != nullptr, "the inline element is described");
  InlineRoutine routine = engine.routines->layout_equation_inline;
  Content out = inline_kind->make({{"body", layout_callback_value(element, routine)}});
  // The new element takes the equation's span so that it still points at the equation's place in
  // the source.
  out.span = element.span;
  return out;
}

// A style property of a described element's field, the value stored as the field's cast
// makes it.
StyleProperty field_property(std::string_view owner, std::string_view element, std::string_view field,
                             ScriptValue value) {
  // The names are resolved at run time, so a renamed element or field in the table shows up here
  // as a broken invariant, not as a compile error.
  const TableElementKind* kind = table_element_kind(owner, element);
  invariant(kind != nullptr, "a shown element is described");
  auto id = kind->field(field);
  invariant(id.has_value(), "a shown property names a field");
  // The same id selects the field's cast in the row and names the field in the record, which ties
  // the stored value to the right cast.
  auto stored = cast_table_field(kind->row->fields[*id], std::move(value));
  invariant(stored.has_value(), "a shown property's value passes its field's cast");
  return make_property<ScriptValue>(*kind->record, *id, std::move(*stored));
}

// A block equation is centred, unbreakable, without line numbers and in display size;
// an inline one is in text size. Both are set in the math font at book weight.
Styles equation_show_styles(const Content& element, const StyleCascade& styles) {
  Styles out;
  if (equation_block(&element, styles)) {
    out = styles_push_property(std::move(out), field_property("global", "align", "alignment",
                                                              alignment_to_value(Alignment::horizontal(HAlign::Center))));
    out = styles_push_property(std::move(out), field_property("global", "block", "breakable", ScriptValue(false)));
    out = styles_push_property(std::move(out), field_property("elem:par", "line", "numbering", ScriptValue::none()));
    // The size goes through the equation's own property maker because it is an internal field,
    // already in its stored form.
    out = styles_push_property(std::move(out), equation_size_property(MathSize::Display));
  } else {
    out = styles_push_property(std::move(out), equation_size_property(MathSize::Text));
  }
  // Weight and font are pushed after the branch, so they apply to block and inline equations
  // alike.
  out = styles_push_property(std::move(out), field_property("global", "text", "weight", ScriptValue(std::int64_t{450})));
  out = styles_push_property(std::move(out),
                             field_property("global", "text", "font", font_list_to_value(math_font_default())));
  return out;
}

// Registration passes the addresses of these two constants; static storage keeps them valid for
// the whole run.
const ShowRoutineCapability kEquationShow{&show_equation};
const ShowStylesCapability kEquationStyles{&equation_show_styles};

}  // namespace

void install_equation_show() {
  static std::once_flag once;
  // Repeated or concurrent calls register the capabilities a single time.
  std::call_once(once, [] {
    register_capability("math", "equation", kShowRoutineCapability, &kEquationShow);
    register_capability("math", "equation", kShowStylesCapability, &kEquationStyles);
  });
}

}  // namespace setmark
