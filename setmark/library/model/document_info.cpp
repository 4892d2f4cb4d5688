/*
 * Copies the `document` properties that a style list sets into a DocumentInfo. A field is first
 * looked for among the list's own entries and only then read through a cascade rooted at that
 * list, so unset fields keep what earlier calls stored.
 */
#include "library/model/document_info.hpp"

#include "library/foundations/cascade.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark {

namespace {

// The ids follow the row order of kDocument in element_rows_model.cpp, so moving a row there means
// moving its id here.
enum DocumentField : std::uint8_t { kTitle = 0, kAuthor, kDescription, kKeywords, kDate };

std::optional<Str> plain_text_or_none(const ScriptValue& v) {
  if (const Content* c = v.get_if<Content>()) return content_plain_text(*c);
  if (const Str* s = v.get_if<Str>()) return *s;
  return std::nullopt;
}

// Array items that are not strings are skipped, and none gives an empty list.
std::vector<Str> str_list(const ScriptValue& v) {
  std::vector<Str> out;
  if (const Array* a = v.get_if<Array>()) {
    for (const ScriptValue& item : *a)
      if (const Str* s = item.get_if<Str>()) out.push_back(*s);
  } else if (const Str* s = v.get_if<Str>()) {
    out.push_back(*s);
  }
  return out;
}

}  // namespace

void document_info_from_styles(DocumentInfo& info, const Styles& list) {
  const TableElementKind& kind = layout_element_kind("global", "document");
  auto entries = styles_entries(list);
  // Needed because the cascade does not tell a set value from a default, which would overwrite
  // earlier data.
  auto sets = [&](std::uint8_t id) {
    for (const StyleEntry& e : entries)
      if (const StyleProperty* p = e.property(); p && p->element == kind.record && p->field == id) return true;
    return false;
  };
  StyleCascade chain = style_cascade_root(list);
  if (sets(kTitle)) info.title = plain_text_or_none(kind.in_chain(kTitle, chain));
  if (sets(kAuthor)) info.author = str_list(kind.in_chain(kAuthor, chain));
  if (sets(kDescription)) info.description = plain_text_or_none(kind.in_chain(kDescription, chain));
  if (sets(kKeywords)) info.keywords = str_list(kind.in_chain(kKeywords, chain));
  if (sets(kDate)) info.date = kind.in_chain(kDate, chain);
}

}  // namespace setmark
