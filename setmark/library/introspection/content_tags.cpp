/*
 * Walks a document's content in order, giving located elements their location, preparing them,
 * showing them where needed and recording start and end tags, from which an introspector is built.
 * `locate_content` runs one pass against whatever introspector the engine holds.
 * `locate_content_converged` repeats passes over the original content, each reading the
 * introspector of the one before, until two in a row hash the same. Each pass has its own
 * `Walker`, so occurrence counts, kept errors and tags start afresh. A failed show is set aside
 * while the walk goes on, and the caller of the pass decides whether it counts.
 */
#include "library/introspection/content_tags.hpp"

#include <unordered_map>

#include "library/foundations/capability_show.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

namespace {

// Holds the state of a single pass. `walk` comes first; `take_errors` and `finish` then move their
// results out, so each is called once.
class Walker {
 public:
  Walker(EngineContext& engine, bool show_all) : engine_(engine), show_all_(show_all) {}

  Result<Content> walk(const Content& content, const StyleCascade& styles, int depth) {
    // Stops a show routine whose output keeps showing itself again. Content past the limit is
    // returned unwalked, so elements there get no location and no tags.
    if (depth > 256) return content;
    if (const auto* children = content_sequence_children(content)) {
      SequencePayload out;
      out.children.reserve(children->size());
      for (const Content& child : *children) {
        auto c = walk(child, styles, depth + 1);
        if (!c) return c;
        out.children.push_back(std::move(*c));
      }
      Content seq = content_from_sequence(std::move(out));
      // The sequence is built anew, so the span has to be carried over for later messages to point
      // at the source.
      seq.span = content.span;
      return seq;
    }
    if (const StyledPayload* styled = content_as_styled(content)) {
      // `content` outlives the walk below, so the chain may point into its styles.
      StyleCascade inner = style_cascade_extend(styles, styled->styles);
      auto child = walk(styled->child, inner, depth + 1);
      if (!child) return child;
      Content out = content_from_styled(StyledPayload{std::move(*child), styled->styles});
      out.span = content.span;
      return out;
    }
    // With `show_all`, an element that is neither labelled nor locatable is shown without a
    // location or tags, so the introspector does not list it.
    if (show_all_ && !content_label(content) && !content_capability(content, kLocatableCapability)) {
      if (const ShowRoutineCapability* show = show_routine_of(content)) {
        auto shown = show_with_styles(*show, content, styles, depth);
        if (shown) return shown;
        keep(std::move(shown.error()));
        return content;
      }
    }
    Content element = content;
    bool located = content_capability(element, kLocatableCapability) != nullptr || content_label(element).has_value();
    if (!located) return walk_fields(std::move(element), styles, depth);
    // Must come before the key is taken: the key hashes the payload, so two elements with equal
    // source but different style values in their fields get different keys.
    if (element.ops->fill_from_cascade) content_fill_from_cascade(element, styles);
    u128 key = key_of(element);
    std::uint64_t& seen = counts_[key];
    // The count is read before it is raised: the first element with key K is located by the pair
    // (K, 0), the second by (K, 1). A location therefore stays the same across passes as long as
    // the key and the number of equal elements before it do.
    content_set_location(element, Location{locator_hash_pair(key, u128(seen++))});
    if (auto* prepare = content_capability_as<PrepareCapability>(element, kPrepareCapability)) {
      // Runs once the location is set and before the start tag, so a failure here returns without
      // leaving an unclosed tag.
      auto ok = prepare->prepare(element, engine_, styles);
      if (!ok) return std::unexpected(std::move(ok.error()));
    }
    builder_.add_start_tag(element, DocPosition{}, main_);
    Result<Content> shown = element;
    const ShowRoutineCapability* show = show_routine_of(element);
    // Without `show_all`, elements outside the introspection kinds keep their form and have just
    // their fields walked.
    if (show && (show_all_ || introspection_kind(element))) {
      shown = show_with_styles(*show, element, styles, depth);
      // An error from walking the shown output, such as a failed prepare inside it, also arrives
      // here and is kept instead of ending the pass.
      if (!shown) {
        keep(std::move(shown.error()));
        shown = element;
      }
    } else {
      shown = walk_fields(element, styles, depth);
    }
    // Reached even when walking the fields failed, so the start tag above is always closed. The
    // key is the one taken before `prepare` ran.
    builder_.add_end_tag(*content_location(element), key);
    return shown;
  }

  // A failed show leaves its element as it is; the pass reports the errors at its end.
  void keep(DiagnosticList errors) {
    for (auto& e : errors) errors_.push_back(std::move(e));
  }
  DiagnosticList take_errors() { return std::move(errors_); }

  // Closes the single page the walk recorded on and moves the elements out, so nothing may be
  // walked after it.
  std::shared_ptr<const Introspector> finish() {
    builder_.add_page(std::nullopt, empty_content());
    return builder_.finish(std::move(main_));
  }

 private:
  // Matched by record name: another kind that has to be shown without `show_all` needs its name
  // added here.
  static bool introspection_kind(const Content& c) {
    const ElementRecord& r = content_element_data(c);
    return r.name == "context" || r.name == "counter-display" || r.name == "counter-update" || r.name == "state-update";
  }

  // The element's show styles around its shown form, which is walked in turn.
  Result<Content> show_with_styles(const ShowRoutineCapability& show, const Content& element,
                                   const StyleCascade& styles, int depth) {
    // These styles serve twice: in the chain for the show and the walk of its output, then wrapped
    // around the result. The chain may point into them, so they are moved out only after the walk.
    Styles extra;
    if (auto* s = content_capability_as<ShowStylesCapability>(element, kShowStylesCapability))
      extra = s->styles(element, styles);
    StyleCascade inner = style_cascade_extend(styles, extra);
    auto out = show.show(element, engine_, inner);
    if (!out) return out;
    auto walked = walk(*out, inner, depth + 1);
    if (!walked) return walked;
    return content_styled_with_list(std::move(*walked), std::move(extra));
  }

  // Equal elements of the same kind share a key; the count in `walk` tells them apart.
  static u128 key_of(const Content& c) {
    Hasher128 h;
    h.write_u128(content_type_id(c));
    h.write_u128(content_payload_hash(c));
    return h.finish();
  }

  // Walks the content held in the fields of a described element.
  Result<Content> walk_fields(Content element, const StyleCascade& styles, int depth) {
    const TableElementKind* kind = table_element_kind_of(element);
    // Content inside an element that has no table description is not reached.
    if (!kind) return element;
    const TableElementPayload* payload = kind->payload(element);
    // New values are gathered first, because the loop is reading the payload that `set` would
    // change under it.
    std::vector<std::pair<std::uint8_t, ScriptValue>> changed;
    for (const auto& [id, value] : payload->fields) {
      if (value.is<Content>()) {
        auto c = walk(value.as<Content>(), styles, depth + 1);
        if (!c) return std::unexpected(std::move(c.error()));
        changed.emplace_back(id, ScriptValue(std::move(*c)));
      } else if (const Array* items = value.get_if<Array>()) {
        Array out;
        for (const ScriptValue& item : *items) {
          // Arrays are searched one level deep: an array or dictionary inside one is copied as it
          // is.
          if (!item.is<Content>()) {
            out.push_back(item);
            continue;
          }
          auto c = walk(item.as<Content>(), styles, depth + 1);
          if (!c) return std::unexpected(std::move(c.error()));
          out.push_back(ScriptValue(std::move(*c)));
        }
        changed.emplace_back(id, ScriptValue(std::move(out)));
      }
    }
    if (changed.empty()) return element;
    auto& mut = content_payload_mut_as<TableElementPayload>(element);
    for (auto& [id, value] : changed) mut.set(id, std::move(value));
    return element;
  }

  EngineContext& engine_;
  bool show_all_;
  DiagnosticList errors_;
  IntrospectorBuilder builder_;
  IntrospectorElements main_;
  std::unordered_map<u128, std::uint64_t, LocationHash> counts_;
};

// The number of entries goes in first, then their contents in order, so an added, removed or
// reordered element changes the hash.
u128 elements_hash(const Introspector& in) {
  Hasher128 h;
  h.write_u64(in.elements().size());
  for (const IntrospectorEntry& e : in.elements()) hash_script_value(ScriptValue(e.content), h);
  return h.finish();
}

}  // namespace

namespace {

struct Pass {
  LocatedDocument doc;
  DiagnosticList errors;
};

// Kept errors are returned beside the document, while an error that ended the walk fails the pass
// itself.
Result<Pass> run_pass(const Content& content, EngineContext& engine, bool show_all) {
  Walker walker(engine, show_all);
  StyleCascade root{};
  auto shown = walker.walk(content, root, 0);
  if (!shown) return std::unexpected(std::move(shown.error()));
  DiagnosticList errors = walker.take_errors();
  return Pass{LocatedDocument{std::move(*shown), walker.finish()}, std::move(errors)};
}

}  // namespace

Result<LocatedDocument> locate_content(const Content& content, EngineContext& engine, bool show_all) {
  auto pass = run_pass(content, engine, show_all);
  if (!pass) return std::unexpected(std::move(pass.error()));
  // A single kept error fails the call, and the document is dropped.
  if (!pass->errors.empty()) return std::unexpected(std::move(pass->errors));
  return std::move(pass->doc);
}

Result<LocatedDocument> locate_content_converged(const Content& content, EngineContext& engine, bool show_all,
                                                 int max_passes) {
  // Errors of a pass count only when no later pass follows: the next pass may know more.
  TrackedIntrospector* outer = engine.introspector;
  std::shared_ptr<const Introspector> previous;
  std::optional<TrackedIntrospector> tracked;
  Result<Pass> pass = std::unexpected(DiagnosticList{});
  for (int i = 0; i < max_passes; ++i) {
    // The first pass reads no introspector. The engine points at the local `tracked` for the
    // length of the pass, and the outer one is put back before any return.
    engine.introspector = tracked ? &*tracked : nullptr;
    pass = run_pass(content, engine, show_all);
    engine.introspector = outer;
    if (!pass) return std::unexpected(std::move(pass.error()));
    // Needs two passes to compare, so the second is the earliest that can settle. When none does,
    // the last pass's document is still returned, without an error for it.
    bool settled = previous && elements_hash(*previous) == elements_hash(*pass->doc.introspector);
    if (settled) break;
    // Keeps the introspector alive that `tracked` reads during the next pass, so the two are
    // replaced together.
    previous = pass->doc.introspector;
    tracked.emplace(*previous);
  }
  if (!pass->errors.empty()) return std::unexpected(std::move(pass->errors));
  return std::move(pass->doc);
}

}  // namespace setmark
