/*
 * Turns registered rows of plain data into working element kinds, so that one set of generic
 * routines constructs, styles, prints, hashes and compares every element that has a row. Row
 * tables must be registered first: the first use of the kind table seals the registry, then builds
 * one kind per catalogue entry, each with its row, record and operations. Arguments are cast field
 * by field into a payload of values sorted by field id, or into style properties for a set rule.
 * Reads then take the payload's own value, the style chain's values or the row's default. The
 * payload carries its kind's index, which is how the shared operations find the row again.
 */
#include "library/foundations/element_table.hpp"

#include "library/foundations/param_tables.hpp"

#include "library/foundations/element_table_extras.hpp"
#include "library/foundations/field_debug_forms.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "library/foundations/args.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/capability.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/def_placeholder.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/definition_catalogue.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/style_fold.hpp"
#include "library/foundations/styles.hpp"
#include "utils/fatal.hpp"

namespace setmark {

// --- Payload ----------------------------------------------------------------------

const ScriptValue* TableElementPayload::find(std::uint8_t id) const {
  // Entries are sorted by id, so the scan can stop at the first larger one. Null means the field
  // was not given, which differs from a stored none or auto. The pointer refers into `fields`, so
  // do not hold it across a call to `set`.
  for (const auto& [fid, value] : fields) {
    if (fid == id) return &value;
    if (fid > id) break;
  }
  return nullptr;
}

// Keeps the ids ascending and unique, which the early stop in `find` depends on. With ids 0 and 3
// stored, setting 2 inserts between them and setting 3 again replaces the value in place.
void TableElementPayload::set(std::uint8_t id, ScriptValue value) {
  auto it = std::lower_bound(fields.begin(), fields.end(), id,
                             [](const auto& entry, std::uint8_t key) { return entry.first < key; });
  if (it != fields.end() && it->first == id)
    it->second = std::move(value);
  else
    fields.insert(it, {id, std::move(value)});
}

// --- Row lookup ---------------------------------------------------------------------

namespace {

struct RowTables {
  std::mutex mutex;
  std::vector<ElementRowTable> tables;
  // Set under the mutex by kind_table() and not cleared again in this code.
  bool sealed = false;  // the kind table was built from them
};
RowTables& row_tables() {
  // Created on first use and not deleted, so static initializers in other sources can register in
  // whatever order they run, and lookups during exit still find it.
  static RowTables* t = new RowTables();
  return *t;
}

}  // namespace

void register_element_rows(ElementRowTable table) {
  RowTables& t = row_tables();
  std::lock_guard lock(t.mutex);
  // Kinds take their row pointers once, when the table is built. A table registered later would
  // have no effect, so it is reported loudly instead.
  if (t.sealed) throw FatalError("element rows registered after the element table was built");
  // Registering the same table twice leaves a single entry.
  if (std::find(t.tables.begin(), t.tables.end(), table) == t.tables.end()) t.tables.push_back(table);
}

// The first match in registration order wins, and null means no registered table describes the
// element. The returned pointer refers into the table's own storage, which must live as long as
// the kinds do.
const ElementRow* find_element_row(std::string_view owner, std::string_view name) {
  RowTables& t = row_tables();
  std::vector<ElementRowTable> tables;
  {
    // Only the list is copied under the lock. The table routines run after it is released, so one
    // of them may itself reach the registry without deadlock.
    std::lock_guard lock(t.mutex);
    tables = t.tables;
  }
  for (ElementRowTable table : tables)
    for (const ElementRow& row : table())
      if (row.owner == owner && row.name == name) return &row;
  return nullptr;
}

// --- Casts --------------------------------------------------------------------------

namespace {

// Compares type records by address. Values, unions and "any" do not match, so convert_to offers no
// conversion for them.
bool is_type(const AcceptedInput& in, ValueKind kind) {
  return in.kind == AcceptedInput::Kind::Type && in.type == &kind_type_record(kind);
}

// Membership without any conversion. A union admits what at least one of its items admits, at any
// depth of nesting.
bool admits_exactly(const AcceptedInput& in, const ScriptValue& v) {
  switch (in.kind) {
    case AcceptedInput::Kind::Any: return true;
    case AcceptedInput::Kind::Value: {
      SilentSink silent;
      // The kind is compared first, so a value of another kind is refused even where values_equal
      // would call the two equal.
      return v.kind() == in.value.kind() && values_equal(in.value, v, silent);
    }
    case AcceptedInput::Kind::Type: return in.type == &value_kind_type_record(v);
    case AcceptedInput::Kind::Union:
      return std::any_of(in.items.begin(), in.items.end(), [&](const AcceptedInput& i) { return admits_exactly(i, v); });
  }
  return false;
}

// The converted value when one simple alternative admits `v` by a usual conversion.
std::optional<ScriptValue> convert_to(const AcceptedInput& in, const ScriptValue& v) {
  // None is included here, so a field that takes content but does not list none receives it as
  // content. A failed cast ends the attempt, since no later rule applies to a content alternative.
  if (is_type(in, ValueKind::Content) &&
      (v.is<Str>() || v.is<Symbol>() || v.is<NoneValue>())) {
    if (auto c = cast_content(v)) return ScriptValue(std::move(*c));
    return std::nullopt;
  }
  // An integer widens to a float, 3 becoming 3.0. There is no rule for the opposite direction.
  if (is_type(in, ValueKind::Float) && v.is<std::int64_t>()) return ScriptValue(double(v.as<std::int64_t>()));
  if (is_type(in, ValueKind::Relative)) {
    // The missing half is filled with zero: 2pt becomes 0% + 2pt, and 50% becomes 50% + 0pt.
    if (const auto* l = v.get_if<Length>()) return ScriptValue(Relative{Ratio{Scalar{0.0}}, *l});
    if (const auto* r = v.get_if<Ratio>()) return ScriptValue(Relative{*r, Length{}});
  }
  if (is_type(in, ValueKind::Str) && v.is<Symbol>()) {
    if (auto s = cast_str(v)) return ScriptValue(std::move(*s));
  }
  // A type stands for its constructor wherever a function is taken.
  if (is_type(in, ValueKind::Function) && v.is<TypeRef>()) {
    if (auto f = cast_function(v)) return ScriptValue(std::move(*f));
  }
  return std::nullopt;
}

}  // namespace

// The exact pass runs over the whole input before any conversion. A union of relative and length
// therefore keeps a length as a length, although the relative item could have converted it.
// Conversions are then tried item by item, so the order of a union decides which form a
// convertible value takes. A union nested in a union is matched exactly but not searched for
// conversions.
CastResult<ScriptValue> cast_to_accepted_input(const AcceptedInput& input, ScriptValue value) {
  if (admits_exactly(input, value)) return value;
  if (input.kind == AcceptedInput::Kind::Union) {
    for (const AcceptedInput& item : input.items)
      if (auto v = convert_to(item, value)) return std::move(*v);
  } else if (auto v = convert_to(input, value)) {
    return std::move(*v);
  }
  return std::unexpected(cast_mismatch_error(input, value));
}

// A field's own `cast` replaces the check against `input` entirely, so such a cast has to do its
// own refusing. With neither of them, the value passes through unchanged.
CastResult<ScriptValue> cast_table_field(const FieldRow& field, ScriptValue value) {
  if (field.cast) return field.cast(std::move(value));
  if (!field.input) return value;
  return cast_to_accepted_input(field.input(), std::move(value));
}

// --- Kinds --------------------------------------------------------------------------

namespace {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Built once and not changed afterwards. Pointers into `kinds` are handed out freely, so the
// vector must not grow after the build.
struct KindTable {
  std::vector<TableElementKind> kinds;  // one per catalogue entry; no rows: null
  // The catalogue's indices of each element name, in catalogue order.
  std::unordered_map<std::string, std::vector<std::uint16_t>, NameHash, std::equal_to<>> by_name;
};

const KindTable& kind_table();

// The low word is the same for every kind, and the index is mixed into the high word. Different
// indices give different high words, which is why op_hash can write that half alone.
u128 kind_identity(std::size_t index) {
  return (u128(0x5365746d61726b54ull ^ (std::uint64_t(index) << 8)) << 64) | 0x7461626c65ull;
}

const TableElementKind& kind_at(std::uint16_t index) { return kind_table().kinds[index]; }
// Only for kinds that have a row, as the pointer is dereferenced unchecked. table_element_kind
// returns null for the others, so a kind obtained there qualifies.
const ElementRow& row_at(std::uint16_t index) { return *kind_at(index).row; }
const TableElementPayload& pl(const void* p) { return *static_cast<const TableElementPayload*>(p); }

// Fields are asked for by the same names again and again (a text setting of every run): the
// last answers for a row and a name's characters are kept per thread, each checked by the name.
std::optional<std::uint8_t> row_field_id(const ElementRow& row, std::string_view name) {
  struct Known {
    const ElementRow* row;
    const char* name;
    std::uint8_t id;
  };
  // One cache per thread, so no lock is needed. An empty slot has a null row and cannot match a
  // real one.
  thread_local std::array<Known, 64> known{};
  const std::uintptr_t at =
      reinterpret_cast<std::uintptr_t>(&row) ^ (reinterpret_cast<std::uintptr_t>(name.data()) >> 3);
  // The shifts fold higher address bits into the low ones that pick the slot. Two pairs may share
  // a slot; the later one then simply overwrites the earlier.
  Known& k = known[(at ^ (at >> 7) ^ (at >> 13)) % known.size()];
  // The address of the characters alone proves nothing, because a temporary string may reuse it
  // for other text. Comparing the stored field's name with the asked one settles it.
  if (k.row == &row && k.name == name.data() && k.id < row.fields.size() && row.fields[k.id].name == name) return k.id;
  for (std::size_t i = 0; i < row.fields.size(); ++i)
    if (row.fields[i].name == name) {
      // Only names that were found are remembered; an unknown name scans the row each time. Ids
      // are one byte, so a row can address at most 256 fields.
      k = Known{&row, name.data(), std::uint8_t(i)};
      return std::uint8_t(i);
    }
  return std::nullopt;
}

std::optional<std::string_view> row_field_name(const ElementRow& row, std::uint8_t id) {
  if (id >= row.fields.size()) return std::nullopt;
  return row.fields[id].name;
}

// A field without a default routine reads as none.
ScriptValue field_default(const FieldRow& f) {
  return f.default_value ? f.default_value() : ScriptValue::none();
}

// A field through the chain: the own value (when given) and the chain's values, folded
// or the innermost, else the default.
ScriptValue chain_value(const FieldRow& f, const ElementRecord& record, std::uint8_t id,
                        const StyleCascade& chain, const ScriptValue* own) {
  // A folding field merges every value found, with `own` as the innermost, and the default routine
  // is handed over as a callback. The field's fold gets the inner value first and the outer one
  // second; swapping them would let outer styles override inner ones.
  if (f.fold)
    return style_fold(StyleFoldIter<ScriptValue>(chain, record, id, own),
                      [&](const ScriptValue& inner, ScriptValue outer) { return f.fold(inner, std::move(outer)); },
                      [&] { return field_default(f); });
  // Only a null pointer means "not given". An own value of none or auto still wins over the chain.
  if (own) return *own;
  if (const ScriptValue* v = style_find<ScriptValue>(chain, record, id)) return *v;
  return field_default(f);
}

FieldResult styles_value(const ElementRow& row, const ElementRecord& record, std::uint8_t id,
                         const StyleCascade& chain, const ScriptValue* own = nullptr) {
  if (id >= row.fields.size()) return std::unexpected(FieldLookupFailure::InternalFailure);
  const FieldRow& f = row.fields[id];
  // Only settable fields can be held by styles, so asking the chain for another one is a lookup
  // failure and not an empty result.
  if (f.kind != FieldKind::Settable) return std::unexpected(FieldLookupFailure::NoSuchField);
  // The display form is applied last, so folding works on stored values and not on shown ones.
  if (f.shown) return f.shown(chain_value(f, record, id, chain, own));
  return chain_value(f, record, id, chain, own);
}

// The element operations, shared by every kind (the payload names its kind).

FieldResult op_field(const void* p, std::uint8_t id) {
  const TableElementPayload& payload = pl(p);
  const ElementRow& row = row_at(payload.kind);
  if (id >= row.fields.size()) return std::unexpected(FieldLookupFailure::InternalFailure);
  const FieldRow& f = row.fields[id];
  // Internal fields are hidden from readers even when stored. They remain visible to op_debug,
  // op_hash and op_equals.
  if (f.kind == FieldKind::Internal) return std::unexpected(FieldLookupFailure::NoSuchField);
  if (const ScriptValue* v = payload.find(id)) return f.shown ? f.shown(*v) : *v;
  // An unset settable field of a styling element is reported as absent, because op_fill leaves
  // such elements alone and would not supply it later.
  if (f.kind == FieldKind::Settable && row.styling) return std::unexpected(FieldLookupFailure::NoSuchField);
  // For other elements the value may still arrive, for example when op_fill writes the chain's
  // values into the payload.
  return std::unexpected(FieldLookupFailure::NotYetKnown);
}

bool op_has_field(const void* p, std::uint8_t id) {
  const TableElementPayload& payload = pl(p);
  const ElementRow& row = row_at(payload.kind);
  // Tests what is stored, not what could be read. A settable field that still rests on its default
  // counts as absent until op_fill has stored it.
  return id < row.fields.size() && row.fields[id].kind != FieldKind::Internal && payload.find(id);
}

// Settable fields are resolved through the chain, with the payload's value as the innermost one.
// The rest do not live in styles and fall back to op_field, including its failures.
FieldResult op_field_in_cascade(const void* p, std::uint8_t id, const StyleCascade& chain) {
  const TableElementPayload& payload = pl(p);
  const TableElementKind& k = kind_at(payload.kind);
  if (id < k.row->fields.size() && k.row->fields[id].kind == FieldKind::Settable)
    return styles_value(*k.row, *k.record, id, chain, payload.find(id));
  return op_field(p, id);
}

// Freezes the settable fields: after this, reads need no chain. Required and synthesized fields
// are left untouched.
void op_fill(void* p, const StyleCascade& chain) {
  auto& payload = *static_cast<TableElementPayload*>(p);
  const TableElementKind& k = kind_at(payload.kind);
  if (k.row->styling) return;
  for (std::size_t i = 0; i < k.row->fields.size(); ++i) {
    const FieldRow& f = k.row->fields[i];
    // Engine-filled fields stay unset until the engine fills them.
    if (f.kind != FieldKind::Settable || !f.parameter) continue;
    // `own` refers into the payload. chain_value returns a separate value before `set` runs, so an
    // insertion that moves the entries does no harm.
    const ScriptValue* own = payload.find(std::uint8_t(i));
    // A given value is already final unless the field folds. A folding field is merged with the
    // chain even when given, so that parts it leaves open can come from outer styles.
    if (own && !f.fold) continue;
    // The stored form (a loaded file stays loaded); reads show it.
    payload.set(std::uint8_t(i), chain_value(f, *k.record, std::uint8_t(i), chain, own));
  }
}

// Holds only stored fields, inserted in id order and in their shown form. Before op_fill, settings
// left to the styles are missing from it.
Dictionary op_fields(const void* p) {
  const TableElementPayload& payload = pl(p);
  const ElementRow& row = row_at(payload.kind);
  Dictionary d;
  for (const auto& [id, value] : payload.fields)
    if (const FieldRow& f = row.fields[id]; f.kind != FieldKind::Internal)
      d.insert(Str(f.name), f.shown ? f.shown(value) : value);
  return d;
}

// A row's own `repr` gets the raw payload, internal fields and stored forms included. The generic
// text is built from op_fields and so sees neither.
std::string op_repr(const void* p) {
  const TableElementPayload& payload = pl(p);
  const TableElementKind& k = kind_at(payload.kind);
  if (k.row->repr) return k.row->repr(payload);
  return element_repr_from_fields(k.record->name, op_fields(p));
}

std::string debug_name_of(const ElementRow& row) {
  if (!row.debug_name.empty()) return std::string(row.debug_name);
  return debug_element_name(row.name);
}

// The struct form: the debug name, then every stored field in field order under its
// name with underscores; required fields plainly, the others as None or Some(value),
// each value in its row's text form when it names one.
void op_debug(const void* p, std::string& out) {
  const TableElementPayload& payload = pl(p);
  const ElementRow& row = row_at(payload.kind);
  // A row with its own debug routine takes over completely, the name included.
  if (row.debug) return row.debug(payload, out);
  out += debug_name_of(row);
  // Chooses the separator and also records whether a brace was opened. An element that shows no
  // field prints as its bare name, while one with an unset optional `body` prints as the name
  // followed by { body: None }.
  bool first = true;
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    const FieldRow& f = row.fields[i];
    // An internal field shows only when its row names a text form, and then plainly.
    if (f.kind == FieldKind::Internal && (!f.form || !f.in_debug)) continue;
    out += first ? " { " : ", ";
    first = false;
    append_debug_field_name(f.name, out);
    out += ": ";
    const ScriptValue* v = payload.find(std::uint8_t(i));
    // Dereferences `v`, so it may be called only in the branches below that follow the null check.
    auto value = [&] {
      if (f.form)
        f.form->debug(*v, out);
      else
        out += debug_format_script_value(*v);
    };
    if (!v) {
      out += "None";
    } else if (f.kind == FieldKind::Required || f.kind == FieldKind::Internal) {
      // These print without a wrapper. An unset one still prints None, as the null check comes
      // first.
      value();
    } else {
      out += "Some(";
      value();
      out += ")";
    }
  }
  if (!first) out += " }";
}

// Every stored field in field order, its presence first; synthesized and internal fields
// included (a state update differs from another by its internal update alone).
void op_hash(const void* p, Hasher128& h) {
  const TableElementPayload& payload = pl(p);
  const ElementRow& row = row_at(payload.kind);
  // Starting with the kind keeps two different elements with equal field values apart.
  h.write_u64(std::uint64_t(kind_identity(payload.kind) >> 64));
  // Walks the row and not the stored entries, so each value has a fixed place. Without the
  // presence mark, a value x in field 1 and the same x in field 2 would feed the hash the same
  // data.
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    const ScriptValue* v = payload.find(std::uint8_t(i));
    h.write_presence(v != nullptr);
    if (v) hash_script_value(*v, h);
  }
}

// Value equality, except that NaN equals NaN and a gradient equals one of equal fields:
// two contents built alike are one content, as their hashes already say.
bool field_values_equal(const ScriptValue& a, const ScriptValue& b, SilentSink& silent) {
  if (a.is<double>() && b.is<double>() && std::isnan(a.as<double>()) && std::isnan(b.as<double>())) return true;
  // Arrays are compared here item by item so that the NaN rule reaches inside them: (NaN, 1)
  // equals another (NaN, 1). Values nested in other containers go to values_equal.
  if (a.is<Array>() && b.is<Array>()) {
    const Array& x = a.as<Array>();
    const Array& y = b.as<Array>();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!field_values_equal(x[i], y[i], silent)) return false;
    return true;
  }
  if (a.is<Gradient>()) return stored_values_equal(a, b);
  return values_equal(a, b, silent);
}

// Field by field in field order, internal fields included (two state updates differ by
// their updates, two tags by their tags), as the hash reads them; synthesized fields
// (derived from the others) and the content's header take no part.
bool op_equals(const void* p, const Content& other) {
  const TableElementPayload& a = pl(p);
  // The kind check must come first, since the cast of the other payload below is valid only when
  // both contents are of the same kind.
  if (other.ops->type_id() != kind_identity(a.kind)) return false;
  const auto& b = *static_cast<const TableElementPayload*>(content_payload(other));
  const ElementRow& row = row_at(a.kind);
  SilentSink silent;
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    if (row.fields[i].kind == FieldKind::Synthesized || !row.fields[i].compared) continue;
    const ScriptValue* x = a.find(std::uint8_t(i));
    const ScriptValue* y = b.find(std::uint8_t(i));
    // A field given explicitly differs from an unset one, even when the given value equals the
    // default.
    if ((x == nullptr) != (y == nullptr)) return false;
    if (x && !field_values_equal(*x, *y, silent)) return false;
  }
  return true;
}

void op_plain_text(const void* p, std::string& out) {
  const TableElementPayload& payload = pl(p);
  // Called without a null check: kind_table installs this operation only for rows that have a
  // `plain_text` routine.
  row_at(payload.kind).plain_text(payload, out);
}

// --- Construct and set --------------------------------------------------------------

std::optional<std::size_t> first_positional_where(const Arguments& args, bool (*test)(const ScriptValue&)) {
  // A null `test` accepts the first unnamed argument. The index holds only until an argument is
  // removed.
  for (std::size_t i = 0; i < args.items.size(); ++i)
    if (!args.items[i].name && (!test || test(args.items[i].value))) return i;
  return std::nullopt;
}

// Removes the argument, so those after it move down by one. Whatever is still in the list after
// all fields have been served is left for the caller to judge.
Argument take_at(Arguments& args, std::size_t i) {
  Argument a = std::move(args.items.at_mut(i));
  args.items.erase(i);
  return a;
}

// The cast value, loaded when the field loads and an engine is at hand.
Result<ScriptValue> cast_argument(const FieldRow& f, Argument a, EngineContext* engine = nullptr) {
  // Only the value is moved out of `a`; its span stays usable for the error and for loading.
  auto r = cast_table_field(f, std::move(a.value));
  if (!r) return std::unexpected(hinted_message_to_error(a.value_span, std::move(r.error())));
  // Loading comes after the cast, so `load` sees a value the field accepts. Without an engine the
  // cast value is kept as it is.
  if (f.load && engine) return f.load(*engine, std::move(*r), a.value_span);
  return std::move(*r);
}

}  // namespace

Result<std::optional<ScriptValue>> take_named_field(Arguments& args, const FieldRow& f,
                                                    EngineContext* engine) {
  std::optional<ScriptValue> kept;
  std::size_t i = 0;
  // All arguments of this name are removed and the last one counts, but each is cast, so a bad
  // earlier duplicate still fails. The index does not advance after a removal, because the next
  // argument has moved into its place.
  while (i < args.items.size()) {
    if (!argument_has_name(args.items[i], f.name)) {
      ++i;
      continue;
    }
    auto r = cast_argument(f, take_at(args, i), engine);
    if (!r) return std::unexpected(std::move(r.error()));
    kept = std::move(*r);
  }
  // The positional form is a fallback, tried only when the name was not used. In that case a
  // matching positional argument stays in the list.
  if (!kept && f.find_positional)
    if (auto i = first_positional_where(args, f.find_positional)) {
      auto r = cast_argument(f, take_at(args, *i), engine);
      if (!r) return std::unexpected(std::move(r.error()));
      kept = std::move(*r);
    }
  return kept;
}

namespace {

DiagnosticList fail_at(Span span, std::string_view message) {
  DiagnosticList list;
  list.push_back(SourceDiagnostic::error(span, std::string(message)));
  return list;
}

DiagnosticList missing_argument_list(const Arguments& args, std::string_view name) {
  DiagnosticList list;
  list.push_back(missing_argument_error(args, name));
  return list;
}

// One parameter out of the arguments: its value, or nothing when absent and optional.
Result<std::optional<ScriptValue>> take_parameter(Arguments& args, const FieldRow& f,
                                                  bool defer_required = false, EngineContext* engine = nullptr,
                                                  std::vector<Span>* variadic_spans = nullptr) {
  if (!f.positional) {
    auto r = take_named_field(args, f, engine);
    // With `defer_required` the absence is passed on as an empty result, and construct_of checks
    // it after the row's finishing routine has had its chance to fill the field.
    if (r && !*r && f.required && !defer_required) return std::unexpected(missing_argument_list(args, f.name));
    return r;
  }
  if (f.variadic) {
    // Every item is tried; the failures of all of them are reported together. The positional
    // items are taken in one pass: taking each from the front would move all the rest.
    Array items;
    // Errors are gathered instead of returned at once, and a single failing item makes the whole
    // field fail.
    DiagnosticList errors;
    CowVec<Argument> named;
    std::vector<Argument> positional;
    for (Argument& a : args.items.as_mut_span()) {
      if (a.name)
        named.push_back(std::move(a));
      else
        positional.push_back(std::move(a));
    }
    // Named arguments go back in their original order, ready for the fields that follow. No
    // positional argument is left, so a later positional field finds nothing.
    args.items = std::move(named);
    for (Argument& a : positional) {
      // Recorded for each item before its cast. When the field succeeds, spans and array items
      // therefore correspond index by index.
      if (variadic_spans) variadic_spans->push_back(a.value_span);
      auto r = cast_argument(f, std::move(a));
      if (!r) {
        extend_diagnostic_list(errors, std::move(r.error()));
        continue;
      }
      items.push_back(std::move(*r));
    }
    if (!errors.empty()) return std::unexpected(std::move(errors));
    // With no positional arguments this is an empty array and not a missing argument, even if the
    // field is marked required.
    return std::optional(ScriptValue(std::move(items)));
  }
  // Without a test the first remaining positional argument is taken, so the order of the fields in
  // the row decides the assignment: two such fields given (1, 2) receive 1 and 2.
  auto i = first_positional_where(args, f.find_positional);
  if (!i) {
    if (f.required && !defer_required) return std::unexpected(missing_argument_list(args, f.name));
    return std::nullopt;
  }
  auto r = cast_argument(f, take_at(args, *i), engine);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional(std::move(*r));
}

// The values of the extra parameters that stand for fields, in their order; a positional
// one is found by its test, else it is the first positional argument.
using Shorthands = std::vector<std::optional<ScriptValue>>;
// Has to run before the ordinary fields, because an untested positional field would otherwise take
// the argument meant for a positional shorthand.
Result<Shorthands> take_shorthands(const ElementRow& row, Arguments& args) {
  // Runs parallel to `extra_params`, index for index. A slot stays empty when the shorthand was
  // not given or when the parameter stands for no field.
  Shorthands out(row.extra_params.size());
  for (std::size_t j = 0; j < row.extra_params.size(); ++j) {
    const FieldRow& f = row.extra_params[j];
    // Parameters that stand for no field keep their arguments here; construct_of consumes those
    // later.
    if (f.expands_to.empty()) continue;
    if (!f.positional) {
      auto r = take_named_field(args, f);
      if (!r) return std::unexpected(std::move(r.error()));
      out[j] = std::move(*r);
    } else if (auto i = first_positional_where(args, f.find_positional)) {
      auto r = cast_argument(f, take_at(args, *i));
      if (!r) return std::unexpected(std::move(r.error()));
      out[j] = std::move(*r);
    }
  }
  return out;
}

std::mutex& exclusive_lock() {
  static auto* m = new std::mutex();
  return *m;
}
// Holds addresses, not copies. A parameter counts as exclusive only if the very object in the
// row's `extra_params` was marked.
std::vector<const FieldRow*>& exclusive_shorthands() {
  static auto* v = new std::vector<const FieldRow*>();
  return *v;
}
bool is_exclusive(const FieldRow& param) {
  std::lock_guard g(exclusive_lock());
  const auto& v = exclusive_shorthands();
  return std::find(v.begin(), v.end(), &param) != v.end();
}

// Whether an exclusive shorthand standing for field `f` was given.
bool shadowed(const ElementRow& row, const Shorthands& given, const FieldRow& f) {
  // Both callers treat a shadowed field as not given, so its own argument stays in the list while
  // shorthand_for supplies the value.
  for (std::size_t j = 0; j < row.extra_params.size(); ++j) {
    const FieldRow& s = row.extra_params[j];
    if (given[j] && std::find(s.expands_to.begin(), s.expands_to.end(), f.name) != s.expands_to.end() &&
        is_exclusive(s))
      return true;
  }
  return false;
}

// The value a shorthand gives field `f`, cast as the field casts, or nothing.
Result<std::optional<ScriptValue>> shorthand_for(const ElementRow& row, const Shorthands& given,
                                                 const FieldRow& f, Span span) {
  // The first given shorthand in row order that names the field wins, and later ones are not
  // looked at for it.
  for (std::size_t j = 0; j < row.extra_params.size(); ++j) {
    if (!given[j]) continue;
    const auto& targets = row.extra_params[j].expands_to;
    if (std::find(targets.begin(), targets.end(), f.name) == targets.end()) continue;
    // Works on a copy, as one shorthand may serve several fields: a single 5pt standing for two
    // fields is cast once for each, and each may store it in its own form.
    auto r = cast_table_field(f, *given[j]);
    if (!r) return std::unexpected(hinted_message_to_error(span, std::move(r.error())));
    return std::optional(std::move(*r));
  }
  return std::nullopt;
}

// Automatic-or-given fields (a default of auto; not per-cell settings, whose inputs take
// arrays, nor folded ones). Their set-rule values print as "Auto" or "Custom(..)" and hash
// after a type word of their value type (the types the field takes), then the word 0
// (automatic) or 1 (given) and the given value.
struct SmartFieldType {
  // Separates the hashes of equal values whose fields take different types.
  std::uint64_t word = 0;
  // Null when the field has no text form; values then print and hash by their script kind.
  const FieldValueForm* form = nullptr;
  bool form_prints_auto = false;  // the form writes Auto and Custom itself (maybe inside a wrapper)
  bool optional = false;          // the field takes none: the given value is None or Some(..)
};
// `type` points into the map of smart_field_type, whose entries are not removed, so copies of the
// box can share it.
struct SmartBoxed {
  ScriptValue value;  // first: lookups read the box as the script value it holds
  const SmartFieldType* type = nullptr;
};
// Standard layout guarantees that a pointer to the box is also a pointer to its first member.
// Lookups that take it for a plain script value depend on that.
static_assert(std::is_standard_layout_v<SmartBoxed>);

// Expects a given value, with auto already handled by the caller. For an optional field none
// prints as None and other values as Some(..); a field that is not optional prints the bare value.
void smart_given_debug(const SmartBoxed& b, std::string& out) {
  const bool none = b.value.is<NoneValue>();
  if (b.type->optional && none) {
    out += "None";
    return;
  }
  if (b.type->optional) out += "Some(";
  if (b.type->form) b.type->form->debug(b.value, out);
  else out += debug_format_script_value(b.value);
  if (b.type->optional) out += ")";
}

// A given value's parts: switches as a byte, integers as a word, lengths as their absolute
// and em parts, relative lengths as the ratio and then the length, texts as their bytes.
void smart_given_hash(const SmartBoxed& b, Hasher128& h) {
  const ScriptValue& v = b.value;
  if (b.type->optional) {
    // The presence mark is written for optional fields only, so none ends here and a given value
    // continues after it.
    h.write_presence(!v.is<NoneValue>());
    if (v.is<NoneValue>()) return;
  }
  // A text form brings its own hash, which takes precedence over the rules by kind below.
  if (b.type->form) return b.type->form->ops().hash(&v, h);
  if (const bool* x = v.get_if<bool>()) return h.write_u8(*x ? 1 : 0);
  if (const std::int64_t* x = v.get_if<std::int64_t>()) return h.write_u64(std::uint64_t(*x));
  if (const Length* x = v.get_if<Length>()) {
    h.write_f64(x->abs.v);
    return h.write_f64(x->em.v);
  }
  if (const Relative* x = v.get_if<Relative>()) {
    h.write_f64(x->rel.v.v);
    h.write_f64(x->abs.abs.v);
    return h.write_f64(x->abs.em.v);
  }
  if (const Ratio* x = v.get_if<Ratio>()) return h.write_f64(x->v.v);
  if (const Fraction* x = v.get_if<Fraction>()) return h.write_f64(x->v.v);
  if (const Str* x = v.get_if<Str>()) return h.write_str(x->view());
  // Kinds with no rule above use the general script hash.
  hash_script_value(v, h);
}

// The box reports the type id of a plain ScriptValue, so chain lookups for that type find it,
// while debugging and hashing use the smart rules here.
const PropertyValueOps& smart_field_ops() {
  static const PropertyValueOps ops{
      [](void* v) noexcept { static_cast<SmartBoxed*>(v)->~SmartBoxed(); },
      sizeof(SmartBoxed),
      alignof(SmartBoxed),
      [](const void* v, std::string& out) {
        const auto& b = *static_cast<const SmartBoxed*>(v);
        // Such a form already writes the outer words, and adding them here would double them, as
        // in Custom(Custom(..)).
        if (b.type->form_prints_auto) return b.type->form->debug(b.value, out);
        if (b.value.is<AutoValue>()) {
          out += "Auto";
          return;
        }
        out += "Custom(";
        smart_given_debug(b, out);
        out += ")";
      },
      property_value_ops<ScriptValue>().type_id,
      [](const void* v, Hasher128& h) {
        const auto& b = *static_cast<const SmartBoxed*>(v);
        // The type word goes in ahead of the value, so an automatic field hashes as its word and
        // then 0, with nothing after it.
        h.write_u64(b.type->word);
        const bool given = !b.value.is<AutoValue>();
        h.write_u64(given ? 1 : 0);
        if (given) smart_given_hash(b, h);
      },
      [](const void* v) -> void* { return new SmartBoxed(*static_cast<const SmartBoxed*>(v)); },
  };
  return ops;
}

// The value type of a smart field, or null for any other field (found once per field).
const SmartFieldType* smart_field_type(const FieldRow& f) {
  static std::mutex m;
  // Map nodes do not move when others are added, so the returned pointers stay valid. Fields are
  // known by address, and a plain field is remembered too, as an empty entry.
  static std::map<const FieldRow*, std::optional<SmartFieldType>> types;
  std::lock_guard g(m);
  auto [it, fresh] = types.try_emplace(&f);
  // The cheap tests come first, so the default routine is called only for a field seen for the
  // first time that passes them.
  if (fresh && f.kind == FieldKind::Settable && f.parameter && !f.fold && f.default_value && f.input &&
      f.default_value().is<AutoValue>()) {
    // The input is flattened into the names of the types it takes, and the tests for "array" and
    // "none" below work on those names.
    ExpectedParts parts;
    collect_expected_parts(f.input(), parts);
    bool takes_array = std::find(parts.parts.begin(), parts.parts.end(), "array") != parts.parts.end();
    if (!takes_array) {
      // The type word: the taken types' names, in order.
      std::uint64_t word = 0x536d536d61727400ull;
      // The comma closes each name, so that ("ab", "c") and ("a", "bc") do not feed the same
      // characters. The order of the names matters as well.
      for (const std::string& part : parts.parts)
        for (char c : part + ",") word = (word ^ std::uint8_t(c)) * 0x100000001b3ull;
      const bool optional = std::find(parts.parts.begin(), parts.parts.end(), "none") != parts.parts.end();
      SmartFieldType t{word, f.form, false, optional};
      if (f.form) {
        std::string text;
        // The form is tried on an automatic value to learn what it writes. "Auto" alone or at the
        // end of a wrapper, as in Wrap(Auto), shows that it prints the state itself.
        f.form->debug(ScriptValue::auto_(), text);
        t.form_prints_auto = text == "Auto" || text.ends_with("(Auto)");
      }
      it->second = t;
    }
  }
  return it->second ? &*it->second : nullptr;
}

// A set rule's property of field `f`: with the field's own text form when it has one.
StyleProperty field_property(const ElementRecord& record, const FieldRow& f, std::uint8_t id,
                             ScriptValue value) {
  // The smart box has priority over the field's plain form, because it applies that form itself
  // inside its own text and hash.
  if (const SmartFieldType* smart = smart_field_type(f))
    return StyleProperty{PropertyBox(new SmartBoxed{std::move(value), smart}, &smart_field_ops()), &record,
                         Span::detached(), id, false, false};
  // Without a form an ordinary ScriptValue property is enough. Otherwise the same value is boxed
  // with the form's operations, which change how it prints and hashes.
  if (!f.form) return make_property<ScriptValue>(record, id, std::move(value));
  return StyleProperty{PropertyBox(new ScriptValue(std::move(value)), &f.form->ops()), &record, Span::detached(), id,
                       false, false};
}

Result<Styles> set_of(const TableElementKind& k, Arguments& args, EngineContext* engine = nullptr) {
  auto shorthands = take_shorthands(*k.row, args);
  if (!shorthands) return std::unexpected(std::move(shorthands.error()));
  Styles styles;
  for (std::size_t i = 0; i < k.row->fields.size(); ++i) {
    const FieldRow& f = k.row->fields[i];
    // Required, synthesized, internal and unlisted fields cannot be set by a rule; arguments meant
    // for them stay in `args`.
    if (f.kind != FieldKind::Settable || !f.parameter) continue;
    auto r = shadowed(*k.row, *shorthands, f) ? Result<std::optional<ScriptValue>>(std::nullopt)
                                               : take_parameter(args, f, false, engine);
    // A field's own argument beats a shorthand that is not exclusive, since the shorthand is asked
    // only when nothing was taken.
    if (r && !*r) r = shorthand_for(*k.row, *shorthands, f, args.span);
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r) styles = styles_push_property(std::move(styles), field_property(*k.record, f, std::uint8_t(i), std::move(**r)));
  }
  // Pushed after the arguments and on every set, even one without arguments.
  for (const auto& [id, value] : k.row->set_always)
    styles = styles_push_property(std::move(styles), field_property(*k.record, k.row->fields[id], id, value()));
  return styles;
}

Result<Content> construct_of(const TableElementKind& k, Arguments& args, EngineContext* engine = nullptr) {
  if (k.row->styling) {
    // Calling a styling element makes no element of its own kind: its settings become styles
    // around the body. set_of runs first and removes the settings, so the first positional
    // argument left over is the body.
    auto styles = set_of(k, args);
    if (!styles) return std::unexpected(std::move(styles.error()));
    auto i = first_positional_where(args, nullptr);
    if (!i) return std::unexpected(missing_argument_list(args, "body"));
    Argument a = take_at(args, *i);
    auto body = cast_content(std::move(a.value));
    if (!body) return std::unexpected(hinted_message_to_error(a.value_span, std::move(body.error())));
    return content_styled_with_list(std::move(*body), std::move(*styles));
  }
  if (!k.row->construct_error.empty()) return std::unexpected(fail_at(args.span, k.row->construct_error));
  // A row with a finishing routine may compute required fields from other arguments, so their
  // absence is not an error until that routine has run.
  const bool defer = k.row->finish_construct != nullptr;
  auto shorthands = take_shorthands(*k.row, args);
  if (!shorthands) return std::unexpected(std::move(shorthands.error()));
  TableElementPayload payload{k.index, {}};
  std::vector<Span> variadic_spans;
  for (std::size_t i = 0; i < k.row->fields.size(); ++i) {
    const FieldRow& f = k.row->fields[i];
    // Unlisted fields take no arguments. They stay unset unless a finishing routine or the engine
    // fills them.
    if (!f.parameter) continue;
    auto r = shadowed(*k.row, *shorthands, f) ? Result<std::optional<ScriptValue>>(std::nullopt)
                                               : take_parameter(args, f, defer, engine, &variadic_spans);
    if (r && !*r) r = shorthand_for(*k.row, *shorthands, f, args.span);
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r) payload.set(std::uint8_t(i), std::move(**r));
  }
  // Extra parameters that stand for no field are checked and removed from the list, but their
  // values are dropped here.
  for (const FieldRow& f : k.row->extra_params) {
    if (!f.expands_to.empty()) continue;
    auto r = take_parameter(args, f);
    if (!r) return std::unexpected(std::move(r.error()));
  }
  if (defer) {
    // Set again because the finishing routine may look up the row through the payload's kind.
    payload.kind = k.index;
    if (auto r = k.row->finish_construct(args, payload, variadic_spans); !r) return std::unexpected(std::move(r.error()));
    // The postponed check: a required field that is still unset gives the same missing argument
    // error as in the direct case.
    for (std::size_t i = 0; i < k.row->fields.size(); ++i) {
      const FieldRow& f = k.row->fields[i];
      if (f.parameter && f.required && !payload.find(std::uint8_t(i)))
        return std::unexpected(missing_argument_list(args, f.name));
    }
  }
  return k.make(std::move(payload));
}

ParameterRecord parameter_of(const FieldRow& f) {
  ParameterRecord p;
  p.input = f.input ? f.input() : AcceptedInput::any();
  p.name = f.name;
  p.docs = f.docs;
  // A required parameter shows no default, even if its row names a routine.
  p.default_value = f.required ? nullptr : f.default_value;
  p.positional = f.positional;
  // A field counts as either positional or named in the listing, not both.
  p.named = !f.positional;
  p.variadic = f.variadic;
  p.required = f.required;
  p.settable = f.kind == FieldKind::Settable;
  return p;
}

ParameterList params_of(const ElementRow& row) {
  ParameterList list;
  list.reserve(row.fields.size() + row.extra_params.size());
  // Inserts the listed extra parameters as one block, in row order.
  auto extras = [&] {
    for (const FieldRow& f : row.extra_params)
      if (f.parameter) list.push_back(parameter_of(f));
  };
  bool extras_listed = false;
  for (const FieldRow& f : row.fields) {
    // With fields a, b, c, an extra x and `extras_before` set to b, the list is a, x, b, c. If no
    // field has that name, the extras go to the end.
    if (!extras_listed && !row.extras_before.empty() && f.name == row.extras_before) {
      extras();
      extras_listed = true;
    }
    if (f.parameter && f.kind != FieldKind::Internal) list.push_back(parameter_of(f));
  }
  if (!extras_listed) extras();
  // Runs last, so these texts replace the docs of fields and extras alike. A name that is not in
  // the list is ignored.
  for (const ParamDocs& own : row.param_docs)
    for (ParameterRecord& p : list)
      if (p.name == own.name) p.docs = own.docs;
  list.shrink_to_fit();
  return list;
}

// Owns only the `owner` text. The record and the deprecation text are referred to, so they must
// outlive the registry.
struct ScopeFunction {
  std::string owner;
  const NativeFunctionRecord* record;
  std::optional<std::string_view> deprecation;
};
struct ScopeFunctions {
  std::mutex mutex;
  std::vector<ScopeFunction> entries;
};
ScopeFunctions& scope_functions() {
  static ScopeFunctions* f = new ScopeFunctions();
  return *f;
}
const ScopeFunction* scope_function(std::string_view owner, std::string_view name) {
  ScopeFunctions& f = scope_functions();
  std::lock_guard lock(f.mutex);
  for (const ScopeFunction& e : f.entries)
    if (e.owner == owner && e.record->name == name) return &e;
  return nullptr;
}

// The scope key of a catalogued element: "elem:NAME", or "elem:OWNER.NAME" when nested.
std::string scope_key(const CatalogueEntry& e) {
  // An owner that already is a scope key gets the name appended: "elem:table" and "cell" give
  // "elem:table.cell". Under a plain owner such as "global", "table" gives "elem:table".
  if (e.owner.starts_with("elem:")) return std::string(e.owner) + "." + std::string(e.name);
  return "elem:" + std::string(e.name);
}

Scope scope_of(std::size_t index) {
  // Scans the whole catalogue for entries whose owner is this element's key. The order of the
  // catalogue is thus the order in which definitions are added.
  Scope scope = library_scope_new();
  std::string key = scope_key(element_catalogue()[index]);
  for (const CatalogueEntry& e : element_catalogue()) {
    if (e.owner != key) continue;
    // An element with rows comes before its placeholder, and an entry that has neither is left out
    // of the scope.
    const ElementRecord* r = table_element_record(e.owner, e.name);
    if (!r) r = placeholder_element(e.owner, e.name);
    if (r) scope_define_element(scope, *r);
  }
  for (const CatalogueEntry& e : function_catalogue()) {
    if (e.owner != key) continue;
    // A registered function takes the place of the placeholder, and only that path carries a
    // deprecation.
    if (const ScopeFunction* f = scope_function(key, e.name))
      scope_define_native_function(scope, *f->record).deprecation = f->deprecation;
    else if (const auto* p = placeholder_function(e.owner, e.name))
      scope_define_native_function(scope, *p);
  }
  return scope;
}

// The per-kind record routines (no payload reaches them, so they are made per index).

template <std::size_t I>
Result<Content> construct_at(EngineContext& engine, Arguments& args) {
  // Runs before any argument is taken, so the routine sees the complete list.
  if (const ElementRow* s = kind_at(I).row; s && s->check_arguments) s->check_arguments(engine, args);
  return construct_of(kind_at(I), args, &engine);
}
template <std::size_t I>
Result<Styles> set_at(EngineContext& engine, Arguments& args) {
  if (const ElementRow* s = kind_at(I).row; s && s->check_arguments) s->check_arguments(engine, args);
  return set_of(kind_at(I), args, &engine);
}
template <std::size_t I>
std::optional<std::uint8_t> field_id_at(std::string_view name) {
  return row_field_id(row_at(I), name);
}
template <std::size_t I>
std::optional<std::string_view> field_name_at(std::uint8_t id) {
  return row_field_name(row_at(I), id);
}
template <std::size_t I>
FieldResult from_styles_at(std::uint8_t id, const StyleCascade& chain) {
  const TableElementKind& k = kind_at(I);
  // No element is involved here, so there is no own value and the chain or the default decides.
  return styles_value(*k.row, *k.record, id, chain);
}
// The list of the element's fields and shorthands; where a published list is written for
// the element, its order, flags and defaults (the positional factor of scale first, the
// body of lr one argument) with the docs of the element's own rows.
template <std::size_t I>
ParameterList params_at() {
  const CatalogueEntry& e = element_catalogue()[I];
  ParameterList own = params_of(row_at(I));
  auto listed = listed_element_params(e.owner, e.name);
  if (!listed) return own;
  // Only docs are carried over, matched by name and only when not empty. A parameter that the
  // published list lacks is not added to it.
  for (ParameterRecord& p : *listed)
    for (const ParameterRecord& o : own)
      if (o.name == p.name && !o.docs.empty()) p.docs = o.docs;
  return std::move(*listed);
}
template <std::size_t I>
Scope scope_at() {
  return scope_of(I);
}
template <std::size_t I>
const void* capability_at(u128 id) {
  // Asked many times for every element realized: this thread keeps its answers for the kind
  // (room for every capability there is) until a capability is registered.
  struct Answer {
    u128 id;
    const void* table;
    std::uint64_t generation = 0;
  };
  // Belongs to this thread and this kind, as each index instantiates its own array; no lock is
  // needed.
  thread_local Answer answers[16];
  thread_local unsigned next = 0;
  // Read before the lookup. If a capability is registered in between, the answer is stored under
  // the old generation and is looked up again next time.
  const std::uint64_t now = capability_generation();
  for (const Answer& a : answers)
    if (a.generation == now && a.id == id) return a.table;
  const CatalogueEntry& e = element_catalogue()[I];
  const void* table = catalogued_capability(e.owner, e.name, id);
  // Overwrites the slots in turn. "No such capability" is stored like any other answer, which
  // spares repeated lookups of a null.
  answers[next++ % 16] = Answer{id, table, now};
  return table;
}

// Titles derived from names, kept for the records' lifetime.
const std::vector<std::string>& element_titles() {
  static const auto* titles = [] {
    auto* v = new std::vector<std::string>();
    for (const auto& e : element_catalogue()) v->push_back(catalogue_title(e));
    return v;
  }();
  return *titles;
}

template <std::size_t I>
ElementRecord make_record() {
  // May run while the kind table is still being built. It therefore finds the row directly and
  // stores the routines without calling them: reaching kind_table() from here would re-enter its
  // initialization.
  const CatalogueEntry& e = element_catalogue()[I];
  const ElementRow* row = find_element_row(e.owner, e.name);
  return ElementRecord{.name = e.name,
                       .title = element_titles()[I],
                       .docs = row ? row->docs : std::string_view(),
                       .keywords = row ? row->keywords : std::span<const std::string_view>(),
                       .construct = construct_at<I>,
                       .set = set_at<I>,
                       .field_id = field_id_at<I>,
                       .field_name = field_name_at<I>,
                       .scope = scope_at<I>,
                       .params = params_at<I>,
                       .type_identity = kind_identity(I),
                       .field_from_styles = from_styles_at<I>,
                       .capability = capability_at<I>};
}

const ElementRecord* all_records();

// Leaves `plain_text` unset; kind_table adds it for the rows that have such a routine.
template <std::size_t I>
ElementOps make_ops() {
  ElementOps o;
  // Only destroys the payload; releasing the storage is left to whoever owns it.
  o.drop = [](void* p) noexcept { static_cast<TableElementPayload*>(p)->~TableElementPayload(); };
  o.size = sizeof(TableElementPayload);
  o.align = alignof(TableElementPayload);
  o.debug_format = &op_debug;
  o.repr = &op_repr;
  o.has_field = &op_has_field;
  o.field = &op_field;
  o.field_in_cascade = &op_field_in_cascade;
  o.fill_from_cascade = &op_fill;
  o.fields = &op_fields;
  o.type_id = [] { return kind_identity(I); };
  o.element_data = [] { return &all_records()[I]; };
  // Constructs into raw storage, so `dst` must have the size and alignment given above and hold no
  // live payload.
  o.clone_payload = [](const void* src, void* dst) { new (dst) TableElementPayload(pl(src)); };
  o.hash = &op_hash;
  o.equals = &op_equals;
  return o;
}

template <std::size_t... I>
const ElementRecord* records_of(std::index_sequence<I...>) {
  // Expanding the indices in order puts the record of catalogue entry i at position i, which
  // element_data and kind_table both rely on.
  static const ElementRecord* records = new ElementRecord[sizeof...(I)]{make_record<I>()...};
  return records;
}
const ElementRecord* all_records() { return records_of(std::make_index_sequence<kElementCatalogueSize>()); }

template <std::size_t... I>
ElementOps* ops_of(std::index_sequence<I...>) {
  // One contiguous block, which table_element_kind_of needs for its pointer arithmetic. It is not
  // const because kind_table still completes it.
  static ElementOps* ops = new ElementOps[sizeof...(I)]{make_ops<I>()...};
  return ops;
}

const KindTable& kind_table() {
  static const KindTable* table = [] {
    {
      // Sealed before any row is read, so no table can slip in halfway. The inner block releases
      // the lock first because find_element_row takes the same non-recursive mutex.
      std::lock_guard lock(row_tables().mutex);
      row_tables().sealed = true;
    }
    auto* t = new KindTable();
    ElementOps* ops = ops_of(std::make_index_sequence<kElementCatalogueSize>());
    const ElementRecord* records = all_records();
    auto catalogue = element_catalogue();
    // Sized once before filling, so that pointers to the entries stay valid.
    t->kinds.resize(catalogue.size());
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
      TableElementKind& k = t->kinds[i];
      k.index = std::uint16_t(i);
      // May be null for a catalogue entry that no table describes. The kind still keeps its place,
      // so index, record and operations stay aligned.
      k.row = find_element_row(catalogue[i].owner, catalogue[i].name);
      k.record = &records[i];
      k.ops = &ops[i];
      if (k.row && k.row->plain_text) ops[i].plain_text = &op_plain_text;
      // Elements of different owners may share a name, so each name keeps a list of indices.
      t->by_name[std::string(catalogue[i].name)].push_back(std::uint16_t(i));
    }
    return t;
  }();
  return *table;
}

}  // namespace

// --- Public -------------------------------------------------------------------------

std::optional<std::uint8_t> TableElementKind::field(std::string_view name) const {
  return row_field_id(*row, name);
}

Content TableElementKind::make(TableElementPayload payload) const {
  // Whatever kind the caller left in the payload is overwritten, so the content's operations and
  // its row cannot disagree.
  payload.kind = index;
  return content_from_payload(std::move(payload), *ops);
}

// For library code: values are stored as given, with no cast and no check for missing required
// fields. An unknown name is a programming error and throws. A name given twice keeps the last
// value.
Content TableElementKind::make(std::initializer_list<std::pair<std::string_view, ScriptValue>> fields) const {
  TableElementPayload payload{index, {}};
  for (const auto& [name, value] : fields) {
    auto id = field(name);
    if (!id) throw FatalError("element " + std::string(record->name) + " has no field " + std::string(name));
    payload.set(*id, value);
  }
  return make(std::move(payload));
}

// Each kind has its own operations object, so its address identifies the kind. Empty content
// belongs to none.
bool TableElementKind::is(const Content& c) const { return c.ops && c.ops == ops; }

const TableElementPayload* TableElementKind::payload(const Content& c) const {
  if (!is(c)) return nullptr;
  return static_cast<const TableElementPayload*>(content_payload(c));
}

// Null covers three cases: content of another kind, an unknown name and an unset field. The result
// is the stored form, without `shown` applied.
const ScriptValue* TableElementKind::get(const Content& c, std::string_view name) const {
  const TableElementPayload* p = payload(c);
  auto id = field(name);
  return p && id ? p->find(*id) : nullptr;
}

// Unlike styles_value, this returns the stored form and does not ask whether the field is
// settable.
ScriptValue TableElementKind::in_chain(std::uint8_t id, const StyleCascade& chain) const {
  if (id >= row->fields.size()) throw FatalError("element " + std::string(record->name) + " has no field id " + std::to_string(id));
  return chain_value(row->fields[id], *record, id, chain, nullptr);
}

// Pass the object that sits in the row itself, since it is recognized by its address later.
void mark_exclusive_shorthand(const FieldRow& param) {
  std::lock_guard g(exclusive_lock());
  exclusive_shorthands().push_back(&param);
}

ScriptValue table_field_stored_in_chain(const TableElementKind& kind, const Content& c, std::uint8_t id,
                                        const StyleCascade& chain) {
  if (id >= kind.row->fields.size())
    throw FatalError("element " + std::string(kind.record->name) + " has no field id " + std::to_string(id));
  // Content of another kind simply has no own value here, and the chain or the default answers.
  const TableElementPayload* own = kind.payload(c);
  return chain_value(kind.row->fields[id], *kind.record, id, chain, own ? own->find(id) : nullptr);
}

StyleProperty table_field_property(const TableElementKind& kind, std::uint8_t id, ScriptValue value) {
  if (id >= kind.row->fields.size())
    throw FatalError("element " + std::string(kind.record->name) + " has no field id " + std::to_string(id));
  return field_property(*kind.record, kind.row->fields[id], id, std::move(value));
}

const TableElementKind* table_element_kind(std::string_view owner, std::string_view name) {
  const KindTable& table = kind_table();
  auto it = table.by_name.find(name);
  if (it == table.by_name.end()) return nullptr;
  for (std::uint16_t i : it->second) {
    const TableElementKind& k = table.kinds[i];
    // The first entry with this owner decides. One that is catalogued but has no row gives null,
    // so callers may use `row` on a result without checking it.
    if (element_catalogue()[i].owner == owner) return k.row ? &k : nullptr;
  }
  return nullptr;
}

const TableElementKind* table_element_kind_of(const Content& c) {
  const auto& kinds = kind_table().kinds;
  // std::less orders even pointers into unrelated arrays, where the built-in comparison promises
  // nothing. Content made elsewhere may have operations outside this block.
  std::less<const ElementOps*> before;
  if (!c.ops || kinds.empty() || before(c.ops, kinds.front().ops) || before(kinds.back().ops, c.ops)) return nullptr;
  // The operations and the kinds share the catalogue's order, so the distance from the first
  // operations object is the index: five places on means `kinds[5]`.
  const TableElementKind& k = kinds[std::size_t(c.ops - kinds.front().ops)];
  return k.row ? &k : nullptr;
}

const ElementRecord* table_element_record(std::string_view owner, std::string_view name) {
  const TableElementKind* k = table_element_kind(owner, name);
  return k ? k->record : nullptr;
}

namespace {

Content text_content(Str text) {
  // Looked up once, on the first call. install_element_table installs this maker only after
  // finding the text kind, so the pointer is not null by then.
  static const TableElementKind* k = table_element_kind("global", "text");
  return k->make({{"text", ScriptValue(std::move(text))}});
}

}  // namespace

void install_element_table() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A text maker that is already in place is kept.
    if (table_element_kind("global", "text") && !content_makers().text) content_makers().text = text_content;
    LibraryRegistry& registry = library_registry();
    auto put = [&](LibraryTarget target, const TableElementKind& k) {
      // An existing definition of that name in the target is left alone, so whatever was installed
      // earlier has priority.
      if (!registry.find(target, k.record->name)) install_library_definition(target, k.record->name, {.element = k.record});
    };
    for (const TableElementKind& k : kind_table().kinds) {
      if (!k.row) continue;
      std::string_view owner = element_catalogue()[k.index].owner;
      // Other owners get no entry here. Elements nested under "elem:..." are defined by scope_of
      // in their parent's scope instead.
      if (owner == "global") {
        put(LibraryTarget::Global, k);
        // The text element is the one global kind that is also offered in math.
        if (k.record->name == "text") put(LibraryTarget::Math, k);
      } else if (owner == "math") {
        put(LibraryTarget::Math, k);
      } else if (owner == "pdf") {
        put(LibraryTarget::Pdf, k);
      } else if (owner == "html") {
        put(LibraryTarget::Html, k);
      }
    }
  });
}

// `owner` is a scope key as built by scope_key, such as "elem:table". The same owner and name
// registered again replace the earlier entry, so the last registration counts.
void register_element_scope_function(std::string_view owner, const NativeFunctionRecord& record,
                                     std::optional<std::string_view> deprecation) {
  ScopeFunctions& f = scope_functions();
  std::lock_guard lock(f.mutex);
  for (ScopeFunction& e : f.entries)
    if (e.owner == owner && e.record->name == record.name) {
      e = ScopeFunction{std::string(owner), &record, deprecation};
      return;
    }
  f.entries.push_back(ScopeFunction{std::string(owner), &record, deprecation});
}

}  // namespace setmark
