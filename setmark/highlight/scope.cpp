/*
 * Turns dotted scope names into short lists of numbers and scores selectors against a stack of
 * them. Scope::parse hands the parts of a name to intern_atom, which keeps one process-wide table
 * behind a reader-writer lock, so a prefix test compares integers instead of text.
 * ScopeSelector::parse builds its paths and exclusions from the same scopes, and score walks the
 * stack from the innermost entry outwards.
 */
#include "highlight/scope.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace setmark::hl {

namespace {

struct AtomTable {
  std::shared_mutex mutex;
  std::unordered_map<std::string, std::uint16_t> ids;
  // The empty name takes slot 0, so real ids start at 1 and an id is its index in `names`.
  std::vector<std::string> names{""};
};
AtomTable& atom_table() {
  static AtomTable* t = new AtomTable();
  return *t;
}

std::uint16_t intern_atom(std::string_view atom) {
  AtomTable& t = atom_table();
  std::string key(atom);
  {
    std::shared_lock lock(t.mutex);
    if (auto it = t.ids.find(key); it != t.ids.end()) return it->second;
  }
  std::unique_lock lock(t.mutex);
  // Another thread may have added the atom between the two locks; without this second lookup one
  // atom could get two ids.
  if (auto it = t.ids.find(key); it != t.ids.end()) return it->second;
  if (t.names.size() >= 0xFFFF) return 0xFFFF;  // the table is full: one shared overflow atom
  auto id = std::uint16_t(t.names.size());
  t.names.push_back(key);
  t.ids.emplace(std::move(key), id);
  return id;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The deepest match of `path` ending at or below `limit`: score of the match or none.
std::optional<double> path_score(const std::vector<Scope>& path, const ScopeStack& stack) {
  // An empty path matches with score 0, which lets a selector such as "- comment" accept a stack
  // that has no comment scope.
  if (path.empty()) return 0.0;
  double score = 0;
  std::size_t limit = stack.size();
  for (std::size_t k = path.size(); k-- > 0;) {
    bool found = false;
    // `limit` carries over between path entries, so the next one must match strictly further out.
    // Taking the deepest match leaves the most room for the rest, so no backtracking is needed.
    while (limit > 0) {
      --limit;
      if (path[k].is_prefix_of(stack[limit])) {
        // Each level of depth multiplies the weight by 8. On the stack "source.python",
        // "string.quoted.double.python", the selector "string.quoted" scores 2 * 8 = 16, and
        // "source string" scores 1 * 8 + 1 * 1 = 9.
        score += double(path[k].len) * std::exp2(3.0 * double(limit));
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return score;
}

}  // namespace

Scope Scope::parse(std::string_view name) {
  Scope s;
  std::size_t i = 0;
  while (i <= name.size() && s.len < kMaxAtoms) {
    std::size_t dot = name.find('.', i);
    if (dot == std::string_view::npos) dot = name.size();
    if (dot > i) s.atoms[s.len++] = intern_atom(name.substr(i, dot - i));
    i = dot + 1;
  }
  return s;
}

bool Scope::is_prefix_of(const Scope& other) const {
  return len <= other.len && std::equal(atoms.begin(), atoms.begin() + len, other.atoms.begin());
}

std::string Scope::name() const {
  AtomTable& t = atom_table();
  std::shared_lock lock(t.mutex);
  std::string out;
  for (std::size_t i = 0; i < len; ++i) {
    if (i) out += '.';
    out += atoms[i] < t.names.size() ? t.names[atoms[i]] : "?";
  }
  return out;
}

std::vector<Scope> parse_scope_list(std::string_view text) {
  std::vector<Scope> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_space(text[j])) ++j;
    if (j > i) out.push_back(Scope::parse(text.substr(i, j - i)));
    i = j;
  }
  return out;
}

ScopeSelector ScopeSelector::parse(std::string_view text) {
  ScopeSelector sel;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t comma = text.find(',', i);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view part = trim(text.substr(i, comma - i));
    i = comma + 1;
    if (part.empty()) continue;
    SelectorPath p;
    // Exclusions follow " - " (a minus between blanks, or one that starts a word).
    std::size_t minus = std::string_view::npos;
    for (std::size_t k = 0; k < part.size(); ++k)
      if (part[k] == '-' && (k == 0 || is_space(part[k - 1]))) {
        minus = k;
        break;
      }
    p.path = parse_scope_list(part.substr(0, std::min(minus, part.size())));
    while (minus != std::string_view::npos) {
      std::size_t next = std::string_view::npos;
      for (std::size_t k = minus + 1; k < part.size(); ++k)
        if (part[k] == '-' && is_space(part[k - 1])) {
          next = k;
          break;
        }
      auto ex = parse_scope_list(part.substr(minus + 1, std::min(next, part.size()) - minus - 1));
      // An empty exclusion would match every stack and so reject the path everywhere.
      if (!ex.empty()) p.excluded.push_back(std::move(ex));
      minus = next;
    }
    sel.paths.push_back(std::move(p));
  }
  return sel;
}

std::optional<double> ScopeSelector::score(const ScopeStack& stack) const {
  std::optional<double> best;
  for (const SelectorPath& p : paths) {
    auto s = path_score(p.path, stack);
    if (!s) continue;
    bool excluded = std::any_of(p.excluded.begin(), p.excluded.end(),
                                [&](const std::vector<Scope>& ex) { return path_score(ex, stack).has_value(); });
    if (excluded) continue;
    if (!best || *s > *best) best = s;
  }
  return best;
}

}  // namespace setmark::hl
