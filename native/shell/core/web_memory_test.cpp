/*
 * Compares the shell's settings with a fresh set of WebKit's defaults, to show that nothing but
 * the poll interval was changed.
 */
#include "core/web_memory.h"

#include <gtest/gtest.h>

namespace hostkit {
namespace {

TEST(WebMemory, TheWebProcessMeasuresItsMemoryEveryFiveMinutesWithWebKitsThresholds) {
  WebKitMemoryPressureSettings* ours = web_process_memory_settings();
  // Fresh defaults serve as the yardstick, so the limit and threshold checks hold no numbers of
  // their own and follow the linked WebKit.
  WebKitMemoryPressureSettings* defaults = webkit_memory_pressure_settings_new();
  // Pins WebKit's own 30 as well: should that default change, this fails and the constant's
  // comment needs a new look.
  EXPECT_EQ(webkit_memory_pressure_settings_get_poll_interval(defaults), 30);
  EXPECT_EQ(webkit_memory_pressure_settings_get_poll_interval(ours), 300);
  // Only the interval differs: the limit and the thresholds stay WebKit's.
  EXPECT_EQ(webkit_memory_pressure_settings_get_memory_limit(ours), webkit_memory_pressure_settings_get_memory_limit(defaults));
  EXPECT_EQ(webkit_memory_pressure_settings_get_conservative_threshold(ours),
            webkit_memory_pressure_settings_get_conservative_threshold(defaults));
  EXPECT_EQ(webkit_memory_pressure_settings_get_strict_threshold(ours),
            webkit_memory_pressure_settings_get_strict_threshold(defaults));
  EXPECT_EQ(webkit_memory_pressure_settings_get_kill_threshold(ours),
            webkit_memory_pressure_settings_get_kill_threshold(defaults));
  webkit_memory_pressure_settings_free(defaults);
  webkit_memory_pressure_settings_free(ours);
}

}  // namespace
}  // namespace hostkit
