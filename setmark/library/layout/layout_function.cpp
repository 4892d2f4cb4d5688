#include "library/layout/layout_function.hpp"

#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/param_desc.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

Result<ScriptValue> layout_native(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  auto func = require_positional_function(args, "func");
  if (!func) return std::unexpected(std::move(func.error()));
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  const TableElementKind* k = table_element_kind("none", "layout");
  if (!k) throw FatalError("the layout element has no rows");
  Content c = k->make({{"func", ScriptValue(std::move(*func))}});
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

}  // namespace

void install_layout_function() {
  static std::once_flag once;
  std::call_once(once, [] { install_library_definition(LibraryTarget::Global, "layout", {.function = &kLayout}); });
}

}  // namespace setmark
