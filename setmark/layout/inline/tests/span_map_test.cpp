// Paragraph offsets mapped to their source spans: one lookup, and a cursor walking many
// offsets in any order, give the piece that holds the offset and the offset inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "layout/inline/collect.hpp"

namespace setmark::test {
namespace {

TEST(SpanMap, ACursorFindsWhatEachLookupFinds) {
  // Pieces of 3, 0, 2, 0 and 4 bytes: offsets 0-2, 3-4 and 5-8, nothing from 9 on.
  TextSpanMap spans;
  for (auto [len, raw] : {std::pair{3, 11}, {0, 12}, {2, 13}, {0, 14}, {4, 15}}) span_map_push(spans, len, Span::from_raw(raw));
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

TEST(SpanMap, ACursorOverManyPiecesMatchesAScanInAnyOrder) {
  // Pieces of 0 to 3 bytes; each offset's piece found by walking all of them.
  TextSpanMap spans;
  for (std::size_t i = 0; i < 500; ++i) span_map_push(spans, (i * 7) % 4, Span::from_raw(i + 1));
  const std::size_t total = spans.back().start + spans.back().len;
  auto scan = [&](std::size_t offset) -> std::pair<Span, std::size_t> {
    std::size_t start = 0;
    for (const SpanPiece& p : spans) {
      if (offset < start + p.len) return {p.span, offset - start};
      start += p.len;
    }
    return {Span::detached(), 0};
  };
  std::vector<std::size_t> order;
  for (std::size_t o = 0; o <= total + 2; ++o) order.push_back(o);                    // ascending
  for (std::size_t o = total + 2; o-- > 0;) order.push_back(o);                       // descending
  for (std::size_t k = 0; k < 300; ++k) order.push_back((k * 2654435761u) % (total + 3));  // scattered
  SpanCursor cursor(spans);
  for (std::size_t offset : order) {
    const auto want = scan(offset);
    const auto got = cursor.lookup(offset);
    EXPECT_EQ(got.first, want.first) << offset;
    EXPECT_EQ(got.second, want.second) << offset;
    EXPECT_EQ(span_map_lookup(spans, offset).first, want.first) << offset;
  }
}

}  // namespace
}  // namespace setmark::test
