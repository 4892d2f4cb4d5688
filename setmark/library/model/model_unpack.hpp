// The model's kinds of content as casts see them: list, enum and terms items, footnotes,
// outline entries, citations and captions (tested or unpacked), and table children.
#pragma once
#include "library/foundations/content_cast.hpp"

namespace setmark {

KindTest content_try_into_table_cell(Content c);
KindTest content_try_into_table_horizontal_line(Content c);
KindTest content_try_into_table_vertical_line(Content c);

UnpackedFields content_unpack_list_item(Content c);
UnpackedFields content_unpack_enum_item(Content c);
UnpackedFields content_unpack_terms_item(Content c);
UnpackedFields content_unpack_footnote(Content c);
UnpackedFields content_unpack_outline_entry(Content c);
UnpackedFields content_unpack_cite(Content c);
UnpackedFields caption_fields_from_content(Content c);

// A caption content as is; other content-like values become the body of a new caption.
CastResult<Content> cast_caption(ScriptValue value);
// A cite content as is (or rebuilt from a cite's fields); other content is "expected citation".
CastResult<Content> cast_cite(ScriptValue value);

// The kinds the casts above use (nothing before the element tables are built).
const TableElementKind* list_item_kind();
const TableElementKind* enum_item_kind();
const TableElementKind* terms_item_kind();
const TableElementKind* footnote_kind();
const TableElementKind* outline_entry_kind();
const TableElementKind* cite_kind();
const TableElementKind* caption_kind();

}  // namespace setmark
