/*
 * Builds WebKit's default memory-pressure settings with one value changed, the poll interval, and
 * leaves freeing them to the caller.
 */
#include "core/web_memory.h"

namespace hostkit {

WebKitMemoryPressureSettings* web_process_memory_settings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(settings, kWebMemoryPollSeconds);
  return settings;
}

}  // namespace hostkit
