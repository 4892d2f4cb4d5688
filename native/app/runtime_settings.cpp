/*
 * Settles the settings for one run by letting environment variables override the build's
 * configuration, then writes part of them as a script that defines a global for the page. The
 * update endpoint and its public key stay in the struct: page_settings_script does not pass them
 * on.
 */
#include "runtime_settings.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

namespace proselane {
namespace {

// An unset variable and one set to an empty string both give the fallback, so the environment can
// replace a value but not blank it.
std::string env_or(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::move(fallback);
}

}  // namespace

RuntimeSettings runtime_settings(const AppConfig& config) {
  RuntimeSettings s;
  s.service_base_url = env_or("PROSELANE_SERVICE_URL", config.service_base_url);
  s.model_hub_url = env_or("PROSELANE_MODEL_HUB_URL", config.model_hub_url);
  // The fallback argument is evaluated before env_or runs, so this configuration entry is read,
  // and has to be a string, even when the variable is set.
  s.update_endpoint = env_or("PROSELANE_UPDATE_ENDPOINT", config.plugins["updater"]["endpoints"][0].get<std::string>());
  s.update_pubkey = env_or("PROSELANE_UPDATE_PUBKEY", config.plugins["updater"]["pubkey"].get<std::string>());
  s.web_site_host = config.web_site_host;
  s.support_email = config.support_email;
  s.deep_link_scheme = config.plugins["deep-link"]["desktop"]["schemes"][0].get<std::string>();
  s.web_crash_dsn = env_or("PROSELANE_WEB_CRASH_DSN", PROSELANE_WEB_CRASH_REPORT_DSN);
  s.environment = "production";
  s.test_fault = env_or("PROSELANE_TEST_FAULT", "");
  // A malformed value is ignored: the public addresses stay in force.
  auto hosts = nlohmann::json::parse(env_or("PROSELANE_AI_HOSTS", "{}"), nullptr, false);
  if (hosts.is_object())
    for (const auto& [id, url] : hosts.items())
      if (url.is_string()) s.ai_provider_hosts[id] = url.get<std::string>();
  return s;
}

std::string page_settings_script(const RuntimeSettings& s) {
  nlohmann::ordered_json j{{"serviceBaseUrl", s.service_base_url},
                           {"webSiteHost", s.web_site_host},
                           {"supportEmail", s.support_email},
                           {"deepLinkScheme", s.deep_link_scheme},
                           {"webCrashDsn", s.web_crash_dsn},
                           {"modelHubUrl", s.model_hub_url},
                           {"environment", s.environment}};
  if (!s.test_fault.empty()) j["testFault"] = s.test_fault;
  if (!s.ai_provider_hosts.empty()) j["aiProviderHosts"] = s.ai_provider_hosts;
  return "Object.defineProperty(window, '__PROSELANE_CONFIG__', { value: Object.freeze(" +
         j.dump(-1, ' ', true) + ") });";
}

}  // namespace proselane
