// The contextual functions `here` (the current location) and `query` (every element
// that a selector finds), and the resolution of a selector to one location.
#pragma once
#include "library/foundations/function_record.hpp"
#include "library/foundations/selector.hpp"
#include "library/introspection/tracked.hpp"

namespace setmark {

// A location selector answers at once; any other needs a known context and the
// introspector's unique match ("selector does not match any element", "selector
// matches multiple elements"). Without an introspector (before the first layout) no
// element is found.
std::expected<Location, HintedMessage> locate_selector(const LocatableSelector& selector,
                                                       TrackedIntrospector* introspector, const CallContext& context);
// Every match in document order, as an array of contents.
std::expected<Array, HintedMessage> query_selector(const LocatableSelector& selector,
                                                   TrackedIntrospector* introspector, const CallContext& context);

Result<ScriptValue> native_here(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> native_query(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> native_locate(EngineContext& engine, const CallContext& context, Arguments& args);

// Binds `here` and `query`. Called once at start.
void install_here_query();

}  // namespace setmark
