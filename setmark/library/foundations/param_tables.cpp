/*
 * Builds parameter lists through small functions and finds them by an owner and name pair in two
 * constant tables, one for functions and one for elements. A lookup scans its table and calls the
 * builder of the matching row, so no list exists until it is asked for and the caller receives a
 * new one. Element lookups that find no row here go on to the element table's record. Return
 * descriptions come from a separate chain of conditions, so a function can have parameters here
 * without a return description, or the reverse. Absence is an empty optional throughout, never an
 * empty list.
 */
#include "library/foundations/param_tables.hpp"

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/element_row_values.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/param_desc.hpp"

namespace setmark {

namespace {

AcceptedInput any() { return AcceptedInput::any(); }
AcceptedInput one_of(std::initializer_list<AcceptedInput> parts) { return accepted_union(parts); }

AcceptedInput locatable() { return model_locatable_input(); }
// Takes what a locatable target takes, plus a str. The counter constructor and the counter-update
// element share it, so a key kind added here is accepted by both.
AcceptedInput counter_key() {
  return one_of({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Label), accepted_kind(ValueKind::Function), accepted_library_type(LibraryType::Location),
                 accepted_library_type(LibraryType::Selector)});
}

// A record's default is a plain function pointer, which cannot carry a value, so a default with a
// different value needs its own function. The first argument is the ratio part: 1.0 stands for
// 100%, with both length parts zero.
ScriptValue default_relative_100() { return relative_value(1.0, 0.0, 0.0); }
ScriptValue default_em_0_2() { return em_value(0.2); }
ScriptValue default_em_minus_0_5() { return em_value(-0.5); }
ScriptValue default_em_0_6() { return em_value(0.6); }
ScriptValue default_zero_pair() { return array_value({pt_value(0), pt_value(0)}); }

ParameterRecord self_of(ValueKind kind) { return param_self(kind); }
ParameterRecord self_of(LibraryType t) { return param_self(library_type_record(t)); }
// Required and positional. The lists that use it put it last, after their named or settable
// parameters.
ParameterRecord body_param() { return param_positional(accepted_kind(ValueKind::Content), "body", "The content."); }
// Has no default, so leaving it out is recorded as not given. The size in lr differs: it is
// settable and falls back to 100%.
ParameterRecord size_named() {
  return param_named(accepted_kind(ValueKind::Relative), "size", "The size of the brackets, relative to the height of the wrapped content.");
}

// Functions.
ParameterList delimited() { return {size_named(), body_param()}; }
ParameterList counter_self() { return {self_of(LibraryType::Counter)}; }
ParameterList state_self() { return {self_of(LibraryType::State)}; }
ParameterList location_self() { return {self_of(LibraryType::Location)}; }
ParameterList entry_self() { return {self_of(ValueKind::Content)}; }
ParameterList counter_at() {
  return {self_of(LibraryType::Counter), param_positional(locatable(), "selector", "The place at which the counter's value should be retrieved.")};
}
ParameterList state_at() {
  return {self_of(LibraryType::State), param_positional(locatable(), "selector", "The place at which the state's value should be retrieved.")};
}
// The receiver comes first, as in the other method lists. The new value is required, and a
// function is listed ahead of the general alternative because it computes the new state instead of
// being a plain replacement.
ParameterList state_update() {
  return {self_of(LibraryType::State),
          param_positional(one_of({accepted_kind(ValueKind::Function), any()}), "update", "A value to replace the state with, or a function to update it.")};
}
// The prefix is required even though it may be none: a caller without a prefix has to pass none in
// its place, otherwise the inner content would be taken for the prefix. The gap can be left out
// and is then 0.5em.
ParameterList entry_indented() {
  return {self_of(ValueKind::Content),
          param_positional(or_none(accepted_kind(ValueKind::Content)), "prefix", "The prefix is aligned with similar prefixes."),
          param_positional(accepted_kind(ValueKind::Content), "inner", "The formatted inner content of the entry."),
          param_named(accepted_kind(ValueKind::Length), "gap", "The gap between the prefix and the inner content.", default_em_half)};
}
// The initial value is positional but optional, so a state given just a key starts from none.
ParameterList state_construct() {
  return {param_positional(accepted_kind(ValueKind::Str), "key", "The key that identifies this state."),
          param_optional(any(), "init", "The initial value of the state.", default_none)};
}
ParameterList counter_update() {
  return {self_of(LibraryType::Counter),
          param_positional(one_of({accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Array), accepted_kind(ValueKind::Function)}), "update",
                           "The new value of the counter, or a function of its current value.")};
}
// Numbering is an optional positional parameter whose default, auto, is also a value that a caller
// may pass. The both flag is given by name and is false when left out.
ParameterList counter_display() {
  return {self_of(LibraryType::Counter),
          param_optional(or_auto(one_of({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Function)})), "numbering",
                         "A numbering pattern or a function.", default_auto),
          param_named(accepted_kind(ValueKind::Bool), "both", "If enabled, displays the current and final top-level count together.", default_false)};
}
ParameterList counter_construct() {
  return {param_positional(counter_key(), "key", "The key that identifies this counter.")};
}
ParameterList counter_step() {
  return {self_of(LibraryType::Counter), param_named(accepted_kind(ValueKind::Int), "level", "The depth at which to step the counter.", default_int_1)};
}
ParameterList function_with() {
  return {self_of(ValueKind::Function), param_variadic(any(), "arguments", "The arguments to apply to the function.")};
}
ParameterList function_where() {
  return {self_of(ValueKind::Function), param_variadic(any(), "fields", "The fields to filter for.")};
}
// Size, spacing and relative are given by name and have defaults, so the body is the one required
// argument. Spacing defaults to an array of two zero lengths because its input accepts arrays and
// not a single length. Relative accepts the two listed strings or auto.
ParameterList tiling_construct() {
  return {param_named(or_auto(accepted_kind(ValueKind::Array)), "size", "The bounding box of each cell of the tiling.", default_auto),
          param_named(accepted_kind(ValueKind::Array), "spacing", "The spacing between cells of the tiling.", default_zero_pair),
          param_named(or_auto(one_of({accepted_name("self", "Relative to the element itself."),
                                      accepted_name("parent", "Relative to the element's parent.")})),
                      "relative", "The box the tiling is relative to.", default_auto),
          body_param()};
}

// Elements.
ParameterRecord set_named(AcceptedInput in, std::string_view n, std::string_view docs, DefaultRoutine def) {
  // Leaves the positional flag at false, which makes the field settable by name and not by
  // position. A field that is also written by position, such as the angle of rotate, calls
  // param_settable directly with true.
  return param_settable(std::move(in), n, docs, def);
}
ParameterList prefix_info() { return {param_positional(accepted_library_type(LibraryType::Location), "key", "The location.")}; }
ParameterList state_update_elem() { return {param_positional(accepted_kind(ValueKind::Str), "key", "The state's key.")}; }
ParameterList counter_update_elem() { return {param_positional(counter_key(), "key", "The counter's key.")}; }
ParameterList body_only() { return {body_param()}; }
ParameterList cite_group() { return {param_positional(accepted_kind(ValueKind::Array), "children", "The citations.")}; }
ParameterList lr() {
  return {set_named(accepted_kind(ValueKind::Relative), "size", "The size of the brackets.", default_relative_100), body_param()};
}
// Both scripts share these fields and differ in the baseline default alone, passed in as a
// routine: 0.2em for sub and -0.5em for super. A change to another field here affects both
// elements.
ParameterList sub_super(DefaultRoutine baseline) {
  return {set_named(accepted_kind(ValueKind::Bool), "typographic", "Whether to prefer the dedicated glyphs of the font.", default_true),
          set_named(accepted_kind(ValueKind::Length), "baseline", "The baseline shift for synthesized glyphs.", baseline),
          set_named(accepted_kind(ValueKind::Length), "size", "The font size for synthesized glyphs.", default_em_0_6),
          body_param()};
}
ParameterList sub() { return sub_super(default_em_0_2); }
ParameterList super() { return sub_super(default_em_minus_0_5); }
AcceptedInput factor_input() { return or_auto(one_of({accepted_kind(ValueKind::Ratio), accepted_kind(ValueKind::Length)})); }
// The factor is flagged positional and therefore not named, while x and y are named. The factor is
// optional and the body required, although both are positional. All three factors accept a ratio,
// a length or auto and default to 100%.
ParameterList scale() {
  return {param_settable(factor_input(), "factor", "The scaling factor for both axes.", default_ratio_100, true),
          set_named(factor_input(), "x", "The horizontal scaling factor.", default_ratio_100),
          set_named(factor_input(), "y", "The vertical scaling factor.", default_ratio_100),
          set_named(accepted_library_type(LibraryType::Alignment), "origin", "The origin of the transformation.", default_center_horizon),
          set_named(accepted_kind(ValueKind::Bool), "reflow", "Whether the scaling impacts the layout.", default_false),
          body_param()};
}
ParameterList move() {
  return {set_named(accepted_kind(ValueKind::Relative), "dx", "The horizontal displacement of the content.", default_relative_0),
          set_named(accepted_kind(ValueKind::Relative), "dy", "The vertical displacement of the content.", default_relative_0),
          body_param()};
}
ParameterList rotate() {
  return {param_settable(accepted_kind(ValueKind::Angle), "angle", "The amount of rotation.", default_deg_0, true),
          set_named(accepted_library_type(LibraryType::Alignment), "origin", "The origin of the rotation.", default_center_horizon),
          set_named(accepted_kind(ValueKind::Bool), "reflow", "Whether the rotation impacts the layout.", default_false),
          body_param()};
}

// Holds a pointer to the builder instead of a finished list. With string views over literals
// beside it, the rows are constant data and need no construction of parameter records at startup.
struct Described {
  std::string_view owner;
  std::string_view name;
  ParameterList (*params)();
};

// Owner and name together form the key, because names repeat: "at", "final", "get" and "update"
// occur for both counter and state, with different receivers. Rows may share a builder where the
// lists are identical. Pairs have to stay unique, since a later duplicate would never be reached.
const Described kFunctionParams[] = {
    {"math", "abs", delimited},           {"math", "norm", delimited},
    {"math", "round", delimited},         {"symbol", "floor", delimited},
    {"symbol", "ceil", delimited},        {"type:counter", "at", counter_at},
    {"type:state", "update", state_update}, {"elem:outline.entry", "indented", entry_indented},
    {"elem:outline.entry", "inner", entry_self}, {"elem:outline.entry", "prefix", entry_self},
    {"elem:outline.entry", "body", entry_self},  {"elem:outline.entry", "page", entry_self},
    {"type:counter", "final", counter_self}, {"type:counter", "get", counter_self},
    {"type:state", "at", state_at},       {"type:state", "final", state_self},
    {"type:state", "get", state_self},    {"ctor", "state", state_construct},
    {"type:counter", "update", counter_update}, {"type:counter", "display", counter_display},
    {"ctor", "counter", counter_construct}, {"type:counter", "step", counter_step},
    {"type:location", "position", location_self}, {"type:location", "page-numbering", location_self},
    {"type:location", "page", location_self}, {"type:function", "with", function_with},
    {"type:function", "where", function_where}, {"ctor", "tiling", tiling_construct},
};

// Elements whose lists are written here; the others answer from their element tables.
const Described kElementParams[] = {
    {"none", "prefix-info", prefix_info}, {"none", "state-update", state_update_elem},
    {"math", "mid", body_only},           {"none", "cite-group", cite_group},
    {"math", "lr", lr},
    {"none", "counter-update", counter_update_elem}, {"elem:list", "item", body_only},
    {"global", "sub", sub},               {"global", "scale", scale},
    {"global", "super", super},           {"global", "move", move},
    {"global", "rotate", rotate},
};

std::optional<ParameterList> find_params(std::span<const Described> table, std::string_view owner,
                                         std::string_view n) {
  // Both strings must match exactly, and the first match ends the scan. For "type:state" and "at",
  // the earlier counter row has the right name but the wrong owner and is passed over, so the list
  // comes from state_at.
  for (const auto& d : table)
    if (d.owner == owner && d.name == n) return d.params();
  return std::nullopt;
}

}  // namespace

std::optional<ParameterList> function_params(std::string_view owner, std::string_view n) {
  return find_params(kFunctionParams, owner, n);
}
std::optional<ParameterList> listed_element_params(std::string_view owner, std::string_view n) {
  return find_params(kElementParams, owner, n);
}
// The lists written here take precedence over the element table, so a row added above replaces the
// table's list for the same element.
std::optional<ParameterList> element_params(std::string_view owner, std::string_view n) {
  // Tests whether a row was found, not whether its list has entries; an empty list would still
  // count as an answer.
  if (auto listed = listed_element_params(owner, n)) return listed;
  if (const ElementRecord* record = table_element_record(owner, n)) return record->params.get();
  return std::nullopt;
}

// Also the selector input of the at methods of counter and state, through locatable, so a change
// here alters what those methods are described as accepting.
AcceptedInput model_locatable_input() {
  return one_of({accepted_kind(ValueKind::Label), accepted_kind(ValueKind::Function), accepted_library_type(LibraryType::Location), accepted_library_type(LibraryType::Selector)});
}
// None is added before auto, so the alternatives end with none and then auto, the reverse of
// or_none around or_auto.
AcceptedInput model_supplement_input() {
  return or_auto(or_none(one_of({accepted_kind(ValueKind::Content), accepted_kind(ValueKind::Function)})));
}

// An empty result means that no description is held here, not that the function returns none. A
// return value that can be none says so through or_none.
std::optional<AcceptedInput> function_returns(std::string_view owner, std::string_view n) {
  // These three share one description: the value is a single int or an array of them.
  if (owner == "type:counter" && (n == "final" || n == "at" || n == "get"))
    return one_of({accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Array)});
  if (owner == "type:length" && n == "to-absolute") return accepted_kind(ValueKind::Length);
  // Among the methods of an outline entry, prefix alone is described; inner, body, page and
  // indented fall through to the empty result.
  if (owner == "elem:outline.entry" && n == "prefix") return or_none(accepted_kind(ValueKind::Content));
  if (owner == "ctor" && n == "state") return accepted_library_type(LibraryType::State);
  if (owner == "ctor" && n == "counter") return accepted_library_type(LibraryType::Counter);
  if (owner == "ctor" && n == "tiling") return accepted_kind(ValueKind::Tiling);
  if (owner == "ctor" && n == "type") return accepted_kind(ValueKind::Type);
  if (owner == "type:location" && n == "page-numbering")
    return or_none(one_of({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Function)}));
  return std::nullopt;
}

}  // namespace setmark
