#include "realize/pipeline/kinds.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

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

struct Table {
  std::unordered_map<const ElementRecord*, RealizeKind> by_record;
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
        out.by_record.emplace(r, k.kind);
      }
    }
    out.by_record.emplace(&page_element_record(), RealizeKind::Page);
    out.by_record.emplace(&SequencePayload::record(), RealizeKind::Sequence);
    out.by_record.emplace(&StyledPayload::record(), RealizeKind::Styled);
    return out;
  }();
  return t;
}

}  // namespace

RealizeKind realize_kind_of_record(const ElementRecord* record) {
  const auto& map = table().by_record;
  auto it = map.find(record);
  return it == map.end() ? RealizeKind::Other : it->second;
}

const TableElementKind& realize_table_kind(RealizeKind kind) {
  const TableElementKind* k = table().kinds[std::size_t(kind)];
  invariant(k != nullptr, "a realized element kind is described");
  return *k;
}

}  // namespace setmark
