// The elements `pdf.embed` and `math.root`: construction, fields, repr, equality, set
// rules and their errors, evaluated from a file so that paths resolve.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/pdf/element_embed.hpp"

namespace setmark::test {
namespace {

// "#repr(CODE)" in /main.smk beside /data.txt ("hello"): the repr, or the errors.
std::string eval_in_file(const std::string& code) {
  // A new environment for each case, because MemoryEnv keeps the sources it has made: a shared one
  // would go on serving the first /main.smk after add() replaced its text.
  MemoryEnv env;
  // Error columns in the cases count this wrapper. "#repr(" takes six columns, so CODE starts at
  // column 7, and the first argument after the ten characters of "pdf.embed(" or "math.root(" is
  // at 17. Changing the wrapper shifts every expected position.
  env.add("/main.smk", "#repr(" + code + ")");
  env.add("/data.txt", "hello");
  env.set_main("/main.smk");
  // Plain mode gives the text that repr produced, not the repr of that text, which would be quoted
  // once more. On failure the result holds the errors with their positions; warnings are dropped
  // here.
  return run_module(env, true).result;
}

class EmbedRootTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(EmbedRootTest, EvaluatesToTheExpectedReprOrError) {
  EXPECT_EQ(eval_in_file(GetParam().code), GetParam().expected) << GetParam().code;
}

// The reprs list a field only when it was given, and an explicit none counts as given. That is why
// `mime-type: none` makes an embed unequal to one without the argument, though neither names a
// type.
const CodeCase kEmbedRootCases[] = {
    {R"(pdf.embed("data.txt").fields())", R"((path: "data.txt", data: bytes(5)))"},
    {R"(pdf.embed("data.txt"))", R"(embed(path: "data.txt", data: bytes(5)))"},
    {R"(pdf.embed("data.txt", bytes((1, 2)), relationship: "data", description: none))",
     "embed(\n  path: \"data.txt\",\n  data: bytes(2),\n  relationship: \"data\",\n  description: none,\n)"},
    {R"(pdf.embed("missing.txt", bytes((1,))).data)", "bytes(1)"},
    {R"(pdf.embed("missing.txt"))", "error: 1:17: file not found (searched at /missing.txt)"},
    // Given bytes, the path is still resolved: one above the project's root fails there.
    {R"(pdf.embed("../outside.txt", bytes((1,))))",
     "error: 1:17: failed to load file (access denied) (hint: cannot read file outside of project root) (hint: you can adjust the project root with the --root argument)"},
    {R"(pdf.embed("sub/../../outside.txt"))",
     "error: 1:17: failed to load file (access denied) (hint: cannot read file outside of project root) (hint: you can adjust the project root with the --root argument)"},
    {R"(pdf.embed("data.txt", relationship: "x"))",
     R"(error: 1:43: expected "source", "data", "alternative", "supplement", or none)"},
    {R"(pdf.embed("data.txt", mime-type: 1))", "error: 1:40: expected string or none, found integer"},
    {R"(pdf.embed())", "error: 1:7: missing argument: path"},
    {R"(pdf.embed("data.txt").description)", R"(error: 1:29: field "description" in embed is not known at this point)"},
    {R"(pdf.embed("data.txt") == pdf.embed("data.txt", bytes("hello")))", "true"},
    {R"(pdf.embed("data.txt") == pdf.embed("data.txt", bytes("hellO")))", "false"},
    {R"(pdf.embed("data.txt", mime-type: none) == pdf.embed("data.txt"))", "false"},
    {R"(math.root([3]))", "error: 1:7: missing argument: radicand"},
    {R"(math.root([3], [x]).fields())", "(index: [3], radicand: [x])"},
    {R"(math.root(none, [x]))", "root(index: none, radicand: [x])"},
    {R"(math.root(radicand: [x]))", "error: 1:17: the argument `radicand` is positional (hint: try removing `radicand:`)"},
    {R"(math.root(2, [x]))", "error: 1:17: expected content, found integer"},
    {R"({ set math.root([2]); [1] })", "styled(child: [1], ..)"},
    {R"({ set pdf.embed(description: "d", relationship: none); [1] })", "styled(child: [1], ..)"},
    {R"({ set pdf.embed(relationship: 1); [1] })",
     R"(error: 1:37: expected "source", "data", "alternative", "supplement", or none, found integer)"},
};

// The test names end in the index of the case, so a case inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Elements, EmbedRootTest, ::testing::ValuesIn(kEmbedRootCases));

// The resolved path is kept beside the written one, with forward slashes; the debug text
// shows both.
TEST(EmbedPath, DerivedTextIsTheResolvedPathWithSlashes) {
  MemoryEnv env;
  // The script's own escape turns the two backslashes into one, so the path is a\b.txt, relative
  // to /sub.
  env.add("/sub/main.smk", R"(#pdf.embed("a\\b.txt", bytes((1,)), relationship: "supplement", mime-type: "text/plain"))");
  env.set_main("/sub/main.smk");
  DiagnosticSink sink;
  auto m = eval_main_module(env, sink);
  ASSERT_TRUE(m.has_value());
  Content c = m->record->content;
  // The module's content may be a sequence or the element alone; both end with c as the element.
  if (auto* kids = content_sequence_children(c); kids && !kids->empty()) c = kids->front();
  const EmbedElem* e = content_try_as<EmbedElem>(c);
  ASSERT_NE(e, nullptr) << content_repr(m->record->content);
  EXPECT_EQ(e->path.source.str(), "a\\b.txt");
  EXPECT_EQ(e->path.derived.str(), "sub/a/b.txt");
  // The outer Some tells that the argument was given, the inner one that it was not none; None
  // alone is an argument left out. The debug text escapes the backslash again.
  EXPECT_EQ(content_debug(c),
            "EmbedElem { path: Derived { source: \"a\\\\b.txt\", derived: \"sub/a/b.txt\" }, data: Bytes(1), "
            "relationship: Some(Some(Supplement)), mime_type: Some(Some(\"text/plain\")), description: None }");
  // A source counts on its first successful request only, so asking again for the main file leaves
  // this at 1.
  EXPECT_EQ(env.loads(), 1u);  // the main file only: given bytes are not read from disk
}

// A set rule's values reach the getters; the element's own value wins.
TEST(EmbedStyles, GettersReadTheOwnValueThenTheSetRule) {
  MemoryEnv env;
  env.add("/data.txt", "hello");
  env.add("/main.smk",
          "#set pdf.embed(description: \"d\", mime-type: \"a/b\", relationship: \"supplement\")\n"
          "#pdf.embed(\"data.txt\", mime-type: none)");
  env.set_main("/main.smk");
  DiagnosticSink sink;
  auto m = eval_main_module(env, sink);
  ASSERT_TRUE(m.has_value());
  const Content* c = &m->record->content;
  if (auto* kids = content_sequence_children(*c); kids && !kids->empty()) c = &kids->front();
  const StyledPayload* styled = content_as_styled(*c);
  ASSERT_NE(styled, nullptr) << content_repr(*c);
  Content child = styled->child;
  // The line break after the set rule may put a child before the embed, so the last one is taken.
  if (auto* kids = content_sequence_children(child)) child = kids->back();
  const EmbedElem* e = content_try_as<EmbedElem>(child);
  ASSERT_NE(e, nullptr) << content_repr(child);
  StyleCascade chain = style_cascade_root(styled->styles);
  EXPECT_EQ(embed_description(*e, chain), std::optional<Str>(Str("d")));
  // The element's explicit none hides the rule's "a/b"; falling back to the chain here would give
  // that text.
  EXPECT_EQ(embed_mime_type(*e, chain), std::nullopt);
  EXPECT_EQ(embed_relationship(*e, chain), std::optional(EmbedRelationship::Supplement));
  // With an empty chain the description is gone, which shows that "d" came from the rule and was
  // not stored in the element.
  EXPECT_EQ(embed_description(*e, StyleCascade{}), std::nullopt);
}

}  // namespace
}  // namespace setmark::test
