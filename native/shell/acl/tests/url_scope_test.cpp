/*
 * Tests URL decisions twice: with the opener scope from the program's own tables, and with a small
 * scope made here to set a deny entry against a broader allow entry.
 */
#include "hostkit/acl/url_scope.h"

#include <gtest/gtest.h>

namespace hostkit::acl {
namespace {

TEST(UrlScope, OpenerOpensWebMailAndPhoneAddressesOnly) {
  std::vector<proselane::ScopeRules> scopes{proselane::permission_tables().pluginScopes.at("opener")};
  const struct {
    std::string_view url;
    bool allowed;
  } cases[] = {
      {"https://proselane.com/docs", true},
      {"http://localhost:3000/", true},
      {"mailto:support@proselane.com", true},
      {"tel:+15551234", true},
      {"file:///etc/passwd", false},
      {"ftp://files.example/x", false},
      {"javascript:alert(1)", false},
      {"HTTPS://proselane.com", false},
      {" https://proselane.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_allowed(scopes, c.url), c.allowed) << c.url;
  EXPECT_TRUE(check_open_url(scopes, "https://proselane.com/faq").has_value());
  EXPECT_EQ(check_open_url(scopes, "file:///etc/passwd").error(),
            "Not allowed to open url file:///etc/passwd");
}

TEST(UrlScope, DenyEntriesWin) {
  proselane::ScopeRules rules;
  rules.allow = {{{"url", "https://*"}}};
  rules.deny = {{{"url", "https://blocked.test/*"}}};
  std::vector<proselane::ScopeRules> scopes{rules};
  EXPECT_TRUE(url_allowed(scopes, "https://ok.test/a"));
  EXPECT_FALSE(url_allowed(scopes, "https://blocked.test/a"));
}

}  // namespace
}  // namespace hostkit::acl
