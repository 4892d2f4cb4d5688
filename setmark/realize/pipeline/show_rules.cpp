// The show-rule step: preparation of an element on its first visit (location, show-set
// styles, synthesized and materialized fields, tags), the choice of the rule that applies,
// and the realization of its output in place of the element.
#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/show_recipe.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/memo_keys.hpp"
#include "library/layout/tag_element.hpp"
#include "realize/memo_call.hpp"
#include "realize/pipeline/recipe_selector.hpp"
#include "realize/pipeline/state.hpp"
#include "realize/route.hpp"
#include "realize/sink.hpp"

namespace setmark {

namespace {

bool is_context(const Content& c) {
  static const TableElementKind* kind = table_element_kind("none", "context");
  return kind && kind->is(c);
}

// A context element's function called once for its place, its function and its styles, and
// again only when the environment or the introspector answer what it asked differently.
Result<Content> show_context_memoised(const Content& element, EngineContext& engine, const StyleCascade& styles,
                                      const ShowRoutineCapability& show) {
  // The key covers the element, its location and its styles. The location is added separately so
  // that equal context elements in different places do not share an answer.
  static auto* cache = new LayoutMemoCache<Result<Content>>();
  Hasher128 h;
  h.write_str("context show");
  hash_content(element, h, true);
  h.write_u128(content_location(element).value_or(Location{}).hash);
  hash_style_cascade(styles, h);
  return memo_call(*cache, engine, h.finish(),
                         [&](EngineContext& inner) { return show.show(element, inner, styles); });
}

}  // namespace

// Counts recipes without a selector too, which must agree with how `apply_show_rules` numbers
// them.
std::uint64_t count_show_rules(const StyleCascade& cascade) {
  std::uint64_t n = 0;
  for (const StyleCascade* link = &cascade; link; link = link->outer)
    for (std::size_t i = 0; i < link->count; ++i)
      if (link->entries[i].recipe()) ++n;
  return n;
}

namespace {

struct Choice {
  const ShowRecipe* rule = nullptr;  // null: the built-in show
  std::uint64_t index = 0;
  const ShowRoutineCapability* builtin = nullptr;
};

// A failed show step is handed to the sink as delayed errors and shows nothing.
Content delay_show_outcome(EngineContext& engine, Result<Content> outcome) {
  // An error goes to the engine sink if there is one of the right type, else to the diagnostics.
  // The empty content returned lets realization carry on with the rest.
  if (outcome) return std::move(*outcome);
  if (auto* sink = dynamic_cast<EngineSink*>(engine.sink)) sink->delay(std::move(outcome.error()));
  else if (engine.diagnostics) engine.diagnostics->delay(std::move(outcome.error()));
  return empty_content();
}

bool has_cap(const Content& c, u128 id) { return content_capability(c, id) != nullptr; }

}  // namespace

// Returns false when the element needs nothing here and the caller should go on with it, true when
// its replacement is already in the output. The replacement is walked again and comes back here,
// so marks on the content record what has been done: mark 0 for preparation, higher ones for
// applied rules.
Result<bool> apply_show_rules(RealizeState& s, const Content& content, const StyleCascade& styles) {
  const bool prepared = content_has_mark0(content);

  // The target that selectors see: synthesized and prepared fields (a figure's kind and
  // supplement, a heading's level) already filled on the first visit; errors are left to
  // the real preparation.
  std::optional<Content> synthesized;
  const RealizeCapabilities caps = realize_capabilities(content);
  const SynthesizeCapability* synth = caps.synthesize;
  const PrepareCapability* settle = caps.prepare;
  if (!prepared && (synth || settle)) {
    // A trial on a copy. Its warnings are dropped because the real preparation below reports them,
    // and on failure the selectors match the unprepared element.
    Content copy = content;
    std::vector<SourceDiagnostic> ignored;
    bool ok = !synth || synth->synthesize(copy, s.engine, styles, ignored).has_value();
    if (ok && settle) ok = settle->prepare(copy, s.engine, styles).has_value();
    if (ok) synthesized = std::move(copy);
  }
  const Content& target = synthesized ? *synthesized : content;
  const ElementRecord* target_record = target.ops->element_data();

  Styles showset;
  std::optional<Choice> choice;
  std::optional<std::uint64_t> depth;
  std::uint64_t k = 0;
  bool stop = false;
  // The walk goes from the innermost link outwards and from the last entry to the first, so the
  // nearest matching rule is chosen.
  for (const StyleCascade* link = &styles; link && !stop; link = link->outer) {
    for (std::size_t i = link->count; i-- > 0;) {
      const ShowRecipe* rule = link->entries[i].recipe();
      if (!rule) continue;
      // Counted before any test, so that skipped rules keep their numbers too.
      std::uint64_t walked = k++;
      if (!rule->selector) continue;
      const Selector* sel = recipe_selector_view(*rule);
      if (!sel || (sel->kind == Selector::Kind::Elem && sel->element != target_record)) continue;
      if (!selector_matches(*sel, target, &styles)) continue;
      if (rule->transform.kind() == RecipeTransform::Kind::Styles) {
        // Show-set styles are taken on the first visit only. The walk reaches outer rules later
        // and puts them in front, so the list ends up in cascade order with the nearest rule last.
        if (!prepared) styles_prepend_list(showset, std::get<Styles>(rule->transform.v));
        continue;
      }
      // Once a rule is chosen, the walk continues just to gather show-set styles from outer rules.
      if (choice) continue;
      if (!depth) depth = count_show_rules(styles);
      // Rules are numbered from the outside: of three, the innermost has `walked` 0 and index 3,
      // the outermost index 1. Styles added further in do not shift these numbers, so marks stay
      // valid on nested content. Index 0 does not occur, which leaves mark 0 free for preparation.
      std::uint64_t index = *depth - walked;
      // A rule that has already handled this element is passed over, letting the next outer one
      // apply and keeping the rule from matching its own element again.
      if (content_has_mark(target, index)) continue;
      choice = Choice{rule, index, nullptr};
      if (prepared) {
        stop = true;
        break;
      }
    }
  }
  // The built-in show is the last resort, used when no unmarked rule matched.
  if (!choice)
    if (caps.show) choice = Choice{nullptr, 0, caps.show};

  // Without a rule or show-set styles, a prepared element is finished. An unprepared one still
  // needs the steps below if it has a label, a location or a capability that preparation serves.
  if (!choice && styles_len(showset) == 0) {
    if (prepared) return false;
    if (!content_label(content) && !content_location(content) && !caps.show_styles && !caps.locatable &&
        !synth && !settle)
      return false;
  }

  Content output = content;
  std::optional<Content> start_tag;
  std::optional<Location> location;
  u128 key = 0;
  if (!prepared) {
    Hasher128 h;
    hash_content(output, h, true);
    // Taken before the location is set and fields are filled. The same key goes to the locator and
    // to both tags, which ties the end tag to its start.
    key = h.finish();
    // An existing location is kept; otherwise a label is enough to get one, even for an element
    // that is not locatable by itself.
    if (!content_location(output) && (has_cap(output, kLocatableCapability) || content_label(output)))
      content_set_location(output, s.locator.next_location(s.engine.introspector, key));
    // The element's own styles go in front of those from show-set rules, so the rules can override
    // them.
    if (const auto* show_set = content_capability_as<ShowStylesCapability>(output, kShowStylesCapability))
      styles_prepend_list(showset, show_set->styles(output, styles));
    StyleCascade with_showset = styles;
    const StyleCascade* outer_link = nullptr;
    if (styles_len(showset) > 0) {
      outer_link = s.store_link(styles);
      with_showset = style_cascade_link(s.store_styles(showset), outer_link);
    }
    // The real run starts from the original content and sees the show-set styles, which the trial
    // did not, so its results may differ. An error here ends realization.
    if (synth) {
      std::vector<SourceDiagnostic> warnings;
      auto ok = synth->synthesize(output, s.engine, with_showset, warnings);
      if (!ok) return std::unexpected(std::move(ok.error()));
      if (s.engine.sink)
        for (auto& w : warnings) s.engine.sink->add_warning(std::move(w));
    }
    // Filling follows synthesis and precedes `prepare`, which can then read the resolved fields.
    if (output.ops->fill_from_cascade) content_fill_from_cascade(output, with_showset);
    if (const auto* prepare = content_capability_as<PrepareCapability>(output, kPrepareCapability)) {
      auto ok = prepare->prepare(output, s.engine, with_showset);
      if (!ok) return std::unexpected(std::move(ok.error()));
    }
    location = content_location(output);
    // Marked after the last preparing step and before the start tag is made, so the tag carries
    // the finished element.
    content_set_mark0(output);
    if (location) start_tag = tag_element(Tag::start(output, key));
  }

  StyleCascade cascade = styles;
  if (styles_len(showset) > 0) {
    cascade = style_cascade_link(s.store_styles(showset), s.store_link(styles));
  }
  if (choice) {
    Result<Content> outcome = output;
    if (choice->rule) {
      CallContext context{content_location(output), &cascade, nullptr};
      // The rule receives the element already marked with its index. If it returns that element
      // inside its output, the next visit skips this rule.
      outcome = apply_recipe_transformation(*choice->rule, s.engine, context, content_with_mark(output, choice->index));
    } else if (is_context(output)) {
      outcome = show_context_memoised(output, s.engine, cascade, *choice->builtin);
    } else {
      outcome = choice->builtin->show(output, s.engine, cascade);
    }
    // A failed show gives empty content, but the tags around it are still emitted, so the element
    // can be found by its location.
    output = delay_show_outcome(s.engine, std::move(outcome));
  }
  const Content* shown = s.store(std::move(output));

  if (start_tag) {
    // Tags are placed under the styles around the element, without its show-set styles.
    if (auto r = realize_one(s, *s.store(std::move(*start_tag)), styles); !r) return std::unexpected(std::move(r.error()));
  }
  bool page_level = s.page_level;
  // Output of a context element keeps the page level; that of other elements loses it, so style
  // lists inside are not flagged. The old value is put back afterwards.
  s.page_level = page_level && realize_kind(content) == RealizeKind::Context;
  s.engine.route.len += 1;
  Result<void> inner;
  // Depth is counted over nested show steps, so a rule that keeps producing fresh matching
  // elements ends in an error, not in endless recursion.
  if (!route_depth_ok(s.engine.route, 0, kMaxShowRuleDepth)) {
    SourceDiagnostic d = SourceDiagnostic::error(content.span, "maximum show rule depth exceeded");
    d.with_hint("check whether the show rule matches its own output");
    inner = fail(std::move(d));
  } else {
    // `showset` is a local of this call, hence the request to copy it into the arena.
    inner = visit_styled_content(s, *shown, showset, true, styles);
  }
  s.page_level = page_level;
  // Restored before the error check, so a failure does not leave the route one level too deep.
  s.engine.route.len -= 1;
  if (!inner) return std::unexpected(std::move(inner.error()));
  // The location is read on the first visit only, so later visits to the same element add no
  // second pair of tags.
  if (location) {
    if (auto r = realize_one(s, *s.store(tag_element(Tag::end(*location, key))), styles); !r)
      return std::unexpected(std::move(r.error()));
  }
  return true;
}

}  // namespace setmark
