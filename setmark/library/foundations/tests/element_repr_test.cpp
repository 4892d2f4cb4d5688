// The representation of element payloads: fields in declaration order, unset settable
// and internal fields left out, one line up to 50 bytes, one part per line beyond.
#include <gtest/gtest.h>

#include "library/foundations/content.hpp"
#include "content_test_support.hpp"

namespace setmark {
namespace {

using testing::text;

// These defaults never reach the expected texts: a heading with no level prints as "heading(body:
// [Intro])", not with "level: 1", because repr shows what was set and not what would apply.
std::int64_t default_level() { return 1; }
Str default_supplement() { return Str("Section"); }

// A heading-like element: two settable fields before its required body.
struct TestHeading {
  std::optional<std::int64_t> level;
  std::optional<Str> supplement;
  Content body;
  // The helper heading_repr stores 9 here, so an internal field that leaked into the repr would
  // break every heading row.
  std::int64_t internal = 0;
  static const ElementRecord& record() {
    static const ElementRecord r{.name = "heading", .title = "Heading", .docs = "Test heading.",
                                 .field_id = &element_field_id<TestHeading>,
                                 .field_name = &element_field_name_of<TestHeading>,
                                 .type_identity = (u128(0x6865616400000000ull) << 64) | 0x7e31};
    return r;
  }
  static std::span<const ElementField<TestHeading>> field_table() {
    using P = TestHeading;
    // The array must be static because the returned span only points at it. Its order is the order
    // the tests expect in the printed text.
    static const ElementField<P> t[] = {
        settable_field<P, std::int64_t, &P::level, 0, &default_level>("level"),
        settable_field<P, Str, &P::supplement, 1, &default_supplement>("supplement"),
        required_field<P, Content, &P::body>("body"),
        internal_field<P, std::int64_t, &P::internal>("internal"),
    };
    return t;
  }
};

// An element without fields.
struct TestBreak {
  static const ElementRecord& record() {
    static const ElementRecord r{.name = "parbreak", .title = "Paragraph Break", .docs = "Test break.",
                                 .field_id = &element_field_id<TestBreak>,
                                 .field_name = &element_field_name_of<TestBreak>,
                                 .type_identity = (u128(0x6272656b00000000ull) << 64) | 0x7e32};
    return r;
  }
  static std::span<const ElementField<TestBreak>> field_table() { return {}; }
};

// The braces fill TestHeading by member order, so reordering its members means changing this call
// too.
std::string heading_repr(std::optional<std::int64_t> level, std::optional<Str> supplement, std::string body) {
  return content_repr(content_from_element(TestHeading{level, std::move(supplement), text(body), 9}));
}

TEST(ElementRepr, FieldsInDeclarationOrder) {
  struct Row {
    std::string got;
    std::string expected;
  };
  const Row rows[] = {
      {heading_repr(2, std::nullopt, "Intro"), "heading(level: 2, body: [Intro])"},
      {heading_repr(std::nullopt, std::nullopt, "Intro"), "heading(body: [Intro])"},
      {heading_repr(3, Str("Part"), "X"), "heading(level: 3, supplement: \"Part\", body: [X])"},
      {content_repr(content_from_element(TestBreak{})), "parbreak()"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.expected);
}

TEST(ElementRepr, BreaksIntoLinesBeyondFiftyBytes) {
  // "level: 2" (8) + ", " (2) + "body: [" ... "]" (8 + n): 50 bytes with a 32-byte body.
  std::string at_limit(32, 'a');
  EXPECT_EQ(heading_repr(2, std::nullopt, at_limit), "heading(level: 2, body: [" + at_limit + "])");
  // One byte more gives 8 + 2 + 41 = 51, and the list breaks. In the broken form the last part
  // also ends with a comma.
  std::string over(33, 'a');
  EXPECT_EQ(heading_repr(2, std::nullopt, over), "heading(\n  level: 2,\n  body: [" + over + "],\n)");
  // Bytes, not characters: 16 two-byte letters are 32 bytes; 17 are 34.
  std::string accented;
  // With 17 letters the parts take 8 + 2 + 42 = 52 bytes but only 35 characters, so a limit
  // counted in characters would keep them on one line and fail here.
  for (int i = 0; i < 17; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(heading_repr(2, std::nullopt, accented), "heading(\n  level: 2,\n  body: [" + accented + "],\n)");
}

TEST(ElementRepr, NestedElementsIndentFurther) {
  // Forty letters make the inner parts 8 + 2 + 48 = 58 bytes, so the inner heading breaks by
  // itself and the outer one breaks around it. Each level adds two spaces, and the inner closing
  // parenthesis lines up with the outer parts.
  std::string body(40, 'b');
  Content inner = content_from_element(TestHeading{1, std::nullopt, text(body), 0});
  Content outer = content_from_element(TestHeading{2, std::nullopt, inner, 0});
  EXPECT_EQ(content_repr(outer),
            "heading(\n  level: 2,\n  body: heading(\n    level: 1,\n    body: [" + body + "],\n  ),\n)");
}

}  // namespace
}  // namespace setmark
