// Kinds bound in no scope that carry the document's state: tags, the compilation target,
// state and counter updates and displays, the prefix information of outline entries.
#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/element_row_values.hpp"

namespace setmark {

namespace {

// The two strings must stay in step with `export_target_in`, which compares the field with "html"
// and takes anything else as paged.
AcceptedInput in_target() {
  return accepted_union({AcceptedInput::of_value(str_value_from_text("paged"), "The target that is used for paged, fully laid-out content."),
                         AcceptedInput::of_value(str_value_from_text("html"), "The target that is used for HTML export.")});
}
AcceptedInput in_location() { return AcceptedInput::of_type(library_type_record(LibraryType::Location)); }
AcceptedInput in_counter_key() {
  return accepted_union({in_str(), AcceptedInput::of_kind(ValueKind::Label), in_function(), in_location(),
                         AcceptedInput::of_type(library_type_record(LibraryType::Selector))});
}

// The debug form below reads this field as index 0, so its position matters.
constexpr FieldRow kTagFields[] = {field_internal("tag")};
// TagElem { tag: Start(heading) }, TagElem { tag: End }: the internal field is shown.
void debug_tag_element(const TableElementPayload& payload, std::string& out) {
  // The closing part is added even when the field is not set, so the braces stay balanced: the
  // result is then "TagElem { tag:", two spaces and "}".
  out += "TagElem { tag: ";
  if (const ScriptValue* tag = payload.find(0)) out += debug_format_script_value(*tag);
  out += " }";
}
// `export_target_in` reads this field by index 0 through the style chain, so a field placed before
// it would change what that function reads. With nothing set, the default gives "paged".
constexpr FieldRow kTargetFields[] = {
    with_form(field_named("target", in_target, default_str_paged, "The compilation target."), kFormExportTarget),
};
constexpr FieldRow kStateUpdateFields[] = {
    field_required("key", in_str, "The key that identifies the state."),
    with_form(field_internal("update"), kFormStateUpdate),
};
// The key accepts everything `in_counter_key` lists, whereas a state update takes only a str.
constexpr FieldRow kCounterUpdateFields[] = {
    with_form(field_required("key", in_counter_key, "The key that identifies the counter."), kFormCounterKey),
    with_form(field_internal("update"), kFormCounterUpdate),
};
constexpr FieldRow kCounterDisplayFields[] = {
    with_form(field_internal("counter"), kFormPlain),
    with_form(field_internal("numbering"), kFormNumbering),
    with_form(field_internal("both"), kFormPlain),
};
constexpr FieldRow kPrefixInfoFields[] = {
    field_required("key", in_location, "The location."),
    with_form(field_internal("level"), kFormPlain),
    with_form(field_internal("inset"), kFormPlain),
};

// Shared by the four rows that refuse a call; tag and target carry no such error.
constexpr std::string_view kNotManual = "cannot be constructed manually";

// Other code finds these rows by owner and name, so the strings are part of the contract. Renaming
// "target" would trip the invariant in `export_target_in`. Renaming "counter-update" would fail
// silently: `counts_itself` would get no kind and the first pass would leave counter updates out
// of its numbers.
const ElementRow kIntrospectionRows[] = {
    {.owner = "none", .name = "tag", .fields = kTagFields, .debug = debug_tag_element},
    {.owner = "none", .name = "target", .fields = kTargetFields, .debug_name = "TargetElem",
     .docs = "An element that only hosts the `target` style field, the compilation\n"
             "target that `target()` reads back."},
    // Built by the counter and state methods and by show rules; calling them is an error.
    {.owner = "none", .name = "state-update", .fields = kStateUpdateFields, .construct_error = kNotManual},
    {.owner = "none", .name = "counter-update", .fields = kCounterUpdateFields, .construct_error = kNotManual,
     .docs = "Executes an update of a counter."},
    {.owner = "none", .name = "counter-display", .fields = kCounterDisplayFields, .construct_error = kNotManual,
     .docs = "Executes a display of a counter."},
    {.owner = "none", .name = "prefix-info", .fields = kPrefixInfoFields, .debug_name = "PrefixInfo",
     .construct_error = kNotManual,
     .docs = "Helper type for introspection-based prefix alignment."},
};

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run.
std::span<const ElementRow> element_rows_introspection() { return kIntrospectionRows; }

}  // namespace setmark
