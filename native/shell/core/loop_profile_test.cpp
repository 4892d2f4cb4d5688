/*
 * Pins the exact text of the two report builders with fixed numbers, so no main loop or display is
 * needed, and checks that the profile stays off unless started.
 */
#include "core/loop_profile.h"

#include <gtest/gtest.h>

namespace hostkit {
namespace {

TEST(LoopProfile, ATurnsReportNamesItsPartsLargestFirstAndTheRest) {
  // Given smallest first, so the expected order proves the sort; the rest is 12000 - (1500 + 9000)
  // = 1500 µs, printed as 1.5 ms.
  std::vector<LoopPart> parts{{"GDK key press", 1500, 1}, {"bridge message", 9000, 3}};
  EXPECT_EQ(loop_turn_report(1000.3, 12000, parts),
            "[loop] at 1000.3 turn 12.0 ms: bridge message x3 9.0 ms, GDK key press x1 1.5 ms, the rest 1.5 ms\n");
  EXPECT_EQ(loop_turn_report(5, 9000, {}), "[loop] at 5.0 turn 9.0 ms: the rest 9.0 ms\n");
}

TEST(LoopProfile, AKeyPressSaysWhenTheWebViewHadItAndHowLongItsHandlingTook) {
  EXPECT_EQ(key_press_report(1000.3, "q", 4242, 300, 2500),
            "[loop] at 1000.3 key press q (X time 4242): to the web view at +0.3 ms, handled in 2.5 ms\n");
  // A negative time selects the "not handed" wording instead of an offset.
  EXPECT_EQ(key_press_report(7, "Escape", 1, -1, 900),
            "[loop] at 7.0 key press Escape (X time 1): not handed to the web view, handled in 0.9 ms\n");
}

TEST(LoopProfile, OffItNotesNothing) {
  // Without PROSELANE_PROFILE_LOOP=1 a note is free and the loop is left as it is.
  EXPECT_FALSE(loop_profile_on());
  { LoopNote note("anything"); }
  loop_profile_add("anything", 5);
  EXPECT_FALSE(loop_profile_on());
}

}  // namespace
}  // namespace hostkit
