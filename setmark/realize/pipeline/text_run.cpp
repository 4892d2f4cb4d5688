// Text runs: consecutive text searched for regular-expression show rules piece by piece
// (one piece per style cascade), the match replaced by the rule's output.
#include <unordered_set>

#include <re2/re2.h>

#include "library/foundations/content_build.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/show_recipe.hpp"
#include "realize/pipeline/recipe_selector.hpp"
#include "realize/pipeline/state.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// Turns the tail of `s.out` from `start` into either a replaced match or ordinary paragraph text.
// `build_text_run` joins the characters of the tail and asks `regex_match_in_text` for the
// earliest match. On a hit the tail leaves `s.out`, and `realize_regex_match` sends the pieces
// before the match, the rule's output and the rest back through `realize_one`, so later matches
// are found when the rest is realized. Without a hit the elements stay as they are and join or
// open a paragraph. Offsets are bytes of the joined text, so joining and splitting must agree on
// the length of each element.
enum class SpaceCtx { Barrier, Content, Space };

// An unset or non-boolean value counts as double. Either answer adds one byte, which the splitting
// of a match relies on.
bool smartquote_double(const Content& c, const StyleCascade& styles) {
  auto id = realize_table_kind(RealizeKind::Smartquote).field("double");
  if (!id || !c.ops->field_in_cascade) return true;
  ScriptValue v = c.ops->field_in_cascade(content_payload(c), *id, styles).value_or(ScriptValue::none());
  return !v.is<bool>() || v.as<bool>();
}

std::string_view text_of(const Content& c, RealizeKind kind) {
  const ScriptValue* v = realize_table_kind(kind).get(c, "text");
  return v && v->is<Str>() ? v->as<Str>().view() : std::string_view();
}

// Appends the element's characters to the joined text of a run.
void add_chars(std::string& buffer, SpaceCtx& ctx, const RealizedPair& p) {
  switch (realize_kind(*p.content)) {
    case RealizeKind::Space:
      // A space counts only right after content: "a", space, space, "b" joins as "a b", and a
      // space at the start or after a line break adds nothing.
      if (ctx == SpaceCtx::Content) {
        buffer += ' ';
        ctx = SpaceCtx::Space;
      }
      break;
    case RealizeKind::Linebreak:
      buffer += '\n';
      ctx = SpaceCtx::Barrier;
      break;
    case RealizeKind::Smartquote:
      buffer += smartquote_double(*p.content, p.styles) ? '"' : '\'';
      ctx = SpaceCtx::Content;
      break;
    case RealizeKind::Text:
      buffer += text_of(*p.content, RealizeKind::Text);
      ctx = SpaceCtx::Content;
      break;
    default: invariant(false, "tried to find regex match in non-textual elements");
  }
}

// A copy of a text element keeping the bytes [from, to) of its text.
Content slice_text(const Content& c, std::size_t from, std::size_t to) {
  Content out = c;
  const TableElementKind& k = realize_table_kind(RealizeKind::Text);
  auto& payload = content_payload_mut_as<TableElementPayload>(out);
  std::string_view t = text_of(c, RealizeKind::Text);
  payload.set(*k.field("text"), ScriptValue(Str(t.substr(from, to - from))));
  return out;
}

// Revocations are not looked at, so true means only that a search is worthwhile;
// `regex_match_in_text` decides which rules still apply.
bool has_regex_rule(const StyleCascade& cascade) {
  for (const StyleCascade* link = &cascade; link; link = link->outer)
    for (std::size_t i = 0; i < link->count; ++i) {
      const ShowRecipe* rule = link->entries[i].recipe();
      if (!rule || !rule->selector) continue;
      const Selector* sel = recipe_selector_view(*rule);
      if (sel && sel->kind == Selector::Kind::Regex && sel->regex) return true;
    }
  return false;
}

// Whether a piece of the run can hold a match: without a regular-expression rule in any of
// its cascades the run's text is not joined at all.
bool run_may_match(const RealizeState& s, std::size_t start) {
  const StyleCascade* checked = nullptr;
  for (std::size_t i = start; i < s.out.size(); ++i) {
    const RealizedPair& p = s.out[i];
    if (checked && same_link(p.styles, *checked)) continue;
    if (has_regex_rule(p.styles)) return true;
    checked = &p.styles;
  }
  return false;
}

// The output is realized under the match's styles plus a revocation of this one rule, so a rule
// such as `it => it + it` on "o" gives two "o" and does not match them again. Styles, links and
// content go to the arenas because cascades and realized pairs refer to them by pointer.
Result<void> realize_match_output(RealizeState& s, const RegexHit& hit, Content output) {
  StyleEntry revocation;
  revocation.kind = RecipeIndex{hit.index};
  std::vector<StyleEntry> one;
  one.push_back(std::move(revocation));
  StyleCascade cascade = style_cascade_link(s.store_styles(styles_from_entries(std::move(one))), s.store_link(hit.styles));
  const StyleCascade* link = s.store_link(cascade);
  return realize_one(s, *s.store(std::move(output)), *link);
}

}  // namespace

// Walks from the innermost entry outwards, so a revocation is met before the outer rules it names.
std::optional<RegexHit> regex_match_in_text(std::string_view text, const StyleCascade& cascade) {
  std::unordered_set<std::uint64_t> revoked;
  std::optional<RegexHit> best;
  std::optional<std::uint64_t> depth;
  std::uint64_t k = 0;
  for (const StyleCascade* link = &cascade; link; link = link->outer) {
    for (std::size_t i = link->count; i-- > 0;) {
      const StyleEntry& e = link->entries[i];
      if (const RecipeIndex* r = std::get_if<RecipeIndex>(&e.kind)) {
        revoked.insert(r->index);
        continue;
      }
      const ShowRecipe* rule = e.recipe();
      if (!rule) continue;
      std::uint64_t walked = k++;
      if (!rule->selector) continue;
      const Selector* sel = recipe_selector_view(*rule);
      if (!sel || sel->kind != Selector::Kind::Regex || !sel->regex) continue;
      re2::StringPiece m;
      re2::StringPiece input(text.data(), text.size());
      if (!sel->regex->matcher().Match(input, 0, input.size(), re2::RE2::UNANCHORED, &m, 1)) continue;
      // Replacing an empty match would leave the same text to be searched again without end.
      if (m.empty()) continue;
      std::size_t start = std::size_t(m.data() - text.data());
      // The leftmost match wins; at equal offsets the inner rule, met first, is kept.
      if (best && best->offset <= start) continue;
      if (!depth) depth = count_show_rules(cascade);
      // Rules are numbered from the outermost, starting at 1: of three rules the first one walked
      // gets 3 - 0 = 3. Links added further in therefore leave the numbers of existing rules
      // unchanged.
      std::uint64_t index = *depth - walked;
      if (revoked.count(index)) continue;
      best = RegexHit{cascade, rule, start, std::string(m.data(), m.size()), index};
    }
  }
  return best;
}

Result<void> build_text_run(RealizeState& s, std::size_t start) {
  std::optional<RegexHit> hit;
  if (run_may_match(s, start)) {
    std::string buffer;
    std::size_t base = 0;
    StyleCascade current{};
    bool have_current = false;
    SpaceCtx ctx = SpaceCtx::Barrier;
    for (std::size_t i = start; i < s.out.size(); ++i) {
      const RealizedPair& p = s.out[i];
      RealizeKind k = realize_kind(*p.content);
      // Tags have no characters, and `add_chars` would stop on one. Skipping them here also keeps
      // their styles from splitting a piece.
      if (k == RealizeKind::Tag) continue;
      // The space before a line break is taken back before the piece is searched, so no pattern
      // sees it.
      if (k == RealizeKind::Linebreak && ctx == SpaceCtx::Space && !buffer.empty()) buffer.pop_back();
      if ((!have_current || !same_link(p.styles, current)) && !buffer.empty()) {
        hit = regex_match_in_text(buffer, current);
        if (hit) break;
        // Makes the offset relative to the whole run: after "za" without a match, a hit at 0 in
        // the next piece lies at 2.
        base += buffer.size();
        buffer.clear();
      }
      current = p.styles;
      have_current = true;
      add_chars(buffer, ctx, p);
    }
    if (!hit && !buffer.empty()) hit = regex_match_in_text(buffer, current);
    if (hit) hit->offset += base;
  }
  if (hit) {
    // The offset was counted with spaces collapsed, so the elements must be collapsed too before
    // their lengths are added up.
    compact_spaces(s.out, start);
    std::vector<RealizedPair> run(s.out.begin() + std::ptrdiff_t(start), s.out.end());
    s.out.resize(start);
    return realize_regex_match(s, run, *hit);
  }
  auto innermost_is_open_paragraph = [&] {
    return !s.groups.empty() && s.groups.back().kind == GroupKind::Paragraph && !s.groups.back().interrupted;
  };
  if (!s.groups.empty() && !innermost_is_open_paragraph()) {
    // The run is set aside while groups close, so that they take in only what came before it;
    // `start` is then read anew because closing can change the length of `s.out`.
    std::vector<RealizedPair> run(s.out.begin() + std::ptrdiff_t(start), s.out.end());
    s.out.resize(start);
    std::size_t closed = 0;
    while (!s.groups.empty() && !innermost_is_open_paragraph()) {
      if (auto r = close_innermost_group(s); !r) return r;
      // A show rule whose output keeps opening groups would loop here forever; the closing that
      // reaches the limit fails even if it was the last one needed.
      if (++closed >= kMaxGroupClosings) return fail(grouping_depth_error());
    }
    start = s.out.size();
    s.out.insert(s.out.end(), run.begin(), run.end());
  }
  // Targets without the paragraph grouper keep the bare text elements.
  if (s.groups.empty() && s.has_grouper(GroupKind::Paragraph)) s.groups.push_back(ActiveGroup{GroupKind::Paragraph, start, false});
  return {};
}

// With pieces "za", "b", "c" and the match "ab" at [1, 3), "za" gives "z" and then the output, "b"
// is swallowed, and "c" starts at 3 and is realized whole.
Result<void> realize_regex_match(RealizeState& s, std::span<const RealizedPair> run, const RegexHit& hit) {
  Content piece;
  if (run.size() == 1 && realize_kind(*run[0].content) == RealizeKind::Symbol) {
    piece = *run[0].content;
  } else {
    piece = realize_table_kind(RealizeKind::Text).make({{"text", ScriptValue(Str(hit.text))}});
  }
  CallContext context{std::nullopt, &hit.styles, nullptr};
  auto output = apply_recipe_transformation(*hit.rule, s.engine, context, std::move(piece));
  if (!output) return std::unexpected(std::move(output.error()));
  const std::size_t mstart = hit.offset, mend = hit.offset + hit.text.size();
  std::size_t cursor = 0;
  bool pending = true;
  for (const RealizedPair& p : run) {
    RealizeKind k = realize_kind(*p.content);
    if (k == RealizeKind::Tag) {
      if (auto r = realize_one(s, *p.content, p.styles); !r) return r;
      continue;
    }
    // Spaces, line breaks and quotes each added one byte to the joined text.
    std::size_t len = k == RealizeKind::Text     ? text_of(*p.content, RealizeKind::Text).size()
                      : k == RealizeKind::Symbol ? text_of(*p.content, RealizeKind::Symbol).size()
                                                 : 1;
    std::size_t rs = cursor, re = cursor + len;
    if (rs < mstart) {
      if (re <= mstart) {
        if (auto r = realize_one(s, *p.content, p.styles); !r) return r;
      } else if (k == RealizeKind::Text) {
        if (auto r = realize_one(s, *s.store(slice_text(*p.content, 0, mstart - rs)), p.styles); !r) return r;
      }
    }
    // The output goes in at the first piece that reaches past the start of the match; `pending`
    // keeps it from being moved from twice.
    if (mstart < re && pending) {
      if (auto r = realize_match_output(s, hit, std::move(*output)); !r) return r;
      pending = false;
    }
    if (re > mend) {
      if (rs >= mend) {
        if (auto r = realize_one(s, *p.content, p.styles); !r) return r;
      } else if (k == RealizeKind::Text) {
        // One text can supply both sides: "foo" with "o" at [1, 2) gives "f", the output, then "o"
        // from byte 2.
        std::size_t len_text = text_of(*p.content, RealizeKind::Text).size();
        if (auto r = realize_one(s, *s.store(slice_text(*p.content, mend - rs, len_text)), p.styles); !r) return r;
      }
    }
    cursor = re;
  }
  if (pending) return realize_match_output(s, hit, std::move(*output));
  return {};
}

}  // namespace setmark
