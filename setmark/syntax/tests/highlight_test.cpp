/*
 * Parses short markup, code and math texts and checks the tag that syntax_highlight_tag gives to
 * nodes of the resulting trees. The lookup takes a NodeCursor, and the cases show that a tag
 * depends on where a node stands: a star is an operator in a product but has no tag as the marker
 * of strong text. leaf_tags flattens a tree into "text:tag" strings, which the tests compare as
 * whole lists or search for single entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;
using K = SyntaxKind;
using H = HighlightTag;

namespace {

// Tags of every leaf in order, as "text:tag" (tag "-" for none).
std::vector<std::string> leaf_tags(const SyntaxNode& root) {
  std::vector<std::string> out;
  // A std::function rather than auto, since the lambda calls itself by name. Trivia such as spaces
  // is dropped, so the expected lists hold no entries for it.
  std::function<void(const NodeCursor&)> walk = [&](const NodeCursor& c) {
    if (!c.node().is_inner()) {
      if (is_trivia(c.kind())) return;
      auto t = syntax_highlight_tag(c);
      out.push_back(std::string(c.node().text()) + ":" +
                    (t ? std::string(highlight_tag_scope(*t)) : std::string("-")));
      return;
    }
    for (const NodeCursor& k : c.children()) walk(k);
  };
  walk(NodeCursor(root));
  return out;
}

const std::string kFn = "entity.name.function.setmark";
const std::string kInterp = "meta.interpolation.setmark";

TEST(Highlight, Identifiers) {
  struct Case {
    std::string text;
    bool code;
    std::vector<std::string> tags;
  };
  // A hash takes the tag of the expression behind it: in `#f(x)` both `#` and `f` are
  // function-tagged, while in `#x.y()` the hash and `x` stay interpolation and `y` alone is the
  // function.
  const std::vector<Case> cases = {
      {"#f(x)", false, {"#:" + kFn, "f:" + kFn, "(:punctuation.setmark", "x:-", "):punctuation.setmark"}},
      {"#x", false, {"#:" + kInterp, "x:" + kInterp}},
      {"#x.y", false, {"#:" + kInterp, "x:" + kInterp, ".:punctuation.setmark", "y:" + kInterp}},
      {"#x.y()", false, {"#:" + kInterp, "x:" + kInterp, ".:punctuation.setmark", "y:" + kFn,
                         "(:punctuation.setmark", "):punctuation.setmark"}},
      {"let f(a) = a", true, {"let:keyword.setmark", "f:" + kFn, "(:punctuation.setmark", "a:-",
                              "):punctuation.setmark", "=:keyword.operator.setmark", "a:-"}},
      {"show heading: emph", true, {"show:keyword.setmark", "heading:" + kFn, "::punctuation.setmark",
                                    "emph:" + kFn}},
      {"x", true, {"x:-"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(leaf_tags(c.code ? parse_code(c.text) : parse_markup(c.text)), c.tags) << c.text;
}

TEST(Highlight, ContextualTags) {
  SyntaxNode root = parse_markup("*a* #(1 * 2) = H\n$a/b x_1 y'$ #");
  NodeCursor rc(root);
  std::vector<std::string> tags = leaf_tags(root);
  EXPECT_EQ(tags[0], "*:-");                            // star inside strong
  EXPECT_NE(std::find(tags.begin(), tags.end(), "*:keyword.operator.setmark"), tags.end());
  EXPECT_NE(std::find(tags.begin(), tags.end(), "=:-"), tags.end());      // heading marker
  EXPECT_NE(std::find(tags.begin(), tags.end(), "/:keyword.operator.math.setmark"), tags.end());
  EXPECT_NE(std::find(tags.begin(), tags.end(), "_:keyword.operator.math.setmark"), tags.end());
  // The hash ends the text, so an empty error leaf follows it. That leaf is the last entry, with
  // nothing before its colon, and the hash is the one before it.
  EXPECT_EQ(tags[tags.size() - 2], "#:-");  // a hash with nothing after it
  EXPECT_EQ(tags.back(), ":invalid.setmark");

  SyntaxNode term = parse_markup("/ Term: desc");
  NodeCursor tc(term);
  // The term item has two Markup children, the term and then its description, and just the first
  // is tagged.
  auto item = tc.children()[0];
  std::vector<std::optional<H>> markup_tags;
  for (const NodeCursor& k : item.children())
    if (k.kind() == K::Markup) markup_tags.push_back(syntax_highlight_tag(k));
  ASSERT_EQ(markup_tags.size(), 2u);
  EXPECT_EQ(markup_tags[0], H::ListTerm);
  EXPECT_EQ(markup_tags[1], std::nullopt);

  SyntaxNode math = parse_math("sin(x) + ab");
  auto mt = leaf_tags(math);
  EXPECT_EQ(mt[0], "sin:" + kFn);
  EXPECT_EQ(mt.back(), "ab:" + kInterp);

  SyntaxNode err = parse_code("#");
  EXPECT_EQ(syntax_highlight_tag(NodeCursor(err).children()[0]), H::Error);
}

}  // namespace
