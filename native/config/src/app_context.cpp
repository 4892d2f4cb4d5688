/*
 * Turns the build-time constants of config into the run-time AppConfig, and bundles that with the
 * package data, the permission tables and the asset table into one AppContext. The static_asserts
 * run the same parser that build_app_context uses later, so a version that would not parse stops
 * the compilation instead of failing at start-up. Strings are copied out of the constants, but the
 * asset table is only pointed to.
 */
#include "proselane/app_context.h"

namespace proselane {

// A bad version or development address is a broken build setting: refuse to build.
static_assert(is_semver(config::kVersion), "PROSELANE_VERSION is not a semantic version");
static_assert(is_valid_dev_url(config::kDevServerUrl), "PROSELANE_DEV_SERVER_URL is not an http URL");

namespace {

template <typename List>
std::vector<std::string> strings(const List& list) {
  return {list.begin(), list.end()};
}

}  // namespace

AppConfig app_config() {
  AppConfig c;
  c.product_name = config::kProductName;
  c.version = config::kVersion;
  c.identifier = config::kIdentifier;
  c.main_window = config::kMainWindow;
  c.dev_url = config::kDevServerUrl;
  c.asset_protocol_scope = config::kAssetProtocolScope;
  c.freeze_prototype = config::kFreezePrototype;
  c.icons = strings(config::kIcons);
  c.plugins = nlohmann::json::object();
  // The nested braces become the object {"desktop": {"schemes": [...]}}, since nlohmann::json
  // reads a list of string-keyed pairs as an object and the vector as an array.
  c.plugins["deep-link"] = {{"desktop", {{"schemes", strings(config::kDeepLinkSchemes)}}}};
  c.plugins["updater"] = {
      {"endpoints", nlohmann::json::array({std::string(config::kUpdaterEndpoint)})},
      {"pubkey", std::string(config::kUpdaterPubkey)},
  };
  c.connect_hosts = strings(config::kConnectHosts);
  c.crash_report_dsn = config::kCrashReportDsn;
  c.web_site_host = config::kWebSiteHost;
  c.support_email = config::kSupportEmail;
  c.service_base_url = config::kServiceBaseUrl;
  c.model_hub_url = config::kModelHubUrl;
  return c;
}

AppContext build_app_context(const AssetTable& assets) {
  AppContext context;
  context.config = app_config();
  context.package = PackageInfo{
      .name = std::string(config::kProductName),
      .version = *parse_semver(config::kVersion),  // checked when compiled
      .authors = std::string(config::kPackageAuthors),
      .description = std::string(config::kPackageDescription),
      .package_name = std::string(config::kPackageName),
  };
  // Only the address is kept, so the table must outlive the context and must not be a temporary.
  context.assets = &assets;
  context.permissions = permission_tables();
  return context;
}

}  // namespace proselane
