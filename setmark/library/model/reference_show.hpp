// What a reference shows: the target's supplement and number (or its page), linked to the
// target; the target's label must name exactly one element that can be referenced.
#pragma once
#include "library/foundations/capability_show.hpp"

namespace setmark {

Result<Content> show_reference(const Content& reference, EngineContext& engine, const StyleCascade& styles);
// Stores the labelled element (when the introspector knows it) on the reference.
Result<void> reference_prepare(Content& reference, EngineContext& engine, const StyleCascade& styles);

void install_reference_show();

}  // namespace setmark
