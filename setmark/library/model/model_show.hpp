// What the show routines of the model elements share: fields read through the element and
// its chain, properties of described elements built through their field casts, text
// content, the text language of a chain.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/capability_show.hpp"
#include "library/foundations/element_table.hpp"
#include "library/text/lang.hpp"

namespace setmark {

const TableElementKind& model_element_kind(std::string_view owner, std::string_view name);
// The element's own value, else the chain's, else the default.
ScriptValue show_field(const Content& element, std::string_view name, const StyleCascade& chain);
// A stored field of the element itself, read without the chain: its own value, else the default.
ScriptValue own_field(const Content& element, std::string_view name);
// The chain's value of an element field, else its default.
ScriptValue show_chain_field(std::string_view owner, std::string_view element, std::string_view field,
                             const StyleCascade& chain);
// A set-rule property of a described element, the value stored as its field cast makes it.
StyleProperty show_property(std::string_view owner, std::string_view element, std::string_view field,
                            ScriptValue value);
// A described element holding the given fields, each through its field cast, with `span`.
Content show_element(std::string_view owner, std::string_view element,
                     std::initializer_list<std::pair<std::string_view, ScriptValue>> fields, Span span);
// Calls `f` with the element as its one argument (no context) and displays the result.
Result<Content> show_call_with(const Function& f, const Content& element, EngineContext& engine, Span span);
Content show_text(std::string_view text, Span span = Span::detached());
// The start side of the text direction ("left", "right", "top", "bottom"): by `dir`, else
// by the language.
std::string_view show_start_side(const StyleCascade& styles);
// A show rule's error at `span`, with its hints.
DiagnosticList show_error(Span span, std::string message, std::vector<std::string> hints = {});
// A length of `v` em.
inline ScriptValue show_em(double v) { return ScriptValue(Length{Scalar(0.0), Scalar(v)}); }
// Whether the content is a sequence without children.
bool show_is_empty_sequence(const Content& c);
// The supplement, a no-break space and the numbers; the numbers alone after an empty
// supplement.
Content show_supplemented(const Content& supplement, Content numbers, Span span);
// The counter change that steps the first level by one.
ScriptValue show_step_one();

// The content takes `span` when it has none.
Content spanned(Content c, Span span);

}  // namespace setmark
