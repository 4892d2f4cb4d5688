/*
 * Makes alignments and directions usable from scripts: it builds a scope of named values and
 * methods for each type, installs the same names as global constants, and hooks up addition and
 * field access. The installer at the end registers all of this once. A method call passes through
 * one shared template that casts `self` to the C++ type, runs a small compute function and returns
 * its ScriptValue. The names and the values behind them are paired by index, so the name table,
 * the enum codes and the loop bounds must agree.
 */
#include "library/layout/alignment_bindings.hpp"

#include <mutex>
#include <utility>

#include "library/foundations/arg_extract.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/foundations_funcs.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

// --- Methods ------------------------------------------------------------------------

ParameterList self_params(const TypeRecord& type) {
  ParameterRecord p;
  // The accepted input is the type itself, so a method's declared `self` matches the cast that
  // `method` applies to it.
  p.input = AcceptedInput::of_type(type);
  p.name = "self";
  p.positional = true;
  p.required = true;
  return {p};
}
ParameterList alignment_self_params() { return self_params(library_type_record(LibraryType::Alignment)); }
ParameterList direction_self_params() { return self_params(library_type_record(LibraryType::Direction)); }

// A method of a value type: takes `self` with `Cast`, then computes.
template <auto Cast, auto Body>
Result<ScriptValue> method(EngineContext&, const CallContext&, Arguments& args) {
  // A missing or unsuitable `self` ends the call with the error from require_positional, so Body
  // receives only a value that has been cast.
  auto self = require_positional<Cast>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  return Body(*self);
}

ScriptValue inv_of(const Alignment& a) { return alignment_to_value(alignment_inv(a)); }
ScriptValue axis_of(const Alignment& a) {
  // An alignment with both parts set lies on no single axis and gives an empty ScriptValue. With
  // one part set, `left` gives "horizontal" and `top` gives "vertical"; one with neither part also
  // falls to "vertical".
  if (a.h && a.v) return ScriptValue();
  return ScriptValue(a.h ? "horizontal" : "vertical");
}
Alignment direction_start(Direction d) {
  switch (d) {
    case Direction::Ltr: return Alignment::horizontal(HAlign::Left);
    case Direction::Rtl: return Alignment::horizontal(HAlign::Right);
    case Direction::Ttb: return Alignment::vertical(VAlign::Top);
    case Direction::Btt: return Alignment::vertical(VAlign::Bottom);
  }
  // Reached only for a value outside the four enumerators; the result then has neither axis set.
  return {};
}
// Flipping the lowest bit swaps code 0 with 1 and 2 with 3. This relies on the enum giving
// opposite directions such neighbouring codes, so renumbering Direction would break both `inv` and
// `end`.
Direction direction_inv(Direction d) { return Direction(std::uint8_t(d) ^ 1u); }
ScriptValue dir_axis_of(const Direction& d) {
  return ScriptValue(d == Direction::Ltr || d == Direction::Rtl ? "horizontal" : "vertical");
}
ScriptValue dir_start_of(const Direction& d) { return alignment_to_value(direction_start(d)); }
// The end of a direction is the start of its inverse: for Ltr the inverse is Rtl, whose start is
// `right`. This keeps one table, in direction_start, for both methods.
ScriptValue dir_end_of(const Direction& d) { return alignment_to_value(direction_start(direction_inv(d))); }
ScriptValue dir_inv_of(const Direction& d) { return direction_to_value(direction_inv(d)); }

// Each pointer names one instance of `method`, so the six script methods share one call signature
// and differ only in the cast and the compute function.
constexpr auto align_inv = &method<&cast_alignment, &inv_of>;
constexpr auto align_axis = &method<&cast_alignment, &axis_of>;
constexpr auto dir_axis = &method<&cast_direction, &dir_axis_of>;
constexpr auto dir_start = &method<&cast_direction, &dir_start_of>;
constexpr auto dir_end = &method<&cast_direction, &dir_end_of>;
constexpr auto dir_inv = &method<&cast_direction, &dir_inv_of>;

// In these records `params` holds a function and not a finished list, so constructing a record
// does not itself look up a library type.
const NativeFunctionRecord kAlignInv{.call = align_inv, .name = "inv", .title = "Inverse",
                                     .docs = "The inverse alignment.", .params = &alignment_self_params};
const NativeFunctionRecord kAlignAxis{.call = align_axis, .name = "axis", .title = "Axis",
                                      .docs = "The axis this alignment belongs to.", .params = &alignment_self_params};
const NativeFunctionRecord kDirAxis{.call = dir_axis, .name = "axis", .title = "Axis",
                                    .docs = "The axis this direction belongs to.", .params = &direction_self_params};
const NativeFunctionRecord kDirStart{.call = dir_start, .name = "start", .title = "Start",
                                     .docs = "The start point of this direction, as an alignment.",
                                     .params = &direction_self_params};
const NativeFunctionRecord kDirEnd{.call = dir_end, .name = "end", .title = "End",
                                   .docs = "The end point of this direction, as an alignment.\n\n"
                                           "```example\n"
                                           "#ltr.end() \\\n"
                                           "#rtl.end() \\\n"
                                           "#ttb.end() \\\n"
                                           "#btt.end()\n"
                                           "```",
                                   .params = &direction_self_params};
const NativeFunctionRecord kDirInv{.call = dir_inv, .name = "inv", .title = "Inverse",
                                   .docs = "The inverse direction.", .params = &direction_self_params};

Alignment named_alignment(std::size_t i) {
  // Indices 0 to 4 are HAlign codes and 5 to 7 are VAlign codes shifted by 5. For example, 6
  // becomes VAlign(1), listed as "horizon" in kAlignmentNames.
  return i < 5 ? Alignment::horizontal(HAlign(i)) : Alignment::vertical(VAlign(i - 5));
}
// The order must follow named_alignment: five horizontal names in HAlign code order, then three
// vertical names in VAlign code order. A new name also means changing the split at 5, the loop
// bound in build_alignment_scope and the sequence length in the installer.
constexpr std::string_view kAlignmentNames[] = {"start", "left", "center", "right", "end", "top", "horizon", "bottom"};

Scope build_alignment_scope() {
  Scope s = library_scope_new();
  for (std::size_t i = 0; i < 8; ++i) scope_define_value(s, kAlignmentNames[i], alignment_to_value(named_alignment(i)));
  scope_define_native_function(s, kAlignAxis);
  scope_define_native_function(s, kAlignInv);
  return s;
}

Scope build_direction_scope() {
  Scope s = library_scope_new();
  // The codes 0 to 3 stand for the four directions; direction_name supplies the name, so there is
  // no second table to keep in step.
  for (std::size_t i = 0; i < 4; ++i) scope_define_value(s, direction_name(Direction(i)), direction_to_value(Direction(i)));
  scope_define_native_function(s, kDirAxis);
  scope_define_native_function(s, kDirStart);
  scope_define_native_function(s, kDirEnd);
  scope_define_native_function(s, kDirInv);
  return s;
}

ValueResult add_alignment_values(ScriptValue a, ScriptValue b) {
  auto x = cast_alignment(a);
  auto y = cast_alignment(b);
  // Both operands are cast before either is checked. When both fail, the error of the left one is
  // returned.
  if (!x || !y) return std::unexpected(x ? y.error() : x.error());
  // Two valid alignments can still fail to add; that error is passed on unchanged.
  auto sum = alignment_add(*x, *y);
  if (!sum) return std::unexpected(std::move(sum.error()));
  return alignment_to_value(*sum);
}

// The index is a template argument because the function receives only the library settings. Each
// constant therefore has a function of its own whose address can go into a LibraryDefinition.
template <std::size_t I>
ScriptValue alignment_constant(const LibrarySettings&) { return alignment_to_value(named_alignment(I)); }
template <std::size_t I>
ScriptValue direction_constant(const LibrarySettings&) { return direction_to_value(Direction(I)); }

// The fold over the comma operator installs the constants one after another, in index order.
template <std::size_t... I>
void install_alignment_constants(std::index_sequence<I...>) {
  (install_library_definition(LibraryTarget::Global, kAlignmentNames[I], LibraryDefinition{.value = &alignment_constant<I>}), ...);
}
template <std::size_t... I>
void install_direction_constants(std::index_sequence<I...>) {
  (install_library_definition(LibraryTarget::Global, direction_name(Direction(I)), LibraryDefinition{.value = &direction_constant<I>}), ...);
}

// The fixed fields of alignments ("x", "y").
std::optional<std::expected<ScriptValue, Str>> dynamic_value_field(const DynamicValue& d, std::string_view field) {
  ScriptValue v(d);
  // There are three outcomes: nullopt for a value that is not an alignment, an error for an
  // alignment asked for an unknown field, and a value otherwise. The type test comes first, which
  // is what allows the cast below to be dereferenced without a check.
  if (is_alignment_value(v)) {
    const Alignment al = *cast_alignment(v);
    // An axis that is not set is no error: `left` asked for "y" gives an empty ScriptValue, and
    // asked for "x" gives `left` again.
    if (field == "x") return al.h ? alignment_to_value(Alignment::horizontal(*al.h)) : ScriptValue();
    if (field == "y") return al.v ? alignment_to_value(Alignment::vertical(*al.v)) : ScriptValue();
    return std::unexpected(field_missing_error("alignment", field));
  }
  return std::nullopt;
}

}  // namespace

void install_alignment_bindings() {
  // Further calls do nothing, and a thread that calls during the first run waits until it has
  // finished. Without this the field accessor would be added again on a second call.
  static std::once_flag once;
  std::call_once(once, [] {
    set_library_type_parts(LibraryType::Alignment, &scope_once<&build_alignment_scope>, nullptr);
    set_library_type_parts(LibraryType::Direction, &scope_once<&build_direction_scope>, nullptr);
    // A hook that is already set stays in place.
    if (!value_hooks().alignment_add) value_hooks().alignment_add = &add_alignment_values;
    add_dynamic_field_access(&dynamic_value_field);
    install_alignment_constants(std::make_index_sequence<8>());
    install_direction_constants(std::make_index_sequence<4>());
  });
}

}  // namespace setmark
