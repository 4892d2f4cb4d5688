#include "library/math/equation_show.hpp"

#include <mutex>

#include <fmt/format.h>

#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/layout_show.hpp"
#include "library/math/equation_settings.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

Result<Content> show_equation(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  if (equation_block(&element, styles)) {
    if (!engine.routines || !engine.routines->layout_equation_block) return block_of_callback(element, std::nullopt, styles);
    return block_of_callback(element, LayoutCallback::Routine(engine.routines->layout_equation_block), styles);
  }
  if (!engine.routines || !engine.routines->layout_equation_inline)
    return fail(element.span, "inline equation layout is not available yet");
  static const TableElementKind* inline_kind = table_element_kind("none", "inline");
  invariant(inline_kind != nullptr, "the inline element is described");
  InlineRoutine routine = engine.routines->layout_equation_inline;
  Content out = inline_kind->make({{"body", layout_callback_value(element, routine)}});
  out.span = element.span;
  return out;
}

const ShowRoutineCapability kEquationShow{&show_equation};

}  // namespace

void install_equation_show() {
  static std::once_flag once;
  std::call_once(once, [] { register_capability("math", "equation", kShowRoutineCapability, &kEquationShow); });
}

}  // namespace setmark
