// What a layout notes of the later regions it read: a look at the last height alone, which a
// sequence repeats, is told apart from a read of the backlog, and both reach the calls around
// it and come back whole when a kept result notes them again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "realize/memo_call.hpp"

namespace setmark {
namespace {

// Runs `reads` inside a call and checks with `expect` what was noted there, what reached the
// call around it and what is noted again from what the call kept, as a cached result does;
// gives what it kept.
MemoNoteBits expect_noted_alike(const std::function<void()>& reads,
                                const std::function<void(const LaterRegionReads&)>& expect) {
  LaterRegionReads outer;
  MemoNoteBits kept = 0;
  {
    LaterRegionReads inner;
    reads();
    expect(inner);
    kept = inner.bits();
  }
  expect(outer);
  LaterRegionReads again;
  memo_note_bits(kept);
  expect(again);
  return kept;
}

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
    MemoNoteBits kept = expect_noted_alike(c.reads, [&](const LaterRegionReads& r) {
      EXPECT_EQ(r.read(), c.later) << c.what;
      EXPECT_EQ(r.read_backlog(), c.backlog) << c.what;
    });
    // Only the reads of regions are kept.
    EXPECT_EQ(kept != 0, c.later) << c.what;
  }
}

// A read of the regions right after the current one tells how many it read, the furthest of
// those noted inside; past the most it can tell, it is a read of other regions.
TEST(LaterRegionReads, TheRegionsReadAheadAreCounted) {
  struct Case {
    const char* what;
    std::function<void()> reads;
    std::size_t next;
    bool other;
  };
  const Case cases[] = {
      {"none", [] { memo_note_reads_last_region(); }, 0, false},
      {"the next one", [] { memo_note_reads_next_region(1); }, 1, false},
      {"three", [] { memo_note_reads_next_region(3); }, 3, false},
      {"the furthest of several", [] { memo_note_reads_next_region(5); memo_note_reads_next_region(2); }, 5, false},
      {"as far as it tells", [] { memo_note_reads_next_region(kMostRegionsAhead); }, kMostRegionsAhead, false},
      {"further", [] { memo_note_reads_next_region(kMostRegionsAhead + 1); }, 0, true},
      {"and the tallest", [] { memo_note_reads_next_region(4); memo_note_reads_tallest_region(); }, 4, false},
  };
  for (const Case& c : cases)
    expect_noted_alike(c.reads, [&](const LaterRegionReads& r) {
      EXPECT_EQ(r.read_next(), c.next) << c.what;
      EXPECT_EQ(r.read_other(), c.other) << c.what;
    });
}

}  // namespace
}  // namespace setmark
