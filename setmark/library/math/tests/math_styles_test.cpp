// The math style functions called from code: the equation fields their result sets on
// the body, read back through the equation's style getters, and their argument errors.
#include <gtest/gtest.h>

#include <optional>

#include "eval/tests/helpers.hpp"
#include "library/math/equation_settings.hpp"

namespace setmark::test {
namespace {

// The chain inside the styled result of a call.
struct Styled {
  // Content as the call returned it, with its styled wrappers still around it.
  Content result;
  std::vector<Styles> lists;
  std::vector<StyleCascade> links;
  // `links` starts with an empty cascade, so `back()` is valid even when the call returned content
  // without styles.
  const StyleCascade& inner() const { return links.back(); }
};

// Evaluates `code` in code mode and unpacks the styled wrappers of the result. It returns nullopt
// when evaluation fails or the value is not content, so each test checks the optional with
// ASSERT_TRUE before reading it.
std::optional<Styled> call(std::string_view code) {
  // One environment serves all calls, while the sink, engine context and scope are new each time,
  // so no binding carries over from one snippet to the next.
  static MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  Scope scope;
  auto r = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
  if (!r || !r->is<Content>()) return std::nullopt;
  Styled s{r->as<Content>(), {}, {}};
  for (Content c = s.result; const StyledPayload* p = content_as_styled(c); c = p->child) s.lists.insert(s.lists.begin(), p->styles);
  // Room for the empty cascade and one link per list keeps the links at one address while later
  // ones are added; moving the vector out keeps it too.
  s.links.reserve(s.lists.size() + 1);
  s.links.push_back(StyleCascade{});
  for (const Styles& l : s.lists) s.links.push_back(style_cascade_extend(s.links.back(), l));
  return std::optional<Styled>(std::move(s));
}

// The table covers each function's default for `cramped` and its override. The last row passes the
// argument twice, false from the spread and then true, and expects the later one to win.
TEST(MathStyles, SizeFunctionsSetTheSizeAndCramped) {
  struct Case {
    const char* code;
    MathSize size;
    bool cramped;
  } cases[] = {
      {"math.display[x]", MathSize::Display, false},
      {"math.inline[x]", MathSize::Text, false},
      {"math.script[x]", MathSize::Script, true},
      {"math.script([x], cramped: true)", MathSize::Script, true},
      {"math.sscript([x], cramped: false)", MathSize::ScriptScript, false},
      {"math.display(..arguments(cramped: false), [x], cramped: true)", MathSize::Display, true},
  };
  for (const Case& c : cases) {
    auto s = call(c.code);
    ASSERT_TRUE(s) << c.code;
    EXPECT_EQ(equation_size_style(s->inner()), c.size) << c.code;
    EXPECT_EQ(equation_cramped(s->inner()), c.cramped) << c.code;
    EXPECT_EQ(content_plain_text(s->result), "x") << c.code;
  }
  // display sets cramped explicitly: two properties on the body.
  auto d = call("math.display[x]");
  ASSERT_TRUE(d);
  // Counted over all lists, so the total does not depend on how the properties are spread over
  // wrappers.
  std::size_t properties = 0;
  for (const Styles& l : d->lists) properties += styles_entries(l).size();
  EXPECT_EQ(properties, 2u);
}

TEST(MathStyles, LetterStylesSetOneFieldAndTheInnermostWins) {
  auto bb = call("math.bb[x]");
  ASSERT_TRUE(bb);
  EXPECT_EQ(equation_variant_style(bb->inner()), MathVariant::Bb);
  auto nested = call("math.serif(math.bb[x])");
  ASSERT_TRUE(nested);
  EXPECT_EQ(equation_variant_style(nested->inner()), MathVariant::Bb);
  struct Case {
    const char* code;
    // nullopt means that the function leaves italic unset, as `math.bold` does; `math.upright`
    // sets an explicit false.
    std::optional<bool> italic;
    bool bold;
    MathVariant variant;
  } cases[] = {
      {"math.upright[x]", false, false, MathVariant::Serif},
      {"math.italic[x]", true, false, MathVariant::Serif},
      {"math.bold[x]", std::nullopt, true, MathVariant::Serif},
      {"math.sans[x]", std::nullopt, false, MathVariant::Sans},
      {"math.cal[x]", std::nullopt, false, MathVariant::Cal},
      {"math.frak[x]", std::nullopt, false, MathVariant::Frak},
      {"math.mono[x]", std::nullopt, false, MathVariant::Mono},
  };
  for (const Case& c : cases) {
    auto s = call(c.code);
    ASSERT_TRUE(s) << c.code;
    EXPECT_EQ(equation_italic_style(s->inner()), c.italic) << c.code;
    EXPECT_EQ(equation_bold_style(s->inner()), c.bold) << c.code;
    EXPECT_EQ(equation_variant_style(s->inner()), c.variant) << c.code;
  }
}

TEST(MathStyles, ArgumentErrors) {
  const CodeCase cases[] = {
      {"math.bold()", "error: missing argument: body"},
      {"math.upright([x], [y])", "error: unexpected argument"},
      {"math.italic([x], foo: 1)", "error: unexpected argument: foo"},
      {"math.script([x], cramped: 1)", "error: expected boolean, found integer"},
  };
  // The whole message is compared, so any change of wording fails here.
  for (const CodeCase& c : cases) EXPECT_EQ(eval_code(c.code), c.expected) << c.code;
  // Only one word is looked for, which leaves the rest of the message free.
  EXPECT_NE(eval_code("math.bold(body: [x])").find("positional"), std::string::npos);
}

}  // namespace
}  // namespace setmark::test
