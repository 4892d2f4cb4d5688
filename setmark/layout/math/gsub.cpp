// The math substitutions of the font's GSUB table: script-style, dotless and flattened
// accent forms, read in place and bounds-checked.
#include <cstring>

#include "layout/math/parts.hpp"

namespace setmark {

namespace {

// Finds the first subtable of a GSUB feature and answers glyph lookups from it. The search walks
// from feature list to feature to lookup to subtable and returns a small descriptor holding the
// position and the kind of substitution. The form functions later pass that descriptor and a glyph
// id to the lookup and update the glyph's metrics when a replacement exists. Reads go through
// helpers that give nothing past the end of the table, so a truncated font leaves the glyph as it
// is.
std::optional<std::uint16_t> u16_at(std::string_view t, std::size_t at) {
  if (at + 2 > t.size()) return std::nullopt;
  return table_u16(t, at);
}

std::optional<std::uint32_t> u32_at(std::string_view t, std::size_t at) {
  // Two bounds-checked halves, so a value that is cut off in the middle gives nothing.
  auto hi = u16_at(t, at), lo = u16_at(t, at + 2);
  if (!hi || !lo) return std::nullopt;
  return (std::uint32_t(*hi) << 16) | *lo;
}

}  // namespace

std::optional<GlyphSubstTable> gsub_feature_first_subtable(std::string_view gsub, std::string_view tag,
                                                           std::uint32_t default_alternate) {
  if (tag.size() != 4) return std::nullopt;
  // The table header holds the offsets of the feature list at byte 6 and of the lookup list at
  // byte 8. An offset of 0 means the list is absent.
  auto features = u16_at(gsub, 6), lookups = u16_at(gsub, 8);
  if (!features || !lookups || !*features || !*lookups) return std::nullopt;
  auto count = u16_at(gsub, *features);
  if (!count) return std::nullopt;
  std::uint32_t want = 0;
  // Packs the tag big-endian like the font does, so ssty becomes 0x73737479 and compares as a
  // number.
  for (char c : tag) want = (want << 8) | std::uint8_t(c);
  std::size_t lo = 0, hi = *count;
  std::optional<std::size_t> feature;
  // OpenType sorts feature records by tag, which the binary search relies on. If a tag occurs more
  // than once, the record the search hits first is used.
  while (lo < hi) {
    // A record has a 4-byte tag and a 2-byte offset and follows the 2-byte count, so record 3
    // begins 20 bytes into the list. Its offset counts from the start of the feature list.
    const std::size_t mid = (lo + hi) / 2, rec = *features + 2 + 6 * mid;
    auto t = u32_at(gsub, rec);
    auto off = u16_at(gsub, rec + 4);
    if (!t || !off) return std::nullopt;
    if (*t == want) {
      feature = *features + std::size_t(*off);
      break;
    }
    if (*t < want) lo = mid + 1;
    else hi = mid;
  }
  if (!feature) return std::nullopt;
  // The feature's first two bytes are skipped, then come its number of lookups and the first
  // lookup index, the one used here.
  auto indices = u16_at(gsub, *feature + 2);
  auto first = u16_at(gsub, *feature + 4);
  if (!indices || !*indices || !first) return std::nullopt;
  auto lookup_count = u16_at(gsub, *lookups);
  if (!lookup_count || *first >= *lookup_count) return std::nullopt;
  auto lookup_off = u16_at(gsub, *lookups + 2 + 2 * std::size_t(*first));
  if (!lookup_off || !*lookup_off) return std::nullopt;
  // Offsets chain: the lookup's counts from the lookup list, the subtable's from the lookup.
  const std::size_t lookup = *lookups + *lookup_off;
  auto type = u16_at(gsub, lookup);
  auto subtables = u16_at(gsub, lookup + 4);
  auto sub_off = u16_at(gsub, lookup + 6);
  if (!type || !subtables || !*subtables || !sub_off) return std::nullopt;
  std::size_t sub = lookup + *sub_off;
  std::uint16_t kind = *type;
  if (kind == 7) {  // an extension: the real type and a 32-bit offset
    auto real = u16_at(gsub, sub + 2);
    auto off = u32_at(gsub, sub + 4);
    if (!real || !off) return std::nullopt;
    kind = *real;
    // The 32-bit offset counts from the extension subtable itself, so it is added to sub only
    // after both fields are read from there.
    sub += *off;
  }
  // The format must be read after the extension is resolved, since it belongs to the real
  // subtable.
  auto format = u16_at(gsub, sub);
  if (!format) return std::nullopt;
  GlyphSubstTable out;
  out.table = gsub;
  out.at = sub;
  out.default_alternate = default_alternate;
  if (kind == 1 && *format == 1) out.kind = GlyphSubstTable::Kind::Single1;
  else if (kind == 1 && *format == 2) out.kind = GlyphSubstTable::Kind::Single2;
  else if (kind == 3) out.kind = GlyphSubstTable::Kind::Alternate;
  else return std::nullopt;
  return out;
}

std::optional<std::uint16_t> math_glyph_table_value(const GlyphSubstTable& t, std::uint16_t glyph, bool second) {
  auto coverage = u16_at(t.table, t.at + 2);
  if (!coverage) return std::nullopt;
  // The coverage table maps the glyph to its index in the arrays below, and a glyph that is not
  // covered has no substitute.
  auto index = coverage_index(t.table, t.at + *coverage, glyph);
  if (!index) return std::nullopt;
  switch (t.kind) {
    case GlyphSubstTable::Kind::Single1: {
      auto delta = u16_at(t.table, t.at + 4);
      if (!delta) return std::nullopt;
      // Adds one delta modulo 65536, which lets it act as negative: glyph 5 with delta 0xFFFE
      // gives 3.
      return std::uint16_t(glyph + *delta);
    }
    case GlyphSubstTable::Kind::Single2: {
      auto count = u16_at(t.table, t.at + 4);
      if (!count || *index >= *count) return std::nullopt;
      return u16_at(t.table, t.at + 6 + 2 * *index);
    }
    case GlyphSubstTable::Kind::Alternate: {
      auto count = u16_at(t.table, t.at + 4);
      if (!count || *index >= *count) return std::nullopt;
      // Each covered glyph has its own set of alternates, whose offset counts from the subtable.
      auto set_off = u16_at(t.table, t.at + 6 + 2 * *index);
      if (!set_off || !*set_off) return std::nullopt;
      const std::size_t set = t.at + *set_off;
      auto alternates = u16_at(t.table, set);
      // The second flag matters only for alternates, where it picks index 1. A set that is too
      // short gives nothing, which the script-script form relies on for its fallback.
      const std::size_t which = second ? 1 : t.default_alternate;
      if (!alternates || which >= *alternates) return std::nullopt;
      return u16_at(t.table, set + 2 + 2 * which);
    }
  }
  return std::nullopt;
}

void glyph_part_script_form(GlyphPart& g, const MathLayoutState& st) {
  // A font without this table, or a glyph it does not cover, keeps its normal form at script size.
  if (!st.ssty) return;
  if (auto id = math_glyph_table_value(*st.ssty, g.id, false)) glyph_part_update_metrics(g, st, *id);
}

void glyph_part_script_script_form(GlyphPart& g, const MathLayoutState& st) {
  if (!st.ssty) return;
  auto id = math_glyph_table_value(*st.ssty, g.id, true);
  // Falls back to the first-level form when there is no second alternate. Under a single
  // substitution both calls give the same result.
  if (!id) id = math_glyph_table_value(*st.ssty, g.id, false);
  if (id) glyph_part_update_metrics(g, st, *id);
}

namespace {
// The default form of the glyph under a single or alternate substitution, when it has one.
void glyph_part_table_form(GlyphPart& g, const MathLayoutState& st, const std::optional<GlyphSubstTable>& table) {
  if (!table) return;
  // The glyph is changed only through the metrics update, so its id and its measures stay in step.
  if (auto id = math_glyph_table_value(*table, g.id, false)) glyph_part_update_metrics(g, st, *id);
}
}  // namespace

void glyph_part_dotless_form(GlyphPart& g, const MathLayoutState& st) { glyph_part_table_form(g, st, st.dtls); }
void glyph_part_flattened_form(GlyphPart& g, const MathLayoutState& st) { glyph_part_table_form(g, st, st.flac); }

}  // namespace setmark
