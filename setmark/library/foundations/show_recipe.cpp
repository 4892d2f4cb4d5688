#include "library/foundations/show_recipe.hpp"

#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"

namespace setmark {

namespace {

std::optional<bool> range_within(EngineContext&, Span inner, Span outer) {
  auto o = outer.range();
  if (!o) return std::nullopt;
  auto i = inner.range();
  if (!i || inner.id() != outer.id()) return false;
  return i->first >= o->first && i->second <= o->second;
}

SpanWithinTest& within_test() {
  static SpanWithinTest test = &range_within;
  return test;
}

}  // namespace

void set_span_within_test(SpanWithinTest test) { within_test() = test ? test : &range_within; }

DiagnosticList trace_show_errors(DiagnosticList errors, EngineContext& engine,
                                 const Content& matched, Span span) {
  if (span.is_detached()) return errors;
  std::string_view name = content_element_data(matched).name;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    auto inside = within_test()(engine, errors[i].span, span);
    if (!inside) return errors;
    if (*inside) continue;
    errors.at_mut(i).trace.push_back(Tracepoint{Tracepoint::Kind::Show, CowString(name), span});
  }
  return errors;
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
      Content matched = content;
      Arguments args;
      args.span = f.span;
      args.items.push_back(Argument{std::nullopt, ScriptValue(std::move(content)), f.span, f.span});
      auto r = call_function(f, engine, context, std::move(args));
      if (!r) {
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
