// Defaults that model elements resolve when they are shown: the localised titles of the
// bibliography and the outline, the kind of a figure, the spacing of a term list.
#pragma once
#include <optional>
#include <string_view>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/text/lang.hpp"

namespace setmark {

// The text language and region of a chain (English when none is set).
std::pair<Lang, std::optional<Region>> text_lang_region(const StyleCascade& chain);

// The term ("bibliography", "outline", ...) in the text language and region of a chain.
Str localized_term_of_chain(std::string_view term, const StyleCascade& chain);

// A title field (auto, none or content): content as is, none as nothing, auto as a text
// of the localised term carrying `span`.
std::optional<Content> localized_title_bibliography(const ScriptValue& title, const StyleCascade& chain, Span span);
std::optional<Content> localized_title_outline(const ScriptValue& title, const StyleCascade& chain, Span span);

// The name an element kind prints in the document, in the chain's language and region
// (equation, table, bibliography, outline, raw, heading; image is called a figure), or
// nothing for kinds without one.
std::optional<Str> element_local_name(const ElementRecord& record, const StyleCascade& chain);

// Whether the content's kind names a figure kind (tables, images and raw text do).
bool has_figure_kind(const Content& c);
// A kind field that is not auto as is; auto: the element function of the first element
// of the body that names a figure kind, else the element function `image`.
ScriptValue figure_kind_or_default(const ScriptValue& kind, const Content& body);

// The separator of a figure caption: its own or the chain's content when not auto, else
// text by the language: zh an em space, fr ". – " (no-break space after the stop), ru
// ". ", any other ": ".
Content caption_separator(const Content& caption, const StyleCascade& chain);

// The set spacing as is; unset: the paragraph leading (tight) or spacing, resolved
// against the text size (a product that is not finite, and a NaN, count as 0).
Length terms_spacing_or_default(const std::optional<Length>& spacing, bool tight, const StyleCascade& chain);

}  // namespace setmark
