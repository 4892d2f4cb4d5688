// Style-chain hashing, the page-numbering answer hash and the SVG path writer.
#include "library/layout/memo_keys.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/foundations/content.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/location_value.hpp"
#include "library/layout/glyph_run.hpp"
#include "library/testing/test_fonts.hpp"
#include "library/layout/svg_path.hpp"
#include "element_calls.hpp"

namespace setmark {
namespace {

// Starts a fresh hasher on each call, so two results differ only through what the chains
// themselves feed.
u128 chain_hash(const StyleCascade& chain) {
  Hasher128 h;
  hash_style_cascade(chain, h);
  return h.finish();
}

Styles rule(std::string_view name, ScriptValue v) {
  return testing::set_rule_global("block", {testing::named_arg(name, std::move(v))});
}

TEST(MemoKeys, StyleCascade) {
  Styles empty;
  StyleCascade one_empty = style_cascade_root(empty);
  Hasher128 zero;
  // A chain of one empty link has to feed exactly two zero words, no more and no fewer; the hasher
  // filled by hand pins that stream.
  zero.write_u64(0);
  zero.write_u64(0);
  EXPECT_EQ(chain_hash(one_empty), zero.finish());

  Styles a = rule("sticky", ScriptValue(true));
  Styles b = rule("clip", ScriptValue(true));
  StyleCascade ca = style_cascade_root(a);
  StyleCascade cb = style_cascade_root(b);
  // The first argument becomes the outer link and the second the inner one, so these two chains
  // hold the same rules in opposite nesting.
  StyleCascade b_in_a = style_cascade_extend(ca, b);
  StyleCascade a_in_b = style_cascade_extend(cb, a);
  // Equal chains built twice hash alike; the order of the links counts.
  StyleCascade a_again = style_cascade_root(a);
  // The outer link is a second object over the same styles, so a hash that took in the address of
  // a link would fail the equality below.
  StyleCascade again = style_cascade_extend(a_again, b);
  EXPECT_EQ(chain_hash(b_in_a), chain_hash(again));
  EXPECT_NE(chain_hash(b_in_a), chain_hash(a_in_b));
  EXPECT_NE(chain_hash(ca), chain_hash(cb));
  // One link of two entries differs from two links of one each.
  Styles both = a;
  // Appends b's entry after a's within one link. The entries and their order then match b_in_a,
  // and only the boundary between links is left to tell the two apart.
  for (const StyleEntry& e : styles_entries(b)) both = styles_push_entry(std::move(both), e);
  EXPECT_NE(chain_hash(style_cascade_root(both)), chain_hash(b_in_a));
}

TEST(MemoKeys, PageNumbering) {
  // The single piece is the same in every call, so only the suffix and the trimmed flag can make
  // two hashes differ.
  auto pattern = [](std::string suffix, bool trimmed) {
    NumberingPattern p;
    p.pieces = std::make_shared<const std::vector<std::pair<std::string, CountingKind>>>(
        std::vector<std::pair<std::string, CountingKind>>{{"", CountingKind{}}});
    p.suffix = std::move(suffix);
    p.trimmed = trimmed;
    return PageNumbering(p);
  };
  const u128 none = page_numbering_result_hash(std::nullopt);
  const u128 plain = page_numbering_result_hash(pattern(".", false));
  // Each call allocates its own vector of pieces, so equal hashes here mean that the contents are
  // hashed and not the shared pointer.
  EXPECT_EQ(plain, page_numbering_result_hash(pattern(".", false)));
  EXPECT_NE(plain, none);
  EXPECT_NE(plain, page_numbering_result_hash(pattern(".", true)));
  EXPECT_NE(plain, page_numbering_result_hash(pattern(")", false)));
}

TEST(SvgPath, Commands) {
  std::string out;
  // The writer appends to `out` through a pointer, so the string must outlive it, and clearing the
  // string is enough to start a new case with the same writer.
  SvgPathWriter w{&out};
  svg_path_move_to(w, 0, 0);
  svg_path_line_to(w, 1, 0);
  svg_path_line_to(w, 1, 1);
  svg_path_line_to(w, 0, 1);
  svg_path_close(w);
  EXPECT_EQ(out, "M 0 0 L 1 0 L 1 1 L 0 1 Z ");

  struct Case {
    float x;
    std::string_view want;
  };
  // Numbers are written with the shortest digits that identify the float and without an exponent:
  // 0.1f gives 0.1 and not its longer exact value, 1e20f is padded with zeros, 1e-7f is spelled
  // out, and negative zero keeps its sign.
  const Case cases[] = {{0.5f, "0.5"}, {2.0f, "2"}, {-0.0f, "-0"}, {0.1f, "0.1"}, {1e20f, "100000000000000000000"},
                        {-3.25f, "-3.25"}, {1e-7f, "0.0000001"}};
  for (const Case& c : cases) {
    out.clear();
    svg_path_line_to(w, c.x, 0);
    EXPECT_EQ(out, "L " + std::string(c.want) + " 0 ") << c.want;
  }
  out.clear();
  svg_path_quad_to(w, 1, 2, 3, 4);
  svg_path_curve_to(w, 1, 2, 3, 4, 5, 6.5f);
  EXPECT_EQ(out, "Q 1 2 3 4 C 1 2 3 4 5 6.5 ");
}

TEST(MemoKeys, TransformPayloads) {
  using testing::named_arg;
  using testing::positional_arg;
  const ScriptValue body(Str("x"));
  auto hash_of = [](const Content& c) { return content_payload_hash(c); };
  Content scale = testing::construct_global("scale", {positional_arg(body)});
  Content skew = testing::construct_global("skew", {positional_arg(body)});
  Content rotate = testing::construct_global("rotate", {positional_arg(body)});
  // Passes an explicit zero angle. An unset angle also reads as zero through the getter, yet the
  // hash and equality must keep the two elements apart, because a set rule can change only the
  // unset one.
  Content rotate0 = testing::construct_global("rotate", {positional_arg(ScriptValue(Angle{})), positional_arg(body)});
  // Other kinds with the same fields, and an unset field against its default, differ.
  EXPECT_NE(hash_of(scale), hash_of(skew));
  EXPECT_NE(hash_of(rotate), hash_of(rotate0));
  EXPECT_FALSE(content_equal(rotate, rotate0));
  // Built alike, with the named argument before or after the body: one hash.
  Content m1 = testing::construct_global("move", {named_arg("dx", testing::pt_value(5)), positional_arg(body)});
  // The same arguments in the other order: the hash must follow the element's fields and not the
  // order in which the call listed them.
  Content m2 = testing::construct_global("move", {positional_arg(body), named_arg("dx", testing::pt_value(5))});
  EXPECT_EQ(hash_of(m1), hash_of(m2));
  EXPECT_TRUE(content_equal(m1, m2));

  // A clone keeps a computed hash and leaves an uncomputed one at 0.
  Content fresh = testing::construct_global("move", {positional_arg(body)});
  // Must run before anything hashes `fresh`, since hashing stores the result in the block. The
  // next check shows that cloning did not compute the hash of the source either.
  EXPECT_EQ(content_block(content_clone_into(fresh, Span::detached()))->payload_hash.load(), u128(0));
  EXPECT_EQ(content_block(fresh)->payload_hash.load(), u128(0));
  // Computes the hash and caches it in the block of `fresh`; the clone made next has to carry this
  // value instead of starting again from 0.
  u128 h = hash_of(fresh);
  EXPECT_EQ(content_block(content_clone_into(fresh, Span::detached()))->payload_hash.load(), h);
}

TEST(TextForms, LocationDebugIsDecimal) {
  struct Case {
    u128 id;
    std::string_view want;
  };
  // 2^64 has an all-zero low half, so a formatter that read only 64 bits would print 0 for it; the
  // last case is the largest 128-bit value, 2^128 - 1.
  const Case cases[] = {
      {0, "Location(0)"},
      {u128(1) << 64, "Location(18446744073709551616)"},
      {~u128(0), "Location(340282366920938463463374607431768211455)"},
  };
  for (const Case& c : cases) {
    Location l;
    l.hash = c.id;
    EXPECT_EQ(debug_format_location(l), c.want);
    EXPECT_EQ(debug_format_script_value(location_into_value(l)), c.want);
  }
}

}  // namespace
}  // namespace setmark

namespace setmark {
namespace {

// A glyph run's hash feeds each glyph's fields in their order, whatever the run's length:
// runs of 1, 64, 65 and 300 glyphs against the fields written one by one.
TEST(MemoKeys, GlyphRunFeedsEveryGlyphField) {
  for (std::size_t n : {std::size_t(1), std::size_t(64), std::size_t(65), std::size_t(300)}) {
    GlyphRun run{testing::dejavu_with_tables({}), Scalar(10.0), Str("en"), std::nullopt, Color{}, nullptr,
                 Str(std::string(n, 'a')), {}};
    for (std::size_t i = 0; i < n; ++i) {
      TextGlyph g;
      // The fields follow different patterns, so a swapped or skipped field changes the stream.
      // The largest id, for i = 299, is 299 * 7 + 1 = 2094, which fits in 16 bits.
      g.id = std::uint16_t(i * 7 + 1);
      g.x_advance = 0.5 + double(i) / 1000;
      // Every third glyph gets an offset: i = 3 gives -0.03, while i = 1 and 2 give 0. The first
      // glyph gets -0.0, so a negative zero is fed as well.
      g.x_offset = i % 3 ? 0.0 : -0.01 * double(i);
      g.range_start = std::uint16_t(i);
      g.range_end = std::uint16_t(i + 1);
      g.span = Span::detached();
      g.span_offset = std::uint16_t(i % 5);
      run.glyphs.push_back(g);
    }
    Hasher128 fed;
    hash_glyph_run(run, fed);
    Hasher128 one_by_one;
    // Spells out the expected stream. The order and width of these writes are what the test pins,
    // so a field added to the run's hash must be added here at the same place.
    one_by_one.write_u128(run.font.hash128());
    one_by_one.write_f64(run.size.v);
    one_by_one.write_str(run.lang.view());
    // Region and stroke are unset in this run, so each contributes its presence flag and no value.
    one_by_one.write_presence(run.region.has_value());
    hash_paint(run.fill, one_by_one);
    one_by_one.write_presence(bool(run.stroke));
    one_by_one.write_str(run.text.view());
    // The glyph count goes in before the first glyph, as it does for any length of run.
    one_by_one.write_length_prefix(run.glyphs.size());
    for (const TextGlyph& g : run.glyphs) {
      one_by_one.write_u16(g.id);
      one_by_one.write_f64(g.x_advance);
      one_by_one.write_f64(g.x_offset);
      one_by_one.write_u16(g.range_start);
      one_by_one.write_u16(g.range_end);
      one_by_one.write_u64(g.span.raw());
      one_by_one.write_u16(g.span_offset);
    }
    EXPECT_EQ(fed.finish(), one_by_one.finish()) << n << " glyphs";
  }
}

}  // namespace
}  // namespace setmark
