// The show routines of the text library's elements: the decorations attach a
// `Decoration` to the text inside their body, small capitals switch the font's
// small-capital features on, and sub- and superscripts become the Unicode script
// characters when the font has them, else their body shrunk and shifted.
#pragma once
#include <optional>
#include <string>

#include "library/foundations/capability_show.hpp"
#include "library/text/shift_forms.hpp"

namespace setmark {

Result<Content> show_underline(const Content& element, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_overline(const Content& element, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_strike(const Content& element, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_highlight(const Content& element, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_smallcaps(const Content& element, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_strong(const Content& element, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_emph(const Content& element, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_sub(const Content& element, EngineContext& engine, const StyleCascade& styles);
Result<Content> show_super(const Content& element, EngineContext& engine, const StyleCascade& styles);

// A body of spaces and plain text (also in sequences) in script characters; nothing for
// any other content or a character without a script form.
std::optional<std::string> shift_text_of_content(const Content& body, ShiftKind kind);

// Registers the routines with the element kinds. Called once at start.
void install_text_show();

}  // namespace setmark
