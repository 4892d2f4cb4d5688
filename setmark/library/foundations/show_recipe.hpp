// Applying a show rule's transformation to matched content.
#pragma once
#include "library/foundations/content.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// Content replaces, a style list styles, a function is called with the content (its
// result displayed as content). A result without a span takes the recipe's span. With a
// selector, errors from outside the matched content gain a show-rule trace point.
Result<Content> apply_recipe_transformation(const ShowRecipe& recipe, EngineContext& engine,
                                            const CallContext& context, Content content);

// Whether a diagnostic's span lies inside the matched content's span; nothing when the
// source position of `outer` cannot be told. The default test finds the byte ranges in
// the engine's sources; tests may install another.
using SpanWithinTest = std::optional<bool> (*)(EngineContext& engine, Span inner, Span outer);
void set_span_within_test(SpanWithinTest test);

// Appends the show-rule trace point to every diagnostic from outside `span`.
DiagnosticList trace_show_errors(DiagnosticList errors, EngineContext& engine,
                                 const Content& matched, Span span);
// Appends a call trace point named `name` at `span` to every diagnostic from outside
// `span` (another file, elsewhere in the file, or without a position); unchanged when
// `span` has no source position.
DiagnosticList trace_call_errors_at(DiagnosticList errors, EngineContext& engine, std::string_view name, Span span);

}  // namespace setmark
