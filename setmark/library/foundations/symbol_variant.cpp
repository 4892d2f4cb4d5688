/*
 * Picks a symbol's character by splitting each variant's dot-separated modifier text into names,
 * discarding variants that lack an applied name, and ranking the rest by names matched, then by
 * fewest names in total.
 */
#include "library/foundations/symbol_variant.hpp"

namespace setmark {

namespace {

// The names of a modifier text, empty pieces dropped.
template <class F>
void for_each_name(std::string_view text, F&& f) {
  std::size_t p = 0;
  while (p <= text.size()) {
    std::size_t q = text.find('.', p);
    if (q == std::string_view::npos) q = text.size();
    if (q > p) f(text.substr(p, q - p));
    // The last piece ends at the text size, so p moves one past it and the loop ends.
    p = q + 1;
  }
}

bool applied_contains(std::span<const CowString> applied, std::string_view name) {
  for (const auto& a : applied)
    if (a.view() == name) return true;
  return false;
}

bool text_contains(std::string_view text, std::string_view name) {
  bool found = false;
  for_each_name(text, [&](std::string_view n) { found = found || n == name; });
  return found;
}

}  // namespace

std::optional<char32_t> symbol_best_variant(std::span<const SymbolVariant> list,
                                            std::span<const CowString> applied) {
  std::optional<char32_t> best;
  std::size_t best_matching = 0, best_total = 0;
  for (const SymbolVariant& v : list) {
    bool candidate = true;
    for (const auto& a : applied) candidate = candidate && text_contains(v.modifiers, a.view());
    if (!candidate) continue;
    std::size_t matching = 0, total = 0;
    for_each_name(v.modifiers, [&](std::string_view n) {
      ++total;
      if (applied_contains(applied, n)) ++matching;
    });
    // With `a` applied, `a.b` and `a` both match one name, so `a` wins with a total of 1 against
    // 2; strict comparisons keep the earlier variant on a full tie.
    if (!best || matching > best_matching || (matching == best_matching && total < best_total)) {
      best = v.ch;
      best_matching = matching;
      best_total = total;
    }
  }
  return best;
}

}  // namespace setmark
