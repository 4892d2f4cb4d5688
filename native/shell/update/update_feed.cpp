/*
 * Turns the feed's JSON text into a release to offer, an empty optional for no offer, or an error
 * text. Both versions are parsed and compared before the package is looked up, so a feed that is
 * not newer needs no package entry. Once the feed is newer, a missing package is an error.
 */
#include "shell/update/update_feed.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shell/update/semver.h"

namespace hostkit::update {
namespace {

std::optional<std::string> string_member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  // A member of the wrong type counts as missing: {"version": 3} is reported as having no version.
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::expected<std::optional<UpdateRelease>, std::string> parse_update_feed(std::string_view json_text,
                                                                           std::string_view current_version,
                                                                           std::string_view target) {
  const auto current = parse_semantic_version(current_version);
  if (!current) return std::unexpected(fmt::format("the running version \"{}\" is not a semantic version", current_version));

  // With exceptions off, malformed text yields a discarded value, which the next line tests for.
  const nlohmann::json feed = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (feed.is_discarded()) return std::unexpected(std::string("the update feed is not valid JSON"));
  if (!feed.is_object()) return std::unexpected(std::string("the update feed is not a JSON object"));

  UpdateRelease release;
  auto version_text = string_member(feed, "version");
  if (!version_text) return std::unexpected(std::string("the update feed has no \"version\""));
  const auto offered = parse_semantic_version(*version_text);
  if (!offered) return std::unexpected(fmt::format("the update feed's version \"{}\" is not a semantic version", *version_text));
  // A pre-release of the running version is not newer: with 0.3.15 running, 0.3.15-rc.1 gives no
  // offer.
  if (*offered <= *current) return std::optional<UpdateRelease>();

  release.version = *version_text;
  if (release.version.starts_with('v')) release.version.erase(0, 1);
  release.notes = string_member(feed, "notes").value_or("");
  release.pub_date = string_member(feed, "pub_date");

  // Points into feed, so feed has to outlive the lookups below.
  const nlohmann::json* source = &feed;
  // A "platforms" member that is not an object is passed over as if it were absent.
  if (auto platforms = feed.find("platforms"); platforms != feed.end() && platforms->is_object()) {
    if (auto entry = platforms->find(std::string(target)); entry != platforms->end()) {
      // An entry that exists for the target is binding: if it is malformed or incomplete, the
      // top-level package is not used instead.
      if (!entry->is_object()) return std::unexpected(fmt::format("the update feed's entry for {} is not an object", target));
      source = &*entry;
    }
  }
  auto url = string_member(*source, "url");
  auto signature = string_member(*source, "signature");
  if (!url || !signature) {
    // The error depends on where the search ended: in the target's own entry or at the top level.
    if (source != &feed) return std::unexpected(fmt::format("the update feed's entry for {} lacks \"url\" or \"signature\"", target));
    return std::unexpected(fmt::format("the update feed offers no package for {}", target));
  }
  release.url = std::move(*url);
  release.signature = std::move(*signature);
  return std::optional<UpdateRelease>(std::move(release));
}

}  // namespace hostkit::update
