/*
 * Runs accepted_deep_link over a table of launches, each paired with the URL it must yield or with
 * nothing.
 */
#include "instance/deep_link.h"

#include <gtest/gtest.h>

namespace hostkit {
namespace {

TEST(DeepLink, AcceptsOnlyOneUrlOfOurScheme) {
  const std::vector<std::string> schemes = {"proselane"};
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> url;
  };
  // The refused rows cover a wrong argument count, a foreign scheme, a missing colon, nothing
  // after the colon and a scheme that starts with a digit.
  const std::vector<Case> cases = {
      {{"/bin/proselane", "proselane://auth/callback?a=1"}, "proselane://auth/callback?a=1"},
      {{"/bin/proselane", "PROSELANE://auth/callback"}, "proselane://auth/callback"},
      {{"/bin/proselane"}, std::nullopt},
      {{"/bin/proselane", "proselane://auth/callback", "extra"}, std::nullopt},
      {{"/bin/proselane", "https://example.com/"}, std::nullopt},
      {{"/bin/proselane", "not a url"}, std::nullopt},
      {{"/bin/proselane", "proselane"}, std::nullopt},
      {{"/bin/proselane", "proselane:"}, std::nullopt},
      {{"/bin/proselane", "1proselane://x"}, std::nullopt},
  };
  // The last argument names the failing row, so no row may have an empty argument list.
  for (const auto& c : cases) EXPECT_EQ(accepted_deep_link(c.args, schemes), c.url) << c.args.back();
}

}  // namespace
}  // namespace hostkit
