// The html elements and the kinds that only the engine makes (bound in no scope).
#include "library/foundations/element_row_values.hpp"

namespace setmark {

namespace {

// A value alternative is matched by kind and equality, and no conversion is tried for it, so only
// a string equal to "paged" or "html" passes.
AcceptedInput in_target() {
  return accepted_union({AcceptedInput::of_value(str_value_from_text("paged"), "The export target is paged output."),
                         AcceptedInput::of_value(str_value_from_text("html"), "The export target is HTML.")});
}
AcceptedInput in_location() { return AcceptedInput::of_type(library_type_record(LibraryType::Location)); }
AcceptedInput in_counter_key() {
  return accepted_union({in_str(), AcceptedInput::of_kind(ValueKind::Label), in_function(), in_location(),
                         AcceptedInput::of_type(library_type_record(LibraryType::Selector))});
}

constexpr ElementFieldSpec kHtmlElem[] = {
    spec_required("tag", in_str, "The element's tag."),
    spec_named("attrs", in_dictionary, default_empty_dictionary, "The element's HTML attributes."),
    spec_positional("body", in_content_none, default_none,
                    "The contents of the HTML element.\n\nThe body can be arbitrary Setmark content."),
};
constexpr ElementFieldSpec kHtmlFrame[] = {
    spec_required("body", in_content, "The content that shall be laid out."),
};

// The one field is internal, so no argument can set it. It still takes part in equality and in the
// hash, which keeps two different tags apart.
constexpr ElementFieldSpec kTag[] = {spec_internal("tag")};
constexpr ElementFieldSpec kTarget[] = {
    spec_named("target", in_target, default_str_paged, "The compilation target."),
};
constexpr ElementFieldSpec kParLineMarker[] = {
    spec_internal("numbering"),
    spec_internal("number-align"),
    spec_internal("number-margin"),
    spec_internal("number-clearance"),
};
constexpr ElementFieldSpec kLayout[] = {
    spec_required("func", in_function,
                  "A function that is called with the size of the available space and returns content."),
};
// The key comes from the arguments, while `update` is left for the engine to fill. Two updates of
// one key differ by that field alone.
constexpr ElementFieldSpec kStateUpdate[] = {
    spec_required("key", in_str, "The state's key."),
    spec_internal("update"),
};
constexpr ElementFieldSpec kCounterUpdate[] = {
    spec_required("key", in_counter_key, "The counter's key."),
    spec_internal("update"),
};
constexpr ElementFieldSpec kCounterDisplay[] = {
    spec_internal("counter"),
    spec_internal("numbering"),
    spec_internal("both"),
};
constexpr ElementFieldSpec kCiteGroup[] = {
    spec_required("children", in_array, "The citations."),
};
constexpr ElementFieldSpec kPrefixInfo[] = {
    spec_required("key", in_location, "The location."),
    spec_internal("level"),
    spec_internal("inset"),
};
constexpr ElementFieldSpec kInline[] = {spec_internal("body")};

// Entries without designators rely on the member order owner, name, fields. The owner "none"
// matches no branch of install_element_table, so those kinds enter no scope there and are reached
// through table_element_kind("none", name). A `debug_name` replaces the name that
// debug_element_name would derive.
const ElementSpec kOtherSpecs[] = {
    {.owner = "html", .name = "elem", .fields = kHtmlElem, .debug_name = "HtmlElem"},
    {"html", "frame", kHtmlFrame},
    {"none", "tag", kTag},
    {"none", "target", kTarget},
    {.owner = "none", .name = "par-line-marker", .fields = kParLineMarker, .debug_name = "ParLineMarker"},
    {"none", "layout", kLayout},
    {"none", "state-update", kStateUpdate},
    {"none", "counter-update", kCounterUpdate},
    {"none", "counter-display", kCounterDisplay},
    {"none", "align-point", {}},
    {.owner = "none", .name = "cite-group", .fields = kCiteGroup, .debug_name = "CiteGroup"},
    {.owner = "none", .name = "prefix-info", .fields = kPrefixInfo, .debug_name = "PrefixInfo"},
    {.owner = "none", .name = "inline", .fields = kInline, .construct_error = "cannot be constructed manually"},
};

}  // namespace

// The view refers to an array of static storage. It has to, because find_element_row hands out
// pointers into it and the kind table keeps them for the rest of the run.
std::span<const ElementSpec> element_rows_other() { return kOtherSpecs; }

}  // namespace setmark
