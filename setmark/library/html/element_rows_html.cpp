// The html elements.
#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/element_row_values.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/html/html_names.hpp"

namespace setmark {

namespace {

// A positional field that takes the first positional argument passing the test; others stay.
constexpr FieldRow with_find(FieldRow f, bool (*find)(const ScriptValue&)) {
  // The row is taken by value and handed back changed, which lets the wrapper be used inside the
  // constexpr tables below.
  f.find_positional = find;
  return f;
}

// The order of these rows is a contract: html_elem_new and html_elem_with_attr address the payload
// by position, with tag at 0, attrs at 1 and body at 2. Moving a row means changing those indices
// too.
constexpr FieldRow kHtmlElem[] = {
    field_required("tag", in_str, "The element's tag.", cast_html_tag_field),
    with_form(field_named("attrs", in_dictionary, default_empty_dictionary, "The element's HTML attributes.",
                          cast_html_attrs_field),
              kFormHtmlAttrs),
    with_find(field_positional("body", in_content_none, default_none,
                              "The contents of the HTML element.\n\nThe body can be arbitrary Setmark content."),
              value_is_content_like),
};
// Unlike the body of elem, this one is required and has no none default.
constexpr FieldRow kHtmlFrame[] = {
    field_required("body", in_content, "The content that shall be laid out."),
};

const ElementRow kHtmlRows[] = {
    {.owner = "html", .name = "elem", .fields = kHtmlElem, .debug_name = "HtmlElem",
     .docs = "An HTML element that can contain Setmark content."},
    {.owner = "html", .name = "frame", .fields = kHtmlFrame,
     .docs = "An element that lays out its content as an inline SVG."},
};

}  // namespace

// The span views a table with static storage, so it stays valid after the call.
std::span<const ElementRow> element_rows_html() { return kHtmlRows; }

}  // namespace setmark
