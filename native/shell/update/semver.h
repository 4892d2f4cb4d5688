// Semantic versions ("1.2.3", "1.2.3-beta.1", "v1.2.3+build"), compared by precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit::update {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; build metadata is dropped

  // Precedence: numbers first; a pre-release is lower than its release; identifiers compare
  // numerically when both are numbers, numbers lower than words, words by their bytes.
  friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
  friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) { return (a <=> b) == 0; }
};

// A leading "v" is allowed.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace hostkit::update
