/*
 * Implements the script function `layout` in three stages. The call only stores the user's
 * function in an element; the show rule wraps that element into a block with a callback; and when
 * the block is laid out, the callback calls the function with the region's size and lays out what
 * it returns. The stages are linked by the element's `func` field, and the last one also needs the
 * element to have a location. Because the user's function runs only in the last stage, its errors
 * surface during layout and not at the call.
 */
#include "library/layout/layout_function.hpp"

#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/layout/layout_show.hpp"
#include "library/layout/regions.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// Takes the function first and then rejects whatever is left, so an extra argument is an error and
// is not silently dropped. The span is read at the start, before the helpers take arguments out of
// `args`.
Result<ScriptValue> layout_native(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  auto func = require_positional_function(args, "func");
  if (!func) return std::unexpected(std::move(func.error()));
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  // A missing kind means that the element's rows were not registered during setup, which no
  // document can cause, so this throws instead of returning an error.
  const TableElementKind* k = table_element_kind("none", "layout");
  if (!k) throw FatalError("the layout element has no rows");
  Content c = k->make({{"func", ScriptValue(std::move(*func))}});
  // Only fills a gap: a span the content already has is kept, otherwise it gets that of the call.
  if (c.span.is_detached()) c.span = span;
  return ScriptValue(std::move(c));
}

ParameterList layout_params() {
  return {param_positional(AcceptedInput::of_kind(ValueKind::Function), "func",
                           "A function to call with the outer container's size. Its return value is\n"
                           "displayed in the document.\n\nThe container's size is given as a dictionary with "
                           "the keys `width` and `height`.\n\nThis function is called once for each time the "
                           "content returned by `layout` appears in the document. This makes it possible to "
                           "generate content that depends on the dimensions of its container.")};
}

constexpr std::string_view kLayoutDocs =
    "Provides access to the current outer container's (or page's, if none)\ndimensions (width and height).\n\n"
    "Accepts a function that receives a single parameter, a dictionary with the keys `width` and `height`, "
    "both of type length. The function is called with context, so context-dependent functions work inside it "
    "without the `context` keyword.\n\nThe content is forced into a block-level container: placement relative "
    "to the page and page breaks are not possible inside it. Inside a box of 800pt by 400pt the argument is a "
    "dictionary of width 800pt and height 400pt; directly in the page it is the page's size minus its margins. "
    "A dimension is infinite where the page's dimension is auto. Ratios can be resolved to lengths with it.";

const NativeFunctionRecord kLayout{layout_native, "layout", "Layout", kLayoutDocs, {}, {}, layout_params, nullptr, false};

// Each time the block is laid out: the user's function with the current region's width and
// full height, its value displayed and laid out over the same regions.
Result<LayoutFragment> layout_element_layouter(const Content& element, EngineContext& engine, Locator locator,
                                               const StyleCascade& styles, const RegionSequence& regions) {
  // The location goes into the call context below, which context-dependent code in the user's
  // function relies on, so the element must have one by now.
  auto location = content_location(element);
  invariant(location.has_value(), "a layout element is located before it is laid out");
  const ScriptValue* func = table_element_kind("none", "layout")->get(element, "func");
  invariant(func && func->is<Function>(), "a layout element holds its function");
  Dictionary size;
  size.insert(Str("width"), ScriptValue(Length{regions.size.x, Scalar(0.0)}));
  // Uses the full height and not what is left of the region: in a region 400pt high with 100pt
  // already used, the function still receives 400pt.
  size.insert(Str("height"), ScriptValue(Length{regions.full, Scalar(0.0)}));
  // The arguments carry the function's span.
  const Span span = func->as<Function>().span;
  Arguments args;
  args.span = span;
  // The argument has no name, which makes it positional, so the user's function may call its
  // parameter anything.
  args.items.push_back(Argument{std::nullopt, ScriptValue(std::move(size)), span, span});
  // Passes the styles given to this layout run, so the function sees those in force where the
  // block stands. A failure in the user's function is returned as it is and nothing is laid out.
  auto value = call_function(func->as<Function>(), engine, CallContext{*location, &styles, nullptr}, std::move(args));
  if (!value) return std::unexpected(std::move(value.error()));
  invariant(engine.routines && engine.routines->layout_fragment, "layout runs with the layout routines");
  // The function may return any value, not only content, so it is converted for display first.
  // Passing on the whole region sequence lets the result continue over several regions.
  return engine.routines->layout_fragment(engine, display_value(std::move(*value)), locator, styles, regions);
}

// Without the engine's routines nothing could lay out the block, so the element is returned
// unchanged. Otherwise the element itself travels in the callback, and `layout_element_layouter`
// reads the function and location back from it. That routine takes a `RegionSequence`, which makes
// the callback a multi-region one.
Result<Content> show_layout(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  if (!engine.routines) return element;
  return block_of_callback(element, LayoutCallback::Routine(&layout_element_layouter), styles);
}

const ShowRoutineCapability kLayoutShow{&show_layout};

}  // namespace

// The pair "none" and "layout" must match the one used in the `table_element_kind` lookups, or the
// show rule would be attached to a different element. The element's rows are not registered here,
// yet `layout_native` needs them when it is called.
void install_layout_function() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "layout", {.function = &kLayout});
    register_capability("none", "layout", kShowRoutineCapability, &kLayoutShow);
  });
}

}  // namespace setmark
