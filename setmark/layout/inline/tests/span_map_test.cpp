// Paragraph offsets mapped to their source spans: one lookup, and a cursor walking many
// offsets in any order, give the piece that holds the offset and the offset inside it.
#include <gtest/gtest.h>

#include <algorithm>

#include "layout/inline/collect.hpp"

namespace setmark::test {
namespace {

TEST(SpanMap, ACursorFindsWhatEachLookupFinds) {
  // Pieces of 3, 0, 2, 0 and 4 bytes: offsets 0-2, 3-4 and 5-8, nothing from 9 on.
  const TextSpanMap spans = {{3, Span::from_raw(11)}, {0, Span::from_raw(12)}, {2, Span::from_raw(13)},
                             {0, Span::from_raw(14)}, {4, Span::from_raw(15)}};
  struct Case {
    std::size_t offset;
    std::uint64_t span;  // 0: detached
    std::size_t inside;
  };
  const Case cases[] = {{0, 11, 0}, {1, 11, 1}, {2, 11, 2}, {3, 13, 0}, {4, 13, 1},
                        {5, 15, 0}, {8, 15, 3}, {9, 0, 0},  {40, 0, 0}};
  auto expect = [](const Case& c, std::pair<Span, std::size_t> got) {
    EXPECT_EQ(got.first, c.span ? Span::from_raw(c.span) : Span::detached()) << c.offset;
    EXPECT_EQ(got.second, c.inside) << c.offset;
  };
  for (const Case& c : cases) expect(c, span_map_lookup(spans, c.offset));
  // One cursor: ascending, the same offset again, going back, past the end and back again.
  SpanCursor cursor(spans);
  for (std::size_t offset : {0, 1, 3, 3, 8, 2, 5, 9, 4, 40, 0}) {
    const Case& c = *std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return k.offset == offset; });
    expect(c, cursor.lookup(offset));
  }
}

}  // namespace
}  // namespace setmark::test
