// Grouping: runs of inline content become paragraphs, runs of items lists, runs of
// citations citation groups; space compaction at the edges of groups.
#include <algorithm>

#include "library/foundations/content_build.hpp"
#include "library/foundations/style_list.hpp"
#include "realize/pipeline/state.hpp"

namespace setmark {

namespace {

// Falls back to none in three cases: the kind has no field of that name, the element's ops offer
// no cascade lookup, or the lookup finds no value. Callers therefore test the type of the result
// before using it.
ScriptValue field_in(const Content& c, RealizeKind kind, std::string_view name, const StyleCascade& styles) {
  auto id = realize_table_kind(kind).field(name);
  if (!id || !c.ops->field_in_cascade) return ScriptValue::none();
  return c.ops->field_in_cascade(content_payload(c), *id, styles).value_or(ScriptValue::none());
}

// `precedence` decides nesting: a group opens inside an open one only if its number is strictly
// higher. `keeps_tags` tells whether the tags of a run go to the builder in place or are taken out
// and realized after the built element.
struct GrouperInfo {
  std::uint8_t precedence;
  bool keeps_tags;
};
GrouperInfo info(GroupKind g) {
  switch (g) {
    case GroupKind::TextRun: return {3, true};
    case GroupKind::Paragraph: return {1, true};
    default: return {2, false};
  }
}

// The elements a group is made of: one of them opens it, and on closing the last one marks its
// end. Spaces are in none of these sets; they are only tolerated.
bool accepts(GroupKind g, RealizeKind k) {
  switch (g) {
    case GroupKind::TextRun: return k == RealizeKind::Text || k == RealizeKind::Linebreak || k == RealizeKind::Smartquote;
    case GroupKind::Paragraph:
      return k == RealizeKind::Text || k == RealizeKind::H || k == RealizeKind::Linebreak || k == RealizeKind::Smartquote ||
             k == RealizeKind::Inline || k == RealizeKind::Box;
    case GroupKind::Citations: return k == RealizeKind::Cite;
    case GroupKind::BulletList: return k == RealizeKind::ListItem;
    case GroupKind::NumberedList: return k == RealizeKind::EnumItem;
    case GroupKind::TermList: return k == RealizeKind::TermItem;
  }
  return false;
}

// The HTML tags that are laid out inline by default (phrasing content).
bool html_tag_inline_by_default(std::string_view tag) {
  static constexpr std::string_view kTags[] = {
      "a",     "abbr",     "audio",  "b",      "bdi",    "bdo",    "br",    "button", "canvas", "cite",
      "code",  "data",     "datalist", "del",  "dfn",    "em",     "embed", "i",      "iframe", "img",
      "input", "ins",      "kbd",    "label",  "map",    "mark",   "meter", "noscript", "object", "output",
      "picture", "progress", "q",    "ruby",   "s",      "samp",   "script", "select", "slot",  "small",
      "span",  "strong",   "sub",    "sup",    "svg",    "template", "textarea", "time", "u",   "var",
      "video", "wbr"};
  // Matched exactly, case included: "em" is inline by default, "div" and "EM" are not.
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// The grouper test on the element itself: for the HTML targets a paragraph also takes an
// HTML element whose tag is inline by default.
bool accepts(const RealizeState& s, GroupKind g, const Content& c, RealizeKind k) {
  // The test by kind alone accepts no HTML element for any group, so the rest handles just that
  // kind.
  if (k != RealizeKind::HtmlElem) return accepts(g, k);
  if (g != GroupKind::Paragraph) return false;
  if (s.target.kind != RealizeTarget::HtmlDocument && s.target.kind != RealizeTarget::HtmlFragment) return false;
  const ScriptValue* tag = realize_table_kind(k).get(c, "tag");
  // An element whose tag is missing or not a string is refused.
  const Str* name = tag ? tag->get_if<Str>() : nullptr;
  return name && html_tag_inline_by_default(name->view());
}

// Elements that may stand between the members of a group but neither open it nor extend it. Those
// after the last member are split off and realized again when the group closes.
bool tolerates(GroupKind g, RealizeKind k) {
  if (k == RealizeKind::Space) return true;
  return k == RealizeKind::Parbreak &&
         (g == GroupKind::BulletList || g == GroupKind::NumberedList || g == GroupKind::TermList);
}

// A different question from not being accepted: here an element of kind `k` forces the group shut,
// even from outside an inner group that has nothing against it.
bool interrupted_by(GroupKind g, RealizeKind k) {
  switch (g) {
    case GroupKind::TextRun: return true;
    case GroupKind::Paragraph: return k == RealizeKind::Par || k == RealizeKind::Align;
    case GroupKind::Citations: return k == RealizeKind::CiteGroup || k == RealizeKind::Par || k == RealizeKind::Align;
    case GroupKind::BulletList: return k == RealizeKind::List || k == RealizeKind::Align;
    case GroupKind::NumberedList: return k == RealizeKind::Enum || k == RealizeKind::Align;
    case GroupKind::TermList: return k == RealizeKind::Terms || k == RealizeKind::Align;
  }
  return false;
}

// The links of a cascade, outermost first.
std::vector<StyleCascade> links_outermost_first(const StyleCascade& c) {
  std::vector<StyleCascade> out;
  // Copies the links from the inside out, hence the reversal; each copy still points to its
  // original outer link.
  for (const StyleCascade* l = &c; l; l = l->outer) out.push_back(*l);
  std::reverse(out.begin(), out.end());
  return out;
}

// The longest outer part that all cascades share, and its number of links.
std::pair<StyleCascade, std::size_t> shared_style_trunk(const std::vector<const StyleCascade*>& cascades) {
  if (cascades.empty()) return {StyleCascade{}, 0};
  std::vector<StyleCascade> first = links_outermost_first(*cascades[0]);
  std::size_t common = first.size();
  // `common` can only shrink. Cascades of links A, B, C and A, B, D agree on two, so the trunk is
  // B and the depth 2; a third cascade of A alone lowers both to A and 1.
  for (std::size_t i = 1; i < cascades.size(); ++i) {
    std::vector<StyleCascade> other = links_outermost_first(*cascades[i]);
    std::size_t m = 0;
    while (m < common && m < other.size() && same_link(first[m], other[m])) ++m;
    common = m;
  }
  if (common == 0) return {StyleCascade{}, 0};
  // The innermost shared link stands for the whole trunk, since the others hang from its `outer`.
  return {first[common - 1], common};
}

Span first_span(std::span<const RealizedPair> run) {
  for (const RealizedPair& p : run)
    if (!p.content->span.is_detached()) return p.content->span;
  return Span::detached();
}

Result<void> realize_built(RealizeState& s, Content built, Span span, const StyleCascade& styles) {
  // A span the built element already has wins over that of the run.
  if (built.span.is_detached()) built.span = span;
  // Open groups keep the address of the content they take, so the built element and its styles are
  // stored in the state instead of staying locals of the builder.
  const StyleCascade* link = s.store_link(styles);
  return realize_one(s, *s.store(std::move(built)), *link);
}

Result<void> build_paragraph(RealizeState& s, std::size_t start) {
  // Must come before `run` is taken: compaction shortens `s.out`, and the view would keep the old
  // length.
  compact_spaces(s.out, start);
  std::span<const RealizedPair> run(s.out.data() + start, s.out.size() - start);
  Span span = first_span(run);
  std::vector<const StyleCascade*> cascades;
  for (const RealizedPair& p : run) cascades.push_back(&p.styles);
  // The paragraph itself is realized under the trunk; only styles beyond its depth are wrapped
  // around parts of the body. Neighbours with the same link share one wrapper.
  auto [trunk, depth] = shared_style_trunk(cascades);
  std::vector<Content> body;
  for (std::size_t i = 0; i < run.size();) {
    std::size_t j = i + 1;
    while (j < run.size() && same_link(run[j].styles, run[i].styles)) ++j;
    Styles local = clone_style_list(run[i].styles, depth);
    if (styles_len(local) == 0) {
      for (std::size_t x = i; x < j; ++x) body.push_back(*run[x].content);
    } else {
      std::vector<Content> part;
      for (std::size_t x = i; x < j; ++x) part.push_back(*run[x].content);
      body.push_back(content_styled_with_list(sequence_from_contents(std::move(part)), std::move(local)));
    }
    i = j;
  }
  // The run leaves the output before the paragraph is realized, as that may append there. `run`
  // and `cascades` point into the removed entries and must not be used from here on; `trunk` is a
  // copy.
  s.out.resize(start);
  Content par = realize_table_kind(RealizeKind::Par).make({{"body", ScriptValue(sequence_from_contents(std::move(body)))}});
  return realize_built(s, std::move(par), span, trunk);
}

Result<void> build_cite_group(RealizeState& s, std::size_t start) {
  std::span<const RealizedPair> run(s.out.data() + start, s.out.size() - start);
  Span span = first_span(run);
  // Needs a run that is not empty, which holds because a group opens with an element it accepts.
  // The first citation's styles serve the whole group.
  StyleCascade styles = run.front().styles;
  Array children;
  for (const RealizedPair& p : run)
    if (realize_kind(*p.content) == RealizeKind::Cite) children.push_back(ScriptValue(*p.content));
  s.out.resize(start);
  Content group = realize_table_kind(RealizeKind::CiteGroup).make({{"children", ScriptValue(std::move(children))}});
  return realize_built(s, std::move(group), span, styles);
}

// A copy of the item with `local` applied to its body (a term item's term and description).
Content restyle_item(const Content& item, RealizeKind kind, const Styles& local) {
  // Nothing beyond the list's shared styles: the item needs no wrapper.
  if (styles_len(local) == 0) return item;
  Content out = item;
  const TableElementKind& k = realize_table_kind(kind);
  auto& payload = content_payload_mut_as<TableElementPayload>(out);
  for (std::string_view name : {"body", "term", "description"}) {
    auto id = k.field(name);
    // One list of names serves all item kinds; those a kind lacks, and values that are not
    // content, are passed over.
    if (!id) continue;
    const ScriptValue* v = payload.find(*id);
    if (!v || !v->is<Content>()) continue;
    payload.set(*id, ScriptValue(content_styled_with_list(v->as<Content>(), local)));
  }
  return out;
}

Result<void> build_list(RealizeState& s, std::size_t start, RealizeKind item, RealizeKind list) {
  std::span<const RealizedPair> run(s.out.data() + start, s.out.size() - start);
  Span span = first_span(run);
  bool tight = true;
  std::vector<const StyleCascade*> cascades;
  for (const RealizedPair& p : run) {
    RealizeKind k = realize_kind(*p.content);
    // One paragraph break between items makes the list loose. A break after the last item does not
    // count, as closing the group has already cut it off.
    if (k == RealizeKind::Parbreak) tight = false;
    // Only items shape the trunk, so the styles of spaces and breaks between them cannot shorten
    // it.
    if (k == item) cascades.push_back(&p.styles);
  }
  auto [trunk, depth] = shared_style_trunk(cascades);
  Array children;
  for (const RealizedPair& p : run)
    if (realize_kind(*p.content) == item)
      children.push_back(ScriptValue(restyle_item(*p.content, item, clone_style_list(p.styles, depth))));
  s.out.resize(start);
  Content built = realize_table_kind(list).make({{"children", ScriptValue(std::move(children))}, {"tight", ScriptValue(tight)}});
  return realize_built(s, std::move(built), span, trunk);
}

// Expects the group to be popped already and its run to reach from `start` to the end of `s.out`.
Result<void> build(RealizeState& s, GroupKind g, std::size_t start) {
  switch (g) {
    case GroupKind::TextRun: return build_text_run(s, start);
    case GroupKind::Paragraph: return build_paragraph(s, start);
    case GroupKind::Citations: return build_cite_group(s, start);
    case GroupKind::BulletList: return build_list(s, start, RealizeKind::ListItem, RealizeKind::List);
    case GroupKind::NumberedList: return build_list(s, start, RealizeKind::EnumItem, RealizeKind::Enum);
    case GroupKind::TermList: return build_list(s, start, RealizeKind::TermItem, RealizeKind::Terms);
  }
  return {};
}

}  // namespace

bool same_link(const StyleCascade& a, const StyleCascade& b) {
  // `outer` is compared by address, so one equal link means the whole chain outside it is shared.
  // Chains of equal styles held in different outer links count as different.
  return a.entries == b.entries && a.count == b.count && a.outer == b.outer;
}

SourceDiagnostic grouping_depth_error() {
  return SourceDiagnostic::error(Span::detached(), "maximum grouping depth exceeded");
}

// True means the content was put into a group and its address kept, so it must outlive the call.
// False means no group takes it, and the caller has to place it.
Result<bool> try_grouping(RealizeState& s, const Content& content, const StyleCascade& styles) {
  RealizeKind k = realize_kind(content);
  std::optional<GroupKind> matching;
  for (GroupKind g : s.groupers)
    if (accepts(s, g, content, k)) {
      // The first match in the order of `s.groupers` wins, which matters for text, accepted by
      // both text runs and paragraphs.
      matching = g;
      break;
    }
  // A built group whose realization opens a group again (a show rule on paragraphs that
  // gives text) would be closed here without end: the closings are counted.
  for (std::size_t closed = 0; !s.groups.empty();) {
    ActiveGroup active = s.groups.back();
    // A citation (2) arriving in a text run (3) inside a paragraph (1) closes the text run, then
    // stops here at the paragraph and opens its group within it.
    if (matching && info(*matching).precedence > info(active.kind).precedence) break;
    // An interrupted group appends nothing more, even what it would accept.
    if (!active.interrupted && (accepts(s, active.kind, content, k) || tolerates(active.kind, k))) {
      s.out.push_back(RealizedPair{&content, styles});
      return true;
    }
    if (auto r = close_innermost_group(s); !r) return std::unexpected(std::move(r.error()));
    if (++closed >= kMaxGroupClosings) return fail(grouping_depth_error());
  }
  // Without a match the loop has closed every open group before arriving here.
  if (!matching) return false;
  if (s.groups.size() >= kMaxOpenGroups) return fail(Span::detached(), "too many nested groups during realization");
  // The start is taken before the push, so that the run includes the element that opened the
  // group.
  s.groups.push_back(ActiveGroup{*matching, s.out.size(), false});
  s.out.push_back(RealizedPair{&content, styles});
  return true;
}

Result<void> close_innermost_group(RealizeState& s) {
  ActiveGroup g = s.groups.back();
  // Popped before building, so that the built element meets the enclosing group as the innermost
  // one and can join it.
  s.groups.pop_back();
  std::size_t end = g.start;
  // Finds the end just past the last accepted element. For item, tag, item, space, the space
  // becomes the tail, the tag is taken out, and the list is built from two items; then list, tag
  // and space are realized in that order.
  for (std::size_t i = g.start; i < s.out.size(); ++i)
    if (accepts(s, g.kind, *s.out[i].content, realize_kind(*s.out[i].content))) end = i + 1;
  // Copied out because the builders cut `s.out` back to the group's start.
  std::vector<RealizedPair> tail(s.out.begin() + std::ptrdiff_t(end), s.out.end());
  s.out.resize(end);
  std::vector<RealizedPair> tags;
  if (!info(g.kind).keeps_tags) {
    std::size_t w = g.start;
    for (std::size_t i = g.start; i < s.out.size(); ++i) {
      if (realize_kind(*s.out[i].content) == RealizeKind::Tag) tags.push_back(s.out[i]);
      else s.out[w++] = s.out[i];
    }
    s.out.resize(w);
  }
  if (auto r = build(s, g.kind, g.start); !r) return r;
  for (const RealizedPair& p : tags)
    if (auto r = realize_one(s, *p.content, p.styles); !r) return r;
  for (const RealizedPair& p : tail)
    if (auto r = realize_one(s, *p.content, p.styles); !r) return r;
  return {};
}

Result<void> close_interrupted_groups(RealizeState& s, const ElementRecord* element) {
  RealizeKind k = realize_kind_of_record(element);
  // Looks again after each closing, since realizing a built group can change the open ones. With
  // citations inside a paragraph, a citation group closes the inner one only, while a paragraph
  // element closes both.
  for (std::size_t closed = 0;;) {
    bool any = false;
    for (const ActiveGroup& g : s.groups)
      if (interrupted_by(g.kind, k)) any = true;
    if (!any) return {};
    // A fragment whose sole paragraph group has only tags before it, with no paragraph break seen,
    // is not made into a paragraph here. The group stays open, marked as interrupted.
    if (s.is_fragment() && !s.paragraph_break_seen && s.groups.size() == 1 &&
        s.groups[0].kind == GroupKind::Paragraph) {
      bool only_tags = true;
      for (std::size_t i = 0; i < s.groups[0].start; ++i)
        if (realize_kind(*s.out[i].content) != RealizeKind::Tag) only_tags = false;
      if (only_tags) {
        s.groups[0].interrupted = true;
        return {};
      }
    }
    if (auto r = close_innermost_group(s); !r) return r;
    if (++closed >= kMaxGroupClosings) return fail(grouping_depth_error());
  }
}

void compact_spaces(std::vector<RealizedPair>& out, std::size_t start) {
  // Barrier: a space here would stand at an edge and is dropped. Content: a space may follow.
  // Space: one was written at `space_at` and may still be removed. Space, text, space, space, tag,
  // linebreak becomes text, tag, linebreak.
  enum class Ctx { Barrier, Content, Space } ctx = Ctx::Barrier;
  std::size_t space_at = 0;
  std::size_t w = start;
  auto remove_pending = [&] {
    if (ctx == Ctx::Space) {
      // Entries written after the pending space, such as tags, move down by one and are kept.
      for (std::size_t i = space_at + 1; i < w; ++i) out[i - 1] = out[i];
      --w;
    }
    // Set even when no space was pending, so that spaces after the barrier are dropped too.
    ctx = Ctx::Barrier;
  };
  for (std::size_t i = start; i < out.size(); ++i) {
    RealizedPair p = out[i];
    RealizeKind k = realize_kind(*p.content);
    // Tags are written but leave the state alone: a space on each side of one still collapses to a
    // single space.
    if (k == RealizeKind::Tag) {
    } else if (k == RealizeKind::Space) {
      if (ctx != Ctx::Content) continue;
      ctx = Ctx::Space;
      space_at = w;
    } else if (k == RealizeKind::Linebreak) {
      remove_pending();
    } else if (k == RealizeKind::H) {
      ScriptValue amount = field_in(*p.content, RealizeKind::H, "amount", p.styles);
      ScriptValue weak = field_in(*p.content, RealizeKind::H, "weak", p.styles);
      // Fractional or weak spacing swallows the spaces around it. Other spacing leaves the state
      // as it was, so it neither removes a space nor allows a new one.
      if (amount.is<Fraction>() || (weak.is<bool>() && weak.as<bool>())) remove_pending();
    } else {
      ctx = Ctx::Content;
    }
    out[w++] = p;
  }
  // The end of the run is an edge as well, so a trailing space goes.
  remove_pending();
  out.resize(w);
}

}  // namespace setmark
