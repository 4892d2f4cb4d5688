/*
 * Builds syntax trees by hand and checks the operations on them: turning nodes into errors,
 * sharing and copying records, handing out span numbers, and moving through a tree with cursors.
 * Hand-built leaves make lengths, offsets and numbers small enough to work out on paper. The last
 * test joins the parts: it parses a text, numbers the tree and finds each node again by its span.
 */
#include <gtest/gtest.h>

#include <functional>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;
using K = SyntaxKind;

namespace {

TEST(SyntaxNode, KindTables) {
  EXPECT_EQ(syntax_kind_name(K::End), "end of tokens");
  EXPECT_EQ(syntax_kind_name(K::DestructAssignment), "destructuring assignment expression");
  EXPECT_EQ(syntax_kind_debug_name(K::MathPrimes), "MathPrimes");
  // Pins the numeric value of the kind, so a change to the enum that shifts it fails here.
  EXPECT_EQ(int(K::DestructAssignment), 133);
  EXPECT_TRUE(is_keyword(K::Not));
  EXPECT_TRUE(is_keyword(K::As));
  EXPECT_FALSE(is_keyword(K::Code));
}

TEST(SyntaxNode, ExpectedAndUnexpectedMessages) {
  struct Case {
    K kind;
    const char* text;
    const char* what;  // nullptr: unexpected
    const char* message;
    const char* hint;  // nullptr: none
  };
  // The same leaf `let` gets a rename hint when an identifier was expected but none when an
  // expression was, because renaming helps only where a name may stand. A pattern counts as such a
  // place too.
  for (Case c : {
           Case{K::Let, "let", "identifier", "expected identifier, found keyword `let`",
                "keyword `let` is not allowed as an identifier; try `let_` instead"},
           Case{K::Let, "let", "expression", "expected expression, found keyword `let`", nullptr},
           Case{K::None, "none", "pattern", "expected pattern, found `none`",
                "keyword `none` is not allowed as an identifier; try `none_` instead"},
           Case{K::RightBrace, "}", nullptr, "unexpected closing brace", nullptr},
       }) {
    SyntaxNode n = leaf(c.kind, c.text);
    if (c.what)
      n.expected(c.what);
    else
      n.unexpected();
    ASSERT_TRUE(n.is_error());
    EXPECT_EQ(n.kind(), K::Error);
    EXPECT_EQ(n.text(), c.text);
    auto errs = n.errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message.view(), c.message);
    if (c.hint) {
      ASSERT_EQ(errs[0].hints.size(), 1u);
      EXPECT_EQ(errs[0].hints[0].view(), c.hint);
    } else {
      EXPECT_TRUE(errs[0].hints.empty());
    }
  }
}

TEST(SyntaxNode, FirstErrorStays) {
  SyntaxNode n = leaf(K::Ident, "x");
  n.convert_to_error("first");
  n.convert_to_error("second");
  // Later errors do not replace the first one, so the earliest cause is what gets reported.
  n.expected("identifier");
  EXPECT_EQ(n.errors()[0].message.view(), "first");
  EXPECT_THROW(n.convert_to_kind(K::Ident), FatalError);
  SyntaxNode plain = leaf(K::Ident, "y");
  // A hint needs an error to hang on; on a plain leaf the call changes nothing.
  plain.hint("ignored");
  EXPECT_FALSE(plain.is_error());
}

TEST(SyntaxNode, InnerNodeFacts) {
  SyntaxNode empty = SyntaxNode::inner(K::Markup, {});
  EXPECT_EQ(empty.len(), 0u);
  EXPECT_EQ(empty.descendants(), 1u);
  EXPECT_FALSE(empty.erroneous());

  SyntaxNode err = leaf(K::Ident, "bad");
  err.convert_to_error("deep error");
  err.hint("a hint");
  SyntaxNode l3 = SyntaxNode::inner(K::Args, {leaf(K::Space, " "), std::move(err)});
  SyntaxNode l2 = SyntaxNode::inner(K::FuncCall, {leaf(K::Ident, "f"), std::move(l3)});
  SyntaxNode l1 = SyntaxNode::inner(K::Markup, {leaf(K::Text, "a"), std::move(l2)});
  EXPECT_TRUE(l1.erroneous());
  // The count includes the node itself: three inner nodes and the leaves `a`, `f`, space and `bad`
  // make 7. The length is 1 + 1 + 1 + 3 = 6 bytes.
  EXPECT_EQ(l1.descendants(), 7u);
  EXPECT_EQ(l1.len(), 6u);
  EXPECT_EQ(l1.into_text().view(), "af bad");
  auto errs = l1.errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].message.view(), "deep error");
  EXPECT_EQ(errs[0].hints[0].view(), "a hint");

  SyntaxNode clean = SyntaxNode::inner(K::Markup, {leaf(K::Text, "x")});
  EXPECT_TRUE(clean.errors().empty());

  SyntaxNode tree = SyntaxNode::inner(K::Strong, {leaf(K::Star, "*"), leaf(K::Text, "x")});
  // Turning an inner node into an error flattens it: the children are gone, but their joined text
  // stays.
  tree.convert_to_error("unclosed");
  EXPECT_EQ(tree.text(), "*x");
  EXPECT_TRUE(tree.children().empty());
}

TEST(SyntaxNode, CopyOnWrite) {
  SyntaxNode a = SyntaxNode::inner(K::Markup, {leaf(K::Text, "x"), leaf(K::Space, " ")});
  SyntaxNode b = a;
  // A copy shares its record until one side is changed; the conversion below must then leave `a`
  // as it was.
  EXPECT_TRUE(a.shares_record_with(b));
  b.convert_to_kind(K::Code);
  EXPECT_EQ(a.kind(), K::Markup);
  EXPECT_EQ(b.kind(), K::Code);

  SyntaxNode e = leaf(K::Text, "t");
  e.convert_to_error("msg");
  SyntaxNode f = e;
  f.hint("only on f");
  EXPECT_TRUE(e.errors()[0].hints.empty());
  EXPECT_EQ(f.errors()[0].hints.size(), 1u);

  SyntaxNode s = a;
  s.set_span_all(Span::from_number(3, 100));
  EXPECT_EQ(a.span(), Span::detached());
  EXPECT_EQ(s.children()[1].span(), Span::from_number(3, 100));
}

TEST(SyntaxNode, Numbering) {
  SyntaxNode one = leaf(K::Text, "x");
  ASSERT_TRUE(one.numberize(1, 2, std::uint64_t(1) << 47));
  // A single node gets the middle of its range: (2 + 2^47) / 2 = 2^46 + 1.
  EXPECT_EQ(one.span().number(), (std::uint64_t(1) << 46) + 1);

  auto pair = [] { return SyntaxNode::inner(K::Markup, {leaf(K::Text, "a"), leaf(K::Text, "b")}); };
  SyntaxNode n = pair();
  // The range 2 to 14 has room for gaps. The numbers 3, 5 and 7 are the middles of [2, 4), [4, 6)
  // and [6, 8), so the upper half stays free, while upper() still reports the end of the whole
  // range.
  ASSERT_TRUE(n.numberize(1, 2, 14));
  EXPECT_EQ(n.span().number(), 3u);
  EXPECT_EQ(n.upper(), 14u);
  EXPECT_EQ(n.children()[0].span().number(), 5u);
  EXPECT_EQ(n.children()[1].span().number(), 7u);

  SyntaxNode tight = pair();
  // Four numbers for three nodes leave no room for gaps, so they are handed out one after another
  // from 2.
  ASSERT_TRUE(tight.numberize(1, 2, 6));
  EXPECT_EQ(tight.span().number(), 2u);
  EXPECT_EQ(tight.children()[0].span().number(), 3u);
  EXPECT_EQ(tight.children()[1].span().number(), 4u);

  SyntaxNode narrow = pair();
  // Three nodes do not fit into the two numbers 2 and 3, and an empty range cannot hold even one
  // leaf. Both are reported by the return value.
  EXPECT_FALSE(narrow.numberize(1, 2, 4));
  EXPECT_FALSE(leaf(K::Text, "x").numberize(1, 5, 5));
}

TEST(NodeCursor, SiblingsAndLeaves) {
  SyntaxNode err = leaf(K::Ident, "?");
  err.convert_to_error("bad");
  // Args( "(" a " " "," b ")" ) and a second inner node after it.
  SyntaxNode args = SyntaxNode::inner(
      K::Args, {leaf(K::LeftParen, "("), leaf(K::Ident, "a"), leaf(K::Space, " "), leaf(K::Comma, ","),
                leaf(K::Ident, "b"), leaf(K::RightParen, ")")});
  SyntaxNode other = SyntaxNode::inner(K::Code, {leaf(K::Space, " "), std::move(err), leaf(K::Ident, "z")});
  SyntaxNode root = SyntaxNode::inner(K::Markup, {std::move(args), std::move(other)});
  NodeCursor rc(root);
  auto kids = rc.children();
  ASSERT_EQ(kids.size(), 2u);
  auto a = kids[0].child(1);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->offset(), 1u);
  auto comma = a->next_sibling();
  ASSERT_TRUE(comma);
  EXPECT_EQ(comma->kind(), K::Comma);
  // Siblings skip the space, but its byte still counts: `(`, `a` and the space put the comma at 3.
  EXPECT_EQ(comma->offset(), 3u);
  auto close = kids[0].child(5);
  EXPECT_FALSE(close->next_sibling());
  EXPECT_EQ(comma->prev_sibling()->kind(), K::Ident);

  auto lm = kids[1].leftmost_leaf();
  ASSERT_TRUE(lm);
  EXPECT_EQ(lm->node().text(), "z");

  auto last = kids[0].rightmost_leaf();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->kind(), K::RightParen);
  auto next = last->next_leaf();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->node().text(), "z");
  // The first group is 6 bytes long, and the space and the error leaf add one each, giving 8. Leaf
  // steps pass over both in either direction.
  EXPECT_EQ(next->offset(), 8u);
  EXPECT_EQ(next->prev_leaf()->kind(), K::RightParen);
}

TEST(NodeCursor, FindSpan) {
  FileId id = 7;
  SyntaxNode root = parse_markup("Hello *world* #f(x)");
  // Numbering has to come first, since lookup by span needs a distinct number on each node.
  ASSERT_TRUE(root.numberize(id, Span::kFullStart, Span::kFullEnd));
  NodeCursor rc(root);
  // Find every leaf by its span and check the offsets agree with a walk.
  std::size_t offset = 0;
  std::function<void(const SyntaxNode&)> walk = [&](const SyntaxNode& n) {
    auto found = rc.find_span(n.span());
    ASSERT_TRUE(found);
    // Compares addresses, so the cursor must stand on this very node in the tree and not on an
    // equal copy.
    EXPECT_EQ(&found->node(), &n);
    EXPECT_EQ(found->offset(), offset);
    if (n.is_inner()) {
      for (const SyntaxNode& c : n.children()) walk(c);
    } else {
      offset += n.len();
    }
  };
  walk(root);
  EXPECT_FALSE(rc.find_span(Span::from_number(8, root.span().number())));
  EXPECT_FALSE(rc.find_span(Span::from_number(id, 1)));
}

}  // namespace
