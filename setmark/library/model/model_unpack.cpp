/*
 * Names the element kinds that the model's casts work with and offers typed wrappers that test or
 * unpack content of those kinds. Each getter fixes an owner and name pair as template arguments of
 * `cached_element_kind`, and the unpack wrappers pass the resulting pointer on. The caption and
 * cite casts build on both: they keep a matching element and otherwise try to rebuild one from
 * unpacked fields.
 */
#include "library/model/model_unpack.hpp"

#include "library/foundations/element_table.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// Named arrays and not plain literals, because a string literal cannot be a template argument,
// while an array with static storage can.
constexpr char kTable[] = "elem:table", kList[] = "elem:list", kEnum[] = "elem:enum",
               kTerms[] = "elem:terms", kOutline[] = "elem:outline", kFigure[] = "elem:figure", kGlobal[] = "global";
constexpr char kCell[] = "cell", kHline[] = "hline", kVline[] = "vline", kItem[] = "item", kEntry[] = "entry",
               kCaption[] = "caption", kFootnote[] = "footnote", kCite[] = "cite";

}  // namespace

// The getters return a pointer and not a reference, since a kind may not exist yet; code that
// dereferences one has to check it first, as the casts below do.
const TableElementKind* list_item_kind() { return cached_element_kind<kList, kItem>(); }
const TableElementKind* enum_item_kind() { return cached_element_kind<kEnum, kItem>(); }
const TableElementKind* terms_item_kind() { return cached_element_kind<kTerms, kItem>(); }
const TableElementKind* footnote_kind() { return cached_element_kind<kGlobal, kFootnote>(); }
const TableElementKind* outline_entry_kind() { return cached_element_kind<kOutline, kEntry>(); }
const TableElementKind* cite_kind() { return cached_element_kind<kGlobal, kCite>(); }
const TableElementKind* caption_kind() { return cached_element_kind<kFigure, kCaption>(); }

KindTest content_try_into_table_cell(Content c) { return content_try_into(cached_element_kind<kTable, kCell>(), std::move(c)); }
KindTest content_try_into_table_horizontal_line(Content c) {
  return content_try_into(cached_element_kind<kTable, kHline>(), std::move(c));
}
KindTest content_try_into_table_vertical_line(Content c) {
  return content_try_into(cached_element_kind<kTable, kVline>(), std::move(c));
}


UnpackedFields content_unpack_list_item(Content c) { return content_unpack(list_item_kind(), std::move(c)); }
UnpackedFields content_unpack_enum_item(Content c) { return content_unpack(enum_item_kind(), std::move(c)); }
UnpackedFields content_unpack_terms_item(Content c) { return content_unpack(terms_item_kind(), std::move(c)); }
UnpackedFields content_unpack_footnote(Content c) { return content_unpack(footnote_kind(), std::move(c)); }
UnpackedFields content_unpack_outline_entry(Content c) { return content_unpack(outline_entry_kind(), std::move(c)); }
UnpackedFields content_unpack_cite(Content c) { return content_unpack(cite_kind(), std::move(c)); }
UnpackedFields caption_fields_from_content(Content c) { return content_unpack(caption_kind(), std::move(c)); }

// Three outcomes for accepted input: a caption is returned unchanged, content that unpacks into
// caption fields is rebuilt as a caption, and other content becomes the body of a new one.
CastResult<Content> cast_caption(ScriptValue value) {
  const TableElementKind* kind = caption_kind();
  invariant(kind != nullptr, "the caption element is not available");
  if (const Content* c = value.get_if<Content>(); c && kind->is(*c)) return *c;
  return cast_content_then(std::move(value), [&](Content body) -> CastResult<Content> {
    auto fields = caption_fields_from_content(std::move(body));
    if (fields) return kind->make(std::move(*fields));
    // On failure the unpacking hands the content back as its error value, so the body is recovered
    // from there after `body` has been moved away.
    return kind->make({{"body", ScriptValue(std::move(fields.error()))}});
  });
}

// Follows the same path as `cast_caption` up to the unpacking, but has no fallback: a citation
// cannot be made from arbitrary content, so content without cite fields is an error.
CastResult<Content> cast_cite(ScriptValue value) {
  const TableElementKind* kind = cite_kind();
  invariant(kind != nullptr, "the cite element is not available");
  if (const Content* c = value.get_if<Content>(); c && kind->is(*c)) return *c;
  return cast_content_then(std::move(value), [&](Content c) -> CastResult<Content> {
    auto fields = content_unpack_cite(std::move(c));
    if (!fields) return std::unexpected(HintedMessage{Str("expected citation"), {}});
    return kind->make(std::move(*fields));
  });
}

}  // namespace setmark
