// The quote's behaviour when shown: quotation marks by language and nesting depth, the
// block form with its indent, spacing and attribution line.
#pragma once
#include "library/foundations/capability_show.hpp"

namespace setmark {

// Block quotes: 1em pads left and right, 2.4em above, 1.8em below; inline: nothing.
Styles quote_show_styles(const Content& quote, const StyleCascade& styles);
Result<Content> show_quote(const Content& quote, EngineContext& engine, const StyleCascade& styles);

void install_quote_show();

}  // namespace setmark
