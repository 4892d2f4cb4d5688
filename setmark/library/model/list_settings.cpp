/*
 * Reads bullet list settings and the numbers of enclosing numbered items from elements and style
 * chains, and replaces values of an unexpected type with usable fallbacks. Most getters go through
 * `field`, which considers the list as well as the chain, whereas depth and parent numbers come
 * from the chain alone. For markers the path has two steps: `list_marker` normalizes the setting,
 * and `list_marker_for_depth` turns it into content for one nesting level.
 */
#include "library/model/list_settings.hpp"

#include <cmath>

#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark {

namespace {

// The values count up from 0, so `kDepth` is 6. They are used directly as field ids, so inserting
// or reordering an entry shifts those after it.
enum ListField : std::uint8_t { kTight = 0, kMarker, kIndent, kBodyIndent, kItemSpacing, kChildren, kDepth };

const TableElementKind& list_kind() {
  static const TableElementKind& k = layout_element_kind("global", "list");
  return k;
}

ScriptValue field(const Content& list, ListField id, const StyleCascade& chain) {
  return element_field_in_chain(list_kind(), list, id, chain);
}

AbsLength resolved_finite(const ScriptValue& v, const StyleCascade& chain, TextSizeLookup text_size) {
  if (!v.is<Length>()) return AbsLength(0.0);
  const Length& l = v.as<Length>();
  AbsLength total = resolve_em(l, chain, text_size).abs;
  // An infinite or NaN total becomes 0, so callers always receive a finite length.
  return std::isfinite(total.v) ? total : AbsLength(0.0);
}

const TableElementKind& enum_list_kind() {
  static const TableElementKind& k = layout_element_kind("global", "enum");
  return k;
}

}  // namespace

bool list_tight(const Content& list, const StyleCascade& chain) {
  ScriptValue v = field(list, kTight, chain);
  return !v.is<bool>() || v.as<bool>();
}

ScriptValue list_marker(const Content& list, const StyleCascade& chain) {
  ScriptValue v = field(list, kMarker, chain);
  // A single marker is wrapped in an array of one, which makes it serve every depth, since any
  // depth modulo 1 is 0.
  if (v.is<Content>()) {
    Array one;
    one.push_back(std::move(v));
    return ScriptValue(std::move(one));
  }
  return v;
}

AbsLength list_indent(const Content& list, const StyleCascade& chain, TextSizeLookup text_size) {
  return resolved_finite(field(list, kIndent, chain), chain, text_size);
}

AbsLength list_body_indent(const Content& list, const StyleCascade& chain, TextSizeLookup text_size) {
  return resolved_finite(field(list, kBodyIndent, chain), chain, text_size);
}

std::optional<Length> list_spacing(const Content& list, const StyleCascade& chain) {
  ScriptValue v = field(list, kItemSpacing, chain);
  if (v.is<Length>()) return v.as<Length>();
  return std::nullopt;
}

std::int64_t list_depth(const StyleCascade& chain) {
  // Asks the chain without a list element, because the depth describes the surroundings and not a
  // setting of one list.
  ScriptValue v = list_kind().in_chain(kDepth, chain);
  return v.is<std::int64_t>() ? v.as<std::int64_t>() : 0;
}

std::vector<std::uint64_t> enum_parents(const StyleCascade& styles) {
  std::vector<std::vector<std::uint64_t>> levels;
  // The field is stored as a script value (it has a debug form), so it is read as one.
  StyleFoldIter<ScriptValue> it(styles, *enum_list_kind().record, *enum_list_kind().field("parents"), nullptr);
  while (const ScriptValue* value = it.next()) {
    const Array* a = value->get_if<Array>();
    if (!a) continue;
    std::vector<std::uint64_t> level;
    for (const ScriptValue& v : *a)
      if (v.is<std::int64_t>()) level.push_back(std::uint64_t(std::max<std::int64_t>(0, v.as<std::int64_t>())));
    levels.push_back(std::move(level));
  }
  std::vector<std::uint64_t> out;
  // Levels are walked backwards but each keeps its inner order: [3] read before [1, 2] gives 1, 2,
  // 3.
  for (auto l = levels.rbegin(); l != levels.rend(); ++l) out.insert(out.end(), l->begin(), l->end());
  return out;
}

StyleProperty list_depth_property(std::int64_t depth) {
  return make_property(*list_kind().record, kDepth, ScriptValue(depth));
}

Result<Content> list_marker_for_depth(const ScriptValue& marker, EngineContext& engine, const CallContext& context,
                                      std::int64_t depth, Span span) {
  if (const Array* markers = marker.get_if<Array>()) {
    if (markers->empty()) return empty_content();
    std::size_t n = markers->size();
    // Markers repeat once the nesting is deeper than the array: with three markers, depth 4 picks
    // index 1. A negative depth is treated as 0, since the cast to an unsigned type would
    // otherwise make it huge. The empty array was handled above, so the modulus is never 0.
    const ScriptValue& pick = (*markers)[static_cast<std::size_t>(depth < 0 ? 0 : depth) % n];
    if (const Content* c = pick.get_if<Content>()) return *c;
    return display_value(pick);
  }
  if (const Content* c = marker.get_if<Content>()) return *c;
  const Function* f = marker.get_if<Function>();
  if (!f) return empty_content();
  // The function gets the depth as its single positional argument, unwrapped and not reduced by
  // any modulus. An error from the call is passed on to the caller.
  Arguments args{span, {Argument{std::nullopt, ScriptValue(depth), span, span}}};
  auto result = call_function(*f, engine, context, std::move(args));
  if (!result) return std::unexpected(std::move(result.error()));
  return display_value(std::move(*result));
}

}  // namespace setmark
