/*
 * Turns text such as "@ns/name:1.2.3" into a checked package spec and back, and tests a manifest
 * against a spec. package_spec_from_str cuts the text at the slash and the colon, checks both
 * names with is_valid_ident and hands the tail to package_version_from_str, which shares
 * split_dots and parse_u32 with version_bound_from_str. package_manifest_validate relies on
 * version_satisfies for the engine bound. No state is kept, and parse failures come back as
 * message strings inside std::expected.
 */
#include "syntax/package.hpp"

#include <fmt/format.h>

#include <vector>

#include "syntax/chars.hpp"
#include "utils/utf8.hpp"

namespace setmark {

bool is_valid_ident(std::string_view text) {
  if (text.empty()) return false;
  std::size_t i = 0;
  auto first = utf8::decode(text, 0);
  // A replacement character one byte long stands for a byte that failed to decode. U+FFFD written
  // properly in the text takes three bytes and goes on to the character test.
  if (first.ch == utf8::kReplacement && first.len == 1 &&
      static_cast<unsigned char>(text[0]) >= 0x80)
    return false;
  if (!is_ident_start_char(first.ch)) return false;
  i += first.len;
  while (i < text.size()) {
    auto d = utf8::decode(text, i);
    if (d.ch == utf8::kReplacement && d.len == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
      return false;
    if (!is_ident_char(d.ch)) return false;
    i += d.len;
  }
  return true;
}

namespace {

// Returns at least one part, since the tail after the last dot is pushed even when empty: "1..2"
// gives "1", "" and "2". The parts are views into the caller's text.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Accepts one leading plus, so "+7" is 7, but refuses a lone plus or an empty string.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + std::uint64_t(c - '0');
    // Testing after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit sum cannot wrap: 4294967295 passes, 4294967296 is refused.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return std::uint32_t(v);
}

constexpr const char* kComponents[] = {"major", "minor", "patch"};

}  // namespace

std::expected<PackageVersion, std::string> package_version_from_str(std::string_view text) {
  auto parts = split_dots(text);
  std::uint32_t out[3];
  for (int i = 0; i < 3; ++i) {
    if (std::size_t(i) >= parts.size() || parts[std::size_t(i)].empty())
      return std::unexpected(fmt::format("version number is missing {} version", kComponents[i]));
    auto v = parse_u32(parts[std::size_t(i)]);
    if (!v)
      return std::unexpected(
          fmt::format("`{}` is not a valid {} version", parts[std::size_t(i)], kComponents[i]));
    out[i] = *v;
  }
  if (parts.size() > 3)
    return std::unexpected(
        fmt::format("version number has unexpected fourth component: `{}`", parts[3]));
  return PackageVersion{out[0], out[1], out[2]};
}

// Missing components stay unset, so "0.13" leaves the patch open. An empty string fails, because
// split_dots yields one empty part that parse_u32 refuses.
std::expected<VersionBound, std::string> version_bound_from_str(std::string_view text) {
  auto parts = split_dots(text);
  VersionBound b;
  for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
    auto v = parse_u32(parts[i]);
    if (!v)
      return std::unexpected(
          fmt::format("`{}` is not a valid {} version bound", parts[i], kComponents[i]));
    if (i == 0) b.major = *v;
    if (i == 1) b.minor = *v;
    if (i == 2) b.patch = *v;
  }
  if (parts.size() > 3)
    return std::unexpected(
        fmt::format("version bound has unexpected fourth component: `{}`", parts[3]));
  return b;
}

std::expected<PackageSpec, std::string> package_spec_from_str(std::string_view text) {
  if (text.empty() || text[0] != '@')
    return std::unexpected("package specification must start with '@'");
  std::string_view rest = text.substr(1);
  std::size_t slash = rest.find('/');
  std::string_view ns = rest.substr(0, slash);
  if (ns.empty()) return std::unexpected("package specification is missing namespace");
  if (!is_valid_ident(ns))
    return std::unexpected(fmt::format("`{}` is not a valid package namespace", ns));
  // npos is handled apart because npos + 1 wraps to 0, and substr would then start over at the
  // namespace.
  rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  std::size_t colon = rest.find(':');
  std::string_view name = rest.substr(0, colon);
  if (name.empty()) return std::unexpected("package specification is missing name");
  if (!is_valid_ident(name))
    return std::unexpected(fmt::format("`{}` is not a valid package name", name));
  rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  if (rest.empty()) return std::unexpected("package specification is missing version");
  auto version = package_version_from_str(rest);
  if (!version) return std::unexpected(version.error());
  return PackageSpec{std::string(ns), std::string(name), *version};
}

// Compares from the left and stops at the first difference: 0.13.1 meets 0.12.5 because 13 > 12,
// whatever the patches. A part the bound leaves out counts as met.
bool version_satisfies(const PackageVersion& v, const VersionBound& b) {
  if (v.major != b.major) return v.major > b.major;
  if (!b.minor) return true;
  if (v.minor != *b.minor) return v.minor > *b.minor;
  return !b.patch || v.patch >= *b.patch;
}

// Returns the first mismatch in the order name, version, compiler. The spec's namespace is not
// compared, and a manifest without a compiler bound passes that step.
std::expected<void, std::string> package_manifest_validate(const PackageManifest& manifest,
                                                           const PackageSpec& spec) {
  if (manifest.name != spec.name)
    return std::unexpected(
        fmt::format("package manifest contains mismatched name `{}`", manifest.name));
  if (!(manifest.version == spec.version))
    return std::unexpected(fmt::format("package manifest contains mismatched version {}",
                                       fmt_package_version(manifest.version)));
  if (manifest.compiler && !version_satisfies(kEngineVersion, *manifest.compiler))
    return std::unexpected(
        fmt::format("package requires setmark {} or newer (current version is {})",
                    fmt_version_bound(*manifest.compiler), fmt_package_version(kEngineVersion)));
  return {};
}

std::string fmt_package_version(const PackageVersion& v) {
  return fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
}
// Stops at the first unset part, so a bound read from "0.13" prints as "0.13" and a patch without
// a minor is dropped.
std::string fmt_version_bound(const VersionBound& b) {
  std::string s = fmt::format("{}", b.major);
  if (b.minor) {
    s += fmt::format(".{}", *b.minor);
    if (b.patch) s += fmt::format(".{}", *b.patch);
  }
  return s;
}
std::string fmt_package_spec(const PackageSpec& spec) {
  return fmt::format("@{}/{}:{}", spec.namespace_, spec.name, fmt_package_version(spec.version));
}

}  // namespace setmark
