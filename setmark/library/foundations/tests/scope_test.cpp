// Scopes, the evaluator's scope stack, captured entries and modules.
#include "library/foundations/scope.hpp"

#include <gtest/gtest.h>

#include "library/foundations/function.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/type_desc.hpp"
#include "utils/fatal.hpp"

namespace setmark {
namespace {

// The entry must exist and hold an integer, since neither is checked here.
std::int64_t int_of(const ScopeEntry* e) { return e->value.as<std::int64_t>(); }

TEST(ScopeMap, RedefinitionKeepsThePlace) {
  Scope s;
  // Past the size at which the scope starts its hash index.
  for (int i = 0; i < 40; ++i) s.define(Str("n" + std::to_string(i)), i);
  // Defining a name again replaces its value in place, so the scope ends with 40 + 1 = 41 slots
  // and "n3" stays at index 3.
  s.define(Str("n3"), 300);
  // The category applies to entries defined from now on: "last" gets Math, while slot 0 keeps
  // None.
  s.category = ScopeCategory::Math;
  s.define(Str("last"), 1);
  ASSERT_EQ(s.size(), 41u);
  EXPECT_EQ(s.slots()[3].name.view(), "n3");
  EXPECT_EQ(int_of(s.get("n3")), 300);
  EXPECT_EQ(int_of(s.get("n39")), 39);
  EXPECT_EQ(s.get("n40"), nullptr);
  // Lookup is case-sensitive.
  EXPECT_EQ(s.get("N3"), nullptr);
  EXPECT_EQ(s.slots().back().entry.category, ScopeCategory::Math);
  EXPECT_EQ(s.slots()[0].entry.category, ScopeCategory::None);
  // A copy is independent of the original.
  Scope copy = s;
  copy.define(Str("n0"), -1);
  EXPECT_EQ(int_of(s.get("n0")), 0);
  EXPECT_EQ(int_of(copy.get("n0")), -1);
}

Scope library_global() {
  Scope g;
  g.define(Str("text"), 100);
  g.define(Str("pi"), 3);
  return g;
}

// Provides a scope stack over a small library. The stack is given pointers to the three members
// above it, so they are declared first: they are built before it and destroyed after it. Every
// name has its own number, which shows where a lookup ended up.
class ScopeStackTest : public ::testing::Test {
 protected:
  Scope global = library_global();
  Scope math = [] {
    Scope m;
    m.define(Str("alpha"), 7);
    return m;
  }();
  ScopeEntry std_entry = ScopeEntry::ordinary(ScriptValue(999));
  ScopeStack stack{LibraryScopes{&global, &math, &std_entry}};
};

TEST_F(ScopeStackTest, InnerBindingsShadowOuterOnes) {
  stack.top.define(Str("x"), 1);
  // Puts the current top scope aside and starts an empty one. Lookups go on outwards, so x is
  // still 1 until it is defined again here, and exit brings the old binding back.
  stack.enter();
  EXPECT_EQ(int_of(*stack.get("x")), 1);
  stack.top.define(Str("x"), 2);
  EXPECT_EQ(int_of(*stack.get("x")), 2);
  stack.exit();
  EXPECT_EQ(int_of(*stack.get("x")), 1);
  EXPECT_EQ(int_of(*stack.get("std")), 999);
}

TEST_F(ScopeStackTest, LibraryNamesAreConstants) {
  EXPECT_EQ(int_of(*stack.get("text")), 100);
  // For library names get_mut itself fails, with a message other than the one for an unknown name.
  auto m = stack.get_mut("text");
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message.view(), "cannot mutate a constant: text");
  auto s = stack.get_mut("std");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message.view(), "cannot mutate a constant: std");

  // A local binding of the same name is found first and can be changed.
  stack.top.define(Str("text"), 5);
  // The result wraps a pointer, so **local is the entry. Mutable access to its value is wrapped
  // the same way, which is why it takes two stars as well.
  auto local = stack.get_mut("text");
  ASSERT_TRUE(local);
  **scope_entry_value_mut(**local) = 6;
  EXPECT_EQ(int_of(*stack.get("text")), 6);
  // The name is now bound in the stack as well as in the library, whereas "pi" exists only in the
  // library.
  EXPECT_TRUE(stack.shadows_global("text"));
  EXPECT_FALSE(stack.shadows_global("pi"));
}

TEST_F(ScopeStackTest, UnknownNames) {
  struct Case {
    std::string name;
    std::string message;
    std::vector<std::string> hints;
  };
  // The subtraction hint appears only for names with a hyphen. It spells out the spaced form and
  // switches to the plural from two hyphens on.
  std::vector<Case> cases = {
      {"nope", "unknown variable: nope", {}},
      {"a-b", "unknown variable: a-b", {"if you meant to use subtraction, try adding spaces around the minus sign: `a - b`"}},
      {"a-b-c", "unknown variable: a-b-c",
       {"if you meant to use subtraction, try adding spaces around the minus signs: `a - b - c`"}},
  };
  for (const auto& c : cases) {
    auto read = stack.get(c.name);
    auto write = stack.get_mut(c.name);
    ASSERT_FALSE(read);
    ASSERT_FALSE(write);
    // Reading and writing an unknown name must give the same message and hints.
    for (const HintedMessage* m : {&read.error(), &write.error()}) {
      EXPECT_EQ(m->message.view(), c.message);
      std::vector<std::string> hints;
      for (const auto& h : m->hints) hints.push_back(h.str());
      EXPECT_EQ(hints, c.hints);
    }
  }
}

TEST_F(ScopeStackTest, MathLooksInTheMathScope) {
  // Math lookups consult the math scope in place of the global one, and plain lookups never see
  // math names.
  EXPECT_EQ(int_of(*stack.get_in_math("alpha")), 7);
  EXPECT_FALSE(stack.get("alpha"));
  // The name is missing in math but known globally, so the error adds a hint to use a hash.
  auto global_only = stack.get_in_math("pi");
  ASSERT_FALSE(global_only);
  ASSERT_EQ(global_only.error().hints.size(), 1u);
  EXPECT_EQ(global_only.error().hints[0].view(), "`pi` is not available directly in math, try adding a hash before it: `#pi`");
  EXPECT_EQ(int_of(*stack.get_in_math("std")), 999);
}

TEST(ScopeStackBare, WithoutLibrary) {
  // With no library attached, std is merely unknown rather than a constant.
  ScopeStack stack;
  EXPECT_FALSE(stack.get("std"));
  auto m = stack.get_mut("std");
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message.view(), "unknown variable: std");
  // Nothing was entered, so there is no scope to go back to, and the unbalanced exit throws.
  EXPECT_THROW(stack.exit(), FatalError);
}

TEST(ScopeCapture, CapturedEntriesAreReadOnly) {
  ScopeEntry e = ScopeEntry::ordinary(ScriptValue(1), Span::from_number(1, 4));
  e.deprecation = "old";
  struct Case {
    EntryKind kind;
    std::string message;
  };
  for (const auto& c : std::vector<Case>{
           {EntryKind::CapturedByFunction, "variables from outside the function are read-only and cannot be modified"},
           {EntryKind::CapturedByContext,
            "variables from outside the context expression are read-only and cannot be modified"}}) {
    // Capturing takes over the span and the deprecation note. The kind it sets makes the entry
    // read-only and selects the error message.
    ScopeEntry cap = scope_entry_capture(e, c.kind);
    EXPECT_EQ(cap.span, e.span);
    EXPECT_EQ(cap.deprecation, e.deprecation);
    auto r = scope_entry_value_mut(cap);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message.view(), c.message);
  }
  // Assignment through a closure's captured scope, as the evaluator sees it.
  ScopeStack inside;
  inside.top.insert(Str("count"), scope_entry_capture(e, EntryKind::CapturedByFunction));
  // Finding the entry succeeds even though it is captured; the refusal comes one step later, when
  // mutable access to its value is requested. Code that assigns has to check both results.
  auto entry = inside.get_mut("count");
  ASSERT_TRUE(entry);
  auto r = scope_entry_value_mut(**entry);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message.view(), "variables from outside the function are read-only and cannot be modified");
}

Scope counted_scope() {
  Scope s;
  s.define(Str("method"), 1);
  return s;
}
const NativeFunctionRecord kWithScope{.name = "f", .scope = &counted_scope};

TEST(ModuleValues, ImportScopes) {
  Scope s;
  s.define(Str("a"), 1);
  Module m = module_new("mine", s);
  EXPECT_EQ(m.name->view(), "mine");
  EXPECT_FALSE(module_new_unnamed(Scope()).name);
  const Scope* from_module = value_scope_for_import(ScriptValue(m));
  ASSERT_NE(from_module, nullptr);
  EXPECT_TRUE(from_module->contains("a"));

  // A with-function offers the inner function's scope.
  const Scope* from_with = value_scope_for_import(ScriptValue(function_with(native_function(kWithScope), {})));
  ASSERT_NE(from_with, nullptr);
  // Comparing addresses shows that the wrapper hands out the inner function's own scope, not a
  // copy with the same names.
  EXPECT_EQ(from_with, &kWithScope.scope.get());
  EXPECT_TRUE(from_with->contains("method"));
  // Closures and plain values offer no scope to import from, which is reported as null. Types do
  // have one.
  EXPECT_EQ(value_scope_for_import(ScriptValue(closure_into_function(Closure{}))), nullptr);
  EXPECT_EQ(value_scope_for_import(ScriptValue(3)), nullptr);
  EXPECT_NE(value_scope_for_import(type_value(ValueKind::Str)), nullptr);
}

TEST(ModuleValues, SharedModuleStaysUsableAfterDisplay) {
  Scope s;
  s.define(Str("a"), 1);
  Module m = module_new("m", s);
  // Both handles refer to the same module. Turning one into content consumes that handle and must
  // not empty the scope that the other still reads.
  Module other = m;
  (void)module_into_content(std::move(other));
  EXPECT_TRUE(module_scope(m).contains("a"));
}

int g_builds = 0;
// The local static runs its initialiser on the first call only, so later calls return the same
// pointer. The scope is never deleted, and references to it stay valid until the program ends.
const Scope* build_counted() {
  static const Scope* s = [] {
    ++g_builds;
    return new Scope(counted_scope());
  }();
  return s;
}
// The null pointer means that the type has no constructor. Error messages use the long name,
// "custom thing", not "thing".
const TypeRecord kCustomType{"thing", "custom thing", "Thing", "", {}, nullptr, &build_counted};

TEST(TypeDescriptors, ScopesAndConstructors) {
  const Scope& a = type_scope(kCustomType);
  const Scope& b = type_scope(kCustomType);
  EXPECT_EQ(&a, &b);
  // Two requests for the scope led to a single build.
  EXPECT_EQ(g_builds, 1);
  EXPECT_TRUE(a.contains("method"));

  auto no_ctor = type_constructor(kCustomType);
  ASSERT_FALSE(no_ctor);
  EXPECT_EQ(no_ctor.error().view(), "type custom thing does not have a constructor");
  for (auto [kind, name] : std::vector<std::pair<ValueKind, std::string>>{
           {ValueKind::Bool, "boolean"}, {ValueKind::Content, "content"}, {ValueKind::Function, "function"},
           {ValueKind::Module, "module"}, {ValueKind::Relative, "relative length"}}) {
    auto r = type_constructor(kind_type_record(kind));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().view(), "type " + name + " does not have a constructor");
  }
}

}  // namespace
}  // namespace setmark
