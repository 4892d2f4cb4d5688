// Scope names ("string.quoted.double.python") as lists of interned atoms, scope stacks,
// and TextMate scope selectors with their match scores.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setmark::hl {

inline constexpr std::size_t kMaxAtoms = 8;  // further atoms of a name are dropped

struct Scope {
  std::array<std::uint16_t, kMaxAtoms> atoms{};
  std::uint8_t len = 0;

  // The scope of a dotted name; empty parts are skipped.
  static Scope parse(std::string_view name);
  // Whether this scope's atoms begin the other's ("string" begins "string.quoted").
  bool is_prefix_of(const Scope& other) const;
  std::string name() const;
  friend bool operator==(const Scope& a, const Scope& b) {
    return a.len == b.len && std::equal(a.atoms.begin(), a.atoms.begin() + a.len, b.atoms.begin());
  }
};

using ScopeStack = std::vector<Scope>;

// Space-separated scope names ("meta.block source.x") as a list of scopes.
std::vector<Scope> parse_scope_list(std::string_view text);

// One selector path ("source.python string - comment"): scopes that must appear in the
// stack in order, the last one matched deepest, and exclusions.
struct SelectorPath {
  std::vector<Scope> path;
  std::vector<std::vector<Scope>> excluded;
};

// A comma-separated list of paths; matches when any path matches.
struct ScopeSelector {
  std::vector<SelectorPath> paths;
  static ScopeSelector parse(std::string_view text);
  // The match score against a stack (outermost first), or none. Deeper and longer
  // matches score higher.
  std::optional<double> score(const ScopeStack& stack) const;
};

}  // namespace setmark::hl
