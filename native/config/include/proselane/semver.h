// Semantic versions ("0.3.15", "1.2.0-beta.1+build.5").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace proselane {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the "-"
  std::string build;        // without the "+"
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

namespace semver_detail {

// The text fields are views into the parsed string, so parsing needs no allocation and can run at
// compile time. They are valid only while that string lives; parse_semver copies them.
struct Parts {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string_view pre_release, build;
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A number without leading zeros; advances pos.
constexpr bool number(std::string_view s, std::size_t& pos, std::uint64_t& out) {
  std::size_t start = pos;
  out = 0;
  while (pos < s.size() && is_digit(s[pos])) {
    std::uint64_t digit = std::uint64_t(s[pos] - '0');
    // Tests before multiplying, so the product cannot wrap. With out = 1844674407370955161 a digit
    // 5 still fits (UINT64_MAX exactly), while a digit 6 lowers the limit to ...160 and is
    // refused.
    if (out > (UINT64_MAX - digit) / 10) return false;
    out = out * 10 + digit;
    ++pos;
  }
  // At least one digit is required, and "0" passes while "01" does not.
  return pos > start && !(pos - start > 1 && s[start] == '0');
}

// Dot-separated identifiers; numeric ones (pre-release only) without leading zeros.
constexpr bool identifiers(std::string_view s, bool numeric_rule) {
  if (s.empty()) return false;
  std::size_t start = 0;
  // The bound is inclusive so that a trailing dot is caught: for "a." the second round starts at
  // 2, equal to the size, and finds an empty identifier.
  while (start <= s.size()) {
    std::size_t end = s.find('.', start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view id = s.substr(start, end - start);
    if (id.empty()) return false;
    bool all_digits = true;
    for (char c : id) {
      if (!is_ident_char(c)) return false;
      all_digits = all_digits && is_digit(c);
    }
    // "beta.01" fails here but "beta.0a" passes, because the second identifier is not purely
    // digits.
    if (numeric_rule && all_digits && id.size() > 1 && id[0] == '0') return false;
    start = end + 1;
  }
  return true;
}

constexpr std::optional<Parts> parse(std::string_view s) {
  Parts p;
  std::size_t pos = 0;
  // The short-circuit order matters: the bounds test runs before s[pos++] reads the dot and steps
  // past it.
  if (!number(s, pos, p.major) || pos >= s.size() || s[pos++] != '.') return std::nullopt;
  if (!number(s, pos, p.minor) || pos >= s.size() || s[pos++] != '.') return std::nullopt;
  if (!number(s, pos, p.patch)) return std::nullopt;
  std::string_view rest = s.substr(pos);
  std::size_t plus = rest.find('+');
  // Build text is cut off first because it may itself contain "-". For "1.2.0-beta.1+build.5" rest
  // is "-beta.1+build.5", pre is "-beta.1" and the build is "build.5". Without a plus, substr
  // takes everything.
  std::string_view pre = rest.substr(0, plus);
  if (plus != std::string_view::npos) {
    p.build = rest.substr(plus + 1);
    if (!identifiers(p.build, false)) return std::nullopt;
  }
  if (!pre.empty()) {
    // Whatever follows the patch number must start with "-", so "1.2.3x" is refused, and a lone
    // "-" fails as an empty identifier.
    if (pre[0] != '-' || !identifiers(pre.substr(1), true)) return std::nullopt;
    p.pre_release = pre.substr(1);
  }
  return p;
}

}  // namespace semver_detail

constexpr bool is_semver(std::string_view text) {
  return semver_detail::parse(text).has_value();
}

inline std::optional<SemVer> parse_semver(std::string_view text) {
  auto parts = semver_detail::parse(text);
  if (!parts) return std::nullopt;
  return SemVer{parts->major, parts->minor, parts->patch, std::string(parts->pre_release),
                std::string(parts->build)};
}

}  // namespace proselane
