// The standard library's assembly: the fixed order, categories, deprecations, the
// html feature, "sys" and "std", and the definition operations.
#include "library/library.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "library/foundations/def_scope.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/ops.hpp"
#include "library/text/text_case.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {
namespace {

// A do-nothing body for the dummy record below. These tests compare names, order and categories,
// so what a call returns matters only as a well-formed value.
Result<ScriptValue> dummy_call(EngineContext&, const CallContext&, Arguments&) { return ScriptValue(); }
const NativeFunctionRecord kDummyFunction{dummy_call, "dummy", "Dummy", "", {}, {}, {}, nullptr, false};
// Shares the name "dummy" with the function record above on purpose: the redefinition test defines
// both in one scope and checks which one is left.
const ElementRecord kDummyElement{"dummy", "Dummy", "", {}, nullptr, nullptr, nullptr, nullptr, {}, {}, 0};
ScriptValue dummy_value(const LibrarySettings&) { return ScriptValue(1); }
// The name "spliced" appears in none of the expected orders below, so a splice that landed
// directly in the global, math or calc scope would make the string comparison fail.
void dummy_splice(Scope& scope) { scope.define(Str("spliced"), ScriptValue(2)); }

// A registry with a definition for every slot.
void fill_all(LibraryRegistry& r) {
  // Walks the catalogue of slots itself, so a newly added slot gets a definition here without a
  // change to the tests, while the expected orders below still have to be extended by hand.
  for (const auto& slot : library_slots()) {
    // A fresh definition for each slot leaves the other members at their defaults; with one object
    // reused across turns, a function slot could still carry the type or element set for an
    // earlier slot.
    LibraryDefinition d;
    switch (slot.kind) {
      case LibraryEntryKind::Type: d.type = &kind_type_record(ValueKind::Int); break;
      case LibraryEntryKind::Element: d.element = &kDummyElement; break;
      case LibraryEntryKind::Function: d.function = &kDummyFunction; break;
      case LibraryEntryKind::Value: d.value = dummy_value; break;
      case LibraryEntryKind::Splice: d.define_into = dummy_splice; break;
    }
    // The target goes in along with the name because one name can occur in several scopes: `abs`
    // is in both math and calc, and `text` in both global and math.
    r.install(slot.target, slot.name, d);
  }
}

// Joins the slot names with single spaces in the order the scope lists them, so one string
// comparison checks presence, absence and order together. An empty scope gives an empty string.
std::string names(const Scope& s) {
  std::string out;
  for (const auto& slot : s.slots()) {
    if (!out.empty()) out += ' ';
    out += slot.name.view();
  }
  return out;
}

// The global scope's order, as the library documents it.
constexpr std::string_view kGlobalOrder =
    "bool int float str label bytes content array dictionary function arguments type module regex "
    "selector datetime decimal symbol duration version repr panic assert eval plugin calc sys "
    "document ref link outline heading figure footnote quote cite bibliography enum list parbreak par "
    "table terms emph strong numbering "
    "text linebreak smartquote sub super underline overline strike highlight smallcaps raw lower upper lorem "
    "length angle ratio relative fraction direction alignment page pagebreak v h box block stack grid "
    "columns colbreak place align pad repeat move scale rotate skew hide measure layout "
    "color gradient tiling stroke image line rect square ellipse circle polygon curve path pattern "
    "location counter state metadata here query locate "
    "read csv json toml yaml cbor xml emoji sym math pdf "
    "black gray silver white navy blue aqua teal eastern purple fuchsia maroon red orange yellow olive "
    "green lime luma oklab oklch rgb cmyk range ltr rtl ttb btt "
    "start left center right end top horizon bottom";

// Adjacent literals fuse into one string, so each piece but the last has to end in a space.
// Without it, "cases" and "root" would become "casesroot" and the comparison would fail on a
// correct scope.
constexpr std::string_view kMathOrder =
    "equation text lr mid attach stretch scripts limits accent underline overline underbrace overbrace "
    "underbracket overbracket underparen overparen undershell overshell cancel frac binom vec mat cases "
    "root class op primes abs norm round sqrt upright bold italic serif sans cal frak mono bb display "
    "inline script sscript spliced thin med thick quad wide";

// Follows the same joining rule as the orders above. The constants stand after all the functions,
// so a constant defined too early shows up as a changed string.
constexpr std::string_view kCalcOrder =
    "abs pow exp sqrt root sin cos tan asin acos atan atan2 sinh cosh tanh log ln fact perm binom gcd "
    "lcm floor ceil trunc fract round clamp min max even odd rem div-euclid rem-euclid quo norm "
    "inf pi tau e";

// Compares whole orders instead of single lookups, so an extra, missing or moved name in any of
// the three scopes is caught. The registry is filled first so that every slot has something to
// bind.
TEST(LibraryScope, GlobalMathAndCalcFollowTheFixedOrder) {
  LibraryRegistry r;
  fill_all(r);
  StandardLibrary lib = build_library_scope(LibrarySettings{}, r);
  EXPECT_EQ(names(lib.global_scope()), kGlobalOrder);
  EXPECT_EQ(names(lib.math_scope()), kMathOrder);
  // The entry is a pointer into `lib`, which therefore has to outlive each use of it. The null
  // check is an ASSERT because the lines after it dereference the pointer.
  const ScopeEntry* calc = lib.global_scope().get("calc");
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(names(module_scope(calc->value.as<Module>())), kCalcOrder);
  EXPECT_EQ(module_scope(calc->value.as<Module>()).duplicate_check, 0);
  EXPECT_EQ(lib.global_scope().duplicate_check, 1);
  EXPECT_EQ(lib.math_scope().duplicate_check, 1);
}

TEST(LibraryScope, HtmlFeatureAddsTargetAndHtml) {
  LibraryRegistry r;
  fill_all(r);
  // The default settings serve as the control: the same filled registry is used for both
  // libraries, so the two names can only come from the feature flag and not from what was
  // installed.
  StandardLibrary off = build_library_scope(LibrarySettings{}, r);
  EXPECT_FALSE(off.global_scope().contains("target"));
  EXPECT_FALSE(off.global_scope().contains("html"));
  StandardLibrary on = build_library_scope(LibrarySettings{kFeatureHtml, std::nullopt}, r);
  std::string order = names(on.global_scope());
  // Searching for three neighbouring names pins the place as well as the presence: `target` has to
  // stand between `plugin` and `calc`, and `html` between `pdf` and `black`.
  EXPECT_NE(order.find("plugin target calc"), std::string::npos);
  EXPECT_NE(order.find("math pdf html black"), std::string::npos);
  EXPECT_EQ(names(module_scope(on.global_scope().get("html")->value.as<Module>())), "elem frame");
}

TEST(LibraryScope, CategoriesSpansAndKinds) {
  LibraryRegistry r;
  fill_all(r);
  StandardLibrary lib = build_library_scope(LibrarySettings{}, r);
  // One sample or a few per category are enough here, since the order test already covers every
  // name. The name in each row doubles as the failure message.
  struct Row {
    std::string_view name;
    ScopeCategory category;
  };
  Row rows[] = {{"bool", ScopeCategory::Foundations}, {"calc", ScopeCategory::Foundations},
                {"sys", ScopeCategory::Foundations},  {"heading", ScopeCategory::Model},
                {"lower", ScopeCategory::Text},       {"page", ScopeCategory::Layout},
                {"path", ScopeCategory::Visualize},   {"locate", ScopeCategory::Introspection},
                {"xml", ScopeCategory::DataLoading},  {"sym", ScopeCategory::Symbols},
                {"math", ScopeCategory::None},        {"black", ScopeCategory::None},
                {"bottom", ScopeCategory::None}};
  // Everything the library defines is expected to have a detached span, as no source text stands
  // behind it, and to be of the ordinary entry kind.
  for (const auto& row : rows) {
    const ScopeEntry* e = lib.global_scope().get(row.name);
    ASSERT_NE(e, nullptr) << row.name;
    EXPECT_EQ(e->category, row.category) << row.name;
    EXPECT_TRUE(e->span.is_detached()) << row.name;
    EXPECT_EQ(e->kind, EntryKind::Ordinary) << row.name;
  }
  // The `math` entry itself has no category in the global scope, as the row above states, but each
  // entry inside the module has to carry Math. Calc is the other way round: its own entry is under
  // Foundations and its members have none.
  for (const auto& slot : lib.math_scope().slots()) EXPECT_EQ(slot.entry.category, ScopeCategory::Math);
  const ScopeEntry* calc = lib.global_scope().get("calc");
  for (const auto& slot : module_scope(calc->value.as<Module>()).slots())
    EXPECT_EQ(slot.entry.category, ScopeCategory::None);
}

TEST(LibraryScope, DeprecatedAliases) {
  StandardLibrary lib = standard_library_new();
  const ScopeEntry* pattern = lib.global_scope().get("pattern");
  const ScopeEntry* tiling = lib.global_scope().get("tiling");
  ASSERT_NE(pattern, nullptr);
  ASSERT_NE(tiling, nullptr);
  // Comparing record addresses shows that both names lead to one type, so `pattern` is an alias
  // and not a second type that happens to look the same. The deprecation belongs to the entry,
  // which is why `tiling` stays free of it.
  EXPECT_EQ(pattern->value.as<TypeRef>().record, tiling->value.as<TypeRef>().record);
  EXPECT_EQ(pattern->deprecation, std::optional<std::string_view>("the name `pattern` is deprecated, use `tiling` instead"));
  EXPECT_FALSE(tiling->deprecation);
  // The check on `path` uses a filled registry, so the message has to come from the library's
  // assembly: the dummy definitions installed here carry no deprecation text.
  LibraryRegistry r;
  fill_all(r);
  StandardLibrary all = build_library_scope(LibrarySettings{}, r);
  EXPECT_EQ(all.global_scope().get("path")->deprecation,
            std::optional<std::string_view>("the `path` function is deprecated, use `curve` instead"));
}

TEST(LibraryScope, SysModule) {
  StandardLibrary lib = standard_library_new();
  const ScopeEntry* sys = lib.global_scope().get("sys");
  ASSERT_NE(sys, nullptr);
  const Scope& s = module_scope(sys->value.as<Module>());
  EXPECT_EQ(names(s), "version inputs");
  SilentSink sink;
  // Compared as script values through values_equal, which takes a sink as its third argument. A
  // change of the library's version has to be made here too.
  EXPECT_TRUE(values_equal(s.get("version")->value, version_value({0, 13, 1}), sink));
  EXPECT_TRUE(s.get("inputs")->value.as<Dictionary>().empty());

  Dictionary inputs;
  inputs.insert(Str("mode"), ScriptValue("draft"));
  StandardLibrary with = build_library_scope(LibrarySettings{0, inputs});
  const Scope& ws = module_scope(with.global_scope().get("sys")->value.as<Module>());
  // Tests shared storage and not just equal contents: a library that copied the dictionary entry
  // by entry would hold the same "mode" key and still fail here.
  EXPECT_TRUE(ws.get("inputs")->value.as<Dictionary>().entries().shares_with(inputs.entries()));
}

TEST(LibraryScope, StdAndLookups) {
  StandardLibrary lib = standard_library_new();
  // The name `std` resolves only through the scope stack. Inside the global scope it would make
  // the module contain itself.
  EXPECT_FALSE(lib.global_scope().contains("std"));
  ScopeStack stack(lib.scopes());
  auto std_entry = stack.get("std");
  ASSERT_TRUE(std_entry);
  // The addresses are compared, so the module has to expose the very scope object of the library;
  // an equal copy would not pass.
  EXPECT_EQ(&module_scope((*std_entry)->value.as<Module>()), &lib.global_scope());
  auto upper = stack.get("upper");
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper.value()->value.as<Function>().record, &upper_record());
  // A name with a hyphen that is not defined reads like a subtraction without spaces, so the error
  // is expected to bring exactly one hint, with the operands set apart. The size is asserted
  // before the first hint is read.
  auto unknown = stack.get("a-b");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message.view(), "unknown variable: a-b");
  ASSERT_EQ(unknown.error().hints.size(), 1u);
  EXPECT_EQ(unknown.error().hints[0].view(),
            "if you meant to use subtraction, try adding spaces around the minus sign: `a - b`");
}

TEST(LibraryScope, ColoursAndCalcConstants) {
  StandardLibrary lib = standard_library_new();
  const Color& navy = lib.global_scope().get("navy")->value.as<Color>();
  // The space is checked before the components because the components only have a meaning within
  // it. The float comparisons allow a few units in the last place, so a literal rounded to six
  // digits still matches.
  EXPECT_EQ(navy.space, 3);
  EXPECT_FLOAT_EQ(navy.c[1], 0.121569f);
  EXPECT_FLOAT_EQ(navy.c[3], 1.0f);
  const Color& gray = lib.global_scope().get("gray")->value.as<Color>();
  EXPECT_EQ(gray.space, 0);
  EXPECT_FLOAT_EQ(gray.c[0], 0.6666666f);
  const Scope& calc = module_scope(lib.global_scope().get("calc")->value.as<Module>());
  EXPECT_DOUBLE_EQ(calc.get("pi")->value.as<double>(), 3.141592653589793);
  EXPECT_DOUBLE_EQ(calc.get("tau")->value.as<double>(), 6.283185307179586);
  // Infinity is tested with isinf and not with a near comparison, which keeps the intent plain; pi
  // and tau are compared as doubles at full precision.
  EXPECT_TRUE(std::isinf(calc.get("inf")->value.as<double>()));
}

TEST(LibraryScope, TypesWithoutConstructor) {
  // The message uses the type's long name, "boolean", while the global scope binds the same type
  // as "bool".
  auto r = type_constructor(kind_type_record(ValueKind::Bool));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().view(), "type boolean does not have a constructor");
}

TEST(DefinitionOps, RedefinitionKeepsThePlace) {
  Scope s = library_scope_new();
  // The category is set on the scope before anything is defined, and each definition takes it from
  // there: the entry for `int` below is expected to carry Layout without being told.
  s.category = ScopeCategory::Layout;
  scope_define_value(s, "x", 1);
  scope_define_type(s, kind_type_record(ValueKind::Int));
  // Defining `x` again replaces the value but keeps its slot, so the order stays "x int" and does
  // not become "int x".
  scope_define_value(s, "x", 2);
  EXPECT_EQ(names(s), "x int");
  EXPECT_EQ(s.get("x")->value.as<std::int64_t>(), 2);
  EXPECT_EQ(s.get("int")->category, ScopeCategory::Layout);
  scope_define_native_function(s, kDummyFunction);
  scope_define_element(s, kDummyElement);
  // Function and element were both defined as "dummy"; the later one has to win, and the form of
  // the stored function tells which of the two it is.
  EXPECT_EQ(s.get("dummy")->value.as<Function>().form, Function::Form::Element);
}

}  // namespace
}  // namespace setmark

#include "library/foundations/def_fields.hpp"

namespace setmark {
namespace {

TEST(FieldMaps, ExactMatchingAndInverse) {
  EXPECT_EQ(field_id_of<kHeadingFields>("hanging-indent"), std::optional<std::uint8_t>(7));
  // A prefix, a different case and a name that is no field of the heading all have to miss, so the
  // lookup cannot be a prefix match or ignore case.
  EXPECT_EQ(field_id_of<kHeadingFields>("hanging"), std::nullopt);
  EXPECT_EQ(field_id_of<kHeadingFields>("Body"), std::nullopt);
  EXPECT_EQ(field_id_of<kHeadingFields>("label"), std::nullopt);
  EXPECT_EQ(field_name_of<kListFields>(6), std::optional<std::string_view>("depth"));
  // Identifiers count from 0, so 6 is the last list field and 7 is the first one past the end; the
  // lookup has to answer nothing there instead of reading beyond the table.
  EXPECT_EQ(field_name_of<kListFields>(7), std::nullopt);
  EXPECT_EQ(field_id_of<kScaleFields>("factor"), std::nullopt);
  EXPECT_EQ(field_id_of<kScaleFields>("x"), std::optional<std::uint8_t>(0));
  // Goes from identifier to name and back for each field of the table, which fails if two fields
  // shared a name or the two directions disagreed.
  for (std::uint8_t i = 0; i < std::size(kRefFields); ++i)
    EXPECT_EQ(field_id_of<kRefFields>(*field_name_of<kRefFields>(i)), std::optional(i));
}

TEST(LibraryTypes, RecordsAndMissingParts) {
  StandardLibrary lib = standard_library_new();
  const ScopeEntry* counter = lib.global_scope().get("counter");
  ASSERT_NE(counter, nullptr);
  // Compared by address with the shared record, so the global entry has to refer to that one
  // record and not to a copy.
  EXPECT_EQ(counter->value.as<TypeRef>().record, &library_type_record(LibraryType::Counter));
  EXPECT_EQ(counter->category, ScopeCategory::Introspection);
  EXPECT_EQ(lib.global_scope().get("selector")->category, ScopeCategory::Foundations);
  EXPECT_EQ(lib.global_scope().get("alignment")->category, ScopeCategory::Layout);
  // The alignment type has no constructor; the counter's comes from its library.
  auto ctor = type_constructor(library_type_record(LibraryType::Alignment));
  ASSERT_FALSE(ctor);
  EXPECT_EQ(ctor.error().view(), "type alignment does not have a constructor");
  // The location type's scope holds its methods, from the introspection library.
  const Scope& location = type_scope(library_type_record(LibraryType::Location));
  for (const char* method : {"page", "position", "page-numbering"}) EXPECT_NE(location.get(method), nullptr) << method;
}

}  // namespace
}  // namespace setmark

#include "library/foundations/def_placeholder.hpp"

namespace setmark {
namespace {

TEST(LibraryPlaceholders, UnbuiltRecordsAreBoundAndFailClearly) {
  LibraryRegistry empty;
  StandardLibrary lib = build_library_scope(LibrarySettings{}, empty);
  for (const auto& slot : library_slots()) {
    if (slot.kind != LibraryEntryKind::Function && slot.kind != LibraryEntryKind::Element) continue;
    // The html slots are left out because the default settings do not turn that feature on, and
    // their names are then not bound at all.
    if (slot.html_only || slot.target == LibraryTarget::Html) continue;
    const Scope* scope = slot.target == LibraryTarget::Global ? &lib.global_scope()
                         : slot.target == LibraryTarget::Math ? &lib.math_scope()
                         : slot.target == LibraryTarget::Calc
                             ? &module_scope(lib.global_scope().get("calc")->value.as<Module>())
                             : &module_scope(lib.global_scope().get("pdf")->value.as<Module>());
    EXPECT_TRUE(scope->contains(slot.name)) << slot.name;
  }
  EngineContext engine;
  CallContext context;
  // The arguments carry a recognisable span, so the check further down can prove that the error
  // points at the call site.
  Arguments args{Span::from_number(3, 4), {}};
  auto heading = call_function(lib.global_scope().get("heading")->value.as<Function>(), engine, context, args);
  ASSERT_FALSE(heading);
  EXPECT_EQ(heading.error()[0].message.view(), "`heading` is not available yet: its library is not built");
  EXPECT_EQ(heading.error()[0].span, Span::from_number(3, 4));
  const auto& calc = module_scope(lib.global_scope().get("calc")->value.as<Module>());
  auto abs = call_function(calc.get("abs")->value.as<Function>(), engine, context, args);
  ASSERT_FALSE(abs);
  EXPECT_EQ(abs.error()[0].message.view(), "`abs` is not available yet: its library is not built");
  // The stand-in carries the catalogue's title; the math and calc abs are distinct.
  const auto* rec = static_cast<const NativeFunctionRecord*>(calc.get("abs")->value.as<Function>().record);
  EXPECT_EQ(rec->title, "Absolute");
  EXPECT_TRUE(is_placeholder(*rec));
  EXPECT_NE(lib.math_scope().get("abs")->value.as<Function>().record, rec);
  // The global and the math text are the same record.
  EXPECT_EQ(lib.math_scope().get("text")->value.as<Function>().record,
            lib.global_scope().get("text")->value.as<Function>().record);
  // An installed record wins over its stand-in.
  LibraryRegistry with;
  with.install(LibraryTarget::Global, "upper", LibraryDefinition{.function = &upper_record()});
  StandardLibrary real = build_library_scope(LibrarySettings{}, with);
  EXPECT_EQ(real.global_scope().get("upper")->value.as<Function>().record, &upper_record());
}

}  // namespace
}  // namespace setmark
