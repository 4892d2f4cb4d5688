// The element mechanism: one field table per element kind, from which the kind's
// `ElementOps` table and the field routines of its `ElementRecord` are generated.
//
// A payload type P defines
//   static const ElementRecord& record();
//   static std::span<const ElementField<P>> field_table();
// and may define, to replace the generic forms,
//   static std::string repr_payload(const P&);
//   static void debug_payload(const P&, std::string&);
//   static void hash_payload(const P&, Hasher128&);
//   static bool equal_payload(const P&, const P&);
//   static void plain_text_payload(const P&, std::string&);
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

enum class FieldKind : std::uint8_t {
  Required,     // always holds a value; listed by `fields`
  Settable,     // holds a value when given or filled from the cascade
  Internal,     // never listed; reads as NoSuchField
  Synthesized,  // filled by the element's synthesize step only; hashed, never compared
};

template <class P>
struct ElementField {
  std::string_view name;
  FieldKind kind = FieldKind::Required;
  // The payload's own value, when it holds one.
  std::optional<ScriptValue> (*get)(const P&) = nullptr;
  // Settable fields: own value, else innermost set value, else the default.
  ScriptValue (*get_in_cascade)(const P&, const StyleCascade&) = nullptr;
  // Settable fields: stores the cascade's value when the payload has none.
  void (*fill)(P&, const StyleCascade&) = nullptr;
  // The stored value's debug text (settable fields as None or Some); without one, that
  // of `get` as a script value.
  void (*debug)(const P&, std::string&) = nullptr;
};

// A member's value as a script value.
template <class T>
ScriptValue field_value(const T& v) {
  return ScriptValue(v);
}
template <class T>
ScriptValue field_value(const std::optional<T>& v) {
  return v ? field_value(*v) : ScriptValue::none();
}
inline ScriptValue field_value(const std::vector<Content>& v) {
  Array a;
  a.reserve(v.size());
  for (const auto& c : v) a.push_back(ScriptValue(c));
  return ScriptValue(std::move(a));
}

// A member's debug text: optionals as None or Some, other values by their property form.
template <class T>
void field_debug(const T& v, std::string& out) {
  if constexpr (requires { v.has_value(); *v; }) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    field_debug(*v, out);
    out += ")";
  } else if constexpr (std::is_same_v<T, std::vector<Content>>) {
    out += debug_format_script_value(field_value(v));
  } else {
    PropertyValueTraits<T>::debug(v, out);
  }
}

template <class P, class T, T P::*M>
ElementField<P> required_field(std::string_view name) {
  return ElementField<P>{name, FieldKind::Required,
                         [](const P& p) -> std::optional<ScriptValue> { return field_value(p.*M); },
                         nullptr, nullptr,
                         [](const P& p, std::string& out) { field_debug(p.*M, out); }};
}
template <class P, class T, T P::*M>
ElementField<P> internal_field(std::string_view name) {
  return ElementField<P>{name, FieldKind::Internal,
                         [](const P& p) -> std::optional<ScriptValue> { return field_value(p.*M); },
                         nullptr, nullptr};
}
// The default of an optional settable field: none.
template <class T>
std::optional<T> no_value() {
  return std::nullopt;
}

// A settable member `std::optional<T>` with id `Id` and the default `Default()`.
template <class P, class T, std::optional<T> P::*M, std::uint8_t Id, T (*Default)()>
ElementField<P> settable_field(std::string_view name) {
  return ElementField<P>{
      name, FieldKind::Settable,
      [](const P& p) -> std::optional<ScriptValue> {
        if (!(p.*M)) return std::nullopt;
        return field_value(*(p.*M));
      },
      [](const P& p, const StyleCascade& c) -> ScriptValue {
        return field_value(style_get<T>(c, P::record(), Id, p.*M, Default));
      },
      [](P& p, const StyleCascade& c) {
        if (!(p.*M)) p.*M = style_get<T>(c, P::record(), Id, p.*M, Default);
      },
      [](const P& p, std::string& out) { field_debug(p.*M, out); }};
}

// The field routines of an element record.
template <class P>
std::optional<std::uint8_t> element_field_id(std::string_view name) {
  auto t = P::field_table();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].name == name) return std::uint8_t(i);
  return std::nullopt;
}
template <class P>
std::optional<std::string_view> element_field_name_of(std::uint8_t id) {
  if (id == kLabelFieldId) return std::string_view("label");
  auto t = P::field_table();
  if (id >= t.size()) return std::nullopt;
  return t[id].name;
}

// A settable field as the cascade resolves it, for a record without an element at hand.
template <class P>
FieldResult element_field_from_styles(std::uint8_t id, const StyleCascade& c) {
  auto t = P::field_table();
  if (id >= t.size()) return std::unexpected(FieldLookupFailure::InternalFailure);
  if (t[id].kind != FieldKind::Settable) return std::unexpected(FieldLookupFailure::NoSuchField);
  return t[id].get_in_cascade(P{}, c);
}

// The record of kind P with the field routines of its table (build it into a static).
template <class P>
ElementRecord element_record_of(std::string_view name, std::string_view title, std::string_view docs,
                                Result<Content> (*construct)(EngineContext&, Arguments&),
                                Result<Styles> (*set)(EngineContext&, Arguments&), u128 identity,
                                ParameterList (*params)() = nullptr) {
  return ElementRecord{.name = name,
                       .title = title,
                       .docs = docs,
                       .keywords = {},
                       .construct = construct,
                       .set = set,
                       .field_id = &element_field_id<P>,
                       .field_name = &element_field_name_of<P>,
                       .params = params,
                       .type_identity = identity,
                       .field_from_styles = &element_field_from_styles<P>};
}

namespace element_detail {

template <class P>
const P& pl(const void* p) {
  return *static_cast<const P*>(p);
}

template <class P>
Dictionary fields(const void* payload) {
  const P& p = pl<P>(payload);
  Dictionary d;
  for (const auto& f : P::field_table()) {
    if (f.kind == FieldKind::Internal) continue;
    if (auto v = f.get(p)) d.insert(Str(f.name), std::move(*v));
  }
  return d;
}

template <class P>
FieldResult field(const void* payload, std::uint8_t id) {
  auto t = P::field_table();
  if (id >= t.size()) return std::unexpected(FieldLookupFailure::InternalFailure);
  const auto& f = t[id];
  if (f.kind == FieldKind::Internal) return std::unexpected(FieldLookupFailure::NoSuchField);
  if (auto v = f.get(pl<P>(payload))) return std::move(*v);
  return std::unexpected(FieldLookupFailure::NotYetKnown);
}

template <class P>
FieldResult field_in_cascade(const void* payload, std::uint8_t id, const StyleCascade& c) {
  auto t = P::field_table();
  if (id < t.size() && t[id].kind == FieldKind::Settable) return t[id].get_in_cascade(pl<P>(payload), c);
  return field<P>(payload, id);
}

template <class P>
bool has_field(const void* payload, std::uint8_t id) {
  auto t = P::field_table();
  if (id >= t.size() || t[id].kind == FieldKind::Internal) return false;
  return t[id].get(pl<P>(payload)).has_value();
}

template <class P>
void fill(void* payload, const StyleCascade& c) {
  for (const auto& f : P::field_table())
    if (f.kind == FieldKind::Settable) f.fill(*static_cast<P*>(payload), c);
}

template <class P>
std::string repr(const void* payload) {
  if constexpr (requires(const P& p) { P::repr_payload(p); })
    return P::repr_payload(pl<P>(payload));
  else
    return element_repr_from_fields(P::record().name, fields<P>(payload));
}

template <class P>
void debug(const void* payload, std::string& out) {
  if constexpr (requires(const P& p, std::string& s) { P::debug_payload(p, s); }) {
    P::debug_payload(pl<P>(payload), out);
  } else {
    // The struct form: every stored field in field order, under its name with underscores.
    out += debug_element_name(P::record().name);
    bool first = true;
    for (const auto& f : P::field_table()) {
      if (f.kind == FieldKind::Internal) continue;
      out += first ? " { " : ", ";
      first = false;
      append_debug_field_name(f.name, out);
      out += ": ";
      if (f.debug) {
        f.debug(pl<P>(payload), out);
        continue;
      }
      auto v = f.get(pl<P>(payload));
      if (f.kind == FieldKind::Required && v) out += debug_format_script_value(*v);
      else if (!v) out += "None";
      else out += "Some(" + debug_format_script_value(*v) + ")";
    }
    if (!first) out += " }";
  }
}

template <class P>
void hash(const void* payload, Hasher128& h) {
  h.write_u64(std::uint64_t(P::record().type_identity >> 64));
  if constexpr (requires(const P& p, Hasher128& hh) { P::hash_payload(p, hh); }) {
    P::hash_payload(pl<P>(payload), h);
  } else {
    for (const auto& f : P::field_table()) {
      auto v = f.get(pl<P>(payload));
      h.write_presence(v.has_value());
      if (v) hash_script_value(*v, h);
    }
  }
}

template <class P>
bool equals(const void* payload, const Content& other);

template <class P>
const ElementOps& ops();

template <class P>
bool equals(const void* payload, const Content& other) {
  if (other.ops->type_id() != P::record().type_identity) return false;
  const P& a = pl<P>(payload);
  const P& b = content_payload_as<P>(other);
  if constexpr (requires(const P& x) { P::equal_payload(x, x); }) {
    return P::equal_payload(a, b);
  } else {
    for (const auto& f : P::field_table()) {
      auto x = f.get(a), y = f.get(b);
      if (x.has_value() != y.has_value()) return false;
      if (x && !stored_values_equal(*x, *y)) return false;
    }
    return true;
  }
}

template <class P>
const ElementOps& ops() {
  static const ElementOps table = [] {
    ElementOps o;
    if constexpr (!std::is_trivially_destructible_v<P>)
      o.drop = [](void* p) noexcept { static_cast<P*>(p)->~P(); };
    o.size = sizeof(P);
    o.align = alignof(P);
    o.debug_format = &debug<P>;
    o.repr = &repr<P>;
    o.has_field = &has_field<P>;
    o.field = &field<P>;
    o.field_in_cascade = &field_in_cascade<P>;
    o.fill_from_cascade = &fill<P>;
    o.fields = &fields<P>;
    o.type_id = [] { return P::record().type_identity; };
    o.element_data = [] { return &P::record(); };
    o.clone_payload = [](const void* src, void* dst) { new (dst) P(pl<P>(src)); };
    o.hash = &hash<P>;
    o.equals = &equals<P>;
    if constexpr (requires(const P& p, std::string& s) { P::plain_text_payload(p, s); })
      o.plain_text = [](const void* p, std::string& out) { P::plain_text_payload(pl<P>(p), out); };
    return o;
  }();
  return table;
}

}  // namespace element_detail

// The operations table of a payload type.
template <class P>
const ElementOps& element_ops() {
  return element_detail::ops<P>();
}

// Wraps a finished payload into new content (detached span, empty header).
template <class P>
Content content_from_element(P payload) {
  return content_from_payload(std::move(payload), element_ops<P>());
}

// The payload when the content is of kind P.
template <class P>
const P* content_try_as(const Content& c) {
  if (c.ops->type_id() != P::record().type_identity) return nullptr;
  return &content_payload_as<P>(c);
}

// The payload's fields copied out when the content is of kind P; otherwise the
// content back, unchanged, to be tried against another kind.
template <class P>
std::expected<P, Content> content_unpack(Content c) {
  if (const P* p = content_try_as<P>(c)) return *p;
  return std::unexpected(std::move(c));
}

}  // namespace setmark
