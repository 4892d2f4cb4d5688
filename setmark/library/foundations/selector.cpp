/*
 * Builds selectors, casts script values to them, and prints, compares, hashes and matches them. A
 * Selector is a tagged record whose kind decides which fields are meaningful, so nearly every
 * function here is a switch on kind that recurses into the members of or/and and the two operands
 * of before/after. Script values carry a selector inside a SelectorPayload, which forwards to the
 * free functions. The casts work in stages: selector_from_value accepts the widest set of forms,
 * and the show-rule and locatable casts run it between a check of the value's kind and a check of
 * the finished selector.
 */
#include "library/foundations/selector.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/capability.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/dynamic_payload.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/type_record.hpp"
#include "library/foundations/value_hash.hpp"
#include "utils/pico.hpp"
#include "utils/stack.hpp"

namespace setmark {

namespace {

AcceptedInput regex_input() { return AcceptedInput::of_type(regex_type_record()); }

// Lets a Selector travel as a dynamic script value. selector_into_value wraps one and selector_of
// finds it again through kSelectorTypeIdentity.
class SelectorPayload final : public DynamicPayload {
 public:
  explicit SelectorPayload(Selector s) : s_(std::move(s)) {}
  std::string debug_text() const override { return debug_selector(s_); }
  std::string repr() const override { return repr_selector(s_); }
  u128 type_identity() const override { return kSelectorTypeIdentity; }
  bool equals(const DynamicPayload& other) const override {
    // The cast is unchecked, so the other payload must already be known to have the same type
    // identity.
    return selector_eq(s_, static_cast<const SelectorPayload&>(other).s_);
  }
  const TypeRecord& type() const override { return library_type_record(LibraryType::Selector); }
  void hash(HasherOps& h) const override {
    // The type word comes before the selector's own data; hash_selector leaves it out, so
    // selector_hash128 gives a digest without it.
    h.write_u64(std::uint64_t(kSelectorTypeIdentity >> 64));
    hash_selector(s_, h);
  }
  const Selector& get() const { return s_; }

 private:
  Selector s_;
};

std::string label_text(Label l) { return "<" + std::string(pico_str_resolve(l.name).view()) + ">"; }

std::string regex_repr(const Regex& re) { return "regex(" + repr_str(re.pattern().view()) + ")"; }

// Compares pairwise by position, so the same filters in another order are unequal. The sink only
// satisfies values_equal; nothing here reads it.
bool filters_eq(const std::vector<FieldFilter>& a, const std::vector<FieldFilter>& b) {
  if (a.size() != b.size()) return false;
  SilentSink sink;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].field != b[i].field || !values_equal(a[i].value, b[i].value, sink)) return false;
  return true;
}

// Keeps an absent list apart from an empty one: None against Some([]).
std::string debug_filters(const std::optional<std::vector<FieldFilter>>& filters) {
  if (!filters) return "None";
  std::string out = "Some([";
  for (std::size_t i = 0; i < filters->size(); ++i) {
    if (i) out += ", ";
    out += fmt::format("({}, {})", (*filters)[i].field, debug_format_script_value((*filters)[i].value));
  }
  return out + "])";
}

}  // namespace

// --- Construction -------------------------------------------------------------------------

Selector Selector::elem(const ElementRecord& e, std::optional<std::vector<FieldFilter>> filters) {
  Selector s;
  s.kind = Kind::Elem;
  // Only the address is kept, so the record must outlive the selector and all its copies.
  s.element = &e;
  s.filters = std::move(filters);
  return s;
}
Selector Selector::of_label(Label l) {
  Selector s;
  s.kind = Kind::Label;
  s.label = l;
  return s;
}
Selector Selector::of_location(Location l) {
  Selector s;
  s.kind = Kind::Location;
  s.location = l;
  return s;
}
Selector Selector::of_regex(Regex re) {
  Selector s;
  s.kind = Kind::Regex;
  s.regex = std::move(re);
  return s;
}
Selector Selector::can(u128 capability) {
  Selector s;
  s.kind = Kind::Can;
  s.capability = capability;
  return s;
}
// The kind must be Or or And, as the other kinds read fields that are not set here. The list is
// shared and const, so copying the selector copies a pointer and not the members.
Selector Selector::any_of(Selector::Kind or_and, std::vector<Selector> members) {
  Selector s;
  s.kind = or_and;
  s.members = std::make_shared<const std::vector<Selector>>(std::move(members));
  return s;
}
Selector Selector::before(Selector selector, Selector end, bool inclusive) {
  Selector s;
  s.kind = Kind::Before;
  s.first = std::make_shared<const Selector>(std::move(selector));
  s.second = std::make_shared<const Selector>(std::move(end));
  s.inclusive = inclusive;
  return s;
}
Selector Selector::after(Selector selector, Selector start, bool inclusive) {
  // Both kinds use the same fields, so only the tag changes; second then holds the start instead
  // of the end.
  Selector s = before(std::move(selector), std::move(start), inclusive);
  s.kind = Kind::After;
  return s;
}

ScriptValue selector_into_value(Selector s) {
  return ScriptValue(DynamicValue{std::make_shared<const SelectorPayload>(std::move(s))});
}

// The pointer leads into the payload held by the value, so it must not be used once that payload
// is gone.
const Selector* selector_of(const ScriptValue& v) {
  auto p = dynamic_payload_of<SelectorPayload>(v, kSelectorTypeIdentity);
  return p ? &p->get() : nullptr;
}

// --- Casts ---------------------------------------------------------------------------------

std::expected<Selector, Str> text_selector(std::string_view text) {
  if (text.empty()) return std::unexpected(Str("text selector is empty"));
  // Quoting makes the text match literally: "a.b" becomes the pattern a\.b, which does not match
  // "axb". The result is an ordinary Regex selector, so it equals one made from a regex with that
  // same pattern.
  auto re = compile_regex(RE2::QuoteMeta(re2::StringPiece(text.data(), text.size())));
  // The input is already escaped, so a failure here counts as a broken invariant and is not
  // reported as a cast error.
  invariant(re.has_value(), "an escaped pattern compiles");
  return Selector::of_regex(std::move(*re));
}

std::expected<Selector, Str> regex_selector(const Regex& re) {
  if (re.pattern().view().empty()) return std::unexpected(Str("regex selector is empty"));
  // A pattern such as a* matches the empty string and is refused, while a+ passes. The empty
  // pattern is caught one line earlier to get its own message.
  if (regex_is_match(re, "")) return std::unexpected(Str("regex matches empty text"));
  return Selector::of_regex(re);
}

CastResult<Selector> selector_from_value(const ScriptValue& v) {
  // A value that already holds a selector is copied as it is, without the checks for text and
  // regexes below.
  if (const Selector* s = selector_of(v)) return *s;
  if (v.is<Str>() || v.is<Symbol>()) {
    auto text = cast_str(v);
    if (!text) return std::unexpected(std::move(text.error()));
    auto s = text_selector(text->view());
    if (!s) return value_error(s.error().view());
    return std::move(*s);
  }
  if (v.is<Function>() || v.is<TypeRef>()) {
    // Types take the same path as functions: cast_function turns either into a function, and only
    // one that stands for an element is accepted. The resulting selector has no field filters.
    auto f = cast_function(v);
    if (!f) return std::unexpected(std::move(f.error()));
    if (const ElementRecord* e = f->element()) return Selector::elem(*e);
    return value_error("only element functions can be used as selectors");
  }
  if (const Label* l = v.get_if<Label>()) return Selector::of_label(*l);
  if (auto re = regex_of(v)) {
    auto s = regex_selector(*re);
    if (!s) return value_error(s.error().view());
    return std::move(*s);
  }
  if (auto loc = location_of(v)) return Selector::of_location(*loc);
  return std::unexpected(cast_mismatch_error(
      accepted_union({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Function), accepted_kind(ValueKind::Label), regex_input(), accepted_library_type(LibraryType::Location),
                      accepted_library_type(LibraryType::Selector)}),
      v));
}

// Looks at the kind of value only, so true does not promise that the cast succeeds: an empty str
// passes here, but selector_from_value refuses it as an empty text selector.
bool selector_castable(const ScriptValue& v) {
  if (v.is<Str>() || v.is<Symbol>() || v.is<Label>() || v.is<Function>() || v.is<TypeRef>()) return true;
  return selector_of(v) || regex_of(v) || value_is_location(v);
}

namespace {

// Gate for the two stricter casts. They test the kind first so that a value of the wrong kind gets
// an error listing their own accepted forms instead of the list in selector_from_value.
bool selector_kind_ok(const ScriptValue& v) {
  return v.is<Symbol>() || v.is<Str>() || v.is<Label>() || v.is<Function>() || v.is<TypeRef>() || regex_of(v) ||
         selector_of(v) || value_is_location(v);
}

}  // namespace

// nested is true for anything inside or/and. A regex alone passes, but an or of a label and a
// regex fails when the recursion reaches the regex. Kinds that break out of the switch share the
// error at the end.
std::expected<void, HintedMessage> check_show_selector(const Selector& s, bool nested) {
  using SK = Selector::Kind;
  switch (s.kind) {
    case SK::Elem: case SK::Label: return {};
    case SK::Regex:
      if (!nested) return {};
      break;
    case SK::Or: case SK::And:
      for (const Selector& m : *s.members)
        if (auto r = check_show_selector(m, true); !r) return r;
      return {};
    case SK::Location: case SK::Can: case SK::Before: case SK::After: break;
  }
  return value_error("this selector cannot be used with show");
}

CastResult<ShowRuleSelector> show_selector_from_value(const ScriptValue& v) {
  if (!selector_kind_ok(v))
    return std::unexpected(cast_mismatch_error(
        accepted_union({accepted_kind(ValueKind::Symbol), accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Label), accepted_kind(ValueKind::Function), regex_input(),
                        accepted_library_type(LibraryType::Selector)}),
        v));
  // A location gets this far because the gate lets it through; check_show_selector then refuses it
  // with its own message.
  auto s = selector_from_value(v);
  if (!s) return std::unexpected(std::move(s.error()));
  if (auto ok = check_show_selector(*s, false); !ok) return std::unexpected(std::move(ok.error()));
  return ShowRuleSelector{std::move(*s)};
}

std::optional<std::string> check_locatable(const Selector& s) {
  using SK = Selector::Kind;
  switch (s.kind) {
    case SK::Elem: {
      const ElementRecord& e = *s.element;
      // A record may have no capability function, in which case it counts as not locatable.
      bool locatable = e.capability && e.capability(kLocatableCapability);
      // An excluded element is refused even when it is locatable, and with the same message.
      bool excluded = e.capability && e.capability(kQueryExcludedCapability);
      if (locatable && !excluded) return std::nullopt;
      return std::string(e.name) + " is not locatable";
    }
    case SK::Location: case SK::Label: return std::nullopt;
    case SK::Regex: return std::string("text is not locatable");
    case SK::Can: return std::string("capability is not locatable");
    case SK::Or: case SK::And:
      // The first member that fails supplies the reason, and one is enough to refuse the whole
      // selector.
      for (const Selector& m : *s.members)
        if (auto r = check_locatable(m)) return r;
      return std::nullopt;
    case SK::Before: case SK::After:
      // Both operands must pass, the boundary as well as the selector it limits.
      if (auto r = check_locatable(*s.first)) return r;
      return check_locatable(*s.second);
  }
  return std::nullopt;
}

CastResult<LocatableSelector> cast_selector(const ScriptValue& v) {
  if (!selector_kind_ok(v))
    return std::unexpected(cast_mismatch_error(
        accepted_union({accepted_kind(ValueKind::Label), accepted_kind(ValueKind::Function), accepted_library_type(LibraryType::Location), accepted_library_type(LibraryType::Selector)}),
        v));
  auto s = selector_from_value(v);
  if (!s) return std::unexpected(std::move(s.error()));
  // Text is refused here and not at the gate: the str "abc" passes the kind test, becomes a Regex
  // selector, and then fails with "text is not locatable".
  if (auto why = check_locatable(*s)) return value_error(*why);
  return LocatableSelector{std::move(*s)};
}

// A str is a mismatch here even if it spells an element's name; a symbol is handed to
// cast_function.
CastResult<const ElementRecord*> cast_element_function(ScriptValue v) {
  if (!(v.is<Symbol>() || v.is<Function>() || v.is<TypeRef>()))
    return std::unexpected(cast_mismatch_error(accepted_kind(ValueKind::Function), v));
  auto f = cast_function(std::move(v));
  if (!f) return std::unexpected(std::move(f.error()));
  if (const ElementRecord* e = f->element()) return e;
  return value_error("expected element");
}

CastResult<ElementOrName> cast_element_or_name(ScriptValue v) {
  // A symbol is tried as an element function and never becomes a name; only a str does. Both paths
  // in this branch return, so v is not read after the move.
  if (v.is<Symbol>() || v.is<Function>() || v.is<TypeRef>()) {
    auto e = cast_element_function(std::move(v));
    if (!e) return std::unexpected(std::move(e.error()));
    return ElementOrName{*e, Str()};
  }
  if (const Str* s = v.get_if<Str>()) return ElementOrName{nullptr, *s};
  return std::unexpected(cast_mismatch_error(accepted_union({accepted_kind(ValueKind::Function), accepted_kind(ValueKind::Str)}), v));
}

// --- Text forms, equality, hashing -----------------------------------------------------------

std::string repr_selector(const Selector& s) {
  using SK = Selector::Kind;
  switch (s.kind) {
    case SK::Elem: {
      std::string out(s.element->name);
      // Without a filter list only the element's name is printed; an empty list still gets the
      // .where part.
      if (!s.filters) return out;
      Dictionary d;
      // Filters store field numbers, so the names are looked up in the element's record before the
      // dictionary is printed.
      for (const FieldFilter& f : *s.filters) d.insert(Str(element_field_name(*s.element, f.field)), f.value);
      return out + ".where" + repr_script_value_text(ScriptValue(std::move(d)));
    }
    // The location itself is not shown; debug_selector prints it.
    case SK::Location: return "..";
    case SK::Label: return label_text(s.label);
    case SK::Regex: return regex_repr(*s.regex);
    case SK::Can:
      // Both halves are padded to 16 digits, so the text has 32 digits even for small values: 1
      // prints as 31 zeros and a 1.
      return fmt::format("TypeId(0x{:016x}{:016x})", std::uint64_t(s.capability >> 64), std::uint64_t(s.capability));
    case SK::Or: case SK::And: {
      std::vector<std::string> parts;
      for (const Selector& m : *s.members) parts.push_back(repr_selector(m));
      return (s.kind == SK::Or ? "or" : "and") + format_paren_list(parts, false);
    }
    case SK::Before: case SK::After:
      // Inclusive is the default and is left out, so only an exclusive selector shows the
      // argument, as in a.before(b, inclusive: false).
      return repr_selector(*s.first) + (s.kind == SK::Before ? ".before(" : ".after(") + repr_selector(*s.second) +
             (s.inclusive ? "" : ", inclusive: false") + ")";
  }
  return {};
}

std::string debug_selector(const Selector& s) {
  using SK = Selector::Kind;
  // Prints the members of or/and by calling debug_selector on each, so nested lists come out in
  // full.
  auto list = [](const Selector& sel) {
    std::string out = "[";
    for (std::size_t i = 0; i < sel.members->size(); ++i) {
      if (i) out += ", ";
      out += debug_selector((*sel.members)[i]);
    }
    return out + "]";
  };
  switch (s.kind) {
    case SK::Elem:
      return fmt::format("Elem(Element({}), {})", s.element->name, debug_filters(s.filters));
    case SK::Location: return "Location(" + debug_format_location(s.location) + ")";
    case SK::Label: return "Label(" + debug_format_script_value(ScriptValue(s.label)) + ")";
    case SK::Regex: return "Regex(" + regex_repr(*s.regex) + ")";
    case SK::Can:
      return fmt::format("Can(TypeId(0x{:016x}{:016x}))", std::uint64_t(s.capability >> 64), std::uint64_t(s.capability));
    case SK::Or: return "Or(" + list(s) + ")";
    case SK::And: return "And(" + list(s) + ")";
    // Unlike the repr, the debug form spells out inclusive in both cases. The second operand is
    // called end here and start under After.
    case SK::Before:
      return "Before { selector: " + debug_selector(*s.first) + ", end: " + debug_selector(*s.second) +
             ", inclusive: " + (s.inclusive ? "true" : "false") + " }";
    case SK::After:
      return "After { selector: " + debug_selector(*s.first) + ", start: " + debug_selector(*s.second) +
             ", inclusive: " + (s.inclusive ? "true" : "false") + " }";
  }
  return {};
}

bool selector_eq(const Selector& a, const Selector& b) {
  using SK = Selector::Kind;
  // With equal kinds the cases below can read the same fields from both sides; dereferencing b's
  // regex or members would be invalid otherwise.
  if (a.kind != b.kind) return false;
  // Selectors nest to a depth set by the script, so the recursion runs under with_stack_room.
  return with_stack_room([&] {
    switch (a.kind) {
      case SK::Elem:
        // Elements are the same only if they share one record, as addresses are compared. No
        // filters and an empty filter list are unequal, although both match the same content.
        if (a.element != b.element || a.filters.has_value() != b.filters.has_value()) return false;
        return !a.filters || filters_eq(*a.filters, *b.filters);
      case SK::Location: return a.location == b.location;
      case SK::Label: return a.label.name == b.label.name;
      // Two regexes are equal when their pattern text is, even if they were compiled separately.
      case SK::Regex: return a.regex->pattern().view() == b.regex->pattern().view();
      case SK::Can: return a.capability == b.capability;
      case SK::Or: case SK::And: {
        // Copies of a selector share their member list, so this spares them the walk through it.
        if (a.members == b.members) return true;
        if (a.members->size() != b.members->size()) return false;
        // Members are compared in order: or(a, b) is not equal to or(b, a), though both select the
        // same content.
        for (std::size_t i = 0; i < a.members->size(); ++i)
          if (!selector_eq((*a.members)[i], (*b.members)[i])) return false;
        return true;
      }
      case SK::Before: case SK::After:
        return a.inclusive == b.inclusive && selector_eq(*a.first, *b.first) && selector_eq(*a.second, *b.second);
    }
    return false;
  });
}

void hash_selector(const Selector& s, HasherOps& h) {
  using SK = Selector::Kind;
  // The kind goes first, so that different kinds with similar data, such as or and and with the
  // same members, give different input.
  h.write_u64(std::uint64_t(s.kind));
  with_stack_room([&] {
    switch (s.kind) {
      case SK::Elem:
        // The record's address is hashed, in line with selector_eq. It can differ between runs, so
        // these hashes must not be stored or compared across processes.
        h.write_u64(std::uint64_t(reinterpret_cast<std::uintptr_t>(s.element)));
        // The flag separates no filters from an empty list, which selector_eq also tells apart.
        h.write_u64(s.filters ? 1 : 0);
        if (s.filters) {
          h.write_u64(s.filters->size());
          for (const FieldFilter& f : *s.filters) {
            h.write_u8(f.field);
            hash_script_value_dyn(f.value, h);
          }
        }
        break;
      case SK::Location: h.write_u128(s.location.hash); break;
      case SK::Label: h.write_u64(s.label.name); break;
      case SK::Regex: h.write_str(s.regex->pattern().view()); break;
      case SK::Can: h.write_u64(std::uint64_t(s.capability)); break;
      case SK::Or: case SK::And:
        // The count marks where the list ends, so members of a nested list cannot be taken for
        // members of the outer one.
        h.write_u64(s.members->size());
        for (const Selector& m : *s.members) hash_selector(m, h);
        break;
      case SK::Before: case SK::After:
        hash_selector(*s.first, h);
        hash_selector(*s.second, h);
        h.write_u8(s.inclusive ? 1 : 0);
        break;
    }
    return 0;
  });
}

// Starts from a fresh hasher, so the digest depends on the selector alone. It takes in element
// addresses and is therefore meaningful only within the running process.
u128 selector_hash128(const Selector& s) {
  Hasher128 hasher;
  Hasher128Ops ops(hasher);
  hash_selector(s, ops);
  return hasher.finish();
}

// --- Matching ------------------------------------------------------------------------------

bool selector_matches(const Selector& s, const Content& content, const StyleCascade* styles) {
  using SK = Selector::Kind;
  switch (s.kind) {
    case SK::Elem: {
      // The record is compared by address, so this relies on each element having a single record.
      if (content.ops->element_data() != s.element) return false;
      if (!s.filters) return true;
      // All filters must hold, and the first differing field settles it. An empty list matches
      // every instance of the element, as no list does.
      for (const FieldFilter& f : *s.filters)
        if (selector_field_differs(content, styles, f.field, f.value)) return false;
      return true;
    }
    case SK::Location: {
      auto loc = content_location(content);
      // Content without a location never matches, and the same goes for content without a label
      // below.
      return loc && *loc == s.location;
    }
    case SK::Label: {
      auto l = content_label(content);
      return l && l->name == s.label.name;
    }
    case SK::Regex: return false;
    case SK::Can: return content_capability(content, s.capability) != nullptr;
    // One matching member is enough, so an empty or matches nothing. Regex, before and after
    // members contribute no match here.
    case SK::Or:
      return with_stack_room([&] {
        for (const Selector& m : *s.members)
          if (selector_matches(m, content, styles)) return true;
        return false;
      });
    // Every member must match, so an empty and matches all content, while a single regex, before
    // or after member makes the result false.
    case SK::And:
      return with_stack_room([&] {
        for (const Selector& m : *s.members)
          if (!selector_matches(m, content, styles)) return false;
        return true;
      });
    case SK::Before: case SK::After: return false;
  }
  return false;
}

}  // namespace setmark
