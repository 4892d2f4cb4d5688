// What the list show routine and the list layout read of bullet lists: each getter
// reads the list's own value, else the chain's, else the default; the nesting depth
// lives only in the chain and adds up along it.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/context.hpp"
#include "library/layout/em_length.hpp"
#include "library/layout/length.hpp"

namespace setmark {

bool list_tight(const Content& list, const StyleCascade& chain);
// An array of contents (at least one) or a function.
ScriptValue list_marker(const Content& list, const StyleCascade& chain);
// Resolved against the text size (a product that is not finite, and a NaN, count as 0).
AbsLength list_indent(const Content& list, const StyleCascade& chain, TextSizeLookup text_size);
AbsLength list_body_indent(const Content& list, const StyleCascade& chain, TextSizeLookup text_size);
// Nothing stands for auto.
std::optional<Length> list_spacing(const Content& list, const StyleCascade& chain);
// The number of enclosing bullet lists: the sum of the chain's `depth` settings.
std::int64_t list_depth(const StyleCascade& chain);
// The numbers of the enclosing numbered-list items, outermost first (the folded `parents`).
std::vector<std::uint64_t> enum_parents(const StyleCascade& chain);
// The property that lays out item bodies one level deeper (`depth` = `depth`).
StyleProperty list_depth_property(std::int64_t depth);
// The marker at nesting depth `depth`: a list's entry at depth modulo its length, or a
// function's displayed result for the depth.
Result<Content> list_marker_for_depth(const ScriptValue& marker, EngineContext& engine, const CallContext& context,
                                      std::int64_t depth, Span span);

}  // namespace setmark
