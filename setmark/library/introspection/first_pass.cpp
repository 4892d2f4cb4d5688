/*
 * Walks the content once in order, collecting a settled copy of each counted element with the keys
 * it can be recognised by. The walk runs in the constructor; afterwards the collected list does
 * not change. Numbers are worked out lazily, per set of changes, and cached under a mutex, so
 * const readers can share one object.
 */
#include "library/introspection/first_pass.hpp"

#include <atomic>
#include <limits>

#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

namespace {

// Marks a key found at more than one matched element. As the largest size it also fails the bounds
// check in `numbers_at`, which therefore needs no separate test.
constexpr std::size_t kAmbiguous = std::numeric_limits<std::size_t>::max();
std::atomic<bool> g_content_order{true};

bool counts_itself(const Content& c) {
  if (content_capability(c, kCountCapability)) return true;
  const TableElementKind* update = table_element_kind("none", "counter-update");
  return update && update->is(c);
}

// The element with the fields realization fills before it counts: those of the styles
// around it, then its own settling (a figure's kind). What fails stays as it was.
Content settled(const Content& c, EngineContext& engine, const StyleCascade& styles) {
  // Works on a copy so that a failing step can return the untouched original. Synthesis and the
  // styles come first because preparation may depend on the fields they fill.
  Content copy = c;
  if (const auto* synth = content_capability_as<SynthesizeCapability>(copy, kSynthesizeCapability)) {
    std::vector<SourceDiagnostic> ignored;
    if (!synth->synthesize(copy, engine, styles, ignored)) return c;
  }
  if (copy.ops->fill_from_cascade) content_fill_from_cascade(copy, styles);
  if (const auto* prepare = content_capability_as<PrepareCapability>(copy, kPrepareCapability))
    if (!prepare->prepare(copy, engine, styles)) return c;
  return copy;
}

struct Walk {
  EngineContext& engine;
  std::vector<Content> counted;
  std::vector<std::vector<u128>> keys;

  void value(const ScriptValue& v, const StyleCascade& styles, std::size_t depth) {
    if (const Content* c = v.get_if<Content>()) {
      content(*c, styles, depth);
    } else if (const Array* a = v.get_if<Array>()) {
      // Only contents and arrays are entered; other values, dictionaries among them, end the walk
      // here.
      for (const ScriptValue& item : *a) value(item, styles, depth + 1);
    }
  }

  void content(const Content& c, const StyleCascade& styles, std::size_t depth) {
    if (depth > kMaxContentWalkDepth) return;
    if (const auto* children = content_sequence_children(c)) {
      for (const Content& child : *children) content(child, styles, depth + 1);
      return;
    }
    if (const auto* styled = content_as_styled(c)) {
      // The new link points at the caller's chain, which lives on the stack for as long as this
      // recursion runs.
      const StyleCascade inner = style_cascade_link(styled->styles, &styles);
      content(styled->child, inner, depth + 1);
      return;
    }
    if (!c.ops->fields) return;
    const Dictionary fields = c.ops->fields(content_payload(c));
    // The element is recorded before its fields are walked, so an outer counted element precedes
    // those nested in it.
    if (counts_itself(c)) {
      std::vector<u128> own;
      const u128 key = first_pass_key(c.span);
      if (key != 0) own.push_back(key);
      // Contents held directly in a field also identify the element; those inside an array field
      // do not.
      for (const auto& e : fields)
        if (const Content* f = e.value.get_if<Content>())
          if (const u128 k = first_pass_key(*f); k != 0 && k != key) own.push_back(k);
      counted.push_back(settled(c, engine, styles));
      keys.push_back(std::move(own));
    }
    for (const auto& e : fields) value(e.value, styles, depth + 1);
  }
};

}  // namespace

FirstPassQueries::FirstPassQueries(std::shared_ptr<const Introspector> empty, EngineContext& engine,
                                   const Content& content, const StyleCascade& styles)
    : empty_(std::move(empty)) {
  // With the setting off nothing is collected, and `numbers_at` answers none for each key.
  if (!g_content_order.load(std::memory_order_relaxed)) return;
  Walk walk{engine, {}, {}};
  walk.content(content, styles, 0);
  counted_.reserve(walk.counted.size());
  for (std::size_t i = 0; i < walk.counted.size(); ++i)
    counted_.push_back({std::move(walk.counted[i]), std::move(walk.keys[i])});
}

const FirstPassQueries::Changes& FirstPassQueries::changes_of(const ScriptValue& changes) const {
  const u128 key = script_value_hash(changes);
  std::lock_guard lock(mutex_);
  // The map holds pointers, so the returned reference survives later insertions made after the
  // lock is released.
  auto& slot = by_changes_[key];
  if (slot) return *slot;
  auto out = std::make_unique<Changes>();
  const Selector* selector = selector_of(changes);
  std::vector<Content> matched;
  for (const Counted& c : counted_) {
    if (!selector || !selector_matches(*selector, c.element, nullptr)) continue;
    matched.push_back(c.element);
    for (u128 key : c.keys) {
      // The stored value is a count that includes this element. If the third match has key k, k
      // maps to 3; meeting k again at the fifth match makes it ambiguous, while a repeat within
      // the third changes nothing.
      auto [it, fresh] = out->up_to.emplace(key, matched.size());
      if (!fresh && it->second != matched.size()) it->second = kAmbiguous;
    }
  }
  out->numbers = counter_plain_numbers(matched);
  slot = std::move(out);
  return *slot;
}

std::optional<CounterNumbers> FirstPassQueries::numbers_at(const ScriptValue& changes, u128 key) const {
  if (key == 0 || counted_.empty()) return std::nullopt;
  const Changes& c = changes_of(changes);
  auto it = c.up_to.find(key);
  if (it == c.up_to.end() || it->second >= c.numbers.size()) return std::nullopt;
  // The count serves as the index: an element that is the third change reads entry 3, and entry 0
  // stands before any change.
  return c.numbers[it->second];
}

u128 first_pass_key(const Content& c) {
  if (!c.span.is_detached()) return c.span.raw();
  if (!c.ops->fields) return 0;
  const auto fields = c.ops->fields(content_payload(c));
  const ScriptValue* body = fields.get("body");
  const Content* b = body ? body->get_if<Content>() : nullptr;
  if (!b) return 0;
  // Two bodies without spans but with equal content share a hash, which `changes_of` then treats
  // as ambiguous.
  return b->span.is_detached() ? script_value_hash(*body) : u128(b->span.raw());
}

bool set_first_pass_content_order(bool on) { return g_content_order.exchange(on); }

const FirstPassQueries* first_pass_queries(const IntrospectorQueries& queries) {
  return dynamic_cast<const FirstPassQueries*>(&queries);
}

}  // namespace setmark
