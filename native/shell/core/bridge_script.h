#pragma once

namespace hostkit {
// The JavaScript that defines window.hostkit in every page, before the page's scripts.
const char* bridge_script();
}  // namespace hostkit
