// Elements described by data: one table of fields per catalogued element kind, from
// which one generic payload type builds the kind's constructor, set rule, field
// routines, parameter list, repr, equality and hash. A library whose element needs a
// payload of its own (embed, root, pagebreak, metadata) keeps its typed struct; every
// other catalogued element is a row group in one of the `element_rows_*.cpp` tables.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/element.hpp"
#include "library/foundations/function_record.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

// Turns an argument value into the field's stored value, or says why not. Without one,
// the field takes what its accepted input admits (with the usual conversions, such as
// a string to content), and any other value fails with the standard cast error.
using FieldCast = CastResult<ScriptValue> (*)(ScriptValue value);
// Combines a field's inner value with the folded value of everything further out.
using FieldFold = ScriptValue (*)(ScriptValue inner, ScriptValue outer);

// The text form of a field whose values are of a kind of their own (track sizes,
// per-cell settings, grid children, spacings): the element's debug text shows the value
// so, and the field's set-rule properties carry operations that print it so and hash it
// after the kind's own type word. The value still reads back as a script value.
struct FieldValueForm {
  void (*debug)(const ScriptValue& value, std::string& out) = nullptr;
  const PropertyValueOps& (*ops)() = nullptr;
};

template <void (*Debug)(const ScriptValue&, std::string&), std::uint64_t Word>
const PropertyValueOps& field_form_ops() {
  static const PropertyValueOps ops{
      property_value_ops<ScriptValue>().drop,
      sizeof(ScriptValue),
      alignof(ScriptValue),
      [](const void* v, std::string& out) { Debug(*static_cast<const ScriptValue*>(v), out); },
      property_value_ops<ScriptValue>().type_id,
      [](const void* v, Hasher128& h) {
        h.write_u64(Word);
        hash_script_value(*static_cast<const ScriptValue*>(v), h);
      },
      property_value_ops<ScriptValue>().clone_box,
  };
  return ops;
}
// One form per debug routine; `Word` is the type word of its property hash, distinct
// for every form.
template <void (*Debug)(const ScriptValue&, std::string&), std::uint64_t Word>
inline constexpr FieldValueForm kFieldValueForm{Debug, &field_form_ops<Debug, Word>};

// One field of an element, in field order (its place is its field id).
struct FieldRow {
  std::string_view name;
  FieldKind kind = FieldKind::Settable;
  bool positional = false;  // taken from positional arguments (else by name)
  bool variadic = false;    // takes every remaining positional argument, as an array
  bool required = false;    // construction fails without it
  AcceptedInput (*input)() = nullptr;      // what the parameter accepts (documentation and the default cast)
  ScriptValue (*default_value)() = nullptr;  // the value of an unset settable field
  FieldCast cast = nullptr;                 // a cast of its own, when the input alone does not say it
  std::string_view docs = {};
  bool parameter = true;  // false: a field that no argument sets (such as a list's depth)
  // A named field that, when no argument has its name, takes the first positional
  // argument passing this test (the size and fill of text).
  bool (*find_positional)(const ScriptValue& value) = nullptr;
  // Folded fields combine every set value of the chain (and the element's own, innermost)
  // over the default; without a fold the innermost value wins.
  FieldFold fold = nullptr;
  // An extra parameter that stands for fields (block's `spacing` for `above` and
  // `below`): taken first, its value goes to each of these fields that no argument of
  // its own gives; of several such parameters the first listed wins.
  std::span<const std::string_view> expands_to = {};
  // The value a read through the styles gives of the stored form (the text font list
  // keeps its coverage but reads back as names); without one, the stored value.
  ScriptValue (*shown)(ScriptValue stored) = nullptr;
  // Loads what the cast value names (an image's file) when the element is built or a
  // set rule runs, at the argument's span; the result is stored.
  Result<ScriptValue> (*load)(EngineContext& engine, ScriptValue value, Span span) = nullptr;
  // The field's text form, when its values have one of their own.
  const FieldValueForm* form = nullptr;
  // False for a field the engine derives from the others (a citation's language): it is
  // hashed but takes no part in equality, as synthesized fields do.
  bool compared = true;
  // False for an internal field that lives only in the styles (a numbered list's parent
  // numbers): its text form serves the style property, the element's debug text omits it.
  bool in_debug = true;
};

// The field row, left out of its element's debug text.
constexpr FieldRow style_only(FieldRow f) {
  f.in_debug = false;
  return f;
}

// The field row with its text form.
constexpr FieldRow with_form(FieldRow f, const FieldValueForm* form) {
  f.form = form;
  return f;
}

// The payload of every table-described element: the catalogue index of its kind and
// the fields it holds, sorted by field id. Unset settable fields are not stored.
struct TableElementPayload {
  std::uint16_t kind = 0;
  std::vector<std::pair<std::uint8_t, ScriptValue>> fields;

  const ScriptValue* find(std::uint8_t id) const;
  void set(std::uint8_t id, ScriptValue value);
};

// The documentation of one parameter of an element whose field table it shares with
// another (a circle's `width` in the ellipse's table).
struct ParamDocs {
  std::string_view name;
  std::string_view docs;
};

// One element kind: the catalogue's owner and name, and its fields.
struct ElementRow {
  std::string_view owner;
  std::string_view name;
  std::span<const FieldRow> fields;
  // Parameters that are not fields (taken and checked, then dropped), after the fields.
  std::span<const FieldRow> extra_params = {};
  // Non-empty: the parameter list shows the extra parameters before this field (pad's
  // shorthands before its body).
  std::string_view extras_before = {};
  // A styling function (text): the call applies the set rule's styles to its positional
  // `body` and builds no element; unset settable fields read as absent, not unknown.
  bool styling = false;
  // The representation and the own plain text, when the generic forms do not fit.
  std::string (*repr)(const TableElementPayload& payload) = nullptr;
  void (*plain_text)(const TableElementPayload& payload, std::string& out) = nullptr;
  // The debug type name ("ListItem"); empty: the name in camel case and "Elem".
  std::string_view debug_name = {};
  // Non-empty: calling the element fails with this message (document, par.line).
  std::string_view construct_error = {};
  // Runs after the arguments were taken and before missing required fields are
  // reported: may derive fields (link's body from its URL) or fail. `variadic_spans` are
  // the value spans of the items the variadic field took, in order.
  Result<void> (*finish_construct)(Arguments& args, TableElementPayload& payload,
                                   std::span<const Span> variadic_spans) = nullptr;
  // Fields every set rule sets after those its arguments give, each to the value of its
  // routine (v's attach: false).
  std::span<const std::pair<std::uint8_t, ScriptValue (*)()>> set_always = {};
  // Runs before the set rule and the construction take the arguments, with the engine:
  // may warn (text's unknown font families); the arguments stay as they are.
  void (*check_arguments)(EngineContext& engine, const Arguments& args) = nullptr;
  // The debug text, when the struct form of the fields does not fit (text).
  void (*debug)(const TableElementPayload& payload, std::string& out) = nullptr;
  // The element's documentation text and its search keywords, as its record carries them,
  // and the parameters' own texts where they differ from the shared field table's.
  std::string_view docs = {};
  std::span<const std::string_view> keywords = {};
  std::span<const ParamDocs> param_docs = {};
};

// The row tables, one per library group (an element nested in another element's scope
// lives in its owner's group). Each library adds its group from its install routine,
// before the first lookup; `find_element_row` searches them all.
using ElementRowTable = std::span<const ElementRow> (*)();
void register_element_rows(ElementRowTable table);

// A native function of an element's scope (owner "elem:image", `decode`), bound there in
// place of the catalogue's stand-in, with the deprecation its scope entry carries.
// Registered from a library's install routine, before the first scope is built.
void register_element_scope_function(std::string_view owner, const NativeFunctionRecord& record,
                                     std::optional<std::string_view> deprecation = std::nullopt);

// The rows of a catalogued element, or nothing.
const ElementRow* find_element_row(std::string_view owner, std::string_view name);

// The record of a table-described element (built once), or nothing when the element
// has no rows.
const ElementRecord* table_element_record(std::string_view owner, std::string_view name);

// A table-described kind as C++ code uses it: make elements, read their fields.
struct TableElementKind {
  std::uint16_t index = 0;  // in the element catalogue
  const ElementRow* row = nullptr;
  const ElementRecord* record = nullptr;
  const ElementOps* ops = nullptr;

  // The field id of a name, or nothing.
  std::optional<std::uint8_t> field(std::string_view name) const;
  // A new element holding the given fields (values stored as they are, no casts);
  // an unknown field name is a broken invariant.
  Content make(std::initializer_list<std::pair<std::string_view, ScriptValue>> fields) const;
  Content make(TableElementPayload payload) const;
  // Whether the content is of this kind, and its payload when it is.
  bool is(const Content& c) const;
  const TableElementPayload* payload(const Content& c) const;
  // A stored field of an element of this kind, by name; nothing when unset or not of
  // this kind.
  const ScriptValue* get(const Content& c, std::string_view name) const;
  // A settable or internal field's value in a style chain (folded where the field
  // folds), else its default; for library code such as the show rules and layout.
  ScriptValue in_chain(std::uint8_t id, const StyleCascade& chain) const;
};

// The kind of a catalogued element with rows, or nothing.
const TableElementKind* table_element_kind(std::string_view owner, std::string_view name);
// The kind of any table-described content, or nothing.
const TableElementKind* table_element_kind_of(const Content& c);

// The stored value of a field as the field's cast makes it (the default cast without
// one). Exposed for tests and for row tables that compose casts.
CastResult<ScriptValue> cast_table_field(const FieldRow& field, ScriptValue value);
// Every argument of the field's name, each cast as the field casts it (and loaded when
// the field loads and an engine is given); the last wins. Without one, a field that is
// found by its kind takes the first positional argument passing the test.
Result<std::optional<ScriptValue>> take_named_field(Arguments& args, const FieldRow& field,
                                                    EngineContext* engine = nullptr);
// What an accepted input admits, with the usual conversions (str and symbol to
// content, int to float, length and ratio to relative, symbol to str).
CastResult<ScriptValue> cast_to_accepted_input(const AcceptedInput& input, ScriptValue value);

// A field cast that checks the value with an extraction cast and stores it as given.
template <auto Cast>
CastResult<ScriptValue> checked_field(ScriptValue value) {
  auto r = Cast(value);
  if (!r) return std::unexpected(std::move(r.error()));
  return value;
}

// Binds every table-described element that no library has installed (once; the library
// assembly calls it after the libraries' own installs).
void install_element_table();

}  // namespace setmark
