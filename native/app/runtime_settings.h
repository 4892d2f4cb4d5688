// Addresses the program talks to. Each comes from the build's configuration and can be set for
// one run through the environment (tests point them at loopback fakes):
//   PROSELANE_SERVICE_URL      the maker's service
//   PROSELANE_UPDATE_ENDPOINT  the update feed
//   PROSELANE_UPDATE_PUBKEY    the key that verifies downloaded updates
//   PROSELANE_WEB_CRASH_DSN    where the page sends crash reports (after the user opts in)
//   PROSELANE_AI_HOSTS         the AI providers' base addresses, a JSON object by provider id
//   PROSELANE_MODEL_HUB_URL    the model hub the page downloads its search model from
//   PROSELANE_TEST_FAULT       a fault the page's project store injects (tests only; unset in use)
#pragma once

#include <map>
#include <string>

#include "proselane/app_context.h"

namespace proselane {

struct RuntimeSettings {
  std::string service_base_url;
  std::string model_hub_url;
  std::string update_endpoint;
  std::string update_pubkey;
  std::string web_site_host;
  std::string support_email;
  std::string deep_link_scheme;
  std::string web_crash_dsn;
  std::string environment;
  std::string test_fault;
  std::map<std::string, std::string> ai_provider_hosts;  // empty: the providers' public addresses
};

RuntimeSettings runtime_settings(const AppConfig& config);

// window.__PROSELANE_CONFIG__, read by the page at start.
std::string page_settings_script(const RuntimeSettings& settings);

}  // namespace proselane
