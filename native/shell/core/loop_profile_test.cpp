#include "core/loop_profile.h"

#include <gtest/gtest.h>

namespace hostkit {
namespace {

TEST(LoopProfile, ATurnsReportNamesItsPartsLargestFirstAndTheRest) {
  std::vector<LoopPart> parts{{"GDK key press", 1500, 1}, {"bridge message", 9000, 3}};
  EXPECT_EQ(loop_turn_report(1000.3, 12000, parts),
            "[loop] at 1000.3 turn 12.0 ms: bridge message x3 9.0 ms, GDK key press x1 1.5 ms, the rest 1.5 ms\n");
  EXPECT_EQ(loop_turn_report(5, 9000, {}), "[loop] at 5.0 turn 9.0 ms: the rest 9.0 ms\n");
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
