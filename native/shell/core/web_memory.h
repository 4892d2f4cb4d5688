// The web process's watch of its own memory.
#pragma once

#include <webkit2/webkit2.h>

namespace hostkit {

// How often the web process measures its memory, in seconds (WebKit's default: 30). Each
// measurement reads all of its /proc/self/smaps on the page's thread, tens of milliseconds with a
// long scene open, and a key typed then waits behind it.
inline constexpr double kWebMemoryPollSeconds = 300;

// The settings the web context is made with (the caller frees them).
WebKitMemoryPressureSettings* web_process_memory_settings();

}  // namespace hostkit
