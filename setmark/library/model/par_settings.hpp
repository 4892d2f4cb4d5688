// The paragraph and paragraph-line settings as flow and inline layout read them: each
// getter reads the paragraph's own value (where it takes one), else the style chain,
// else the parameter's default. Lengths come back resolved against the text size.
#pragma once
#include <optional>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/em_length.hpp"
#include "library/layout/length.hpp"

namespace setmark {

enum class LineBreakMode : std::uint8_t { Simple = 0, Optimized = 1 };
// Nothing: auto (layout chooses).
using LineBreaks = std::optional<LineBreakMode>;

struct FirstLineIndent {
  Length amount;
  bool all = false;
};

enum class LineNumberScope : std::uint8_t { Document = 0, Page = 1 };

// Chain only.
AbsLength par_leading(const StyleCascade& chain, TextSizeLookup text_size);
AbsLength par_spacing(const StyleCascade& chain, TextSizeLookup text_size);
AbsLength par_hanging_indent(const StyleCascade& chain, TextSizeLookup text_size);
bool par_justify(const StyleCascade& chain);
LineBreaks par_linebreaks(const StyleCascade& chain);
FirstLineIndent par_first_line_indent(const StyleCascade& chain);

// A paragraph's own value first.
AbsLength par_leading_length(const Content& par, const StyleCascade& chain, TextSizeLookup text_size);
AbsLength par_spacing_length(const Content& par, const StyleCascade& chain, TextSizeLookup text_size);
AbsLength par_hanging_indent_length(const Content& par, const StyleCascade& chain, TextSizeLookup text_size);
bool par_justify_copy(const Content& par, const StyleCascade& chain);
LineBreaks par_linebreaks_copy(const Content& par, const StyleCascade& chain);
FirstLineIndent par_first_line_indent_copy(const Content& par, const StyleCascade& chain);

// The line-numbering settings of `par.line` (chain only). The numbering is none, a
// pattern string or a function; the alignment nothing for auto.
ScriptValue par_line_numbering(const StyleCascade& chain);
std::optional<HAlign> par_line_number_align(const StyleCascade& chain);
HAlign par_line_number_margin(const StyleCascade& chain);
std::optional<Length> par_line_number_clearance(const StyleCascade& chain);
LineNumberScope par_line_numbering_scope(const StyleCascade& chain);

}  // namespace setmark
