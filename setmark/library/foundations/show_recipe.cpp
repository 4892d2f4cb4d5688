/*
 * Applies a show rule's transformation to content and adds trace points to errors that come from
 * elsewhere. Replacement content and style lists are handled directly, while a function is called
 * and its errors pass through trace_show_errors. Both tracing entry points share trace_outside,
 * which asks a replaceable test whether each error lies within the given span. That test is one
 * process-wide function pointer.
 */
#include "library/foundations/show_recipe.hpp"

#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/world_access.hpp"
#include "syntax/source.hpp"

namespace setmark {

namespace {

// The byte range of a span: carried by the span, else looked up in its source.
std::optional<std::pair<std::uint64_t, std::uint64_t>> byte_range(EngineContext& engine, Span span) {
  if (auto r = span.range()) return r;
  auto source = world_source_at(engine, span);
  if (!source) return std::nullopt;
  auto r = source_span_range(*source, span);
  if (!r) return std::nullopt;
  return std::pair<std::uint64_t, std::uint64_t>(r->first, r->second);
}

// The outer span is resolved first, so an empty result speaks only about outer; an inner span that
// cannot be resolved counts as outside. Both ends may touch: with outer 10 to 20, inner 12 to 20
// is inside and inner 8 to 12 is not.
std::optional<bool> range_within(EngineContext& engine, Span inner, Span outer) {
  auto o = byte_range(engine, outer);
  if (!o) return std::nullopt;
  // Byte offsets are comparable only within one source, so differing ids settle the answer before
  // any comparison.
  if (inner.id() != outer.id()) return false;
  auto i = byte_range(engine, inner);
  if (!i) return false;
  return i->first >= o->first && i->second <= o->second;
}

// The function-local static is initialised on first use, which avoids depending on initialisation
// order across translation units.
SpanWithinTest& within_test() {
  static SpanWithinTest test = &range_within;
  return test;
}

}  // namespace

// Passing null restores the default test.
void set_span_within_test(SpanWithinTest test) { within_test() = test ? test : &range_within; }

namespace {

DiagnosticList trace_outside(DiagnosticList errors, EngineContext& engine, const Tracepoint& point) {
  const Span span = point.span;
  if (span.is_detached()) return errors;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    auto inside = within_test()(engine, errors[i].span, span);
    // Without a known position for the span, inside and outside cannot be told apart, so the loop
    // stops adding points.
    if (!inside) return errors;
    if (*inside) continue;
    errors.at_mut(i).trace.push_back(point);
  }
  return errors;
}

}  // namespace

DiagnosticList trace_show_errors(DiagnosticList errors, EngineContext& engine,
                                 const Content& matched, Span span) {
  std::string_view name = content_element_data(matched).name;
  return trace_outside(std::move(errors), engine, Tracepoint{Tracepoint::Kind::Show, CowString(name), span});
}

DiagnosticList trace_call_errors_at(DiagnosticList errors, EngineContext& engine, std::string_view name, Span span) {
  return trace_outside(std::move(errors), engine, Tracepoint{Tracepoint::Kind::Call, CowString(name), span});
}

Result<Content> apply_recipe_transformation(const ShowRecipe& recipe, EngineContext& engine,
                                            const CallContext& context, Content content) {
  Content result;
  switch (recipe.transform.kind()) {
    case RecipeTransform::Kind::Content:
      result = std::get<Content>(recipe.transform.v);
      break;
    case RecipeTransform::Kind::Styles:
      result = content_styled_with_list(std::move(content), std::get<Styles>(recipe.transform.v));
      break;
    case RecipeTransform::Kind::Function: {
      const Function& f = std::get<Function>(recipe.transform.v);
      // Keeps a copy because content is moved into the argument list below, while the error path
      // still needs the element's name and span.
      Content matched = content;
      Arguments args;
      args.span = f.span;
      args.items.push_back(Argument{std::nullopt, ScriptValue(std::move(content)), f.span, f.span});
      auto r = call_function(f, engine, context, std::move(args));
      if (!r) {
        // A rule without a selector matched no particular element, so its errors are passed on
        // unchanged.
        if (!recipe.selector) return std::unexpected(std::move(r.error()));
        return std::unexpected(
            trace_show_errors(std::move(r.error()), engine, matched, matched.span));
      }
      result = display_value(std::move(*r));
      break;
    }
  }
  if (result.span.is_detached()) result.span = recipe.span;
  return result;
}

}  // namespace setmark
