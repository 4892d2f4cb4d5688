// Building content from content: the empty content, sequences, styling with a list,
// a property or a show rule, links and alignment, joins and repetition.
#pragma once
#include <span>
#include <vector>

#include "library/foundations/content.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// A new handle on the one shared empty sequence.
Content empty_content();

// No item: the empty content; one: that item itself; more: a new sequence (no
// flattening).
Content sequence_from_contents(std::vector<Content> items);
// The two sides of a join when neither is a sequence.
Content sequence_from_iter(Content a, Content b);
// n handles on one content.
Content sequence_from_iter_d(const Content& c, std::uint64_t n);

// An empty list leaves the content; a styled wrapper takes the list in front of its own;
// anything else is wrapped.
Content content_styled_with_list(Content c, Styles styles);
void content_styled_in_place(Content& slot, Styles styles);
Content content_styled_with_property(Content c, StyleProperty p);
// A recipe without selector is applied at once; one with a selector is stored.
Result<Content> content_styled_with_recipe(Content c, EngineContext& engine,
                                           const CallContext& context, ShowRecipe recipe);

// `+` on content: a sequence side absorbs the other (after copy on write).
Content content_add(Content a, Content b);
inline Content content_join(Content a, Content b) { return content_add(std::move(a), std::move(b)); }
// Replaces the target by its join with `right`; the target holds the shared empty
// content while the join runs, so it extends in place when it was the only holder.
void content_join_assign(Content& target, Content right);
// Same length, and pair by pair the same kind with equal payloads (labels, locations
// and spans aside).
bool content_list_equal(std::span<const Content> a, std::span<const Content> b);

}  // namespace setmark
