/*
 * Walks content depth first and appends what remains to one flat output list. Each element passes
 * through target-specific rewriting, then the show rules, then unpacking of sequences and styled
 * content, then grouping, and is pushed as it is if no step took it. Steps that produce new
 * content send it back through the same walk, so rules and grouping see it too. Open groups refer
 * to positions in the output list and are closed when styles interrupt them or when the walk ends.
 * Contents, styles and links made on the way go into arenas, because the resulting pairs point to
 * them.
 */
#include "realize/pipeline/realize.hpp"

#include "library/foundations/capability.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/selector.hpp"
#include "library/layout/element_page.hpp"
#include "library/model/document_info.hpp"
#include "realize/pipeline/recipe_selector.hpp"
#include "realize/pipeline/state.hpp"
#include "utils/timing.hpp"

namespace setmark {

bool RealizeState::has_grouper(GroupKind g) const {
  for (GroupKind k : groupers)
    if (k == g) return true;
  return false;
}

// Pairs and recursive calls hold the returned pointer, so the arena must keep earlier elements in
// place as it grows.
const Content* RealizeState::store(Content c) {
  arenas.content.push_back(std::move(c));
  return &arenas.content.back();
}

// Inner cascades point to their outer link, so a link that lives on the stack has to be copied
// here before anything is chained to it.
const StyleCascade* RealizeState::store_link(const StyleCascade& link) {
  arenas.links.push_back(link);
  return &arenas.links.back();
}

const Styles& RealizeState::store_styles(Styles styles) {
  arenas.styles.push_back(std::move(styles));
  return arenas.styles.back();
}

namespace {

bool is_math_target(const RealizeState& s) { return s.target.kind == RealizeTarget::Math; }

const ScriptValue* text_field(const Content& c, RealizeKind kind) {
  return realize_table_kind(kind).get(c, "text");
}

// The element a style entry touches: the element a property sets, or the element of an
// element selector; none for revocations and other selectors.
const ElementRecord* entry_element(const StyleEntry& e) {
  if (const StyleProperty* p = e.property()) return p->element;
  if (const ShowRecipe* r = e.recipe()) {
    if (!r->selector) return nullptr;
    const Selector* sel = recipe_selector_view(*r);
    if (sel && sel->kind == Selector::Kind::Elem) return sel->element;
  }
  return nullptr;
}

Span entry_span(const StyleEntry& e) {
  if (const StyleProperty* p = e.property()) return p->span;
  if (const ShowRecipe* r = e.recipe()) return r->span;
  return Span::detached();
}

// Neighbouring entries for the same element ask once: entries for text, text, par, text lead to
// three calls, for text, par and text. Entries that name no element are passed over and do not
// break such a run.
Result<void> close_interrupted_for_list(RealizeState& s, std::span<const StyleEntry> entries) {
  const ElementRecord* last = nullptr;
  bool first = true;
  for (const StyleEntry& e : entries) {
    const ElementRecord* el = entry_element(e);
    if (!el) continue;
    if (!first && el == last) continue;
    first = false;
    last = el;
    auto r = close_interrupted_groups(s, el);
    if (!r) return r;
  }
  return {};
}

// Drops what block layout has no use for; true when handled.
bool filter_leftovers(RealizeState& s, const Content& content, const StyleCascade& styles) {
  if (s.target.kind == RealizeTarget::Paragraph || is_math_target(s)) return false;
  RealizeKind k = realize_kind(content);
  if (k == RealizeKind::Space) return true;
  if (k == RealizeKind::Parbreak) {
    // Ends the attachment of following vertical space and, through `paragraph_break_seen`, rules
    // out the inline form in `finish_groups`.
    s.after_paragraph = false;
    s.paragraph_break_seen = true;
    return true;
  }
  // Spacing with `attach` set is kept directly after a paragraph and dropped elsewhere. The field
  // is resolved through the cascade, so a set rule can decide it; an element without cascade
  // lookup counts as not attached.
  if (k == RealizeKind::V && !s.after_paragraph) {
    const TableElementKind& v = realize_table_kind(RealizeKind::V);
    auto id = v.field("attach");
    if (id) {
      ScriptValue attach = content.ops->field_in_cascade
                               ? content.ops->field_in_cascade(content_payload(content), *id, styles).value_or(ScriptValue::none())
                               : ScriptValue::none();
      if (attach.is<bool>() && attach.as<bool>()) return true;
    }
  }
  // Spaces and tags do not get this far, so one standing between a paragraph and its attached
  // spacing leaves the flag as it was.
  s.after_paragraph = k == RealizeKind::Par;
  return false;
}

Result<void> finish_groups(RealizeState& s) {
  std::size_t closed = 0;
  for (;;) {
    // A fragment whose whole content is a single open paragraph group, with no paragraph break
    // seen, is reported as inline and not wrapped in a paragraph. Tags before the group are
    // allowed, since they take no part in the layout form.
    if (s.is_fragment() && !s.paragraph_break_seen && s.groups.size() == 1 &&
        s.groups[0].kind == GroupKind::Paragraph) {
      bool only_tags = true;
      for (std::size_t i = 0; i < s.groups[0].start; ++i)
        if (realize_kind(*s.out[i].content) != RealizeKind::Tag) only_tags = false;
      if (only_tags) {
        if (s.target.out) *static_cast<FragmentForm*>(s.target.out) = FragmentForm::Inline;
        // Dropping the group leaves its members where they are in the output list, so they become
        // the result directly.
        s.groups.clear();
        compact_spaces(s.out, 0);
        return {};
      }
    }
    if (s.groups.empty()) break;
    auto r = close_innermost_group(s);
    if (!r) return r;
    // The stack is read anew on each turn, so the count is what bounds the loop if closing one
    // group opens others.
    if (++closed >= kMaxGroupClosings) return fail(grouping_depth_error());
  }
  if (s.target.kind == RealizeTarget::Paragraph || is_math_target(s)) compact_spaces(s.out, 0);
  return {};
}

}  // namespace

// The content must outlive the result, because pairs point to it or to children inside it. The
// order of the steps matters: show rules see sequences and styled content whole, before they are
// unpacked.
Result<void> realize_one(RealizeState& s, const Content& content, const StyleCascade& styles) {
  RealizeKind kind = realize_kind(content);
  if (kind == RealizeKind::Tag) {
    // Tags skip show rules, grouping and filtering, so their place in the output marks exactly
    // where they were met.
    s.out.push_back(RealizedPair{&content, styles});
    return {};
  }
  if (is_math_target(s)) {
    if (kind == RealizeKind::Equation) {
      // Inside math a nested equation is replaced by its body before the show rules run, so rules
      // for equations do not apply to it here.
      const ScriptValue* body = realize_table_kind(RealizeKind::Equation).get(content, "body");
      if (body && body->is<Content>()) return realize_one(s, body->as<Content>(), styles);
      return {};
    }
    if (kind == RealizeKind::Symbol || kind == RealizeKind::Text) {
      const ScriptValue* text = text_field(content, kind);
      if (text && text->is<Str>()) {
        // The match takes over this text completely, so the usual show rules are not tried on it
        // in this call.
        if (auto hit = regex_match_in_text(text->as<Str>().view(), styles)) {
          RealizedPair run[] = {RealizedPair{&content, styles}};
          return realize_regex_match(s, run, *hit);
        }
      }
    }
  } else {
    // Math content outside an equation is wrapped in one and walked again. Excluding equations
    // themselves keeps the wrapper from being wrapped without end.
    if (kind != RealizeKind::Equation && realize_capabilities(content).math) {
      Content eq = realize_table_kind(RealizeKind::Equation).make({{"body", ScriptValue(content)}});
      eq.span = content.span;
      return realize_one(s, *s.store(std::move(eq)), styles);
    }
    if (kind == RealizeKind::Symbol) {
      const ScriptValue* text = text_field(content, kind);
      // A symbol outside math becomes a text element with the same span and label, so rules for
      // text apply to it. A missing or non-string text gives an empty string.
      Content t = realize_table_kind(RealizeKind::Text)
                      .make({{"text", text && text->is<Str>() ? *text : ScriptValue(Str())}});
      t.span = content.span;
      if (auto label = content_label(content)) content_set_label(t, *label);
      return realize_one(s, *s.store(std::move(t)), styles);
    }
  }
  auto shown = apply_show_rules(s, content, styles);
  if (!shown) return std::unexpected(std::move(shown.error()));
  // True means the replacement has already been realized into the output; going on would emit the
  // element twice.
  if (*shown) return {};
  if (const std::vector<Content>* children = content_sequence_children(content)) {
    for (const Content& child : *children) {
      auto r = realize_one(s, child, styles);
      if (!r) return r;
    }
    return {};
  }
  if (const StyledPayload* styled = content_as_styled(content)) {
    return visit_styled_content(s, styled->child, styled->styles, false, styles);
  }
  // Grouping comes before the filter because a group may want spaces that block layout would drop.
  auto grouped = try_grouping(s, content, styles);
  if (!grouped) return std::unexpected(std::move(grouped.error()));
  if (*grouped) return {};
  if (filter_leftovers(s, content, styles)) return {};
  s.out.push_back(RealizedPair{&content, styles});
  return {};
}

// Realizes content under an added style list. `owned` means the list belongs to the caller's frame
// and must be copied to the arena; otherwise it has to live as long as the result.
Result<void> visit_styled_content(RealizeState& s, const Content& content, const Styles& local_in, bool owned,
                                  const StyleCascade& outer) {
  if (styles_len(local_in) == 0) return realize_one(s, content, outer);
  std::span<const StyleEntry> entries = styles_entries(local_in);
  bool pagebreak = false;
  std::optional<std::size_t> last_page;
  // The entries are checked before anything is emitted, so a misplaced document or page rule fails
  // without output from this call.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ElementRecord* el = entry_element(entries[i]);
    if (!el) continue;
    RealizeKind k = realize_kind_of_record(el);
    if (k == RealizeKind::Document) {
      if (s.target.kind == RealizeTarget::Document || s.target.kind == RealizeTarget::HtmlDocument) {
        if (s.target.out) document_info_from_styles(*static_cast<DocumentInfo*>(s.target.out), local_in);
      } else {
        return fail(entry_span(entries[i]), "document set rules are not allowed inside of containers");
      }
    } else if (k == RealizeKind::Page) {
      if (s.target.kind != RealizeTarget::Document)
        return fail(entry_span(entries[i]), "page configuration is not allowed inside of containers");
      pagebreak = true;
      last_page = i;
      // Set before the flagging below, so this very list is flagged, and it stays set for what
      // follows in the walk.
      s.page_level = true;
    }
  }
  const Styles* local = &local_in;
  if (s.page_level) {
    local = &s.store_styles(styles_flag_all_entries(local_in));
  } else if (owned) {
    local = &s.store_styles(local_in);
  }
  // The span is taken again because the list may now be a copy. `last_page` was found in the first
  // list, so flagging must keep the number and order of entries.
  entries = styles_entries(*local);
  const StyleCascade* outer_link = s.store_link(outer);
  StyleCascade inner = style_cascade_link(*local, outer_link);

  if (pagebreak) {
    StyleCascade before = outer;
    if (last_page) {
      // The opening break gets the styles up to and including the last page entry. For page, text,
      // page, par, `last_page` is 2 and the prefix holds the first three entries, leaving par out.
      std::vector<StyleEntry> prefix(entries.begin(), entries.begin() + std::ptrdiff_t(*last_page + 1));
      const Styles& kept = s.store_styles(styles_from_entries(std::move(prefix)));
      before = style_cascade_link(kept, outer_link);
    }
    auto r = realize_one(s, *s.store(shared_weak_pagebreak()), before);
    if (!r) return r;
  }
  // Closing before the content ends groups begun under the outer styles; closing again after it
  // ends those begun under the inner ones. Without both, a group could span a change of the very
  // styles it depends on.
  if (auto r = close_interrupted_for_list(s, entries); !r) return r;
  if (auto r = realize_one(s, content, inner); !r) return r;
  if (auto r = close_interrupted_for_list(s, entries); !r) return r;
  if (pagebreak) {
    // The closing break uses the outer styles, so the page setup from this list does not carry
    // past its content.
    auto r = realize_one(s, *s.store(shared_boundary_pagebreak()), outer);
    if (!r) return r;
  }
  return {};
}

Result<std::vector<RealizedPair>> realize(RealizeTarget& target, EngineContext& engine, Locator& locator,
                                          RealizeArenas& arenas, const Content& content, const StyleCascade& styles) {
  TimedScope timing("realize");
  // The three flags start false, so content at the very beginning counts as not following a
  // paragraph.
  RealizeState s{target, engine, SplitLocator(locator), arenas, {}, {}, {}, false, false, false};
  switch (target.kind) {
    case RealizeTarget::Paragraph:
      s.groupers = {GroupKind::TextRun, GroupKind::Citations, GroupKind::BulletList, GroupKind::NumberedList,
                    GroupKind::TermList};
      break;
    case RealizeTarget::Math:
      s.groupers = {GroupKind::Citations, GroupKind::BulletList, GroupKind::NumberedList, GroupKind::TermList};
      break;
    // Other targets can form paragraphs. A paragraph target leaves that grouper out, so its
    // content is not wrapped in a second paragraph, and math drops text runs as well.
    default:
      s.groupers = {GroupKind::TextRun,    GroupKind::Paragraph,    GroupKind::Citations,
                    GroupKind::BulletList, GroupKind::NumberedList, GroupKind::TermList};
  }
  s.page_level = target.kind == RealizeTarget::Document;
  if (auto r = realize_one(s, content, styles); !r) return std::unexpected(std::move(r.error()));
  if (auto r = finish_groups(s); !r) return std::unexpected(std::move(r.error()));
  return std::move(s.out);
}

}  // namespace setmark
