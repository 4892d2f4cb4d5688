// The figure's and its caption's behaviour when shown: the figure stacks body and caption
// with its gap in an unbreakable, centred block (a float when placed); the caption puts
// supplement, number and separator before its body.
#pragma once
#include "library/foundations/capability_show.hpp"

namespace setmark {

Styles figure_show_styles(const Content& figure, const StyleCascade& styles);
Result<Content> show_figure(const Content& figure, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_figure_caption(const Content& caption, EngineContext& engine, const StyleCascade& styles);

void install_figure_show();

}  // namespace setmark
