// The page server: answers the web view's requests for the app's own origin
// from the embedded asset table.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proselane/asset_table.h"

namespace hostkit::serve {

// A request answered by an entry of the table.
struct ResolvedAsset {
  std::string key;           // the key that hit, e.g. "/index.html"
  std::string body;          // the entry's bytes, decompressed
  std::string content_type;  // from the body and the requested path
};

// A request that no entry answers.
struct AssetMiss {
  int status = 404;
  std::string message;  // "asset not found: " + the path
};

using DebugLog = std::function<void(std::string_view message)>;

// Resolves a request path (the URI's path, still percent-encoded):
//  1. one trailing "/" is dropped; 2. the rest is percent-decoded, invalid
//  UTF-8 becoming U+FFFD; 3. an empty path is "index.html", otherwise one
//  leading "/" is dropped; 4. the keys "/" + path, then + ".html", then
//  + "/index.html" are tried, then "/index.html" — except under "assets/" and
//  "ornaments/", where a file that is missing is missing (no page in its
//  place). Misses of the first three keys go to `debug`.
// A key whose data is damaged counts as missing.
std::expected<ResolvedAsset, AssetMiss> resolve_asset(const proselane::AssetTable& assets,
                                                      std::string_view request_path,
                                                      const DebugLog& debug = {});

// What the pages' content-security policy allows.
struct PagePolicy {
  std::string origin;                      // the app's own origin, "hostkit://localhost"
  std::vector<std::string> connect_hosts;  // hosts the pages may connect to
};

struct Response {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// One answer: the resolved body with its content type, and for a page (a hit
// key ending in ".html") a Content-Security-Policy header with the page's
// script hashes; a miss answers its status with the message as plain text.
Response serve_request(const proselane::AssetTable& assets, std::string_view request_path,
                       const PagePolicy& policy, const DebugLog& debug = {});

}  // namespace hostkit::serve
