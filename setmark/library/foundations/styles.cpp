/*
 * Builds, edits, hashes and prints style lists, which are handles to shared records. A record
 * either owns a vector of entries or views the slots of a StyleStack from some index on. Edits go
 * through styles_make_mut, which first gives the list a record of its own, while prepending tries
 * to fill free slots at the front of a stack. Each entry caches its hash and each record a field
 * mask, so code that changes entries has to drop these caches. Selector matching and printing go
 * through hooks that are set from elsewhere.
 */
#include "library/foundations/styles.hpp"

#include <fmt/format.h>

#include <new>

#include "library/foundations/content.hpp"
#include "library/foundations/function.hpp"
#include "utils/fatal.hpp"

namespace setmark {

// Stores a selector without a lock, at most one between resets. If two threads race, the exchange
// lets one in; the other finds the winner's pointer in `expected`, deletes its own and returns the
// winner's. The reference is valid until reset() deletes the stored object.
const std::shared_ptr<const Selector>& RecipeSelectorCell::keep(std::shared_ptr<const Selector> selector) const {
  auto* made = new std::shared_ptr<const Selector>(std::move(selector));
  const std::shared_ptr<const Selector>* expected = nullptr;
  if (kept_.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return *made;
  delete made;
  return *expected;
}

// References returned by keep() dangle after this. If nothing was stored, the delete gets null and
// does nothing.
void RecipeSelectorCell::reset() noexcept { delete kept_.exchange(nullptr, std::memory_order_acq_rel); }

PropertyBox::~PropertyBox() {
  if (!v_) return;
  // Ends the value's life only; the storage is freed separately below, so drop must not free it.
  ops_->drop(v_);
  ::operator delete(v_);
}

// Allocates raw storage without constructing entries. low equal to cap means that no slot is
// filled; slots are filled from the back towards 0.
StyleStack::StyleStack(std::size_t capacity)
    : slots(static_cast<StyleEntry*>(
          ::operator new(capacity * sizeof(StyleEntry), std::align_val_t(alignof(StyleEntry))))),
      cap(capacity),
      low(capacity) {}

StyleStack::~StyleStack() {
  // Slots below low are raw memory, and running destructors on them would be undefined behaviour.
  for (std::size_t i = low.load(std::memory_order_acquire); i < cap; ++i) slots[i].~StyleEntry();
  ::operator delete(static_cast<void*>(slots), std::align_val_t(alignof(StyleEntry)));
}

std::vector<StyleEntry>& styles_make_mut(Styles& s) {
  if (!s.record) {
    s.record = std::make_shared<StylesRecord>();
  } else if (s.record.use_count() != 1 || s.record->stack) {
    // Shared, or a view of a stack whose slots never change: copied into its own vector.
    auto copy = std::make_shared<StylesRecord>();
    auto entries = styles_entries(s);
    copy->owned.reserve(entries.size());
    for (const auto& e : entries) copy->owned.push_back(clone_style(e));
    s.record = std::move(copy);
  }
  auto& rec = const_cast<StylesRecord&>(*s.record);
  // The mask is dropped before the caller writes, so the returned vector must not be changed after
  // a later styles_field_mask call: fetch it anew instead.
  rec.field_mask_made.store(false, std::memory_order_relaxed);
  return rec.owned;
}

std::uint64_t styles_field_mask(const Styles& s) {
  if (!s.record) return 0;
  const StylesRecord& rec = *s.record;
  // The acquire load pairs with the release store below, so a thread that sees the flag also sees
  // the mask. Two threads may both compute it, but they store the same value.
  if (rec.field_mask_made.load(std::memory_order_acquire)) return rec.field_mask.load(std::memory_order_relaxed);
  std::uint64_t mask = 0;
  for (const auto& e : styles_entries(s))
    if (const StyleProperty* p = e.property()) mask |= style_field_bit(p->element, p->field);
  rec.field_mask.store(mask, std::memory_order_relaxed);
  rec.field_mask_made.store(true, std::memory_order_release);
  return mask;
}

namespace {

// The entries of a list for putting elsewhere: moved out of a vector only this list holds,
// else cloned.
std::vector<StyleEntry> take_entries(Styles list) {
  std::vector<StyleEntry> out;
  if (!list.record) return out;
  // The count is 1 only if the caller moved its handle in. Entries of a stack are cloned even
  // then, as other views may read the same slots.
  if (list.record.use_count() == 1 && !list.record->stack) {
    out = std::move(const_cast<StylesRecord&>(*list.record).owned);
    return out;
  }
  auto entries = styles_entries(list);
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(clone_style(e));
  return out;
}

Styles stack_view(std::shared_ptr<StyleStack> stack, std::size_t from) {
  auto rec = std::make_shared<StylesRecord>();
  rec->stack = std::move(stack);
  rec->from = from;
  return Styles{std::move(rec)};
}

}  // namespace

Styles styles_from_entries(std::vector<StyleEntry> entries) {
  Styles s;
  if (entries.empty()) return s;
  auto rec = std::make_shared<StylesRecord>();
  rec->owned = std::move(entries);
  s.record = std::move(rec);
  return s;
}

StyleEntry style_entry(StyleProperty p) { return StyleEntry{HashCell(), std::move(p)}; }
StyleEntry style_entry(ShowRecipe r) { return StyleEntry{HashCell(), std::move(r)}; }

StyleEntry clone_style(const StyleEntry& e) {
  // The copy constructors clone boxed values and share the recipe's parts.
  StyleEntry out{HashCell(), e.kind};
  // The copy has the same content, so the cached hash still holds and need not be computed again.
  out.hash.store(e.hash.load());
  return out;
}

Styles styles_push_property(Styles list, StyleProperty p) {
  return styles_push_entry(std::move(list), style_entry(std::move(p)));
}
Styles styles_push_entry(Styles list, StyleEntry e) {
  styles_make_mut(list).push_back(std::move(e));
  return list;
}
Styles styles_insert_front(Styles list, StyleEntry e) {
  e.hash.reset();
  std::vector<StyleEntry> one;
  one.push_back(std::move(e));
  styles_prepend_list(list, styles_from_entries(std::move(one)));
  return list;
}

void extend_style_list(Styles& list, Styles more) {
  if (styles_len(more) == 0) return;
  if (styles_len(list) == 0) {
    list = std::move(more);
    return;
  }
  // This comes before `more` is emptied: if both lists share one record, `list` gets its own copy
  // here, and take_entries can then move from the record that `more` alone still holds.
  auto& v = styles_make_mut(list);
  for (auto& e : take_entries(std::move(more))) v.push_back(std::move(e));
}

void styles_prepend_list(Styles& list, Styles other) {
  if (styles_len(other) == 0) return;
  if (styles_len(list) == 0) {
    list = std::move(other);
    return;
  }
  std::vector<StyleEntry> front = take_entries(std::move(other));
  std::size_t k = front.size();
  // A view whose first entry is also the first slot of its stack takes the new entries in
  // front of it, in place, even while other lists view the same stack.
  if (const StylesRecord& rec = *list.record; rec.stack && rec.from >= k) {
    std::size_t expected = rec.from;
    // The exchange succeeds only if low still equals this view's start, and it reserves the k
    // slots for one thread. If another list has already prepended to the stack, low is smaller and
    // the entries go to a new stack.
    if (rec.stack->low.compare_exchange_strong(expected, rec.from - k, std::memory_order_acq_rel)) {
      StyleEntry* at = rec.stack->slots + (rec.from - k);
      for (std::size_t i = 0; i < k; ++i) new (at + i) StyleEntry(std::move(front[i]));
      // Other views keep their own `from`, so they do not see the new entries.
      list = stack_view(rec.stack, rec.from - k);
      return;
    }
  }
  // Otherwise the entries move to a new stack with room in front for as many again.
  std::vector<StyleEntry> back = take_entries(std::move(list));
  list = Styles();
  std::size_t n = back.size() + k;
  // With 1 new entry and 3 old ones, n is 4, cap 32 and at 28, which leaves 28 free slots for
  // later prepending. With n = 20, cap is 40 and 20 slots stay free.
  std::size_t cap = n < 16 ? 32 : 2 * n;
  auto stack = std::make_shared<StyleStack>(cap);
  std::size_t at = cap - n;
  for (std::size_t i = 0; i < k; ++i) new (stack->slots + at + i) StyleEntry(std::move(front[i]));
  for (std::size_t i = 0; i < back.size(); ++i) new (stack->slots + at + k + i) StyleEntry(std::move(back[i]));
  // Published only once all n slots are constructed, since the destructor destroys everything from
  // low on.
  stack->low.store(at, std::memory_order_release);
  list = stack_view(std::move(stack), at);
}

namespace {

template <class F>
Styles for_each_entry(Styles list, F&& f) {
  if (styles_len(list) == 0) return list;
  for (auto& e : styles_make_mut(list)) {
    // A cached hash would otherwise go on describing the content from before the change.
    e.hash.reset();
    f(e);
  }
  return list;
}

}  // namespace

Styles styles_set_span(Styles list, Span span) {
  return for_each_entry(std::move(list), [&](StyleEntry& e) {
    if (auto* p = std::get_if<StyleProperty>(&e.kind)) p->span = span;
  });
}
Styles styles_flag_properties(Styles list) {
  return for_each_entry(std::move(list), [](StyleEntry& e) {
    if (auto* p = std::get_if<StyleProperty>(&e.kind)) p->from_set_rule = true;
  });
}
Styles styles_flag_all_entries(Styles list) {
  return for_each_entry(std::move(list), [](StyleEntry& e) {
    if (auto* p = std::get_if<StyleProperty>(&e.kind)) p->top_level = true;
    if (auto* r = std::get_if<ShowRecipe>(&e.kind)) r->top_level = true;
  });
}

void hash_style(const StyleEntry& e, Hasher128& h) {
  h.write_u64(e.kind.index());
  if (const auto* p = e.property()) {
    // The element is hashed by its address, so the result holds within one run of the program and
    // must not be stored.
    h.write_u64(std::uint64_t(reinterpret_cast<std::uintptr_t>(p->element)));
    h.write_u8(p->field);
    if (p->value.get()) p->value.ops()->hash(p->value.get(), h);
    h.write_u64(p->span.raw());
    h.write_u8(p->from_set_rule);
    h.write_u8(p->top_level);
  } else if (const auto* r = e.recipe()) {
    h.write_u64(r->selector ? 1 : 0);
    if (r->selector) hash_script_value(*r->selector, h);
    h.write_u64(std::uint64_t(r->transform.kind()));
    Hasher128Ops ops(h);
    switch (r->transform.kind()) {
      case RecipeTransform::Kind::Content:
        hash_content(std::get<Content>(r->transform.v), h, true);
        break;
      case RecipeTransform::Kind::Function:
        hash_function_value(std::get<Function>(r->transform.v), ops);
        break;
      case RecipeTransform::Kind::Styles: hash_styles(std::get<Styles>(r->transform.v), h); break;
    }
    h.write_u64(r->span.raw());
    h.write_u8(r->top_level);
  } else {
    h.write_u64(std::get<RecipeIndex>(e.kind).index);
  }
}

u128 style_entry_cached_hash(const StyleEntry& e) {
  return e.hash.get_or_compute([&] {
    Hasher128 h;
    hash_style(e, h);
    return h.finish();
  });
}

void hash_styles(const Styles& s, HasherOps& h) {
  auto entries = styles_entries(s);
  // The count goes in first, then one cached hash per entry, so an unchanged entry is not walked
  // again. An entry edited without a hash reset would make the hash of the whole list stale.
  h.write_u64(entries.size());
  for (const auto& e : entries) h.write_u128(style_entry_cached_hash(e));
}
void hash_styles(const Styles& s, Hasher128& h) {
  Hasher128Ops ops(h);
  hash_styles(s, ops);
}

std::string element_field_name(const ElementRecord& element, std::uint8_t field) {
  if (field == kLabelFieldId) return "label";
  std::optional<std::string_view> name;
  if (element.field_name) name = element.field_name(field);
  // Reached when the element has no name function or does not know the id.
  if (!name) fatal(fmt::format("{} has no field with id {}", element.name, field));
  return std::string(*name);
}

void debug_format_style_entry(const StyleEntry& e, std::string& out) {
  if (const auto* p = e.property()) {
    out += "Set(";
    out += p->element->name;
    out += ".";
    out += element_field_name(*p->element, p->field);
    out += ": ";
    if (p->value.get()) p->value.ops()->debug_format(p->value.get(), out);
    out += ")";
  } else if (const auto* r = e.recipe()) {
    out += "Show(";
    if (r->selector) {
      // The debug hook may be missing, in which case the selector is printed like an ordinary
      // script value.
      if (auto f = selector_hooks().debug)
        f(*r->selector, out);
      else
        out += debug_format_script_value(*r->selector);
      out += ", ";
    }
    switch (r->transform.kind()) {
      case RecipeTransform::Kind::Styles:
        out += "Styles ";
        out += debug_format_styles(std::get<Styles>(r->transform.v));
        break;
      case RecipeTransform::Kind::Function:
        out += func_name_display(std::get<Function>(r->transform.v));
        break;
      case RecipeTransform::Kind::Content:
        out += content_debug(std::get<Content>(r->transform.v));
        break;
    }
    out += ")";
  } else {
    out += fmt::format("RecipeIndex({})", std::get<RecipeIndex>(e.kind).index);
  }
}

std::string debug_format_styles(const Styles& s) {
  std::string out = "[";
  bool first = true;
  for (const auto& e : styles_entries(s)) {
    if (!first) out += ", ";
    first = false;
    debug_format_style_entry(e, out);
  }
  out += "]";
  return out;
}

SelectorHooks& selector_hooks() {
  static SelectorHooks hooks;
  return hooks;
}

bool selector_matches_content(const ScriptValue& selector, const Content& content) {
  auto f = selector_hooks().matches;
  // There is no fallback answer here, so the matches hook has to be set before a selector is first
  // matched.
  invariant(f != nullptr, "selectors are not available");
  return f(selector, content);
}

}  // namespace setmark
