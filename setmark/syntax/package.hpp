// Package specifications (@namespace/name:1.2.3), versions, version bounds and the
// check of a package manifest.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace setmark {

struct PackageVersion {
  std::uint32_t major = 0, minor = 0, patch = 0;
  friend bool operator==(const PackageVersion&, const PackageVersion&) = default;
};

// Lower limit with optional precision, read by version_satisfies; an unset part places no demand
// on the version.
struct VersionBound {
  std::uint32_t major = 0;
  std::optional<std::uint32_t> minor;
  std::optional<std::uint32_t> patch;  // only with a minor
  friend bool operator==(const VersionBound&, const VersionBound&) = default;
};

struct PackageSpec {
  // The trailing underscore is needed because namespace is a C++ keyword.
  std::string namespace_;
  std::string name;
  PackageVersion version;
  friend bool operator==(const PackageSpec&, const PackageSpec&) = default;
};

// What package_manifest_validate compares with a PackageSpec: name and version have to be equal,
// while compiler, when set, is tested against kEngineVersion.
struct PackageManifest {
  std::string name;
  PackageVersion version;
  std::optional<VersionBound> compiler;
};

// Version that a manifest's compiler bound is tested against: at 0.13.1 a bound of 0.13 passes and
// 0.14 fails.
inline constexpr PackageVersion kEngineVersion{0, 13, 1};

std::expected<PackageSpec, std::string> package_spec_from_str(std::string_view text);
std::expected<PackageVersion, std::string> package_version_from_str(std::string_view text);
std::expected<VersionBound, std::string> version_bound_from_str(std::string_view text);
// Success is an expected without a value; on failure error() holds the message.
std::expected<void, std::string> package_manifest_validate(const PackageManifest& manifest,
                                                           const PackageSpec& spec);
bool version_satisfies(const PackageVersion& v, const VersionBound& bound);

std::string fmt_package_spec(const PackageSpec& spec);
std::string fmt_package_version(const PackageVersion& v);
std::string fmt_version_bound(const VersionBound& b);

// The identifier rule of the markup language.
bool is_valid_ident(std::string_view text);

}  // namespace setmark
