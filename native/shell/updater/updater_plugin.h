// The "updater" plug-in: the page checks the feed and, on the user's word, downloads and installs.
#pragma once

#include <memory>
#include <string>

#include "hostkit.h"

namespace hostkit {

std::unique_ptr<Plugin> make_updater_plugin(std::string endpoint, std::string public_key,
                                            std::string current_version);

}  // namespace hostkit
