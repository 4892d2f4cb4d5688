// The opener's address scopes.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "proselane/permission_tables.h"

namespace hostkit::acl {

// An address passes when it matches an allow entry ({"url": …}) of one of the
// scopes and no deny entry of any ("*" matches any run of characters).
bool url_allowed(std::span<const proselane::ScopeRules> scopes, std::string_view url);

// As url_allowed, with the opener's refusal "Not allowed to open url <url>".
std::expected<void, std::string> check_open_url(std::span<const proselane::ScopeRules> scopes,
                                                std::string_view url);

}  // namespace hostkit::acl
