/*
 * Implements the shared, counted blocks that hold document elements, and the sequence and styled
 * kinds built on them. A Content handle points at a block, and kind-specific work goes through its
 * ElementOps table. A setter first makes the block unique, so other handles to it do not see the
 * change; access for changing the payload also discards the cached hash. Freed blocks pass through
 * a per-thread queue to keep the stack flat. During static initialisation the content functions
 * are registered with the value hooks, through which values reach them.
 */
#include "library/foundations/content.hpp"

#include <mutex>

#include <fmt/format.h>

#include "library/foundations/args.hpp"
#include "library/foundations/array_bindings.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/type_record.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/element.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// ---------------------------------------------------------------- blocks

namespace {

// The ops pointer is read before the block that stores it is destroyed. The payload goes first,
// then the block, and the storage is returned with the alignment it was allocated with, as
// operator delete must match operator new.
void free_one_block(ContentBlock* block) noexcept {
  const ElementOps* ops = block->ops;
  void* payload = reinterpret_cast<char*>(block) + content_payload_offset(ops->align);
  if (ops->drop) ops->drop(payload);
  std::size_t align = ops->align < 16 ? 16 : ops->align;
  block->~ContentBlock();
  content_block_deallocate(block, align);
}

// Blocks whose last handle went while an outer block was being freed: the outermost
// free releases them in turn, so deeply nested content never recurses once per level.
thread_local std::vector<ContentBlock*>* t_pending_blocks = nullptr;

}  // namespace

// The cast works because the counts are the block's first member. A non-null t_pending_blocks
// means a free is already running on this thread, so the block is only queued. Example: if A holds
// the last handle to B and B the last to C, freeing A queues B, and the loop frees B, which queues
// C, then C. The depth stays at one level whatever the nesting.
void content_block_free(ContentBlockCounts* counts) noexcept {
  auto* block = reinterpret_cast<ContentBlock*>(counts);
  if (t_pending_blocks) {
    t_pending_blocks->push_back(block);
    return;
  }
  std::vector<ContentBlock*> pending;
  t_pending_blocks = &pending;
  free_one_block(block);
  while (!pending.empty()) {
    ContentBlock* next = pending.back();
    pending.pop_back();
    free_one_block(next);
  }
  t_pending_blocks = nullptr;
}

namespace {

const Content& shared_empty() {
  static const Content empty = content_from_sequence(SequencePayload{});
  return empty;
}

}  // namespace

// Default contents share one empty sequence block. The static handle keeps its count above one, so
// a first change to such a content clones the block and leaves the shared one as it is.
Content::Content() : Content(shared_empty()) {}

// Lays the block out as content_payload expects and copy-constructs the payload behind it. The
// cached hash can be carried over because the payload is a copy; a caller about to change it has
// to reset the hash, as content_payload_mut does. The span is a parameter since it lives in the
// handle, not in the block.
Content content_clone_into(const Content& c, Span span) {
  const ElementOps& ops = *c.ops;
  std::size_t align = ops.align < 16 ? 16 : ops.align;
  std::size_t offset = content_payload_offset(ops.align);
  void* mem = content_block_allocate(offset + ops.size, align);
  auto* block = new (mem) ContentBlock{};
  block->ops = &ops;
  const ContentBlock* old = content_block(c);
  block->header = old->header;
  block->payload_hash.store(old->payload_hash.load());
  ops.clone_payload(content_payload(c), static_cast<char*>(mem) + offset);
  return Content(ContentBlockRef(&block->counts), &ops, span);
}

// A block counts as exclusive only with one strong and one weak reference; otherwise c is pointed
// at a clone and the other holders keep the old block. The returned header belongs to c's block,
// so it must not be used after c is reassigned.
ContentHeader& content_make_unique(Content& c) {
  ContentBlock* b = content_block(c);
  if (b->counts.strong.load(std::memory_order_acquire) != 1 ||
      b->counts.weak.load(std::memory_order_acquire) != 1) {
    c = content_clone_into(c, c.span);
    b = content_block(c);
  }
  // Swapping the weak count from 1 to its maximum marks it as locked while the strong count is
  // read again, and the release store puts it back to 1. A failed swap or a strong count other
  // than 1 trips the invariant.
  std::uint64_t one = 1;
  bool locked = b->counts.weak.compare_exchange_strong(one, ~std::uint64_t(0),
                                                       std::memory_order_acquire);
  bool unique = b->counts.strong.load(std::memory_order_acquire) == 1;
  b->counts.weak.store(1, std::memory_order_release);
  invariant(locked && unique, "content block is shared after it was made unique");
  return b->header;
}

// Uniqueness comes first, so that the reset hits c's own block and not a shared one. Finish
// writing through the pointer before the hash is next asked for: a hash computed in between would
// be cached and go stale.
void* content_payload_mut(Content& c) {
  content_make_unique(c);
  content_block(c)->payload_hash.reset();
  return const_cast<void*>(content_payload(c));
}

const ElementRecord& content_element_data(const Content& c) { return *c.ops->element_data(); }

bool content_is_kind(const Content& c, const ElementOps& kind) {
  return c.ops->type_id() == kind.type_id();
}

// Labels, locations and marks live in the header, outside the payload hash, so setting one needs a
// unique block but leaves the cached hash valid.
void content_set_label(Content& c, Label label) { content_make_unique(c).label = label.name; }
Content content_labelled(Content c, Label label) {
  content_set_label(c, label);
  return c;
}
std::optional<Label> content_label(const Content& c) {
  InternedName n = content_header(c).label;
  if (n == 0) return std::nullopt;
  return Label{n};
}
void content_set_location(Content& c, Location loc) {
  ContentHeader& h = content_make_unique(c);
  h.has_location = true;
  h.location = loc;
}
std::optional<Location> content_location(const Content& c) {
  const ContentHeader& h = content_header(c);
  if (!h.has_location) return std::nullopt;
  return h.location;
}
bool content_has_mark0(const Content& c) { return content_has_mark(c, 0); }
bool content_has_mark(const Content& c, std::size_t n) {
  return small_bitset_contains(content_header(c).marks, n);
}
void content_set_mark0(Content& c) { small_bitset_insert(content_make_unique(c).marks, 0); }
Content content_with_mark(Content c, std::size_t n) {
  small_bitset_insert(content_make_unique(c).marks, n);
  return c;
}
void content_fill_from_cascade(Content& c, const StyleCascade& cascade) {
  void* p = content_payload_mut(c);
  c.ops->fill_from_cascade(p, cascade);
}

// ---------------------------------------------------------------- hashing, equality

u128 content_payload_hash(const Content& c) {
  return content_block(c)->payload_hash.get_or_compute([&] {
    Hasher128 h;
    c.ops->hash(content_payload(c), h);
    return h.finish();
  });
}

void hash_content(const Content& c, HasherOps& h, bool with_span) {
  const ContentHeader& hd = content_header(c);
  // A 0 or 1 goes ahead of the label and the location, so an absent part still leaves its trace in
  // the hash input.
  h.write_u64(hd.label != 0 ? 1 : 0);
  if (hd.label != 0) h.write_u64(hd.label);
  h.write_u64(hd.has_location ? 1 : 0);
  if (hd.has_location) h.write_u128(hd.location.hash);
  h.write_u64(hd.marks.low);
  // The overflow words: probe them through the public bit test.
  std::size_t words = hd.marks.heap.word_count();
  h.write_length_prefix(words);
  // Rebuilds each word bit by bit: with w = 1 and b = 3 the test asks for heap bit 67, which
  // becomes bit 3 of the second word.
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t word = 0;
    for (std::size_t b = 0; b < 64; ++b)
      if (hd.marks.heap.contains(w * 64 + b)) word |= std::uint64_t(1) << b;
    h.write_u64(word);
  }
  h.write_u128(content_payload_hash(c));
  if (with_span) h.write_u64(c.span.raw());
}
void hash_content(const Content& c, Hasher128& h, bool with_span) {
  Hasher128Ops ops(h);
  hash_content(c, ops, with_span);
}

bool content_equal(const Content& a, const Content& b) {
  // Records are compared by address, so each kind has to return one lasting record, as the
  // function-local statics below do. Past this check, b is known to be of a's kind.
  if (a.ops->element_data() != b.ops->element_data()) return false;
  if (a.block.get() == b.block.get()) return true;
  return a.ops->equals(content_payload(a), b);
}

std::string content_repr(const Content& c) {
  // Past the depth that ReprLevel allows, ".." replaces the content. The repr functions of
  // sequence and styled come back here for their children, so the limit covers nesting.
  ReprLevel level;
  if (level.too_deep()) return "..";
  return c.ops->repr(content_payload(c));
}
std::string content_debug(const Content& c) {
  std::string out;
  c.ops->debug_format(content_payload(c), out);
  return out;
}

std::string element_repr_from_fields(std::string_view name, const Dictionary& fields) {
  std::vector<std::string> parts;
  for (const auto& e : fields) parts.push_back(e.key.str() + ": " + repr_script_value_text(e.value));
  return std::string(name) + format_paren_list(parts, false);
}

// ---------------------------------------------------------------- sequence

namespace {

constexpr u128 kSequenceTypeId = (u128(0x73657175656e6365ull) << 64) | 0x0000000000000a01ull;
constexpr u128 kStyledTypeId = (u128(0x7374796c65640000ull) << 64) | 0x0000000000000a02ull;

Result<Content> sequence_construct(EngineContext&, Arguments& args) {
  auto children = require_positional<cast_content_list>(args, "children");
  if (!children) return std::unexpected(std::move(children.error()));
  return content_from_sequence(SequencePayload{std::move(*children)});
}

Result<Content> styled_construct(EngineContext&, Arguments& args) {
  // Arguments are taken in the order of styled_params, and a failed child returns before the
  // styles are read.
  auto child = require_positional<cast_content>(args, "child");
  if (!child) return std::unexpected(std::move(child.error()));
  auto styles = require_positional_styles(args, "styles");
  if (!styles) return std::unexpected(std::move(styles.error()));
  return content_from_styled(StyledPayload{std::move(*child), std::move(*styles)});
}

Result<Styles> no_set(EngineContext&, Arguments&) { return Styles(); }

ParameterList sequence_params() {
  return {param_positional(accepted_kind(ValueKind::Array), "children", "The elements.")};
}
ParameterList styled_params() {
  return {param_positional(accepted_kind(ValueKind::Content), "child", "The content."),
          param_positional(accepted_kind(ValueKind::Styles), "styles", "The styles.")};
}

}  // namespace

const ElementRecord& SequencePayload::record() {
  static const ElementRecord r{
      .name = "sequence",
      .title = "Sequence",
      .docs = "A sequence of content.",
      .keywords = {},
      .construct = &sequence_construct,
      .set = &no_set,
      .field_id = &element_field_id<SequencePayload>,
      .field_name = &element_field_name_of<SequencePayload>,
      .params = &sequence_params,
      .type_identity = kSequenceTypeId,
  };
  return r;
}

std::span<const ElementField<SequencePayload>> SequencePayload::field_table() {
  static const ElementField<SequencePayload> t[] = {
      required_field<SequencePayload, std::vector<Content>, &SequencePayload::children>("children"),
  };
  return t;
}

std::string SequencePayload::repr_payload(const SequencePayload& p) {
  if (p.children.empty()) return "[]";
  std::vector<std::string> parts;
  parts.reserve(p.children.size());
  for (const auto& c : p.children) parts.push_back(content_repr(c));
  return "sequence" + format_paren_list(parts, false);
}

void SequencePayload::debug_payload(const SequencePayload& p, std::string& out) {
  out += "Sequence [";
  for (std::size_t i = 0; i < p.children.size(); ++i) {
    if (i) out += ", ";
    out += content_debug(p.children[i]);
  }
  out += "]";
}

void SequencePayload::hash_payload(const SequencePayload& p, Hasher128& h) {
  // The length makes the number of children part of the hash input. Child spans take part too,
  // while the outer content's span is left to the with_span of hash_content.
  h.write_length_prefix(p.children.size());
  for (const auto& c : p.children) hash_content(c, h, true);
}

bool SequencePayload::equal_payload(const SequencePayload& a, const SequencePayload& b) {
  if (a.children.size() != b.children.size()) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i)
    if (!content_equal(a.children[i], b.children[i])) return false;
  return true;
}

// ---------------------------------------------------------------- styled

const ElementRecord& StyledPayload::record() {
  static const ElementRecord r{
      .name = "styled",
      .title = "Styled",
      .docs = "Content alongside styles.",
      .keywords = {},
      .construct = &styled_construct,
      .set = &no_set,
      .field_id = &element_field_id<StyledPayload>,
      .field_name = &element_field_name_of<StyledPayload>,
      .params = &styled_params,
      .type_identity = kStyledTypeId,
  };
  return r;
}

std::span<const ElementField<StyledPayload>> StyledPayload::field_table() {
  static const ElementField<StyledPayload> t[] = {
      required_field<StyledPayload, Content, &StyledPayload::child>("child"),
      required_field<StyledPayload, Styles, &StyledPayload::styles>("styles"),
  };
  return t;
}

std::string StyledPayload::repr_payload(const StyledPayload& p) {
  return "styled(child: " + content_repr(p.child) + ", ..)";
}

void StyledPayload::debug_payload(const StyledPayload& p, std::string& out) {
  for (const auto& e : styles_entries(p.styles)) {
    out += "#";
    debug_format_style_entry(e, out);
    out += "\n";
  }
  out += content_debug(p.child);
}

void StyledPayload::hash_payload(const StyledPayload& p, Hasher128& h) {
  hash_content(p.child, h, true);
  auto entries = styles_entries(p.styles);
  h.write_length_prefix(entries.size());
  // Folds in the cached hash of each entry, in order, instead of hashing the entry anew.
  for (const auto& e : entries) h.write_u128(style_entry_cached_hash(e));
}

bool StyledPayload::equal_payload(const StyledPayload& a, const StyledPayload& b) {
  return content_equal(a.child, b.child);
}

const ElementOps& sequence_ops() { return element_ops<SequencePayload>(); }
const ElementOps& styled_ops() { return element_ops<StyledPayload>(); }

Content content_from_sequence(SequencePayload payload) {
  return content_from_element(std::move(payload));
}
Content content_from_styled(StyledPayload payload) {
  return content_from_element(std::move(payload));
}

// The pointer reaches into the shared block, so it is valid only while a handle keeps that block
// alive. An empty sequence gives a non-null pointer to an empty vector; null means another kind.
const std::vector<Content>* content_sequence_children(const Content& c) {
  if (auto* p = content_try_as<SequencePayload>(c)) return &p->children;
  return nullptr;
}
const StyledPayload* content_as_styled(const Content& c) { return content_try_as<StyledPayload>(c); }


// ---------------------------------------------------------------- value hooks

namespace {

// The hooks found at installation; values other than content and styles are passed on to them when
// they are set.
void (*g_prev_hash_foreign)(const ScriptValue&, HasherOps&) = nullptr;
std::string (*g_prev_debug_foreign)(const ScriptValue&) = nullptr;

void hash_foreign_hook(const ScriptValue& v, HasherOps& h) {
  if (const Content* c = v.get_if<Content>()) return hash_content(*c, h, true);
  if (const Styles* s = v.get_if<Styles>()) return hash_styles(*s, h);
  if (g_prev_hash_foreign) return g_prev_hash_foreign(v, h);
  // Until their libraries add a hash, the shared record stands for the value.
  const void* p = nullptr;
  // Values that share a record hash alike, but an address has no meaning in another run. A kind
  // outside this list writes 0.
  if (auto g = v.get_if<Gradient>()) p = g->record.get();
  if (auto t = v.get_if<Tiling>()) p = t->record.get();
  if (auto f = v.get_if<Function>()) p = f->record;
  if (auto m = v.get_if<Module>()) p = m->record.get();
  h.write_u64(std::uint64_t(reinterpret_cast<std::uintptr_t>(p)));
}

std::string debug_foreign_hook(const ScriptValue& v) {
  if (const Content* c = v.get_if<Content>()) return content_debug(*c);
  if (const Styles* s = v.get_if<Styles>()) return "Styles " + debug_format_styles(*s);
  if (g_prev_debug_foreign) return g_prev_debug_foreign(v);
  return std::string(kind_type_record(v.kind()).title);
}

// Both values must already hold content; they are taken by value so that their contents can be
// moved into the result.
ScriptValue join_hook(ScriptValue a, ScriptValue b) {
  return ScriptValue(content_add(std::move(a.as_mut<Content>()), std::move(b.as_mut<Content>())));
}
ScriptValue repeat_hook(ScriptValue c, std::uint64_t n) {
  return ScriptValue(sequence_from_iter_d(c.as<Content>(), n));
}
// Entries go in as func, then the element's fields, then the label if there is one.
Dictionary as_map_hook(const Content& c) {
  Dictionary d;
  d.insert(Str("func"), ScriptValue(element_function(content_element_data(c))));
  for (const auto& e : c.ops->fields(content_payload(c))) d.insert(e.key, e.value);
  if (auto l = content_label(c)) d.insert(Str("label"), ScriptValue(*l));
  return d;
}

}  // namespace

void install_content_hooks() {
  static std::once_flag once;
  // Running this twice would store hash_foreign_hook as its own predecessor, and a value it passes
  // on would then recurse without end. For the same reason the old pointers are saved before they
  // are overwritten.
  std::call_once(once, [] {
    ValueHooks& h = value_hooks();
    g_prev_hash_foreign = h.hash_foreign;
    g_prev_debug_foreign = h.debug_foreign;
    h.hash_foreign = &hash_foreign_hook;
    h.debug_foreign = &debug_foreign_hook;
    h.content_join = &join_hook;
    h.content_repeat = &repeat_hook;
    h.content_equal = &content_equal;
    h.content_as_map = &as_map_hook;
    cast_hooks().cast_content = &cast_content;
    install_collection_bindings();
  });
}

namespace {
// Content is linked wherever values are; its operations are there from the start.
[[maybe_unused]] const bool kContentHooksInstalled = (install_content_hooks(), true);
}  // namespace

}  // namespace setmark
