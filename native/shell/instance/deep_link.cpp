/*
 * Picks a deep link out of launch arguments, keeps the latest one and announces it. The launch's
 * own arguments and those passed to handle_args later go through the same check, and get_current
 * hands out the stored link, so a page that began listening after the event can still fetch it.
 */
#include "instance/deep_link.h"

#include <algorithm>
#include <cctype>

namespace hostkit {

std::optional<std::string> accepted_deep_link(const std::vector<std::string>& args,
                                              const std::vector<std::string>& schemes) {
  if (args.size() != 2) return std::nullopt;
  const std::string& url = args[1];
  // An absolute URL: a scheme (a letter, then letters, digits, "+", "-", "."), a colon, something after it.
  auto colon = url.find(':');
  // In "abc:" the colon is at 3 and the size is 4, so nothing follows it and the text is refused.
  if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size()) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    // Unsigned, because the cctype functions are undefined for negative values.
    unsigned char c = url[i];
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    scheme += char(std::tolower(c));
  }
  for (unsigned char c : url)
    if (c < 0x20 || c == ' ') return std::nullopt;
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return std::nullopt;
  return scheme + url.substr(colon);
}

void DeepLinkPlugin::handle_args(App& app, const std::vector<std::string>& args) {
  auto url = accepted_deep_link(args, schemes_);
  if (!url) return;
  {
    // Released before emit, so no listener runs with the lock held.
    std::lock_guard lock(mu_);
    current_ = *url;
  }
  app.emit(kDeepLinkEvent, Json::array({*url}));
}

void DeepLinkPlugin::handle(PluginCall call) {
  if (call.command != "get_current") {
    call.reply->reject("deep-link." + call.command + " is not supported on this platform");
    return;
  }
  std::lock_guard lock(mu_);
  call.reply->resolve(current_ ? Json::array({*current_}) : Json(nullptr));
}

}  // namespace hostkit
