// The update feed: a JSON release record
//   {"version", "notes", "pub_date", "platforms": {"<target>": {"url", "signature"}}, "url", "signature"}
// The target's entry in "platforms" names the package; without one, the top-level "url" and
// "signature" do.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace hostkit::update {

inline constexpr std::string_view kUpdateTarget = "linux-x86_64";

struct UpdateRelease {
  std::string version;                  // without a leading "v"
  std::string notes;                    // "" when the feed has none
  std::optional<std::string> pub_date;  // as the feed writes it
  std::string url;                      // of the package: the new executable
  std::string signature;                // base64 of its minisign signature file
};

// Nothing when the feed's version is not newer than `current_version`; an error text when the
// feed is not a release record or offers no package for `target`.
std::expected<std::optional<UpdateRelease>, std::string> parse_update_feed(std::string_view json_text,
                                                                           std::string_view current_version,
                                                                           std::string_view target = kUpdateTarget);

}  // namespace hostkit::update
