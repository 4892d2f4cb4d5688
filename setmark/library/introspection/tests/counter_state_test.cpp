// Counter and state values and the scopes of the layout value types.
#include "library/introspection/counter_state.hpp"

#include <gtest/gtest.h>

#include "library/foundations/layout_values.hpp"
#include "library/layout/alignment_bindings.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {
namespace {

std::string names_of(LibraryType t) {
  std::string out;
  // Slots are joined in the order the scope yields them, so the comparisons below check the order
  // as well as the names.
  for (const auto& slot : type_scope(library_type_record(t)).slots()) out += (out.empty() ? "" : " ") + slot.name.str();
  return out;
}

TEST(TypeScopes, ListEachTypesMethodsInScopeOrder) {
  install_alignment_bindings();
  install_counter_state_bindings();
  EXPECT_EQ(names_of(LibraryType::Counter), "final update display at get step");
  EXPECT_EQ(names_of(LibraryType::State), "final update at get");
  EXPECT_EQ(names_of(LibraryType::Alignment), "start left center right end top horizon bottom axis inv");
  EXPECT_EQ(names_of(LibraryType::Direction), "ltr rtl ttb btt axis start end inv");
}

template <class T>
std::string outcome(const CastResult<T>& r) {
  // Puts success and the exact error message into one string, so a single comparison covers both.
  return r ? std::string("ok") : "error: " + r.error().message.str();
}

TEST(CounterCasts, StatesUpdatesAndKeys) {
  // A lone integer becomes a state of one level, hence the trailing comma in the printed array.
  EXPECT_EQ(repr_script_value_text(ScriptValue(*cast_counter_state(ScriptValue(3)))), "(3,)");
  Array two;
  two.push_back(ScriptValue(1));
  two.push_back(ScriptValue(2));
  EXPECT_EQ(repr_script_value_text(*cast_counter_update(ScriptValue(two))), "(1, 2)");
  // The integer -1 has an accepted type and fails on its range, while 1.5 on the next line is
  // refused for its type.
  EXPECT_EQ(outcome(cast_counter_state(ScriptValue(-1))), "error: number must be at least zero");
  EXPECT_EQ(outcome(cast_counter_state(ScriptValue(1.5))), "error: expected integer or array, found float");
  EXPECT_EQ(outcome(cast_counter_update(ScriptValue("a"))), "error: expected integer, array, or function, found string");
  // A string is accepted as a counter's key and comes back as a string; the quotes are added by
  // the repr.
  EXPECT_EQ(repr_script_value_text(*cast_counter_arg(ScriptValue("x"))), "\"x\"");
  EXPECT_EQ(outcome(cast_counter_arg(ScriptValue(1))),
            "error: expected string, label, function, location, or selector, found integer");
  // A counter wrapped as a value keeps its own type, so the state cast refuses it even though its
  // key is a string, as a state's is.
  EXPECT_EQ(outcome(cast_state(counter_into_value(Counter{ScriptValue("x")}))), "error: expected state, found counter");
  EXPECT_EQ(repr_script_value_text(state_into_value(State{Str("x"), ScriptValue(0)})), "state(\"x\", 0)");
}

}  // namespace
}  // namespace setmark
