// Content blocks: copy on write, header operations, hashing, equality, the structural
// kinds, the builders, fields, plain text and queries.
#include "library/foundations/content.hpp"

#include <gtest/gtest.h>

#include "content_test_support.hpp"
#include "helpers.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/value_hash.hpp"
#include "test_values.hpp"

namespace setmark {
namespace {

using testing::box;
using testing::strong_count;
using testing::text;

// Hashes the content as a script value, which takes in the label, location and marks.
// content_payload_hash leaves the label out.
u128 value_hash(const Content& c) { return script_value_hash(ScriptValue(c)); }

// Labels are part of the block, not of the handle, so labelling one of two handles must first give
// it a block of its own. Otherwise a would gain the label too.
TEST(ContentBlock, LabelOnSharedBlockCopiesFirst) {
  Content a = text("hi");
  content_set_mark0(a);
  // Computing the hash now fills the cache in the block, so the copy made later has a value to
  // carry over.
  u128 payload = content_payload_hash(a);
  Content b = a;
  EXPECT_EQ(strong_count(a), 2u);
  content_set_label(b, label_of("x"));
  EXPECT_FALSE(content_label(a));
  EXPECT_EQ(content_label(b)->name, pico_str_intern("x"));
  EXPECT_NE(a.block.get(), b.block.get());
  EXPECT_EQ(strong_count(a), 1u);
  EXPECT_EQ(strong_count(b), 1u);
  // The copy takes over the marks and the cached payload hash. Keeping that hash is right because
  // a label does not change the payload.
  EXPECT_TRUE(content_has_mark0(b));
  EXPECT_EQ(content_block(b)->payload_hash.load(), payload);
  // A uniquely held block is changed in place.
  const void* before = b.block.get();
  // After the split b is the only holder, so a new label needs no further copy. The span belongs
  // to the handle, and setting it leaves the block alone as well.
  content_set_label(b, label_of("y"));
  b.span = Span::from_number(1, 5);
  EXPECT_EQ(b.block.get(), before);
}

TEST(ContentBlock, EqualityIgnoresHeaderHashDoesNot) {
  Content a = text("hi"), b = text("hi");
  // Zero in the cache means that the payload hash has not been computed yet.
  EXPECT_EQ(content_block(a)->payload_hash.load(), 0u);
  content_set_label(b, label_of("x"));
  EXPECT_TRUE(content_equal(a, b));
  // Two contents can be equal and still hash differently, so this hash cannot serve as a key where
  // equality is meant to ignore labels or locations.
  EXPECT_NE(value_hash(a), value_hash(b));
  Content c = text("hi");
  content_set_location(c, Location{42});
  EXPECT_TRUE(content_equal(a, c));
  EXPECT_NE(value_hash(a), value_hash(c));
  // A separately built text gives the same hash, so it depends on the content and not on the block
  // address.
  EXPECT_EQ(value_hash(a), value_hash(text("hi")));
  EXPECT_FALSE(content_equal(a, text("ho")));
  EXPECT_FALSE(content_equal(a, box(text("hi"))));
  SilentSink s;
  EXPECT_TRUE(values_equal(ScriptValue(a), ScriptValue(b), s));
}

TEST(ContentBlock, MarksAboveSixtyFourOverflow) {
  Content a = text("x");
  // Asking for a mark beyond the first 64 on content without marks is simply false.
  EXPECT_FALSE(content_has_mark(a, 200));
  // Returns marked content and leaves a as it was. Mark 70 lies past the first 64, and its
  // neighbour 69 must not be reported along with it.
  Content m = content_with_mark(a, 70);
  EXPECT_TRUE(content_has_mark(m, 70));
  EXPECT_FALSE(content_has_mark(m, 69));
  EXPECT_FALSE(content_has_mark(a, 70));
  EXPECT_NE(value_hash(a), value_hash(m));
}

TEST(ContentStructural, StyledEqualityAndFields) {
  // The two style lists set the same property and differ only in the value, 1 against 2.
  Styles p = styles_push_property(Styles(), make_property(testing::TestBox::record(), 1, Length{1, 0}));
  Styles q = styles_push_property(Styles(), make_property(testing::TestBox::record(), 1, Length{2, 0}));
  Content a = content_styled_with_list(text("a"), p);
  Content b = content_styled_with_list(text("a"), q);
  // Styles are treated like header data: equality looks past them, the hash does not.
  EXPECT_TRUE(content_equal(a, b));
  EXPECT_NE(value_hash(a), value_hash(b));
  // Only the first 16 characters are compared, up to the start of the styles field, so the printed
  // form of the styles is not fixed by this check.
  EXPECT_EQ(repr_script_value_text(ScriptValue(content_fields_with_label(a))).substr(0, 16), "(child: [a], sty");
  EXPECT_EQ(content_repr(a), "styled(child: [a], ..)");
  Content seq = sequence_from_contents({text("a"), text("b")});
  EXPECT_EQ(repr_script_value_text(ScriptValue(content_fields_with_label(seq))), "(children: ([a], [b]))");
  EXPECT_EQ(content_repr(seq), "sequence([a], [b])");
  EXPECT_EQ(content_debug(seq), "Sequence [TextElem { text: \"a\" }, TextElem { text: \"b\" }]");
}

// Calling the constructor directly keeps the given shape, unlike sequence_from_contents, which
// turns no items into the shared empty content and one item into that item itself.
TEST(ContentStructural, SequenceConstructNeverCollapses) {
  EngineContext engine;
  Arguments none_args;
  none_args.items.push_back(Argument{std::nullopt, ScriptValue(Array()), {}, {}});
  auto empty = SequencePayload::record().construct(engine, none_args);
  ASSERT_TRUE(empty);
  EXPECT_EQ(content_repr(*empty), "[]");
  // An empty sequence made this way prints like the empty content but owns a different block.
  EXPECT_NE(empty->block.get(), Content().block.get());
  Arguments one;
  one.items.push_back(Argument{std::nullopt, array_value({ScriptValue(text("a"))}), {}, {}});
  auto single = SequencePayload::record().construct(engine, one);
  ASSERT_TRUE(single);
  ASSERT_TRUE(content_sequence_children(*single));
  // One item still gives a sequence with one child.
  EXPECT_EQ(content_sequence_children(*single)->size(), 1u);
}

TEST(ContentBuild, SequenceBuilderRules) {
  Content e1 = sequence_from_contents({}), e2 = empty_content();
  // Building from nothing hands out the one shared empty block, so emptiness costs no allocation
  // per use.
  EXPECT_EQ(e1.block.get(), e2.block.get());
  EXPECT_EQ(content_repr(e1), "[]");
  Content l = content_labelled(text("a"), label_of("l"));
  l.span = Span::from_number(3, 9);
  Content one = sequence_from_contents({l});
  // A single item is returned as it is, with its label and span, because a wrapper around it would
  // hide both.
  EXPECT_EQ(one.block.get(), l.block.get());
  EXPECT_EQ(one.span, l.span);
  Content inner = sequence_from_contents({text("a"), text("b")});
  Content outer = sequence_from_contents({inner, text("c")});
  // The builder does not flatten: inner counts as one child, so the outer sequence has 2 children
  // and not 3. Splicing is left to the joins.
  EXPECT_EQ(content_sequence_children(outer)->size(), 2u);
  // Repeats one piece the given number of times as a real sequence.
  EXPECT_EQ(sequence_from_iter_d(text("x"), 3).ops, &sequence_ops());
  EXPECT_EQ(content_sequence_children(sequence_from_iter_d(text("x"), 3))->size(), 3u);
}

TEST(ContentBuild, JoinAbsorbsIntoSequences) {
  Content s = sequence_from_contents({text("a"), text("b")});
  // Keeps a second reference to the sequence, so a join that wrote into the shared block would
  // show up in the check two lines down.
  Content shared = s;
  EXPECT_EQ(content_repr(content_add(text("x"), s)), "sequence([x], [a], [b])");
  EXPECT_EQ(content_repr(shared), "sequence([a], [b])");
  EXPECT_EQ(content_repr(content_add(s, text("x"))), "sequence([a], [b], [x])");
  // Both operands are the same block here. The children of the right side must be read intact
  // while the left side grows, giving four children in order.
  EXPECT_EQ(content_repr(content_add(s, s)), "sequence([a], [b], [a], [b])");
  EXPECT_EQ(content_repr(content_add(text("a"), text("b"))), "sequence([a], [b])");
  // The empty content is itself a sequence and absorbs b, so the result is a one-child sequence
  // and not b alone.
  EXPECT_EQ(content_repr(content_add(empty_content(), text("b"))), "sequence([b])");
  EXPECT_EQ(content_repr(empty_content()), "[]");
  // Through the operators.
  SilentSink sink;
  auto joined = join_values(ScriptValue(text("a")), ScriptValue(text("b")), sink);
  ASSERT_TRUE(joined);
  EXPECT_EQ(content_repr(joined->as<Content>()), "sequence([a], [b])");
  // Multiplying repeats the content and yields one flat sequence.
  auto rep = mul_values(ScriptValue(text("a")), ScriptValue(2));
  ASSERT_TRUE(rep);
  EXPECT_EQ(content_repr(rep->as<Content>()), "sequence([a], [a])");
}

TEST(ContentBuild, StylingKeepsOneWrapper) {
  const ElementRecord& rec = testing::TestBox::record();
  Content plain = text("a");
  plain.span = Span::from_number(1, 3);
  // With no styles to apply, the content comes back in its own block without a wrapper.
  Content same = content_styled_with_list(plain, Styles());
  EXPECT_EQ(same.block.get(), plain.block.get());
  Styles q = styles_push_property(Styles(), make_property(rec, 1, Length{1, 0}));
  Content w = content_styled_with_list(plain, q);
  // The wrapper has no place in the source, so its span is detached, while the child inside keeps
  // the original one.
  EXPECT_TRUE(w.span.is_detached());
  EXPECT_EQ(content_as_styled(w)->child.span, plain.span);
  Content shared = w;
  Styles p = styles_push_property(Styles(), make_property(rec, 1, Length{2, 0}));
  // The existing wrapper takes in the new style instead of being wrapped again. The block is also
  // held by shared, so the change must go to a copy, which is why shared still has one entry.
  Content w2 = content_styled_with_list(w, p);
  EXPECT_EQ(styles_len(content_as_styled(w2)->styles), 2u);
  EXPECT_EQ(styles_len(content_as_styled(shared)->styles), 1u);
  // Newer styles go to the front: entry 0 holds the 2 from p, ahead of the 1 from q.
  EXPECT_EQ(styles_entries(content_as_styled(w2)->styles)[0].property()->value.get_as<Length>()->abs.v, 2);
  // Two properties in turn: the second comes first.
  Content t = content_styled_with_property(text("b"), make_property(rec, 1, Length{1, 0}));
  t = content_styled_with_property(std::move(t), make_property(rec, 1, Length{5, 0}));
  ASSERT_TRUE(content_as_styled(t));
  EXPECT_EQ(content_sequence_children(content_as_styled(t)->child), nullptr);
  EXPECT_EQ(styles_entries(content_as_styled(t)->styles)[0].property()->value.get_as<Length>()->abs.v, 5);
}

TEST(ContentBuild, PrependResetsPayloadHash) {
  const ElementRecord& rec = testing::TestBox::record();
  Content w = content_styled_with_list(text("a"), styles_push_property(Styles(), make_property(rec, 1, Length{1, 0})));
  // Fills the cache on purpose, so that the next step has an old hash to get rid of.
  u128 before = content_payload_hash(w);
  w = content_styled_with_list(std::move(w), styles_push_property(Styles(), make_property(rec, 1, Length{2, 0})));
  // Prepending changes the payload, and a hash kept from before would be wrong. This check must
  // come before the next one, since asking for the hash fills the cache again.
  EXPECT_EQ(content_block(w)->payload_hash.load(), 0u);
  EXPECT_NE(content_payload_hash(w), before);
}

TEST(ContentFields, ByNameWithMessages) {
  Content b = box(text("x"));
  // Separates a field that exists but has no value (size) from names box does not offer. The name
  // "secret" is answered just like the made-up "foo", and "label" is missing as long as none is
  // attached.
  struct Case {
    std::string name;
    std::string got_or_error, at_no_default;
    bool has;
  } cases[] = {
      {"body", "[x]", "[x]", true},
      {"size", "error: field \"size\" in box is not known at this point",
       "error: field \"size\" in box is not known at this point and no default was specified", false},
      {"secret", "error: box does not have field \"secret\"",
       "error: box does not have field \"secret\" and no default was specified", false},
      {"foo", "error: box does not have field \"foo\"",
       "error: box does not have field \"foo\" and no default was specified", false},
      {"label", "error: box does not have field \"label\"",
       "error: box does not have field \"label\" and no default was specified", false},
  };
  auto show = [](const std::expected<ScriptValue, Str>& r) {
    return r ? repr_script_value_text(*r) : "error: " + r.error().str();
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(content_field_or_error(b, c.name)), c.got_or_error) << c.name;
    EXPECT_EQ(show(content_field_at_default(b, c.name, std::nullopt)), c.at_no_default) << c.name;
    // A default replaces each kind of miss with 1 but never overrides a value that is there, so
    // the "body" row still gives [x].
    EXPECT_EQ(show(content_field_at_default(b, c.name, ScriptValue(1))), c.has ? c.got_or_error : "1");
    EXPECT_EQ(content_has_field(b, c.name), c.has) << c.name;
  }
  // A raw length of 127 prints as 1pt, so the number in Length is not in points.
  Content l = content_labelled(box(text("x"), Length{127, 0}), label_of("l"));
  EXPECT_TRUE(content_has_field(l, "label"));
  EXPECT_TRUE(content_has_field(l, "size"));
  EXPECT_EQ(show(content_field_or_error(l, "label")), "<l>");
  // The field dictionary lists the label last, whereas the repr of the same content omits it.
  EXPECT_EQ(repr_script_value_text(ScriptValue(content_fields_with_label(l))), "(body: [x], size: 1pt, label: <l>)");
  EXPECT_EQ(content_repr(l), "box(body: [x], size: 1pt)");
  // The messages are built directly here, because none of the lookups above ends in an internal
  // failure.
  EXPECT_EQ(content_field_missing_error(FieldLookupFailure::InternalFailure, l, "q"),
            "internal error when accessing field \"q\" in box \u2013 this is a bug");
  EXPECT_EQ(field_missing_on_type_error("length", "foo"), "length does not contain field \"foo\"");
  EXPECT_EQ(field_access_unsupported_error("integer"), "cannot access fields on type integer");
}

TEST(ContentFields, PlainTextAndQuery) {
  // Plain text is gathered in document order and reaches into the box body, not just the direct
  // children.
  Content tree = sequence_from_contents({text("Hello"), text(" "), box(text("world"))});
  EXPECT_EQ(content_plain_text(tree).str(), "Hello world");
  EXPECT_EQ(content_plain_text(empty_content()).str(), "");
  Content styled = content_styled_with_list(text("in"), styles_push_property(Styles(), make_property(testing::TestBox::record(), 1, Length{})));
  EXPECT_EQ(content_plain_text(styled).str(), "in");

  // Selectors in this test: an int n matches boxes whose body is text of length n.
  selector_hooks().matches = [](const ScriptValue& sel, const Content& c) {
    auto* b = content_try_as<testing::TestBox>(c);
    if (!b) return false;
    if (sel.is<NoneValue>()) return true;
    return content_plain_text(b->body).size() == std::size_t(sel.as<std::int64_t>());
  };
  Content outer = box(box(text("ab")));
  auto first = content_query_first(outer, ScriptValue::none());
  ASSERT_TRUE(first);
  // A node is tested before its descendants, so of the two nested boxes the outer one is found.
  EXPECT_EQ(first->block.get(), outer.block.get());
  Content seq = sequence_from_contents({text("a"), box(text("abc")), box(text("xyz"))});
  // Both boxes hold three characters, and the earlier one wins.
  auto m = content_query_first(seq, ScriptValue(3));
  ASSERT_TRUE(m);
  EXPECT_EQ(content_plain_text(*m).str(), "abc");
  EXPECT_FALSE(content_query_first(seq, ScriptValue(9)));
  selector_hooks().matches = nullptr;
}

TEST(ContentCast, ValueIntoContent) {
  testing::install_test_text();
  auto none = cast_content(ScriptValue::none());
  ASSERT_TRUE(none);
  // None turns into the shared empty content, not into an error.
  EXPECT_EQ(none->block.get(), empty_content().block.get());
  auto s = cast_content(ScriptValue("a"));
  ASSERT_TRUE(s);
  EXPECT_EQ(content_repr(*s), "[a]");
  Content c = text("z");
  auto same = cast_content(ScriptValue(c));
  // Content passes through without being rebuilt, so the block stays the same.
  EXPECT_EQ(same->block.get(), c.block.get());
  auto bad = cast_content(ScriptValue(3));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message.str(), "expected content, found integer");
}

}  // namespace
}  // namespace setmark
