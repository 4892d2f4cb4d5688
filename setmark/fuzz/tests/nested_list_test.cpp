// Lists inside numbered lists, compiled and laid out: each item's printed number and text.
#include <gtest/gtest.h>

#include "fuzz/conservation_check.hpp"

namespace setmark::fuzz {
namespace {

struct NestedCase {
  const char* what;
  const char* markup;
  const char* text;  // the pages' text, runs joined by spaces
};

// Appends one line per error to *errors, which must not be null and is not cleared here. Without a
// document the text is empty, so a failed compile shows up in both of the caller's checks.
std::string laid_out_text(const char* markup, std::string* errors) {
  CompileResult r = compile_markup(markup);
  for (const auto& e : r.errors) *errors += std::string(e.message.view()) + "\n";
  return r.document ? document_plain_text(*r.document) : "";
}

TEST(NestedLists, NumbersAndTextOfEveryLevel) {
  // By default a nested list counts from 1 and the outer one then goes on, as in 1, 1, 2, 2 of the
  // first case. With full, the numbers of the enclosing items come first: item 2 holding a list
  // that starts at 3 prints 2.3., and the list inside that prints 2.3.1. A set rule for full
  // reaches the nested lists, while the argument on one list does not. An item that holds nothing
  // but a list prints its own number directly before the nested one, as in "2. 1. w00002".
  const NestedCase cases[] = {
      {"markup enum in enum", "+ w00001\n  + w00002\n  + w00003\n+ w00004\n",
       "1. w00001 1. w00002 2. w00003 2. w00004"},
      {"function enum in enum", "#enum[w00001][#enum[w00002]]", "1. w00001 2. 1. w00002"},
      {"enum in a bullet list", "- w00001\n  + w00002\n  + w00003\n", "• w00001 1. w00002 2. w00003"},
      {"bullet list in an enum", "+ w00001\n  - w00002\n+ w00003\n", "1. w00001 • w00002 2. w00003"},
      {"three levels", "+ w00001\n  + w00002\n    + w00003\n    + w00004\n",
       "1. w00001 1. w00002 1. w00003 2. w00004"},
      {"full numbering, two levels",
       "#set enum(full: true)\n+ w00001\n  + w00002\n  + w00003\n+ w00004\n  + w00005\n",
       "1. w00001 1.1. w00002 1.2. w00003 2. w00004 2.1. w00005"},
      {"full numbering, three levels, function form",
       "#enum(full: true, [w00001], [w00002 #enum(full: true, start: 3, [w00003 #enum(full: true)[w00004]])])",
       "1. w00001 2. w00002 2.3. w00003 2.3.1. w00004"},
      {"full is the list's own setting", "#enum(full: true, [w00001], [w00002 #enum[w00003]])",
       "1. w00001 2. w00002 1. w00003"},
      {"a pattern's deeper symbol for the nested level", "#set enum(numbering: \"1.a)\")\n+ w00001\n  + w00002\n  + w00003\n",
       "1) w00001 a) w00002 b) w00003"},
      {"full with a pattern", "#set enum(numbering: \"1.a)\", full: true)\n+ w00001\n  + w00002\n",
       "1) w00001 1.a) w00002"},
      {"a numbering function receives every number with full",
       "#set enum(full: true, numbering: (..n) => n.pos().map(str).join(\"-\"))\n+ w00001\n  + w00002\n    + w00003\n",
       "1 w00001 1-1 w00002 1-1-1 w00003"},
      {"a numbering function receives one number without full",
       "#set enum(numbering: (..n) => n.pos().map(str).join(\"-\"))\n+ w00001\n  + w00002\n", "1 w00001 1 w00002"},
  };
  for (const NestedCase& c : cases) {
    // Declared inside the loop because laid_out_text appends, so errors of one case would
    // otherwise be reported for the next.
    std::string errors;
    std::string text = laid_out_text(c.markup, &errors);
    EXPECT_EQ(errors, "") << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

}  // namespace
}  // namespace setmark::fuzz
