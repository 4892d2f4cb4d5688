// Parts of memo keys that layout and the libraries above it share: a locator and the answer
// of the page-numbering question as a tracked call records it (a style chain hashes through
// `hash_style_cascade` of the cascade).
#pragma once
#include <optional>
#include <variant>

#include "library/foundations/cascade.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/locator.hpp"
#include "library/foundations/numbering.hpp"
#include "utils/memo_notes.hpp"
#include "utils/siphash.hpp"

namespace setmark {

// The local key, then what the link resolves to: a value, or the anchor of a measurement.
void feed_locator(Hasher128& h, const Locator& loc);
// The hash of what `feed_locator` feeds: the locator as a memoised layout's question.
u128 locator_resolution(const Locator& loc);
// The key of a layout whose other inputs `h` holds, and `loc`'s resolution.
LocatorKeys locator_keys(const Hasher128& h, const Locator& loc);

// A page's numbering: a pattern or a function.
using PageNumbering = std::variant<NumberingPattern, Function>;
// Whether a numbering is present; its kind; a function by its hash, a pattern by its
// pieces (count, then each text and counting kind), suffix and trimmed flag.
u128 page_numbering_result_hash(const std::optional<PageNumbering>& numbering);

}  // namespace setmark
