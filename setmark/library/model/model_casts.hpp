// Field casts of the document-model elements: the item casts of lists, numbered lists,
// term lists and footnotes, the children of tables, and the settings of the model
// elements that the accepted input alone does not check.
#pragma once
#include "library/model/model_unpack.hpp"
#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"
#include "library/layout/grid_casts.hpp"

namespace setmark {

// Items: an element of the item kind stays as it is (label and span kept); other values
// become the body (or the fields) of a new item.
CastResult<ScriptValue> cast_list_item(ScriptValue v);
CastResult<ScriptValue> cast_enum_item(ScriptValue v);   // or (number, body)
CastResult<ScriptValue> cast_terms_item(ScriptValue v);  // or (term, description)
CastResult<ScriptValue> cast_footnote(ScriptValue v);

// What the destination of a link and the sources of a bibliography accept.
AcceptedInput link_destination_input();      // str, dictionary, location, label
AcceptedInput bibliography_sources_input();  // str, bytes, array

// Settings.
CastResult<ScriptValue> cast_first_line_indent_field(ScriptValue v);     // a length, or (amount: length, all: bool)
CastResult<ScriptValue> cast_list_marker_field(ScriptValue v);           // content, array of content, function
CastResult<ScriptValue> cast_str_list_field(ScriptValue v);              // str or array of str, as an array
CastResult<ScriptValue> cast_bibliography_sources_field(ScriptValue v);  // str, bytes or an array of them
CastResult<ScriptValue> cast_link_destination_field(ScriptValue v);      // URL, position or label
CastResult<ScriptValue> cast_attribution_field(ScriptValue v);           // content, label or none
CastResult<ScriptValue> cast_caption_or_none_field(ScriptValue v);       // a caption or none
CastResult<ScriptValue> cast_figure_kind_field(ScriptValue v);           // auto, str or an element function

}  // namespace setmark
