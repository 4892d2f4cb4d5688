/*
 * Turns a request path into a response from the asset table: resolve_asset finds the entry and its
 * type, and serve_request adds the status and, for pages, the policy header. A miss travels as the
 * unexpected value and becomes a plain-text answer. Both functions keep no state between requests.
 */
#include "hostkit/serve/page_server.h"

#include <fmt/format.h>

#include <array>

#include "hostkit/serve/content_security_policy.h"
#include "hostkit/serve/content_type.h"
#include "hostkit/serve/percent_decode.h"

namespace hostkit::serve {
namespace {

// Folders of files that are never stood in for by the page.
// Folders of real files: a miss there is a 404, never the page (a model loader would take
// the page for the file it asked for).
bool under_file_folder(std::string_view path) {
  // Expects a path without its leading "/". The "/" after each folder keeps names such as
  // "models.html" from matching.
  for (std::string_view folder : {"assets/", "ornaments/", "ort/", "models/"})
    if (path.starts_with(folder)) return true;
  return false;
}

}  // namespace

std::expected<ResolvedAsset, AssetMiss> resolve_asset(const proselane::AssetTable& assets,
                                                      std::string_view request_path,
                                                      const DebugLog& debug) {
  // Done before decoding, so only a literal "/" is dropped and a final "%2F" stays part of the
  // path. A request for "/" becomes empty here and so gets index.html.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode_lossy(request_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  const std::array<std::string, 3> own_keys{"/" + path, "/" + path + ".html",
                                            "/" + path + "/index.html"};
  auto hit = [&](const std::string& key, std::vector<std::uint8_t> bytes) {
    std::string body(bytes.begin(), bytes.end());
    // The requested path is used, not the key, but a signature in the body usually outweighs it:
    // index.html standing in for "/x.json" is still text/html if it starts with a doctype.
    std::string type(content_type_for(path, body));
    return ResolvedAsset{key, std::move(body), std::move(type)};
  };
  for (const auto& key : own_keys) {
    if (auto bytes = assets.get(key)) return hit(key, std::move(*bytes));
    if (debug) debug(fmt::format("asset {} not found", key));
  }
  if (!under_file_folder(path)) {
    if (auto bytes = assets.get("/index.html")) return hit("/index.html", std::move(*bytes));
  }
  return std::unexpected(AssetMiss{404, "asset not found: " + path});
}

Response serve_request(const proselane::AssetTable& assets, std::string_view request_path,
                       const PagePolicy& policy, const DebugLog& debug) {
  auto resolved = resolve_asset(assets, request_path, debug);
  if (!resolved) {
    return Response{resolved.error().status, "text/plain; charset=utf-8",
                    std::move(resolved.error().message), {}};
  }
  Response response{200, std::move(resolved->content_type), std::move(resolved->body), {}};
  // The key is tested because the request may lack the extension: "/guide" can be answered by
  // "/guide.html" and needs the header too.
  if (resolved->key.ends_with(".html")) {
    response.headers.emplace_back(
        "Content-Security-Policy",
        content_security_policy(policy.origin, assets.policy_hashes(resolved->key),
                                policy.connect_hosts));
  }
  return response;
}

}  // namespace hostkit::serve
