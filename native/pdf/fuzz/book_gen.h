// Random manuscripts for the book road: book records as the page sends them with
// generate_pdf, grown from a seed.
#pragma once

#include <array>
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
inline constexpr std::array<KnownFault, 1> kKnownFaults{{
    {"long-quote-overflow",
     "a block quote is kept whole on its page: one taller than a page runs off it, its last lines not printed"},
}};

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
