/*
 * Maps an element's record to a small enum that realization can switch on, and the enum back to
 * the table kind used to build elements and read their fields. Both directions come from one
 * static table, filled on first use from the name list plus three records added by address, and
 * unchanged after that. A separate per-thread cache answers which capabilities an element has, so
 * repeated visits to one kind of element skip the individual lookups.
 */
#include "realize/pipeline/kinds.hpp"

#include <algorithm>
#include <array>

#include "library/foundations/capability.hpp"
#include "library/layout/element_page.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

struct KindName {
  RealizeKind kind;
  std::string_view owner, name;
};
constexpr KindName kNames[] = {
    {RealizeKind::Tag, "none", "tag"},           {RealizeKind::Text, "global", "text"},
    {RealizeKind::Space, "none", "space"},       {RealizeKind::Linebreak, "global", "linebreak"},
    {RealizeKind::Parbreak, "global", "parbreak"}, {RealizeKind::Smartquote, "global", "smartquote"},
    {RealizeKind::Symbol, "none", "symbol"},     {RealizeKind::H, "global", "h"},
    {RealizeKind::V, "global", "v"},             {RealizeKind::Par, "global", "par"},
    {RealizeKind::Inline, "none", "inline"},     {RealizeKind::Box, "global", "box"},
    {RealizeKind::ListItem, "elem:list", "item"}, {RealizeKind::EnumItem, "elem:enum", "item"},
    {RealizeKind::TermItem, "elem:terms", "item"}, {RealizeKind::List, "global", "list"},
    {RealizeKind::Enum, "global", "enum"},       {RealizeKind::Terms, "global", "terms"},
    {RealizeKind::Cite, "global", "cite"},       {RealizeKind::CiteGroup, "none", "cite-group"},
    {RealizeKind::Equation, "math", "equation"}, {RealizeKind::Context, "none", "context"},
    {RealizeKind::Align, "global", "align"},     {RealizeKind::Page, "global", "page"},
    {RealizeKind::Document, "global", "document"}, {RealizeKind::HtmlElem, "html", "elem"},
};

// Records to kinds in an open-addressed table: the lookup runs for every realized element.
class RecordKinds {
 public:
  // The first kind given for a record wins: a second call with the same record changes nothing,
  // and a null record is ignored.
  void emplace(const ElementRecord* record, RealizeKind kind) {
    if (!record) return;
    std::size_t i = slot(record);
    while (slots_[i].record && slots_[i].record != record) i = (i + 1) & kMask;
    if (slots_[i].record) return;
    // At most 63 of the 128 slots are filled. The free ones are what end the probing loops here
    // and in `find`, which have no other bound.
    invariant(++used_ < kSize / 2, "the realized kinds fit their table");
    slots_[i] = {record, kind};
  }
  RealizeKind find(const ElementRecord* record) const {
    for (std::size_t i = slot(record);; i = (i + 1) & kMask) {
      if (slots_[i].record == record) return slots_[i].kind;
      if (!slots_[i].record) return RealizeKind::Other;
    }
  }

 private:
  static constexpr std::size_t kSize = 128, kMask = kSize - 1;
  // The shift by 57 leaves the top 7 bits of the product, 0 to 127, one value per slot. A change
  // of `kSize` needs a matching shift.
  static std::size_t slot(const ElementRecord* record) {
    auto v = std::uint64_t(reinterpret_cast<std::uintptr_t>(record));
    return std::size_t((v * 0x9E3779B97F4A7C15ull) >> 57) & kMask;
  }
  struct Slot {
    const ElementRecord* record = nullptr;
    RealizeKind kind = RealizeKind::Other;
  };
  std::array<Slot, kSize> slots_{};
  std::size_t used_ = 0;
};

struct Table {
  RecordKinds by_record;
  // An entry stays null when its name has no table kind, even if its record is known to
  // `by_record`.
  std::array<const TableElementKind*, std::size_t(RealizeKind::Count)> kinds{};
};

const Table& table() {
  static const Table t = [] {
    Table out;
    for (const KindName& k : kNames) {
      const TableElementKind* kind = table_element_kind(k.owner, k.name);
      if (kind) {
        out.kinds[std::size_t(k.kind)] = kind;
        out.by_record.emplace(kind->record, k.kind);
      } else if (const ElementRecord* r = table_element_record(k.owner, k.name)) {
        // A name with a record but no table kind can be recognized, but `realize_table_kind` will
        // fail for it.
        out.by_record.emplace(r, k.kind);
      }
    }
    // This has no effect if the loop has already entered the same record.
    out.by_record.emplace(&page_element_record(), RealizeKind::Page);
    out.by_record.emplace(&SequencePayload::record(), RealizeKind::Sequence);
    out.by_record.emplace(&StyledPayload::record(), RealizeKind::Styled);
    return out;
  }();
  return t;
}

}  // namespace

RealizeKind realize_kind_of_record(const ElementRecord* record) {
  if (!record) return RealizeKind::Other;
  return table().by_record.find(record);
}

// Each record has one possible slot, and a colliding record overwrites it, which costs a new
// lookup but gives no wrong answer. What is kept must depend on the record alone, since another
// element of the same kind gets the same answer.
RealizeCapabilities realize_capabilities(const Content& c) {
  struct Kept {
    const ElementRecord* record = nullptr;
    std::uint64_t generation = 0;
    RealizeCapabilities caps;
  };
  constexpr std::size_t kSlots = 64;
  thread_local std::array<Kept, kSlots> kept{};
  const ElementRecord* record = c.ops->element_data();
  // Read before the lookups: if the generation moves on while they run, the entry carries the old
  // number and is looked up again next time.
  const std::uint64_t now = capability_generation();
  auto v = std::uint64_t(reinterpret_cast<std::uintptr_t>(record));
  Kept& slot = kept[std::size_t((v * 0x9E3779B97F4A7C15ull) >> 58) % kSlots];
  // The test for a record matters because an unused slot holds null and generation 0, which could
  // otherwise pass for a hit.
  if (slot.record == record && slot.generation == now && record) return slot.caps;
  RealizeCapabilities caps;
  caps.synthesize = content_capability_as<SynthesizeCapability>(c, kSynthesizeCapability);
  caps.prepare = content_capability_as<PrepareCapability>(c, kPrepareCapability);
  caps.show = show_routine_of(c);
  caps.show_styles = content_capability_as<ShowStylesCapability>(c, kShowStylesCapability);
  caps.locatable = content_capability(c, kLocatableCapability) != nullptr;
  caps.math = content_capability(c, kMathCapability) != nullptr;
  slot = Kept{record, now, caps};
  return caps;
}

// The kind must have a table entry; Other has none and stops at the invariant.
const TableElementKind& realize_table_kind(RealizeKind kind) {
  const TableElementKind* k = table().kinds[std::size_t(kind)];
  invariant(k != nullptr, "a realized element kind is described");
  return *k;
}

}  // namespace setmark
