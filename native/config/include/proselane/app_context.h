// The application context: everything the shell needs before it opens a
// window, built once at start-up. Plain data.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "proselane/asset_table.h"
#include "proselane/config.h"
#include "proselane/permission_tables.h"
#include "proselane/semver.h"

namespace proselane {

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  config::WindowConfig main_window;  // the only window created from the configuration
  std::string dev_url;               // served only by development builds
  std::string asset_protocol_scope;  // "**": every path
  bool freeze_prototype = false;
  std::vector<std::string> icons;
  // Plug-in name → its settings: "deep-link" {"desktop": {"schemes": [...]}},
  // "updater" {"endpoints": [...], "pubkey": "..."}.
  nlohmann::json plugins;
  std::vector<std::string> connect_hosts;  // hosts the page's policy lets it reach
  std::string crash_report_dsn;            // empty: native crash reports go nowhere
  std::string web_site_host;
  std::string support_email;
  std::string service_base_url;
  std::string model_hub_url;  // where the page downloads its search model
};

struct PackageInfo {
  std::string name;  // the product name
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppContext {
  AppConfig config;
  PackageInfo package;
  const AssetTable* assets = nullptr;  // the page files; outlives the context
  PermissionTables permissions;
};

// The configuration of this build.
AppConfig app_config();
// The configuration, package information, page files and permission tables.
AppContext build_app_context(const AssetTable& assets);

// "http://host[:port][/…]" or "https://…" with a non-empty host and a port up to 65535.
constexpr bool is_valid_dev_url(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  std::string_view authority = rest.substr(0, rest.find('/'));
  std::size_t colon = authority.rfind(':');
  std::string_view host = authority.substr(0, colon);
  if (host.empty()) return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.' || c == '[' || c == ']' || c == ':';
    if (!ok) return false;
  }
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535) return false;
  }
  return true;
}

}  // namespace proselane
