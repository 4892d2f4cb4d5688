// Show routines of the lists and tables: each becomes a block laid out by its routine.
#pragma once
#include "library/foundations/context.hpp"
#include "utils/siphash.hpp"

namespace setmark {

void install_block_show();

// What a table becomes under the HTML target: its cells resolved into an HTML table. The
// grid layouter registers it for the table; without it the HTML show is not available yet.
struct HtmlTableCapability {
  Result<Content> (*to_html)(const Content& table, EngineContext& engine, const StyleCascade& styles) = nullptr;
};
inline constexpr u128 kHtmlTableCapability = (u128(0x68746d6c7461626cull) << 64) | 0x01;

}  // namespace setmark
