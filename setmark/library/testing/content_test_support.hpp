// Small elements for the content and style tests: a text element and a box with a
// required body, a settable size and an internal field.
#pragma once
#include <string>

#include "library/foundations/content_cast.hpp"
#include "library/foundations/element.hpp"

namespace setmark::testing {

struct TestText {
  Str text;
  // The record is a function-local static of an inline function, so there is one object with one
  // address however many source files include this header.
  static const ElementRecord& record() {
    static const ElementRecord r{.name = "text", .title = "Text", .docs = "Test text.",
                                 .field_id = &element_field_id<TestText>,
                                 .field_name = &element_field_name_of<TestText>,
                                 .type_identity = (u128(0x7465787400000000ull) << 64) | 0x7e01};
    return r;
  }
  // The array is static because the returned span merely points into it.
  static std::span<const ElementField<TestText>> field_table() {
    static const ElementField<TestText> t[] = {required_field<TestText, Str, &TestText::text>("text")};
    return t;
  }
  static std::string repr_payload(const TestText& p) { return "[" + p.text.str() + "]"; }
  // Appends to `out` and keeps what is already there, so the text of several elements can be
  // gathered in one string.
  static void plain_text_payload(const TestText& p, std::string& out) { out += p.text.view(); }
};

// A function and not a constant, because `settable_field` below takes its address as a template
// argument.
inline Length default_size() { return Length{10 * kUnitsPerPt, 0}; }

struct TestBox {
  Content body;
  // Empty means the size was not set, which stays distinct from a size explicitly set to the
  // default of 10pt.
  std::optional<Length> size;
  std::int64_t secret = 0;
  static const ElementRecord& record() {
    static const ElementRecord r{.name = "box", .title = "Box", .docs = "Test box.",
                                 .field_id = &element_field_id<TestBox>,
                                 .field_name = &element_field_name_of<TestBox>,
                                 .type_identity = (u128(0x626f780000000000ull) << 64) | 0x7e02};
    return r;
  }
  static std::span<const ElementField<TestBox>> field_table() {
    static const ElementField<TestBox> t[] = {
        required_field<TestBox, Content, &TestBox::body>("body"),
        settable_field<TestBox, Length, &TestBox::size, 1, &default_size>("size"),
        internal_field<TestBox, std::int64_t, &TestBox::secret>("secret"),
    };
    return t;
  }
};

inline Content text(std::string_view s) { return content_from_element(TestText{Str(s)}); }
// Sets `secret` to 7, not the member's default of 0, so boxes made here can be told from a
// default-constructed one.
inline Content box(Content body, std::optional<Length> size = std::nullopt) {
  return content_from_element(TestBox{std::move(body), size, 7});
}
// Takes the content by reference, so the call does not raise the count it reads. The content must
// have a block, as the pointer is dereferenced unchecked.
inline std::uint64_t strong_count(const Content& c) {
  return c.block.get()->strong.load();
}

// Text and symbol content for the casts and `display_value`, installed once.
inline void install_test_text() {
  // Fills a hook only while it is empty, so repeated calls change nothing and a maker installed
  // earlier stays in place.
  if (!content_makers().text) content_makers().text = [](Str s) { return content_from_element(TestText{std::move(s)}); };
  if (!value_hooks().content_from_text)
    value_hooks().content_from_text = [](Str s) { return ScriptValue(content_from_element(TestText{std::move(s)})); };
}

}  // namespace setmark::testing
