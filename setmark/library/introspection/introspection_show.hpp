// The show routines of the introspection elements: `context` calls its function where
// the element stands, `counter-display` shows its counter there, and the update elements
// show nothing.
#pragma once
#include "library/foundations/capability_show.hpp"

namespace setmark {

// Calls the element's function with the element's location and the styles as context,
// and displays what it returns.
Result<Content> show_context(const Content& element, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_counter_display(const Content& element, EngineContext& engine, const StyleCascade& styles);
// The shared empty content.
Result<Content> show_nothing(const Content& element, EngineContext& engine, const StyleCascade& styles);

// Registers the routines with the element kinds. Called once at start.
void install_introspection_show();

}  // namespace setmark
