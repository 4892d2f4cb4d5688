#pragma once

#include <span>
#include <string>
#include <string_view>

namespace hostkit::serve {

// The Content-Security-Policy of an HTML page served from `origin` (for
// example "hostkit://localhost"): only the app's own origin, plus
//  - images and fonts from the asset protocol ("asset:"), data: and blob: URLs,
//  - inline styles, WebAssembly compilation and the page's inline scripts by hash,
//  - connections to `connect_hosts` ("api.example.com" means https; an entry
//    with a scheme is taken as it is) and to loopback servers.
// Entries that could change the policy's structure (spaces, ";", ",", quotes)
// are left out.
std::string content_security_policy(std::string_view origin,
                                    std::span<const std::string> script_hashes,
                                    std::span<const std::string> connect_hosts);

}  // namespace hostkit::serve
