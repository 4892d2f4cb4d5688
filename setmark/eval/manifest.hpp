// The package manifest "setmark.toml": reading the parsed TOML document into the record
// that the package import checks.
#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "library/foundations/value.hpp"
#include "syntax/package.hpp"

namespace setmark {

// What the import uses of a manifest: the checked part and the entry file.
struct ManifestInfo {
  PackageManifest package;
  std::string entrypoint;
};

// The manifest of a parsed document (a dictionary in file order), or the one message of
// the first failure ("missing field `name`", "invalid type: …, expected …", …). Every
// field is converted, also those the import does not use.
std::expected<ManifestInfo, std::string> manifest_deserialize(const Dictionary& root);
// The text of a manifest file as the record, or the message for "package manifest is
// malformed (…)".
std::expected<ManifestInfo, std::string> manifest_from_toml(std::string_view text);

}  // namespace setmark
