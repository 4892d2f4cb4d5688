/*
 * Casts script values and reads them back, packing the text, the letter count and all four stored
 * bytes into one string, so that a single comparison checks all three; a failed cast yields its
 * message.
 */
#include "library/text/writing_script.hpp"

#include <gtest/gtest.h>

namespace setmark {
namespace {

std::string cast(ScriptValue v) {
  auto r = cast_writing_script(std::move(v));
  if (!r) return "error: " + r.error().message.str();
  return "[" + four_letter_code_as_str(*r).as<Str>().str() + "] " + std::to_string(r->count) + " [" +
         std::string(r->code.data(), 4) + "]";
}

TEST(WritingScript, CastAndReadBack) {
  const std::string kBad = "error: expected three or four letter script code (ISO 15924 or 'math')";
  // Codes are lowered, and a three-letter code is padded with a space while its count stays 3. The
  // value with \xC3\xA9 is four bytes long but has a letter outside ASCII, so it is refused.
  struct Case {
    ScriptValue value;
    std::string want;
  } cases[] = {
      {ScriptValue("Latn"), "[latn] 4 [latn]"},
      {ScriptValue("MATH"), "[math] 4 [math]"},
      {ScriptValue("Hira"), "[hira] 4 [hira]"},
      {ScriptValue("abc"), "[abc] 3 [abc ]"},
      {ScriptValue("12a"), "[12a] 3 [12a ]"},
      {ScriptValue(Symbol{Symbol::Form::Single, U'x', {}, nullptr}), kBad},
      {ScriptValue("ab"), kBad},
      {ScriptValue("abcde"), kBad},
      {ScriptValue("\xC3\xA9" "ab"), kBad},
      {ScriptValue(std::int64_t(1)), "error: expected string, found integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(cast(c.value), c.want);
}

}  // namespace
}  // namespace setmark
