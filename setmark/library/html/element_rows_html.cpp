// The html elements.
#include "library/foundations/element_row_values.hpp"

namespace setmark {

namespace {

constexpr ElementFieldSpec kHtmlElem[] = {
    spec_required("tag", in_str, "The element's tag."),
    spec_named("attrs", in_dictionary, default_empty_dictionary, "The element's HTML attributes."),
    spec_positional("body", in_content_none, default_none,
                    "The contents of the HTML element.\n\nThe body can be arbitrary Setmark content."),
};
constexpr ElementFieldSpec kHtmlFrame[] = {
    spec_required("body", in_content, "The content that shall be laid out."),
};

const ElementSpec kHtmlSpecs[] = {
    {.owner = "html", .name = "elem", .fields = kHtmlElem, .debug_name = "HtmlElem"},
    {"html", "frame", kHtmlFrame},
};

}  // namespace

std::span<const ElementSpec> element_rows_html() { return kHtmlSpecs; }

}  // namespace setmark
