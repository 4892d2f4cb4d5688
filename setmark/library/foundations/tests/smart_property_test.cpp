/*
 * Compares how automatic and given property values hash and print with byte feeds and texts
 * spelled out by hand. property_hash and property_debug reach a value through the operations for
 * its type, while expected_hash writes the same parts into a fresh Hasher128, so a change in the
 * order, width or number of the writes shows up as a different 128-bit result. The last test
 * leaves hashing aside and checks that copied property boxes share one content block until one
 * holder is changed.
 */
#include "library/foundations/smart_property.hpp"

#include <gtest/gtest.h>

#include "library/visualize/paint.hpp"

#include "library/foundations/content_fields.hpp"
#include "content_test_support.hpp"

namespace setmark {
namespace {

using testing::text;

// T is deduced from the argument and picks the operations, so callers have to pass the wrapped
// AutoOrValue and not the bare inner value.
template <class T>
u128 property_hash(const T& v) {
  Hasher128 h;
  property_value_ops<T>().hash(&v, h);
  return h.finish();
}
template <class T>
std::string property_debug(const T& v) {
  std::string out;
  property_value_ops<T>().debug_format(&v, out);
  return out;
}
// What the recipe feeds: the type key, the automatic-or-given word, then `rest`.
template <class T, class Rest>
u128 expected_hash(std::uint64_t word, Rest rest) {
  Hasher128 h;
  // Just the upper 64 bits of the type id go in, and they go in before the word, so the key alone
  // separates two types whose remaining parts match.
  h.write_u64(std::uint64_t(kValueTypeId<T> >> 64));
  h.write_u64(word);
  rest(h);
  return h.finish();
}

using SmartBool = AutoOrValue<bool>;
using SmartLength = AutoOrValue<Length>;
using SmartOptContent = AutoOrValue<std::optional<Content>>;
using SmartScale = AutoOrValue<LengthOrRatio>;

TEST(SmartProperty, AutomaticFeedsTheTypeKeyAndZeroOnly) {
  auto nothing = [](Hasher128&) {};
  EXPECT_EQ(property_hash(SmartBool::automatic()), (expected_hash<SmartBool>(0, nothing)));
  EXPECT_EQ(property_hash(SmartLength::automatic()), (expected_hash<SmartLength>(0, nothing)));
  // Neither value feeds anything after the zero word, so this inequality rests on the type key.
  EXPECT_NE(property_hash(SmartBool::automatic()), property_hash(SmartLength::automatic()));
}

TEST(SmartProperty, GivenValuesFeedTheirParts) {
  EXPECT_EQ(property_hash(SmartBool::of(true)), (expected_hash<SmartBool>(1, [](Hasher128& h) { h.write_u8(1); })));
  // The two parts differ, so feeding them in the wrong order would change the hash.
  Length l{Scalar(254.0), Scalar(0.5)};
  EXPECT_EQ(property_hash(SmartLength::of(l)), (expected_hash<SmartLength>(1, [&](Hasher128& h) {
              h.write_f64(254.0);
              h.write_f64(0.5);
            })));
  // A given none: the given word, then the presence word 0.
  EXPECT_EQ(property_hash(SmartOptContent::of(std::nullopt)),
            (expected_hash<SmartOptContent>(1, [](Hasher128& h) { h.write_u64(0); })));
  // Scale amounts: 0 for a ratio, 1 for a length.
  EXPECT_EQ(property_hash(SmartScale::of(Ratio{Scalar(0.5)})),
            (expected_hash<SmartScale>(1, [](Hasher128& h) {
              h.write_u64(0);
              h.write_f64(0.5);
            })));
  // Both amounts are zero here, so the word that names the alternative has to keep a zero ratio
  // apart from a zero length.
  EXPECT_NE(property_hash(SmartScale::of(Ratio{Scalar(0.0)})), property_hash(SmartScale::of(Length{})));
}

TEST(SmartProperty, PaintFeedsItsTagAndColour) {
  using SmartPaint = AutoOrValue<std::optional<Paint>>;
  Color red{3, {1, 0, 0, 1}};
  EXPECT_EQ(property_hash(SmartPaint::of(Paint(red))), (expected_hash<SmartPaint>(1, [&](Hasher128& h) {
              h.write_u64(1);  // present
              h.write_u64(0);  // a colour
              h.write_u64(3);
              // The four components go in as the raw bits of 32-bit floats: 1.0 feeds 0x3f800000,
              // not the integer 1 and not a 64-bit double.
              for (float x : red.c) h.write_u32(std::bit_cast<std::uint32_t>(x));
            })));
  EXPECT_EQ(property_hash(SmartPaint::of(std::nullopt)),
            (expected_hash<SmartPaint>(1, [](Hasher128& h) { h.write_u64(0); })));
}

TEST(SmartProperty, ContentHashesWithItsSpan) {
  install_content_hooks();
  Content a = text("x");
  Content b = a;
  // b is a copy of a with another span and nothing else changed, so the first check below can hold
  // only if the span is hashed. The second check builds the text anew and shows that equal text
  // with equal spans agrees across separate blocks.
  b.span = Span::from_number(1, 9);
  EXPECT_NE(property_hash(AutoOrValue<Content>::of(a)), property_hash(AutoOrValue<Content>::of(b)));
  EXPECT_EQ(property_hash(AutoOrValue<Content>::of(a)), property_hash(AutoOrValue<Content>::of(text("x"))));
}

TEST(SmartProperty, DebugTexts) {
  EXPECT_EQ(property_debug(SmartBool::automatic()), "Auto");
  EXPECT_EQ(property_debug(SmartBool::of(false)), "Custom(false)");
  // The wrapper supplies Auto or Custom(...) and the inner type prints itself, so a given empty
  // optional reads Custom(None) and stays distinct from Auto.
  EXPECT_EQ(property_debug(SmartOptContent::of(std::nullopt)), "Custom(None)");
  EXPECT_EQ(property_debug(AutoOrValue<std::uint64_t>::of(3)), "Custom(3)");
  EXPECT_EQ(property_debug(AutoOrValue<NumberType>::of(NumberType::OldStyle)), "Custom(OldStyle)");
}

TEST(SmartProperty, CloningSharesContentAndCopiesOnWrite) {
  install_content_hooks();
  PropertyBox first = PropertyBox::of(SmartOptContent::of(std::optional<Content>(text("a"))));
  PropertyBox second = first;
  // The first dereference opens the given-or-automatic layer, the second the optional content
  // inside it. c1 and c2 refer into the two boxes, so both boxes must outlive them.
  const Content& c1 = **first.get_as<SmartOptContent>()->value;
  const Content& c2 = **second.get_as<SmartOptContent>()->value;
  EXPECT_EQ(c1.block.get(), c2.block.get());
  // A change through the copy leaves the first box's value as it was.
  Content changed = c2;
  // Three holders share the block at this point: first, second and changed. Mutable access has to
  // give changed a block of its own, otherwise c1 would read "b" as well.
  content_payload_mut_as<testing::TestText>(changed).text = Str("b");
  EXPECT_EQ(content_plain_text(c1).str(), "a");
  EXPECT_EQ(content_plain_text(changed).str(), "b");
}

}  // namespace
}  // namespace setmark
