/*
 * Reads element fields by name, words the failures, and walks content trees for plain text and
 * first matches. The element record turns a name into a numeric id, which is then read through the
 * ops table of the content; the label is kept on the content itself and is handled apart. The
 * value lookups share content_field_by_name and differ in how they answer a failure. The walk is a
 * pair of templates that call each other, one for content and one for field values, with a common
 * depth count.
 */
#include "library/foundations/content_fields.hpp"

#include <fmt/format.h>

#include "library/foundations/ops.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

bool selector_field_differs(const Content& c, const StyleCascade* chain, std::uint8_t id,
                            const ScriptValue& value) {
  std::optional<ScriptValue> own;
  // A label on the content wins. Without one, the label id goes on to the ops table like any other
  // id.
  if (id == kLabelFieldId)
    if (auto l = content_label(c)) own = ScriptValue(*l);
  if (!own) {
    // The chain is used only if the kind has field_in_cascade; otherwise the plain field is read,
    // and a kind with neither counts as having no such field.
    FieldResult r = chain && c.ops->field_in_cascade ? c.ops->field_in_cascade(content_payload(c), id, *chain)
                    : c.ops->field                   ? c.ops->field(content_payload(c), id)
                                                     : FieldResult(std::unexpected(FieldLookupFailure::NoSuchField));
    if (!r) return true;
    own = std::move(*r);
  }
  // Whatever the comparison reports goes into this local sink and is dropped on return.
  SilentSink sink;
  return !values_equal(*own, value, sink);
}

FieldResult content_field_by_name(const Content& c, std::string_view name) {
  // Answered before the element record is asked, so an unlabelled content fails here whatever
  // fields its element defines.
  if (name == "label") {
    if (auto l = content_label(c)) return ScriptValue(*l);
    return std::unexpected(FieldLookupFailure::NoSuchField);
  }
  const ElementRecord& rec = content_element_data(c);
  std::optional<std::uint8_t> id = rec.field_id ? rec.field_id(name) : std::nullopt;
  if (!id) return std::unexpected(FieldLookupFailure::NoSuchField);
  // The record may map another name to the label id. The label is then preferred, and the
  // element's own field is read only when there is none.
  if (*id == kLabelFieldId)
    if (auto l = content_label(c)) return ScriptValue(*l);
  return c.ops->field(content_payload(c), *id);
}

std::string content_field_missing_error(FieldLookupFailure f, const Content& c,
                                        std::string_view name) {
  std::string_view elem = content_element_data(c).name;
  std::string field = repr_str(name);
  switch (f) {
    case FieldLookupFailure::NoSuchField: return fmt::format("{} does not have field {}", elem, field);
    case FieldLookupFailure::NotYetKnown:
      return fmt::format("field {} in {} is not known at this point", field, elem);
    case FieldLookupFailure::InternalFailure:
      return fmt::format("internal error when accessing field {} in {} \u2013 this is a bug", field,
                         elem);
  }
  // Reached only for a value outside the three enumerators.
  return {};
}

std::string content_field_missing_no_default(FieldLookupFailure f, const Content& c,
                                             std::string_view name) {
  return content_field_missing_error(f, c, name) + " and no default was specified";
}

std::expected<ScriptValue, Str> content_field_or_error(const Content& c, std::string_view name) {
  auto r = content_field_by_name(c, name);
  if (r) return std::move(*r);
  return std::unexpected(Str(content_field_missing_error(r.error(), c, name)));
}

std::expected<ScriptValue, Str> content_field_at_default(const Content& c, std::string_view name,
                                                         std::optional<ScriptValue> dflt) {
  auto r = content_field_by_name(c, name);
  if (r) return std::move(*r);
  // The default replaces any failure of the lookup, including a field that is not yet known, and
  // the failure reason is then discarded.
  if (dflt) return std::move(*dflt);
  return std::unexpected(Str(content_field_missing_no_default(r.error(), c, name)));
}

// Asks has_field of the ops table, so no value is fetched. For the label id the label alone
// decides, with no second try through the ops table.
bool content_has_field(const Content& c, std::string_view name) {
  if (name == "label") return content_label(c).has_value();
  const ElementRecord& rec = content_element_data(c);
  std::optional<std::uint8_t> id = rec.field_id ? rec.field_id(name) : std::nullopt;
  if (!id) return false;
  if (*id == kLabelFieldId) return content_label(c).has_value();
  return c.ops->has_field(content_payload(c), *id);
}

Dictionary content_fields_with_label(const Content& c) {
  Dictionary d = c.ops->fields(content_payload(c));
  if (auto l = content_label(c)) d.insert(Str("label"), ScriptValue(*l));
  return d;
}

namespace {

// Declared ahead because visit_content calls it and is itself called from its body.
template <class F>
void visit_values(const ScriptValue& v, std::size_t depth, F&& on_content);

// Reports a content before its children, which gives pre-order. The children of any kind but
// sequences and styled wrappers are found through its field dictionary, in the order of that
// dictionary.
template <class F>
void visit_content(const Content& c, std::size_t depth, F&& on_content) {
  // The root has depth 0, so a node at depth 256 is still visited and one at 257 is skipped with
  // everything below it.
  if (depth > kMaxContentWalkDepth) return;
  on_content(c);
  // Structural kinds walk their children without building a dictionary.
  if (const auto* children = content_sequence_children(c)) {
    for (const auto& child : *children) visit_content(child, depth + 1, on_content);
    return;
  }
  if (const auto* styled = content_as_styled(c)) {
    visit_content(styled->child, depth + 1, on_content);
    return;
  }
  // These are the element's own fields without the label that content_fields_with_label adds.
  Dictionary fields = c.ops->fields(content_payload(c));
  for (const auto& e : fields) visit_values(e.value, depth + 1, on_content);
}

// Follows content and arrays only; a dictionary or any other value ends the walk on that branch.
template <class F>
void visit_values(const ScriptValue& v, std::size_t depth, F&& on_content) {
  if (depth > kMaxContentWalkDepth) return;
  if (const Content* c = v.get_if<Content>()) {
    // The depth is passed on unchanged because the value and the content it holds are one level.
    // For an element at depth 0, an array field is at 1 and a content inside that array at 2.
    visit_content(*c, depth, on_content);
  } else if (const Array* a = v.get_if<Array>()) {
    for (const auto& item : *a) visit_values(item, depth + 1, on_content);
  }
}

}  // namespace

// Appends to `out` without clearing it. Kinds whose plain_text pointer is null add nothing
// themselves, but their children are still walked.
void content_write_plain_text(const Content& c, std::string& out) {
  visit_content(c, 0, [&](const Content& x) {
    if (x.ops->plain_text) x.ops->plain_text(content_payload(x), out);
  });
}

Str content_plain_text(const Content& c) {
  std::string out;
  content_write_plain_text(c, out);
  return Str(out);
}

std::optional<Content> content_query_first(const Content& c, const ScriptValue& selector) {
  std::optional<Content> found;
  visit_content(c, 0, [&](const Content& x) {
    // The test of `found` keeps the first match. The walk has no early exit: later nodes are still
    // visited, but the selector is no longer tried on them.
    if (!found && selector_matches_content(selector, x)) found = x;
  });
  return found;
}

std::optional<Content> content_find_first(const Content& c, bool (*test)(const Content&)) {
  std::optional<Content> found;
  visit_content(c, 0, [&](const Content& x) {
    // Once a match is stored, `test` is not called again.
    if (!found && test(x)) found = x;
  });
  return found;
}

std::string field_missing_on_type_error(std::string_view type, std::string_view name) {
  return fmt::format("{} does not contain field \"{}\"", type, name);
}
std::string field_access_unsupported_error(std::string_view type) {
  return fmt::format("cannot access fields on type {}", type);
}

}  // namespace setmark
