// The heading's behaviour when shown: its level, the styles it brings (size, weight,
// spacing), what it stores before it is shown, the counter step it makes and its show
// routine (numbers, hanging indent, a block).
#pragma once
#include "library/foundations/capability_show.hpp"

namespace setmark {

// The `level`, else `offset` + `depth` (element, else chain); at least 1.
std::uint64_t heading_level(const Content& heading, const StyleCascade& styles);
Styles heading_show_styles(const Content& heading, const StyleCascade& styles);
// Stores the resolved level and supplement on the (uniquely held) heading.
Result<void> heading_prepare(Content& heading, EngineContext& engine, const StyleCascade& styles);
// A step at the heading's level when it is numbered.
std::optional<ScriptValue> heading_counter_step(const Content& heading);
Result<Content> show_heading(const Content& heading, EngineContext& engine, const StyleCascade& styles);

void install_heading_show();

}  // namespace setmark
