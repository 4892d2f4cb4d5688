// Random manuscripts for the book road: book records as the page sends them with
// generate_pdf, grown from a seed.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace proselane::pdf::fuzz {

using Json = nlohmann::ordered_json;

// A fault of the book road known to be open: the generator can leave out what shows it,
// so that a run stays green until it is mended. Take an entry out once its fault is fixed.
struct KnownFault {
  std::string_view name;
  std::string_view what;
};
inline constexpr KnownFault kKnownFaults[] = {
    {"semicolon-after-mark", "a \";\" right after the end of emphasis, strong or a link is not printed"},
    {"lead-in-semicolon", "the \";\" that ends a phrase lead-in is not printed"},
    {"one-word-drop-cap", "an opening paragraph of one word under a drop cap does not compile"},
    {"running-head-apostrophe", "a running head drops the apostrophes and quotes of the chapter title"},
    {"drop-cap-split",
     "the drop cap's letter is read apart from the rest of its word (\"W hole\"), and before a scene header above it"},
    {"deep-nesting", "emphasis nested 100 deep does not compile"},
    {"drop-cap-overflow",
     "the words set beside a drop cap run below its lines, over the paragraph's text there"},
    {"long-quote-overflow",
     "a block quote taller than the space left on its page is not broken: it runs over the foot and off the page"},
    {"running-head-overflow",
     "a running head or foot of more than two lines runs off the page: its last lines are not printed"},
    {"chapter-outside-parts",
     "in a book of two or more parts, a chapter that belongs to none (a prologue before part one) is not printed"},
    {"running-head-next-chapter",
     "the last page before a chapter shows that chapter's title in its running head and foot"},
};

// What the generator grows.
struct GenSettings {
  bool bounded = false;             // short books (the run of `make test`)
  std::set<std::string> avoid;      // names of kKnownFaults to leave out
  bool avoids(std::string_view fault) const { return avoid.contains(std::string(fault)); }
};

// The names of kKnownFaults; "known" in a list stands for all of them.
bool is_known_fault(std::string_view name);
std::set<std::string> all_known_faults();

// The book object (the `book` argument of generate_pdf) of manuscript `seed`.
Json generate_book(std::uint64_t seed, const GenSettings& settings);

}  // namespace proselane::pdf::fuzz
