// The shell's own modules that pages reach like plug-ins: "app", "event", "window", …
#pragma once

#include <memory>
#include <vector>

#include "hostkit.h"

namespace hostkit {
std::vector<std::unique_ptr<Plugin>> make_builtin_modules();
}  // namespace hostkit
