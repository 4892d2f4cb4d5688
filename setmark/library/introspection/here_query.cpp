/*
 * Answers where the current code stands, which elements a selector finds, and which single
 * location a selector means. The native functions parse and check their arguments, then call the
 * shared resolvers, which check the context and ask the introspector. Errors from the resolvers
 * carry only a message and hints, so the native functions attach the call's span.
 */
#include "library/introspection/here_query.hpp"

#include <mutex>

#include "library/foundations/arg_extract.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/location_value.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

// Gives the cast one plain signature that can be passed as a template argument to
// `require_positional`.
CastResult<LocatableSelector> take_selector(ScriptValue v) { return cast_selector(v); }

// A str is not among the inputs listed, unlike for counter keys.
AcceptedInput locatable_input() {
  return accepted_union({AcceptedInput::of_kind(ValueKind::Label), AcceptedInput::of_kind(ValueKind::Function),
                         AcceptedInput::of_type(library_type_record(LibraryType::Location)),
                         AcceptedInput::of_type(library_type_record(LibraryType::Selector))});
}

ParameterList query_params() {
  return {param_positional(locatable_input(), "target",
                           "Can be an element function like a `heading` or `figure`, a `{<label>}` or a more "
                           "complex selector like `{heading.where(level: 1)}`. Only locatable element functions "
                           "are accepted.")};
}
const NativeFunctionRecord kHere{.call = &native_here, .name = "here", .title = "Here",
                                 .docs = "Provides the current location in the document.",
                                 .contextual = true};
const NativeFunctionRecord kQuery{.call = &native_query, .name = "query", .title = "Query",
                                  .docs = "Finds elements in the document.", .params = &query_params,
                                  .contextual = true};

}  // namespace

std::expected<Location, HintedMessage> locate_selector(const LocatableSelector& selector,
                                                       TrackedIntrospector* introspector, const CallContext& context) {
  // Answered before the context check, so a location resolves even where no context is known.
  if (selector.selector.kind == Selector::Kind::Location) return selector.selector.location;
  // Comes before the test for an introspector, so a call outside a known context reports that
  // problem, and not a missing match, even before the first layout.
  if (auto known = context_require_known(context); !known) return std::unexpected(std::move(known.error()));
  if (!introspector) return std::unexpected(HintedMessage{CowString("selector does not match any element"), {}});
  auto found = introspector->query_unique(selector_into_value(selector.selector));
  if (!found) return std::unexpected(HintedMessage{CowString(found.error().view()), {}});
  auto loc = content_location(*found);
  // Later code needs a location, so an element without one is treated as a broken internal rule
  // and not as a user error.
  invariant(loc.has_value(), "an element found by the introspector has a location");
  return *loc;
}

std::expected<Array, HintedMessage> query_selector(const LocatableSelector& selector,
                                                   TrackedIntrospector* introspector, const CallContext& context) {
  if (auto known = context_require_known(context); !known) return std::unexpected(std::move(known.error()));
  Array out;
  // Before the first layout an empty array is returned, where `locate_selector` reports an error:
  // finding nothing is a valid answer to a query.
  if (!introspector) return out;
  // The result is held through a pointer and may be shared, so its contents are copied into the
  // new array and not moved out.
  auto found = introspector->query_shared(selector_into_value(selector.selector));
  out.reserve(found->size());
  for (const Content& c : *found) out.push_back(ScriptValue(c));
  return out;
}

Result<ScriptValue> native_here(EngineContext&, const CallContext& context, Arguments& args) {
  // Argument errors come before the context check.
  Span span = args.span;
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  // Needs only the context, not the engine, so it works the same with or without an introspector.
  auto loc = context_location(context);
  if (!loc) return std::unexpected(hinted_message_to_error(span, std::move(loc.error())));
  return location_into_value(*loc);
}

Result<ScriptValue> native_query(EngineContext& engine, const CallContext& context, Arguments& args) {
  // The order decides which error is seen: a missing or unsuitable target first, then leftover
  // arguments, and only then the context.
  auto target = require_positional<&take_selector>(args, "target");
  if (!target) return std::unexpected(std::move(target.error()));
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  auto found = query_selector(*target, engine.introspector, context);
  if (!found) return std::unexpected(hinted_message_to_error(args.span, std::move(found.error())));
  return ScriptValue(std::move(*found));
}

// Follows the same steps as `native_query` but yields one location, so no match or several matches
// is an error here. `install_here_query` does not bind it.
Result<ScriptValue> native_locate(EngineContext& engine, const CallContext& context, Arguments& args) {
  auto target = require_positional<&take_selector>(args, "selector");
  if (!target) return std::unexpected(std::move(target.error()));
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  auto loc = locate_selector(*target, engine.introspector, context);
  if (!loc) return std::unexpected(hinted_message_to_error(args.span, std::move(loc.error())));
  return location_into_value(*loc);
}

void install_here_query() {
  // The records have static storage, so the addresses bound here stay valid, and a second call
  // does nothing.
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "here", LibraryDefinition{.function = &kHere});
    install_library_definition(LibraryTarget::Global, "query", LibraryDefinition{.function = &kQuery});
  });
}

}  // namespace setmark
