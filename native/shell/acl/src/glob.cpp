/*
 * Matches a whole text against a wildcard pattern in one loop; the two public functions differ in
 * whether "?" is a wildcard or an ordinary character.
 */
#include "hostkit/acl/glob.h"

namespace hostkit::acl {
namespace {

// Iterative wildcard match with one backtrack point: linear in practice, no recursion.
bool match(std::string_view pattern, std::string_view text, bool question_mark) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() &&
               (pattern[p] == text[t] || (question_mark && pattern[p] == '?'))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character and matching restarts behind it: "a*bc" on "abbc"
      // fails at the second "b", then succeeds from there.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  return match(pattern, text, true);
}

bool url_pattern_match(std::string_view pattern, std::string_view text) {
  return match(pattern, text, false);
}

}  // namespace hostkit::acl
