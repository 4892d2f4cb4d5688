/*
 * Turns markup and math builder structs into Content and reads plain text back out of content.
 * Each `content_from_element` overload asks a cached `TableTarget` for the library's kind and
 * field ids; if that lookup succeeds the struct's values are set by id on a new payload, otherwise
 * the struct itself becomes the payload. The records and field tables describe the structs for
 * that second case. `install_markup_elements` offers the text, symbol and raw builders, plus
 * joining and comparing, to the shared hook tables, and keeps hooks that are already filled.
 * `content_plain_text` works on content from either route, since it goes through the element's ops
 * and not its type.
 */
#include "eval/markup_elements.hpp"

#include <mutex>

#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/str.hpp"

namespace setmark {

namespace {

// Encodes one code point as UTF-8. The tests run in ascending order, so each branch handles only
// values too large for the shorter forms. U+00E9 takes two bytes: 0xE9 >> 6 is 3, giving C3, and
// the low six bits are 0x29, giving A9. U+2211 takes three bytes, E2 88 91.
std::string utf8_of(char32_t c) {
  std::string s;
  auto u = std::uint32_t(c);
  if (u < 0x80) {
    s += char(u);
  } else if (u < 0x800) {
    s += char(0xC0 | (u >> 6));
    s += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    s += char(0xE0 | (u >> 12));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  } else {
    s += char(0xF0 | (u >> 18));
    s += char(0x80 | ((u >> 12) & 0x3F));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  }
  return s;
}

}  // namespace

// Defines `P::record()` around a function-local static, so a kind has one record with a stable
// address, built on first use. `construct` and `set` are null because these structs are filled
// directly by the builders. The identity joins a high half shared by all of these kinds with `id`
// as the low half, so two kinds given the same `id` would have the same identity.
#define SETMARK_RECORD(P, name_, title_, id)                                  \
  const ElementRecord& P::record() {                                          \
    static const ElementRecord r{.name = name_,                               \
                                 .title = title_,                             \
                                 .docs = {},                                  \
                                 .keywords = {},                              \
                                 .construct = nullptr,                        \
                                 .set = nullptr,                              \
                                 .field_id = &element_field_id<P>,            \
                                 .field_name = &element_field_name_of<P>,     \
                                 .type_identity = (u128(0x6d61726b75700000ull) << 64) | (id)}; \
    return r;                                                                 \
  }

// The last argument must stay unique in this list. Names can't tell the kinds apart: list, enum
// and term items are all named "item" and differ by ids 13, 14 and 15.
SETMARK_RECORD(TextElem, "text", "Text", 1)
SETMARK_RECORD(SpaceElem, "space", "Space", 2)
SETMARK_RECORD(LinebreakElem, "linebreak", "Line Break", 3)
SETMARK_RECORD(ParbreakElem, "parbreak", "Paragraph Break", 4)
SETMARK_RECORD(SymbolElem, "symbol", "Symbol", 5)
SETMARK_RECORD(RawElem, "raw", "Raw Text / Code", 6)
SETMARK_RECORD(StrongElem, "strong", "Strong Emphasis", 7)
SETMARK_RECORD(EmphElem, "emph", "Emphasis", 8)
SETMARK_RECORD(HeadingElem, "heading", "Heading", 9)
SETMARK_RECORD(SmartQuoteElem, "smartquote", "Smart Quote", 10)
SETMARK_RECORD(LinkElem, "link", "Link", 11)
SETMARK_RECORD(RefElem, "ref", "Reference", 12)
SETMARK_RECORD(ListItemElem, "item", "Bullet List Item", 13)
SETMARK_RECORD(EnumItemElem, "item", "Numbered List Item", 14)
SETMARK_RECORD(TermItemElem, "item", "Term List Item", 15)
SETMARK_RECORD(EquationElem, "equation", "Equation", 16)
SETMARK_RECORD(ContextElem, "context", "Context", 17)
SETMARK_RECORD(PrimesElem, "primes", "Primes", 18)
SETMARK_RECORD(AttachElem, "attach", "Attachment", 19)
SETMARK_RECORD(FracElem, "frac", "Fraction", 20)
SETMARK_RECORD(LrElem, "lr", "Left/Right", 21)
SETMARK_RECORD(AlignPointElem, "align-point", "Alignment Point", 22)
#undef SETMARK_RECORD

std::span<const ElementField<TextElem>> TextElem::field_table() {
  // The array is static because the returned span only points at it; a plain local would be gone
  // once the function returns. The other tables below follow the same pattern.
  static const ElementField<TextElem> t[] = {required_field<TextElem, Str, &TextElem::text>("text")};
  return t;
}
// The text goes between the brackets as it is, with no escaping: the text ab gives [ab].
std::string TextElem::repr_payload(const TextElem& p) { return "[" + p.text.str() + "]"; }

std::span<const ElementField<SymbolElem>> SymbolElem::field_table() {
  static const ElementField<SymbolElem> t[] = {required_field<SymbolElem, Str, &SymbolElem::text>("text")};
  return t;
}
std::string SymbolElem::repr_payload(const SymbolElem& p) { return "[" + p.text.str() + "]"; }

namespace {
// Builds the row for a `std::optional` member. The getter gives no value while the member is
// empty, so an unset field stays distinct from one set to false or zero. The member pointer is a
// template argument, which lets the lambda work without captures.
template <class P, class T, std::optional<T> P::*M>
ElementField<P> optional_field(std::string_view name) {
  return ElementField<P>{name, FieldKind::Required,
                         [](const P& p) -> std::optional<ScriptValue> {
                           if (!(p.*M)) return std::nullopt;
                           return field_value(*(p.*M));
                         },
                         nullptr, nullptr};
}
}  // namespace

std::span<const ElementField<RawElem>> RawElem::field_table() {
  static const ElementField<RawElem> t[] = {
      required_field<RawElem, Str, &RawElem::text>("text"),
      optional_field<RawElem, bool, &RawElem::block>("block"),
      optional_field<RawElem, Str, &RawElem::lang>("lang"),
  };
  return t;
}
std::span<const ElementField<StrongElem>> StrongElem::field_table() {
  static const ElementField<StrongElem> t[] = {required_field<StrongElem, Content, &StrongElem::body>("body")};
  return t;
}
std::span<const ElementField<EmphElem>> EmphElem::field_table() {
  static const ElementField<EmphElem> t[] = {required_field<EmphElem, Content, &EmphElem::body>("body")};
  return t;
}
// The row order need not match the order in which `content_from_element` passes values, because
// the library's fields are looked up there by name.
std::span<const ElementField<HeadingElem>> HeadingElem::field_table() {
  static const ElementField<HeadingElem> t[] = {
      optional_field<HeadingElem, std::int64_t, &HeadingElem::depth>("depth"),
      required_field<HeadingElem, Content, &HeadingElem::body>("body"),
  };
  return t;
}
std::span<const ElementField<SmartQuoteElem>> SmartQuoteElem::field_table() {
  static const ElementField<SmartQuoteElem> t[] = {
      optional_field<SmartQuoteElem, bool, &SmartQuoteElem::double_>("double")};
  return t;
}
std::span<const ElementField<LinkElem>> LinkElem::field_table() {
  static const ElementField<LinkElem> t[] = {
      required_field<LinkElem, Str, &LinkElem::dest>("dest"),
      required_field<LinkElem, Content, &LinkElem::body>("body"),
  };
  return t;
}
std::span<const ElementField<RefElem>> RefElem::field_table() {
  static const ElementField<RefElem> t[] = {
      required_field<RefElem, Label, &RefElem::target>("target"),
      optional_field<RefElem, Content, &RefElem::supplement>("supplement"),
  };
  return t;
}
std::span<const ElementField<ListItemElem>> ListItemElem::field_table() {
  static const ElementField<ListItemElem> t[] = {required_field<ListItemElem, Content, &ListItemElem::body>("body")};
  return t;
}
std::span<const ElementField<EnumItemElem>> EnumItemElem::field_table() {
  static const ElementField<EnumItemElem> t[] = {
      optional_field<EnumItemElem, std::int64_t, &EnumItemElem::number>("number"),
      required_field<EnumItemElem, Content, &EnumItemElem::body>("body"),
  };
  return t;
}
std::span<const ElementField<TermItemElem>> TermItemElem::field_table() {
  static const ElementField<TermItemElem> t[] = {
      required_field<TermItemElem, Content, &TermItemElem::term>("term"),
      required_field<TermItemElem, Content, &TermItemElem::description>("description"),
  };
  return t;
}
std::span<const ElementField<EquationElem>> EquationElem::field_table() {
  static const ElementField<EquationElem> t[] = {
      optional_field<EquationElem, bool, &EquationElem::block>("block"),
      required_field<EquationElem, Content, &EquationElem::body>("body"),
  };
  return t;
}
// `func` is the one field in these tables declared through `internal_field`.
std::span<const ElementField<ContextElem>> ContextElem::field_table() {
  static const ElementField<ContextElem> t[] = {internal_field<ContextElem, Function, &ContextElem::func>("func")};
  return t;
}

std::span<const ElementField<PrimesElem>> PrimesElem::field_table() {
  static const ElementField<PrimesElem> t[] = {required_field<PrimesElem, std::int64_t, &PrimesElem::count>("count")};
  return t;
}
// Only `base` has to be present; the six positions around it are optional and give no value when
// nothing is attached there.
std::span<const ElementField<AttachElem>> AttachElem::field_table() {
  using P = AttachElem;
  static const ElementField<P> t[] = {
      required_field<P, Content, &P::base>("base"), optional_field<P, Content, &P::t>("t"),
      optional_field<P, Content, &P::b>("b"),       optional_field<P, Content, &P::tl>("tl"),
      optional_field<P, Content, &P::bl>("bl"),     optional_field<P, Content, &P::tr>("tr"),
      optional_field<P, Content, &P::br>("br"),
  };
  return t;
}
std::span<const ElementField<FracElem>> FracElem::field_table() {
  static const ElementField<FracElem> t[] = {
      required_field<FracElem, Content, &FracElem::num>("num"),
      required_field<FracElem, Content, &FracElem::denom>("denom"),
  };
  return t;
}
std::span<const ElementField<LrElem>> LrElem::field_table() {
  static const ElementField<LrElem> t[] = {
      optional_field<LrElem, Relative, &LrElem::size>("size"),
      required_field<LrElem, Content, &LrElem::body>("body"),
  };
  return t;
}

namespace {

// A table-described kind with the ids of the fields a builder fills; no kind when the rows are
// missing or lacks one of them.
class TableTarget {
 public:
  // Resolves all the names before it sets `kind_`. A missing kind or a single unknown field
  // returns early and leaves `kind_` null, so a partly matching kind is never used, even though
  // `ids_` may already hold some entries.
  TableTarget(std::string_view owner, std::string_view name, std::initializer_list<std::string_view> fields) {
    const TableElementKind* k = table_element_kind(owner, name);
    if (!k) return;
    for (std::string_view f : fields) {
      auto id = k->field(f);
      if (!id) return;
      ids_.push_back(*id);
    }
    kind_ = k;
  }
  // Must be checked before `make`, which dereferences `kind_` without a test of its own.
  explicit operator bool() const { return kind_ != nullptr; }
  // Values in the order of the field names; an empty one stays unset.
  Content make(std::initializer_list<std::optional<ScriptValue>> values) const {
    // Values and ids are paired by position, so the list may not be longer than the list of names
    // given to the constructor; a shorter one leaves the remaining fields unset.
    TableElementPayload p;
    std::size_t i = 0;
    for (const auto& v : values) {
      if (v) p.set(ids_[i], *v);
      // Advances for empty values too. If it moved only after a set, each value following a gap
      // would land in the wrong field.
      ++i;
    }
    return kind_->make(std::move(p));
  }

 private:
  // Null until the kind and all requested fields have been found.
  const TableElementKind* kind_ = nullptr;
  // `ids_[i]` is the kind's id for the i-th name given to the constructor.
  std::vector<std::uint8_t> ids_;
};

// Wraps the struct itself as content, with the ops generated for its type.
template <class P>
Content standin(P p) {
  return content_from_payload(std::move(p), element_ops<P>());
}

// Carries an optional member over to `make` as a copy. Empty stays empty, so `block` unset leaves
// the field unset while `block` false sets it to false.
template <class T>
std::optional<ScriptValue> opt(const std::optional<T>& v) {
  if (!v) return std::nullopt;
  return ScriptValue(*v);
}

}  // namespace

#define SETMARK_TARGET(owner, name, ...) \
  static const TableTarget target(owner, name, {__VA_ARGS__}); \
  if (!target) return standin(std::move(p))

Content content_from_element(TextElem p) {
  SETMARK_TARGET("global", "text", "text");
  return target.make({ScriptValue(std::move(p.text))});
}
Content content_from_element(SpaceElem p) {
  // With no field names the target depends on the kind alone, and `make` gets an empty list.
  SETMARK_TARGET("none", "space");
  return target.make({});
}
Content content_from_element(LinebreakElem p) {
  SETMARK_TARGET("global", "linebreak");
  return target.make({});
}
Content content_from_element(ParbreakElem p) {
  SETMARK_TARGET("global", "parbreak");
  return target.make({});
}
Content content_from_element(SymbolElem p) {
  SETMARK_TARGET("none", "symbol", "text");
  return target.make({ScriptValue(std::move(p.text))});
}
Content content_from_element(RawElem p) {
  SETMARK_TARGET("global", "raw", "text", "block", "lang");
  // Without a language tag, `lang` stays unset.
  ScriptValue text = p.lines ? raw_lines_value(std::move(*p.lines)) : ScriptValue(std::move(p.text));
  return target.make({std::move(text), opt(p.block), opt(p.lang)});
}
Content content_from_element(StrongElem p) {
  SETMARK_TARGET("global", "strong", "body");
  return target.make({ScriptValue(std::move(p.body))});
}
Content content_from_element(EmphElem p) {
  SETMARK_TARGET("global", "emph", "body");
  return target.make({ScriptValue(std::move(p.body))});
}
Content content_from_element(HeadingElem p) {
  SETMARK_TARGET("global", "heading", "depth", "body");
  return target.make({opt(p.depth), ScriptValue(std::move(p.body))});
}
Content content_from_element(SmartQuoteElem p) {
  SETMARK_TARGET("global", "smartquote", "double");
  return target.make({opt(p.double_)});
}
Content content_from_element(LinkElem p) {
  SETMARK_TARGET("global", "link", "dest", "body");
  return target.make({ScriptValue(std::move(p.dest)), ScriptValue(std::move(p.body))});
}
Content content_from_element(RefElem p) {
  SETMARK_TARGET("global", "ref", "target", "supplement");
  return target.make({ScriptValue(p.target), opt(p.supplement)});
}
// The owner string is what separates this kind from the enum and term items, which share the name
// "item".
Content content_from_element(ListItemElem p) {
  SETMARK_TARGET("elem:list", "item", "body");
  return target.make({ScriptValue(std::move(p.body))});
}
Content content_from_element(EnumItemElem p) {
  SETMARK_TARGET("elem:enum", "item", "number", "body");
  return target.make({opt(p.number), ScriptValue(std::move(p.body))});
}
Content content_from_element(TermItemElem p) {
  SETMARK_TARGET("elem:terms", "item", "term", "description");
  return target.make({ScriptValue(std::move(p.term)), ScriptValue(std::move(p.description))});
}
Content content_from_element(EquationElem p) {
  SETMARK_TARGET("math", "equation", "block", "body");
  return target.make({opt(p.block), ScriptValue(std::move(p.body))});
}
Content content_from_element(ContextElem p) {
  SETMARK_TARGET("none", "context", "func");
  return target.make({ScriptValue(std::move(p.func))});
}
Content content_from_element(PrimesElem p) {
  SETMARK_TARGET("math", "primes", "count");
  return target.make({ScriptValue(p.count)});
}
// With only `base` and `tr` present, positions 0 and 5 are set and the five in between or after
// are skipped. The values must therefore keep exactly the order of the names in the line above.
Content content_from_element(AttachElem p) {
  SETMARK_TARGET("math", "attach", "base", "t", "b", "tl", "bl", "tr", "br");
  return target.make({ScriptValue(std::move(p.base)), opt(p.t), opt(p.b), opt(p.tl), opt(p.bl), opt(p.tr), opt(p.br)});
}
Content content_from_element(FracElem p) {
  SETMARK_TARGET("math", "frac", "num", "denom");
  return target.make({ScriptValue(std::move(p.num)), ScriptValue(std::move(p.denom))});
}
Content content_from_element(LrElem p) {
  SETMARK_TARGET("math", "lr", "size", "body");
  return target.make({opt(p.size), ScriptValue(std::move(p.body))});
}
Content content_from_element(AlignPointElem p) {
  SETMARK_TARGET("none", "align-point");
  return target.make({});
}
#undef SETMARK_TARGET

// Runs its body once per process, and concurrent callers wait until it has finished. Each hook is
// tested first, so one installed earlier wins; a hook cleared afterwards is not filled again by
// another call.
void install_markup_elements() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto text = [](Str s) { return content_from_element(TextElem{std::move(s)}); };
    auto symbol = [](char32_t c) { return content_from_element(SymbolElem{Str(utf8_of(c))}); };
    if (!content_makers().text) content_makers().text = text;
    if (!content_makers().symbol) content_makers().symbol = symbol;
    ValueHooks& vh = value_hooks();
    if (!vh.content_from_text) vh.content_from_text = [](Str s) { return ScriptValue(content_from_element(TextElem{std::move(s)})); };
    if (!vh.content_from_symbol)
      vh.content_from_symbol = [](char32_t c) { return ScriptValue(content_from_element(SymbolElem{Str(utf8_of(c))})); };
    if (!vh.content_join)
      vh.content_join = [](ScriptValue a, ScriptValue b) {
        // `a` and `b` are the lambda's own parameters, so their contents can be moved out instead
        // of copied.
        return ScriptValue(content_join(std::move(a.as_mut<Content>()), std::move(b.as_mut<Content>())));
      };
    if (!vh.content_equal) vh.content_equal = [](const Content& a, const Content& b) { return content_equal(a, b); };
    CastHooks& ch = cast_hooks();
    if (!ch.content_from_symbol_char) ch.content_from_symbol_char = symbol;
    if (!ch.content_from_raw)
      ch.content_from_raw = [](Str t, Str lang, bool block) {
        // `block` and `lang` are both set here, so a false `block` is recorded as false and not as
        // unset. `lines` keeps its default of none, which makes the builder use the string.
        return content_from_element(RawElem{std::move(t), block, std::move(lang)});
      };
  });
}

// Walks the content depth first and appends to a single string. Nothing is put between
// neighbouring parts: a fraction whose fields come as 1 and then 2 gives "12".
std::string content_plain_text(const Content& content) {
  std::string out;
  // A lambda can't refer to itself by name, so it receives itself as `self` for the recursion.
  auto walk = [&](auto&& self, const Content& c) -> void {
    // Content without ops adds nothing, so empty content gives an empty string.
    if (!c.ops) return;
    // An element that writes its own text is finished here. Going on into its fields could add the
    // same text again.
    if (c.ops->plain_text) {
      c.ops->plain_text(content_payload(c), out);
      return;
    }
    if (auto* kids = content_sequence_children(c)) {
      for (const Content& k : *kids) self(self, k);
      return;
    }
    // Styles add no text; only the wrapped child counts.
    if (auto* s = content_as_styled(c)) {
      self(self, s->child);
      return;
    }
    // The general case, for elements such as strong or links that have no text of their own. Only
    // fields holding content, or arrays directly holding content, are followed. Strings, numbers
    // and arrays nested in arrays are passed over, so a link gives its body but not its `dest`.
    if (!c.ops->fields) return;
    for (const DictEntry& e : c.ops->fields(content_payload(c))) {
      if (e.value.is<Content>()) self(self, e.value.as<Content>());
      else if (e.value.is<Array>())
        for (const ScriptValue& v : e.value.as<Array>())
          if (v.is<Content>()) self(self, v.as<Content>());
    }
  };
  walk(walk, content);
  return out;
}

}  // namespace setmark
