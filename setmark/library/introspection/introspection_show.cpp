/*
 * Turns the introspection elements into content at show time and registers the routines that do
 * it. The context and counter-display routines both fix the element's location first, evaluate a
 * function or a counter against it, and turn the resulting value into displayable content; an
 * error from the evaluation is passed on to the caller. The two update elements share one routine
 * that yields empty content.
 */
#include "library/introspection/introspection_show.hpp"

#include <atomic>
#include <mutex>

#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// A missing location is a broken invariant here, not a reported error, so callers use the result
// unchecked.
Location required_location(const Content& element) {
  auto loc = content_location(element);
  invariant(loc.has_value(), "an element is located before it is shown");
  return *loc;
}

// Registration passes the addresses of these objects, and their static storage keeps those
// addresses valid after the installer returns.
const ShowRoutineCapability kContextShow{&timed_show<"context", &show_context>};
const ShowRoutineCapability kCounterDisplayShow{&show_counter_display};
const ShowRoutineCapability kNothingShow{&show_nothing};

}  // namespace

Result<Content> show_context(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  Location loc = required_location(element);
  const TableElementKind* kind = table_element_kind("none", "context");
  const ScriptValue* func = kind ? kind->get(element, "func") : nullptr;
  invariant(func && func->is<Function>(), "a context element holds its function");
  CallContext ctx{loc, &styles, nullptr};
  // The function gets no argument values: args carries just the element's span, while location and
  // styles reach it through ctx.
  Arguments args;
  args.span = element.span;
  auto out = call_function(func->as<Function>(), engine, ctx, std::move(args));
  if (!out) return std::unexpected(std::move(out.error()));
  return display_value(std::move(*out));
}

Result<Content> show_counter_display(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  Location loc = required_location(element);
  const TableElementKind* kind = table_element_kind("none", "counter-display");
  invariant(kind && kind->is(element), "a counter display is shown");
  const ScriptValue* counter = kind->get(element, "counter");
  invariant(counter != nullptr, "a counter display holds its counter");
  auto c = cast_counter(*counter);
  invariant(c.has_value(), "a counter display holds a counter");
  // Both fields may be absent: a missing numbering becomes the auto value, and a missing or
  // non-boolean "both" counts as false.
  const ScriptValue* numbering = kind->get(element, "numbering");
  const ScriptValue* both = kind->get(element, "both");
  auto v = counter_display_value(engine, counter_target_of(*c), loc, numbering ? *numbering : ScriptValue(AutoValue{}),
                                 both && both->is<bool>() && both->as<bool>(), &styles, element.span);
  if (!v) return std::unexpected(std::move(v.error()));
  return display_value(std::move(*v));
}

Result<Content> show_nothing(const Content&, EngineContext&, const StyleCascade&) { return empty_content(); }

void install_introspection_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("none", "context", kShowRoutineCapability, &kContextShow);
    register_capability("none", "counter-display", kShowRoutineCapability, &kCounterDisplayShow);
    register_capability("none", "counter-update", kShowRoutineCapability, &kNothingShow);
    register_capability("none", "state-update", kShowRoutineCapability, &kNothingShow);
  });
}

}  // namespace setmark
