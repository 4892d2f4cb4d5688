// The separator a figure caption shows between its number and body.
#include <gtest/gtest.h>

#include "library/foundations/content_cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/styles.hpp"
#include "library/model/show_defaults.hpp"
#include "element_args.hpp"

namespace setmark {
namespace {

using testing::kCallSpan;

// Each pair becomes an Argument of its own in the order given, and a repeated name is not merged.
// One dummy span stands for the call, the argument and the value.
Arguments named_args(std::initializer_list<std::pair<std::string_view, ScriptValue>> items) {
  Arguments args{kCallSpan, {}};
  for (const auto& [name, value] : items) {
    Argument a;
    a.name = Str(name);
    a.value = value;
    a.value_span = kCallSpan;
    a.span = kCallSpan;
    args.items.push_back(std::move(a));
  }
  return args;
}

// The values go through the text element's own set rule, as arguments of a real rule would. A
// refused argument fails the test and yields empty Styles, so the caller goes on without reading
// an empty result.
Styles text_set(std::initializer_list<std::pair<std::string_view, ScriptValue>> items) {
  EngineContext engine;
  Arguments args = named_args(items);
  auto styles = table_element_kind("global", "text")->record->set(engine, args);
  EXPECT_TRUE(styles.has_value());
  return styles ? *styles : Styles();
}

// Leaving the separator out differs from passing auto: nullopt leaves the field unset on the
// element, so a set rule can supply it, while auto is a set value that still defers to the
// language.
Content caption(std::optional<ScriptValue> separator = std::nullopt) {
  const TableElementKind* k = table_element_kind("elem:figure", "caption");
  Content body = content_makers().text(Str("body"));
  if (separator) return k->make({{"body", ScriptValue(body)}, {"separator", *separator}});
  return k->make({{"body", ScriptValue(body)}});
}

std::string separator_in(const Styles& styles, const Content& c = caption()) {
  StyleCascade chain = style_cascade_root(styles);
  return content_plain_text(caption_separator(c, chain)).str();
}

TEST(CaptionSeparator, ByLanguage) {
  struct Case {
    const char* lang;
    const char* separator;
  };
  // The code "fra" gets the default ": " and not the French form: the three-letter code is not
  // mapped to "fr".
  const Case cases[] = {
      {"en", ": "}, {"de", ": "}, {"ru", ". "}, {"zh", "\u2003"}, {"fr", ".\u00a0\u2013 "}, {"fra", ": "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(separator_in(text_set({{"lang", ScriptValue(Str(c.lang))}})), c.separator) << c.lang;
  EXPECT_EQ(separator_in(Styles()), ": ");
}

TEST(CaptionSeparator, RegionTakesNoPart) {
  EXPECT_EQ(separator_in(text_set({{"lang", ScriptValue(Str("fr"))}, {"region", ScriptValue(Str("CA"))}})),
            ".\u00a0\u2013 ");
}

TEST(CaptionSeparator, SetContentWinsOverLanguage) {
  Styles french = text_set({{"lang", ScriptValue(Str("fr"))}});
  Content dash = content_makers().text(Str(" - "));
  EXPECT_EQ(separator_in(french, caption(ScriptValue(dash))), " - ");
  // Auto falls back to the language.
  EXPECT_EQ(separator_in(french, caption(ScriptValue::auto_())), ".\u00a0\u2013 ");
  // A set rule on the caption's separator counts too.
  EngineContext engine;
  Arguments args = named_args({{"separator", ScriptValue(dash)}});
  auto set = table_element_kind("elem:figure", "caption")->record->set(engine, args);
  ASSERT_TRUE(set);
  Styles both = *set;
  // Both rules must sit in one list because separator_in builds its chain from a single Styles.
  // The language rule alone would give the French separator.
  extend_style_list(both, french);
  EXPECT_EQ(separator_in(both), " - ");
}

}  // namespace
}  // namespace setmark
