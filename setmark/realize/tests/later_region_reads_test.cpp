// What a layout notes of the later regions it read: a look at the last height alone, which a
// sequence repeats, is told apart from a read of the backlog, and both reach the calls around
// it and come back whole when a kept result notes them again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "realize/memo_call.hpp"

namespace setmark {
namespace {

TEST(LaterRegionReads, TheLastHeightAloneIsToldApartFromTheBacklog) {
  struct Case {
    const char* what;
    std::function<void()> reads;
    bool later, backlog;
  };
  const Case cases[] = {
      {"nothing", [] {}, false, false},
      {"the last height", [] { memo_note_reads_last_region(); }, true, false},
      {"later regions", [] { memo_note_reads_later_regions(); }, true, true},
      {"both", [] { memo_note_reads_last_region(); memo_note_reads_later_regions(); }, true, true},
      {"a location drawn", [] { memo_note(MemoNote::DrawsLocation); }, false, false},
  };
  for (const Case& c : cases) {
    LaterRegionReads outer;
    std::uint8_t kept = 0;
    {
      LaterRegionReads inner;
      c.reads();
      EXPECT_EQ(inner.read(), c.later) << c.what;
      EXPECT_EQ(inner.read_backlog(), c.backlog) << c.what;
      kept = inner.bits();
    }
    // Handed on to the call around.
    EXPECT_EQ(outer.read(), c.later) << c.what;
    EXPECT_EQ(outer.read_backlog(), c.backlog) << c.what;
    // Noted again from what was kept, as a cached result does.
    LaterRegionReads again;
    memo_note_bits(kept);
    EXPECT_EQ(again.read(), c.later) << c.what;
    EXPECT_EQ(again.read_backlog(), c.backlog) << c.what;
    // Only the reads of regions are kept.
    EXPECT_EQ(kept != 0, c.later) << c.what;
  }
}

}  // namespace
}  // namespace setmark
