/*
 * Builds, edits, numbers, searches and hashes a syntax tree whose nodes share reference-counted
 * records. A leaf holds its text inline, while inner and error nodes point to a record that copies
 * share until inner_mut or error_mut clones it for a writer. Building an inner node sums lengths,
 * node counts and error flags from its children, and later steps rely on these totals. numberize
 * spreads rising span numbers over nested intervals, and find_span uses that order to skip
 * subtrees. Cursors borrow the nodes, derive byte offsets from lengths and keep their ancestors
 * alive in a counted chain.
 */
#include "syntax/node.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "utils/fatal.hpp"
#include "utils/siphash.hpp"

namespace setmark {

namespace {

template <class R>
void add_ref(R* r) noexcept {
  // Relaxed order is enough, because the caller already holds a reference and the record cannot
  // vanish meanwhile.
  r->refs.fetch_add(1, std::memory_order_relaxed);
}
template <class R>
void drop_ref(R* r) noexcept {
  // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
  // acq_rel order makes the other holders' earlier writes visible before the delete.
  if (r->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete r;
}
// Numbering indexes the child offsets of nodes with at least this many children.
constexpr std::size_t kIndexedChildren = 16;

// The children carry increasing numbers: wide nodes keep their offsets.
void index_child_offsets(InnerNodeRecord& r) {
  // Clearing comes before the width test, so a narrow node ends with an empty list, which readers
  // take as not indexed.
  r.child_offsets.clear();
  if (r.children.size() < kIndexedChildren) return;
  r.child_offsets.reserve(r.children.size());
  std::uint64_t off = 0;
  for (const SyntaxNode& c : r.children) {
    // Offsets are relative to the node's own start: child lengths 3, 1, 4 begin the list with 0,
    // 3, 4.
    r.child_offsets.push_back(off);
    off += c.len();
  }
}

// text_ref returns a reference, so inner nodes need a string that outlives the call.
const CowString& empty_string() {
  static const CowString s;
  return s;
}

}  // namespace

SyntaxNode SyntaxNode::leaf(SyntaxKind kind, CowString text) {
  SyntaxNode n;
  n.text_ = std::move(text);
  n.kind_ = kind;
  return n;
}

// The count starts at the record's default of 1 for the node itself. Two leaves under one node
// make 3, and wrapping that node together with one more leaf makes 1 + 3 + 1 = 5.
SyntaxNode SyntaxNode::inner(SyntaxKind kind, std::vector<SyntaxNode> children) {
  auto* r = new InnerNodeRecord();
  r->kind = kind;
  for (const SyntaxNode& c : children) {
    r->len += c.len();
    if (c.is_inner()) {
      r->descendants += c.inner_->descendants;
      r->erroneous |= c.inner_->erroneous;
    } else {
      r->descendants += 1;
      r->erroneous |= c.is_error();
    }
  }
  r->children = std::move(children);
  SyntaxNode n;
  // A default node has a live string in the union. It must be destroyed before the pointer takes
  // over its storage.
  n.text_.~CowString();
  // The record is born with a count of 1, which this node takes over without add_ref.
  n.inner_ = r;
  n.repr_ = Repr::Inner;
  return n;
}

SyntaxNode SyntaxNode::error(SyntaxErrorRecord error, CowString text) {
  auto* r = new ErrorNodeRecord();
  r->error = std::move(error);
  r->text = std::move(text);
  SyntaxNode n;
  n.text_.~CowString();
  n.error_ = r;
  n.repr_ = Repr::Error;
  return n;
}

// No union member is alive yet, so a leaf's string needs placement new. The other two forms share
// the record and only raise its count.
SyntaxNode::SyntaxNode(const SyntaxNode& o) noexcept : span_(o.span_), kind_(o.kind_), repr_(o.repr_) {
  switch (repr_) {
    case Repr::Leaf: new (&text_) CowString(o.text_); break;
    case Repr::Inner: inner_ = o.inner_; add_ref(inner_); break;
    case Repr::Error: error_ = o.error_; add_ref(error_); break;
  }
}

// The record pointer changes hands without touching the count. The source must then become a leaf,
// or its destructor would drop a reference it no longer owns.
SyntaxNode::SyntaxNode(SyntaxNode&& o) noexcept : span_(o.span_), kind_(o.kind_), repr_(o.repr_) {
  switch (repr_) {
    case Repr::Leaf: new (&text_) CowString(std::move(o.text_)); break;
    case Repr::Inner:
      inner_ = o.inner_;
      o.repr_ = Repr::Leaf;
      new (&o.text_) CowString();
      break;
    case Repr::Error:
      error_ = o.error_;
      o.repr_ = Repr::Leaf;
      new (&o.text_) CowString();
      break;
  }
  o.kind_ = SyntaxKind::End;
  o.span_ = Span::detached();
}

SyntaxNode& SyntaxNode::operator=(const SyntaxNode& o) noexcept {
  if (this != &o) {
    // Copying first keeps the data alive when o sits somewhere below this node, since releasing
    // this node's record may destroy o.
    SyntaxNode tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

SyntaxNode& SyntaxNode::operator=(SyntaxNode&& o) noexcept {
  if (this != &o) {
    release();
    new (this) SyntaxNode(std::move(o));
  }
  return *this;
}

SyntaxNode::~SyntaxNode() { release(); }

void SyntaxNode::release() noexcept {
  switch (repr_) {
    case Repr::Leaf: text_.~CowString(); break;
    case Repr::Inner: drop_ref(inner_); break;
    case Repr::Error: drop_ref(error_); break;
  }
  repr_ = Repr::Leaf;
  // Leaves a valid empty leaf behind. Neither the destructor nor move assignment destroys this
  // string afterwards, so the code counts on a default CowString owning nothing.
  new (&text_) CowString();
}

SyntaxKind SyntaxNode::kind() const noexcept {
  switch (repr_) {
    case Repr::Leaf: return kind_;
    case Repr::Inner: return inner_->kind;
    case Repr::Error: return SyntaxKind::Error;
  }
  return kind_;
}

std::size_t SyntaxNode::len() const noexcept {
  switch (repr_) {
    case Repr::Leaf: return text_.size();
    case Repr::Inner: return inner_->len;
    case Repr::Error: return error_->text.size();
  }
  return 0;
}

std::string_view SyntaxNode::text() const noexcept { return text_ref().view(); }

const CowString& SyntaxNode::text_ref() const noexcept {
  switch (repr_) {
    case Repr::Leaf: return text_;
    case Repr::Inner: return empty_string();
    case Repr::Error: return error_->text;
  }
  return empty_string();
}

Span SyntaxNode::span() const noexcept {
  switch (repr_) {
    case Repr::Leaf: return span_;
    case Repr::Inner: return inner_->span;
    case Repr::Error: return error_->error.span;
  }
  return span_;
}

std::span<const SyntaxNode> SyntaxNode::children() const noexcept {
  if (repr_ == Repr::Inner) return inner_->children;
  return {};
}

std::uint64_t SyntaxNode::descendants() const noexcept {
  return repr_ == Repr::Inner ? inner_->descendants : 1;
}

bool SyntaxNode::erroneous() const noexcept {
  switch (repr_) {
    case Repr::Leaf: return false;
    case Repr::Inner: return inner_->erroneous;
    case Repr::Error: return true;
  }
  return false;
}

std::uint64_t SyntaxNode::upper() const noexcept {
  return repr_ == Repr::Inner ? inner_->upper : 0;
}

std::span<const std::uint64_t> SyntaxNode::child_offsets() const noexcept {
  if (repr_ == Repr::Inner) return inner_->child_offsets;
  return {};
}

const SyntaxErrorRecord* SyntaxNode::error_record() const noexcept {
  return repr_ == Repr::Error ? &error_->error : nullptr;
}

// Leaves have no record, so the answer for them is false even when a leaf is compared with itself.
bool SyntaxNode::shares_record_with(const SyntaxNode& o) const noexcept {
  if (repr_ != o.repr_) return false;
  if (repr_ == Repr::Inner) return inner_ == o.inner_;
  if (repr_ == Repr::Error) return error_ == o.error_;
  return false;
}

namespace {
void collect_text(const SyntaxNode& n, std::string& out) {
  if (n.is_inner()) {
    for (const SyntaxNode& c : n.children()) collect_text(c, out);
  } else {
    out += n.text();
  }
}
// The erroneous flag prunes subtrees without errors, and the records come out in document order.
void collect_errors(const SyntaxNode& n, std::vector<SyntaxErrorRecord>& out) {
  if (n.is_error()) {
    out.push_back(*n.error_record());
  } else if (n.is_inner() && n.erroneous()) {
    for (const SyntaxNode& c : n.children()) collect_errors(c, out);
  }
}
}  // namespace

CowString SyntaxNode::into_text() const {
  if (!is_inner()) return text_ref();
  std::string out;
  out.reserve(len());
  collect_text(*this, out);
  return CowString(out);
}

std::vector<SyntaxErrorRecord> SyntaxNode::errors() const {
  std::vector<SyntaxErrorRecord> out;
  collect_errors(*this, out);
  return out;
}

InnerNodeRecord& SyntaxNode::inner_mut() {
  inner_->hash.reset();
  // The acquire load pairs with the decrement in drop_ref: once the count reads 1, former holders
  // are finished with the record and it can be changed in place.
  if (inner_->refs.load(std::memory_order_acquire) != 1) {
    auto* r = new InnerNodeRecord();
    // Copying the vector shares the child records, so only this level is cloned. The hash is not
    // copied, and the clone starts with an empty cell.
    r->children = inner_->children;
    r->span = inner_->span;
    r->len = inner_->len;
    r->descendants = inner_->descendants;
    r->upper = inner_->upper;
    r->child_offsets = inner_->child_offsets;
    r->erroneous = inner_->erroneous;
    r->kind = inner_->kind;
    // The old record is dropped only after the last field is read, because another thread may have
    // let go meanwhile and this could be the final reference.
    drop_ref(inner_);
    inner_ = r;
  }
  return *inner_;
}

ErrorNodeRecord& SyntaxNode::error_mut() {
  if (error_->refs.load(std::memory_order_acquire) != 1) {
    auto* r = new ErrorNodeRecord();
    r->error = error_->error;
    r->text = error_->text;
    drop_ref(error_);
    error_ = r;
  }
  return *error_;
}

// Returns null for leaves and error nodes. The stored length, node count and error flag are not
// recomputed after edits through the pointer. Reaching a deep node by calling this on each
// ancestor also resets each cached hash on the way.
std::vector<SyntaxNode>* SyntaxNode::children_mut() {
  if (repr_ != Repr::Inner) return nullptr;
  InnerNodeRecord& r = inner_mut();
  r.child_offsets.clear();
  return &r.children;
}

void SyntaxNode::convert_to_kind(SyntaxKind kind) {
  switch (repr_) {
    case Repr::Leaf: kind_ = kind; break;
    case Repr::Inner: inner_mut().kind = kind; break;
    // An error node has no kind to change, as kind() derives Error from the representation alone.
    case Repr::Error: fatal("cannot convert error");
  }
}

void SyntaxNode::convert_to_error(std::string_view message) {
  if (kind() == SyntaxKind::Error) return;
  // Moving the node out lets its text be gathered before this object is overwritten. The whole
  // subtree collapses into one error node with the same text, so its byte length stays the same,
  // but error records nested inside are not carried over.
  SyntaxNode old = std::move(*this);
  CowString text = old.into_text();
  *this = SyntaxNode::error(SyntaxErrorRecord{Span::detached(), {}, CowString(message)},
                            std::move(text));
}

void SyntaxNode::expected(std::string_view what) {
  // Read before the conversion, after which kind() would answer Error and both the message and the
  // keyword test would lose the original kind.
  SyntaxKind k = kind();
  if (k == SyntaxKind::Error) return;
  convert_to_error(fmt::format("expected {}, found {}", what, syntax_kind_name(k)));
  if (is_keyword(k) && (what == "pattern" || what == "identifier")) {
    // This views the text inside the error record. fmt::format copies it into the new string
    // before hint touches that record.
    std::string_view kw = text();
    hint(fmt::format("keyword `{}` is not allowed as an identifier; try `{}_` instead", kw, kw));
  }
}

void SyntaxNode::unexpected() {
  SyntaxKind k = kind();
  if (k == SyntaxKind::Error) return;
  convert_to_error(fmt::format("unexpected {}", syntax_kind_name(k)));
}

void SyntaxNode::hint(std::string_view hint) {
  if (repr_ != Repr::Error) return;
  error_mut().error.hints.push_back(CowString(hint));
}

// Numbers the subtree from the half-open interval start to end. A leaf or error node takes the
// midpoint, so 1016 to 1032 gives 1024.
std::expected<void, Unnumberable> SyntaxNode::numberize(FileId id, std::uint64_t start,
                                                         std::uint64_t end) {
  if (start >= end) return std::unexpected(Unnumberable{});
  auto make = [&](std::uint64_t number) {
    invariant(number >= Span::kFullStart && number < Span::kFullEnd, "span number out of range");
    return Span::from_number(id, number);
  };
  if (repr_ == Repr::Leaf) {
    span_ = make((start + end) / 2);
    return {};
  }
  if (repr_ == Repr::Error) {
    error_mut().error.span = make((start + end) / 2);
    return {};
  }
  InnerNodeRecord& r = inner_mut();
  std::uint64_t space = end - start;
  std::uint64_t d = r.descendants;
  // d counts the node itself, and halving keeps the children within the first half of the
  // interval. With two leaves and 1000 to 1100, d is 3 and the stride 100 / 6 = 16: the node gets
  // 1008 and the leaves 1024 and 1040.
  std::uint64_t stride = space / (2 * d);
  // A tight interval gives up the spare half. With d = 3, a space of 5 yields stride 1, while a
  // space of 2 yields 0 and fails.
  if (stride == 0) stride = space / d;
  if (stride == 0) return std::unexpected(Unnumberable{});
  r.span = make(start + stride / 2);
  // Records the end of the whole interval, 1100 in the example above, not the 1048 where the last
  // child's part stops.
  r.upper = end;
  r.child_offsets.clear();
  std::uint64_t p = start + stride;
  for (SyntaxNode& c : r.children) {
    std::uint64_t w = c.descendants();
    std::uint64_t q = p + stride * w;
    // A child's interval holds stride numbers for each node in it. With true descendant counts
    // only the top node can therefore be too narrow, and that shows before any number is written.
    if (auto ok = c.numberize(id, p, q); !ok) return ok;
    p = q;
  }
  // Comes last because find_span takes a filled index as a sign that the children's numbers
  // already rise.
  index_child_offsets(r);
  return {};
}

// Does nothing for leaves and error nodes. The children must already carry rising numbers, since
// filling the index switches find_span to binary search.
void SyntaxNode::set_numbers(Span span, std::uint64_t upper) {
  if (repr_ != Repr::Inner) return;
  InnerNodeRecord& r = inner_mut();
  r.span = span;
  r.upper = upper;
  index_child_offsets(r);
}

void SyntaxNode::set_span_all(Span span) {
  switch (repr_) {
    case Repr::Leaf: span_ = span; break;
    case Repr::Error: error_mut().error.span = span; break;
    case Repr::Inner: {
      InnerNodeRecord& r = inner_mut();
      r.span = span;
      r.upper = span.number();
      // The whole subtree ends up with one span, so find_span for it stops at the top node.
      for (SyntaxNode& c : r.children) c.set_span_all(span);
      break;
    }
  }
}

// Cursors.

std::vector<NodeCursor> NodeCursor::children() const {
  std::vector<NodeCursor> out;
  auto kids = node_->children();
  if (kids.empty()) return out;
  // One heap copy of this cursor serves as parent for all the children, so they stay usable after
  // this cursor is gone.
  LocalRc<NodeCursor> parent(*this);
  std::size_t off = offset_;
  out.reserve(kids.size());
  for (std::size_t i = 0; i < kids.size(); ++i) {
    out.push_back(NodeCursor(&kids[i], parent, i, off));
    off += kids[i].len();
  }
  return out;
}

std::optional<NodeCursor> NodeCursor::child(std::size_t i) const {
  auto kids = node_->children();
  if (i >= kids.size()) return std::nullopt;
  std::size_t off = offset_;
  // The sizes differ when the node is narrow or its index was dropped. The offset is then summed
  // from the earlier siblings' lengths.
  if (auto offsets = node_->child_offsets(); offsets.size() == kids.size()) off += offsets[i];
  else
    for (std::size_t k = 0; k < i; ++k) off += kids[k].len();
  return NodeCursor(&kids[i], LocalRc<NodeCursor>(*this), i, off);
}

std::optional<NodeCursor> NodeCursor::next_sibling() const {
  if (!parent_) return std::nullopt;
  auto kids = parent_->node_->children();
  std::size_t i = index_;
  std::size_t off = offset_ + node_->len();
  while (i + 1 < kids.size()) {
    ++i;
    const SyntaxNode& c = kids[i];
    if (!is_trivia(c.kind())) return NodeCursor(&c, parent_, i, off);
    // Skipped trivia still takes up bytes: from a node at offset 10 with length 3, past one space,
    // the next sibling starts at 14.
    off += c.len();
  }
  return std::nullopt;
}

std::optional<NodeCursor> NodeCursor::prev_sibling() const {
  if (!parent_) return std::nullopt;
  auto kids = parent_->node_->children();
  std::size_t i = index_;
  std::size_t off = offset_;
  while (i > 0) {
    --i;
    const SyntaxNode& c = kids[i];
    // Subtracted before the test, because off marks the end of c until its length is taken away.
    off -= c.len();
    if (!is_trivia(c.kind())) return NodeCursor(&c, parent_, i, off);
  }
  return std::nullopt;
}

std::optional<SyntaxKind> NodeCursor::next_sibling_kind() const {
  if (auto s = next_sibling()) return s->kind();
  return std::nullopt;
}

std::optional<NodeCursor> NodeCursor::leftmost_leaf() const {
  // Error nodes are not leaves and have no children, so they yield nothing here and the leaf
  // searches pass over them.
  if (node_->is_leaf() && !is_trivia(node_->kind())) return *this;
  for (const NodeCursor& c : children())
    if (auto l = c.leftmost_leaf()) return l;
  return std::nullopt;
}

std::optional<NodeCursor> NodeCursor::rightmost_leaf() const {
  if (node_->is_leaf() && !is_trivia(node_->kind())) return *this;
  auto kids = children();
  for (std::size_t i = kids.size(); i-- > 0;)
    if (auto l = kids[i].rightmost_leaf()) return l;
  return std::nullopt;
}

std::optional<NodeCursor> NodeCursor::next_leaf() const {
  std::optional<NodeCursor> s = next_sibling();
  while (s) {
    // A sibling may hold only trivia or errors, hence the loop. When no sibling yields a leaf, the
    // search goes on from the parent's siblings.
    if (auto l = s->leftmost_leaf()) return l;
    s = s->next_sibling();
  }
  if (parent_) return parent_->next_leaf();
  return std::nullopt;
}

std::optional<NodeCursor> NodeCursor::prev_leaf() const {
  std::optional<NodeCursor> s = prev_sibling();
  while (s) {
    if (auto l = s->rightmost_leaf()) return l;
    s = s->prev_sibling();
  }
  if (parent_) return parent_->prev_leaf();
  return std::nullopt;
}

std::optional<NodeCursor> NodeCursor::find_span(Span span) const {
  if (node_->span() == span) return *this;
  // Numbers below a node are not smaller than its own, so a smaller span cannot be in this
  // subtree.
  if (node_->is_inner() && span.number() >= node_->span().number()) {
    auto kids = node_->children();
    std::span<const std::uint64_t> offsets = node_->child_offsets();
    if (!kids.empty() && offsets.size() == kids.size()) {
      // Numbered children: only the last child numbered at or below the span can hold it.
      auto it = std::upper_bound(kids.begin() + 1, kids.end(), span.number(),
                                 [](std::uint64_t n, const SyntaxNode& c) { return n < c.span().number(); });
      // The search starts at the second child, so the index cannot fall below 0. With children
      // numbered 10, 20 and 30, span 25 stops at 30 and steps back to the child numbered 20.
      std::size_t i = std::size_t(it - kids.begin()) - 1;
      NodeCursor c(&kids[i], LocalRc<NodeCursor>(*this), i, offset_ + offsets[i]);
      return c.find_span(span);
    }
    std::size_t off = offset_;
    LocalRc<NodeCursor> parent;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      std::size_t here = off;
      off += kids[i].len();
      // The same choice made linearly: a child is passed over while its right neighbour is
      // numbered at or below the span. off has already moved on, so the next child's offset stays
      // right.
      if (i + 1 < kids.size() && kids[i + 1].span().number() <= span.number()) continue;
      if (!parent) parent = LocalRc<NodeCursor>(*this);
      NodeCursor c(&kids[i], parent, i, here);
      if (auto f = c.find_span(span)) return f;
    }
  }
  return std::nullopt;
}

namespace {
void debug_tree(const SyntaxNode& n, int depth, std::string& out) {
  out.append(std::size_t(depth) * 2, ' ');
  out += syntax_kind_debug_name(n.kind());
  if (!n.is_inner()) {
    out += ": ";
    std::string_view t = n.text();
    out += '"';
    // Escaping line breaks keeps each node on one line of output.
    for (char c : t) {
      if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (c == '"') out += "\\\"";
      else if (c == '\\') out += "\\\\";
      else out += c;
    }
    out += '"';
  }
  out += '\n';
  for (const SyntaxNode& c : n.children()) debug_tree(c, depth + 1, out);
}
}  // namespace

std::string syntax_node_debug_tree(const SyntaxNode& node) {
  std::string out;
  debug_tree(node, 0, out);
  return out;
}

u128 syntax_node_hash(const SyntaxNode& n) {
  Hasher128 h;
  if (n.is_leaf()) {
    // The leading 0, 1 or 2 separates leaf, inner and error nodes, so equal fields in different
    // forms do not feed the hasher the same input.
    h.write_u64(0);
    h.write_u8(std::uint8_t(n.kind()));
    h.write_str(n.text());
    h.write_u64(n.span().raw());
    return h.finish();
  }
  if (n.is_error()) {
    const SyntaxErrorRecord* e = n.error_record();
    h.write_u64(2);
    h.write_u64(e->span.raw());
    // The hint count marks where the hints end and the message begins.
    h.write_length_prefix(e->hints.size());
    for (const auto& hint : e->hints) h.write_str(hint.view());
    h.write_str(e->message.view());
    h.write_str(n.text());
    return h.finish();
  }
  return n.inner_->hash.get_or_compute([&] {
    h.write_u64(1);
    h.write_u8(std::uint8_t(n.kind()));
    // Spans are part of the hash, so renumbering changes it even where the text is the same.
    h.write_u64(n.span().raw());
    h.write_u64(n.len());
    h.write_u64(n.descendants());
    h.write_u64(n.upper());
    h.write_length_prefix(n.children().size());
    // Children answer from their own cached hashes where they have them, so after an edit mainly
    // the changed path is computed again.
    for (const SyntaxNode& c : n.children()) h.write_u128(syntax_node_hash(c));
    u128 v = h.finish();
    // A result of 0 is replaced by 1, so an inner node's computed hash is not 0.
    return v == 0 ? u128(1) : v;
  });
}

}  // namespace setmark
