// The elements that markup evaluation builds (text, breaks, strong, emphasis, raw,
// headings, items, links, references, quotes, equations, context). Each struct below is
// the builder's view of one kind: `content_from_element` makes the library's
// table-described element when that kind has field rows, and the stand-in payload (the
// struct itself) only where no rows exist yet. `install_markup_elements` puts the text,
// symbol and raw makers into the content hooks that are still empty.
#pragma once
#include <optional>
#include <vector>

#include "library/foundations/element.hpp"
#include "library/foundations/raw_lines.hpp"

namespace setmark {

struct TextElem {
  Str text;
  static const ElementRecord& record();
  static std::span<const ElementField<TextElem>> field_table();
  static std::string repr_payload(const TextElem& p);
  static void plain_text_payload(const TextElem& p, std::string& out) { out += p.text.view(); }
};
struct SpaceElem {
  static const ElementRecord& record();
  static std::span<const ElementField<SpaceElem>> field_table() { return {}; }
  static std::string repr_payload(const SpaceElem&) { return "[ ]"; }
  static void plain_text_payload(const SpaceElem&, std::string& out) { out += ' '; }
};
struct LinebreakElem {
  static const ElementRecord& record();
  static std::span<const ElementField<LinebreakElem>> field_table() { return {}; }
  static void plain_text_payload(const LinebreakElem&, std::string& out) { out += '\n'; }
};
struct ParbreakElem {
  static const ElementRecord& record();
  static std::span<const ElementField<ParbreakElem>> field_table() { return {}; }
  static void plain_text_payload(const ParbreakElem&, std::string& out) { out += "\n\n"; }
};
struct SymbolElem {
  Str text;
  static const ElementRecord& record();
  static std::span<const ElementField<SymbolElem>> field_table();
  static std::string repr_payload(const SymbolElem& p);
  static void plain_text_payload(const SymbolElem& p, std::string& out) { out += p.text.view(); }
};
struct RawElem {
  Str text;
  std::optional<bool> block;
  std::optional<Str> lang;
  // Written in markup: the lines with their spans (the text is them joined).
  std::optional<std::vector<RawLine>> lines = std::nullopt;
  static const ElementRecord& record();
  static std::span<const ElementField<RawElem>> field_table();
  static void plain_text_payload(const RawElem& p, std::string& out) { out += p.text.view(); }
};
struct StrongElem {
  Content body;
  static const ElementRecord& record();
  static std::span<const ElementField<StrongElem>> field_table();
};
struct EmphElem {
  Content body;
  static const ElementRecord& record();
  static std::span<const ElementField<EmphElem>> field_table();
};
struct HeadingElem {
  std::optional<std::int64_t> depth;
  Content body;
  static const ElementRecord& record();
  static std::span<const ElementField<HeadingElem>> field_table();
};
struct SmartQuoteElem {
  std::optional<bool> double_;
  static const ElementRecord& record();
  static std::span<const ElementField<SmartQuoteElem>> field_table();
  static void plain_text_payload(const SmartQuoteElem& p, std::string& out) { out += p.double_.value_or(true) ? '"' : '\''; }
};
struct LinkElem {
  Str dest;
  Content body;
  static const ElementRecord& record();
  static std::span<const ElementField<LinkElem>> field_table();
};
struct RefElem {
  Label target;
  std::optional<Content> supplement;
  static const ElementRecord& record();
  static std::span<const ElementField<RefElem>> field_table();
};
struct ListItemElem {
  Content body;
  static const ElementRecord& record();
  static std::span<const ElementField<ListItemElem>> field_table();
};
struct EnumItemElem {
  std::optional<std::int64_t> number;
  Content body;
  static const ElementRecord& record();
  static std::span<const ElementField<EnumItemElem>> field_table();
};
struct TermItemElem {
  Content term;
  Content description;
  static const ElementRecord& record();
  static std::span<const ElementField<TermItemElem>> field_table();
};
struct EquationElem {
  std::optional<bool> block;
  Content body;
  static const ElementRecord& record();
  static std::span<const ElementField<EquationElem>> field_table();
};
struct ContextElem {
  Function func;
  static const ElementRecord& record();
  static std::span<const ElementField<ContextElem>> field_table();
};

// Math elements built by math evaluation.
struct PrimesElem {
  std::int64_t count = 0;
  static const ElementRecord& record();
  static std::span<const ElementField<PrimesElem>> field_table();
};
struct AttachElem {
  Content base;
  std::optional<Content> t, b, tl, bl, tr, br;
  static const ElementRecord& record();
  static std::span<const ElementField<AttachElem>> field_table();
};
struct FracElem {
  Content num;
  Content denom;
  static const ElementRecord& record();
  static std::span<const ElementField<FracElem>> field_table();
};
struct LrElem {
  std::optional<Relative> size;
  Content body;
  static const ElementRecord& record();
  static std::span<const ElementField<LrElem>> field_table();
};
struct AlignPointElem {
  static const ElementRecord& record();
  static std::span<const ElementField<AlignPointElem>> field_table() { return {}; }
  static std::string repr_payload(const AlignPointElem&) { return "align-point()"; }
};

// The element for each builder: the library's kind when it has rows, else the
// stand-in. (Non-template overloads: they win over the generic template.)
Content content_from_element(TextElem p);
Content content_from_element(SpaceElem p);
Content content_from_element(LinebreakElem p);
Content content_from_element(ParbreakElem p);
Content content_from_element(SymbolElem p);
Content content_from_element(RawElem p);
Content content_from_element(StrongElem p);
Content content_from_element(EmphElem p);
Content content_from_element(HeadingElem p);
Content content_from_element(SmartQuoteElem p);
Content content_from_element(LinkElem p);
Content content_from_element(RefElem p);
Content content_from_element(ListItemElem p);
Content content_from_element(EnumItemElem p);
Content content_from_element(TermItemElem p);
Content content_from_element(EquationElem p);
Content content_from_element(ContextElem p);
Content content_from_element(PrimesElem p);
Content content_from_element(AttachElem p);
Content content_from_element(FracElem p);
Content content_from_element(LrElem p);
Content content_from_element(AlignPointElem p);

// Fills the content hooks (text, symbols, raw text, the empty content) that are empty.
void install_markup_elements();

// The plain text of content: text, spaces and breaks, through every nested content.
std::string content_plain_text(const Content& content);

}  // namespace setmark
