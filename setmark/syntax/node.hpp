// SyntaxNode: one node of the lossless syntax tree (leaf, inner or error), with the
// operations the lexer and parser use, span numbering and navigation cursors.
#pragma once
#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "syntax/kind.hpp"
#include "utils/cow_string.hpp"
#include "utils/cow_vec.hpp"
#include "utils/hash_cell.hpp"
#include "utils/span.hpp"

namespace setmark {

struct SyntaxErrorRecord {
  Span span;
  CowVec<CowString> hints;
  CowString message;
};

struct InnerNodeRecord;
struct ErrorNodeRecord;

// The failure of span numbering: an interval too narrow for a subtree.
struct Unnumberable {};

class SyntaxNode {
 public:
  SyntaxNode() noexcept : text_(), span_(), kind_(SyntaxKind::End), repr_(Repr::Leaf) {}
  static SyntaxNode leaf(SyntaxKind kind, CowString text);
  static SyntaxNode inner(SyntaxKind kind, std::vector<SyntaxNode> children);
  static SyntaxNode error(SyntaxErrorRecord error, CowString text);

  SyntaxNode(const SyntaxNode& o) noexcept;
  SyntaxNode(SyntaxNode&& o) noexcept;
  SyntaxNode& operator=(const SyntaxNode& o) noexcept;
  SyntaxNode& operator=(SyntaxNode&& o) noexcept;
  ~SyntaxNode();

  bool is_leaf() const noexcept { return repr_ == Repr::Leaf; }
  bool is_inner() const noexcept { return repr_ == Repr::Inner; }
  bool is_error() const noexcept { return repr_ == Repr::Error; }

  SyntaxKind kind() const noexcept;
  std::size_t len() const noexcept;
  // A leaf's or error node's text; empty for an inner node.
  std::string_view text() const noexcept;
  const CowString& text_ref() const noexcept;
  Span span() const noexcept;
  std::span<const SyntaxNode> children() const noexcept;
  std::uint64_t descendants() const noexcept;
  bool erroneous() const noexcept;
  // Exclusive upper bound of the span numbers of the subtree (inner nodes).
  std::uint64_t upper() const noexcept;
  // The children's byte offsets when numbering indexed them, else empty.
  std::span<const std::uint64_t> child_offsets() const noexcept;
  // The error record of an error node.
  const SyntaxErrorRecord* error_record() const noexcept;

  // The whole source text under the node.
  CowString into_text() const;
  std::vector<SyntaxErrorRecord> errors() const;

  // Changes (copy-on-write).
  std::vector<SyntaxNode>* children_mut();
  void convert_to_kind(SyntaxKind kind);
  void convert_to_error(std::string_view message);
  void expected(std::string_view what);
  void unexpected();
  void hint(std::string_view hint);
  // Marks an error node's span (used when a subtree is numbered).
  std::expected<void, Unnumberable> numberize(FileId id, std::uint64_t start, std::uint64_t end);
  void set_span_all(Span span);
  // An inner node takes the number and interval end of the node it stands in for (its
  // children carry numbers inside them already).
  void set_numbers(Span span, std::uint64_t upper);
  friend u128 syntax_node_hash(const SyntaxNode& n);

  // Whether two nodes share one record (inner and error nodes).
  bool shares_record_with(const SyntaxNode& o) const noexcept;

 private:
  enum class Repr : std::uint8_t { Leaf, Inner, Error };
  void release() noexcept;
  InnerNodeRecord& inner_mut();
  ErrorNodeRecord& error_mut();

  union {
    CowString text_;
    InnerNodeRecord* inner_;
    ErrorNodeRecord* error_;
  };
  Span span_;
  SyntaxKind kind_;
  Repr repr_;
};

static_assert(sizeof(SyntaxNode) == 32, "a node is a small value");

struct InnerNodeRecord {
  std::atomic<std::uint32_t> refs{1};
  std::vector<SyntaxNode> children;
  Span span;
  std::uint64_t len = 0;
  std::uint64_t descendants = 1;
  std::uint64_t upper = 0;
  // Byte offsets of the children inside the node, kept by numbering for wide nodes so
  // that a span lookup finds its child by binary search; dropped on any change.
  std::vector<std::uint64_t> child_offsets;
  bool erroneous = false;
  SyntaxKind kind = SyntaxKind::End;
  // The subtree's hash (`syntax_node_hash`), kept while the record is not changed.
  mutable HashCell hash;
};

struct ErrorNodeRecord {
  std::atomic<std::uint32_t> refs{1};
  SyntaxErrorRecord error;
  CowString text;
};

// Free-function names of the node operations.
inline SyntaxNode syntax_node_inner_new(SyntaxKind kind, std::vector<SyntaxNode> children) {
  return SyntaxNode::inner(kind, std::move(children));
}
inline SyntaxNode syntax_node_error_new(SyntaxErrorRecord error, CowString text) {
  return SyntaxNode::error(std::move(error), std::move(text));
}
inline std::string_view syntax_node_text(const SyntaxNode& n) { return n.text(); }
inline std::span<const SyntaxNode> syntax_node_children(const SyntaxNode& n) {
  return n.children();
}
inline std::vector<SyntaxErrorRecord> syntax_node_errors(const SyntaxNode& n) {
  return n.errors();
}

// A plain (not atomic) reference count for cursor parent chains.
template <class T>
class LocalRc {
 public:
  LocalRc() = default;
  explicit LocalRc(T value) : p_(new Box{1, std::move(value)}) {}
  LocalRc(const LocalRc& o) noexcept : p_(o.p_) {
    if (p_) ++p_->refs;
  }
  LocalRc(LocalRc&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  LocalRc& operator=(LocalRc o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~LocalRc() { release(p_); }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  const T& operator*() const noexcept { return p_->value; }
  const T* operator->() const noexcept { return &p_->value; }
  std::uint32_t use_count() const noexcept { return p_ ? p_->refs : 0; }

 private:
  struct Box {
    std::uint32_t refs;
    T value;
  };
  // Out of line: inlining the recursive release confuses the compiler's
  // use-after-free analysis.
  [[gnu::noinline]] static void release(Box* p) {
    if (p && --p->refs == 0) delete p;
  }
  Box* p_ = nullptr;
};

// A node seen with its place in the tree. The tree must outlive the cursor.
class NodeCursor {
 public:
  explicit NodeCursor(const SyntaxNode& root) : node_(&root) {}
  const SyntaxNode& node() const noexcept { return *node_; }
  SyntaxKind kind() const noexcept { return node_->kind(); }
  std::size_t offset() const noexcept { return offset_; }
  std::size_t index() const noexcept { return index_; }
  std::pair<std::size_t, std::size_t> range() const noexcept {
    return {offset_, offset_ + node_->len()};
  }
  const NodeCursor* parent() const noexcept { return parent_ ? &*parent_ : nullptr; }

  std::vector<NodeCursor> children() const;
  std::optional<NodeCursor> child(std::size_t i) const;
  std::optional<NodeCursor> next_sibling() const;
  std::optional<NodeCursor> prev_sibling() const;
  std::optional<SyntaxKind> next_sibling_kind() const;
  std::optional<NodeCursor> leftmost_leaf() const;
  std::optional<NodeCursor> rightmost_leaf() const;
  std::optional<NodeCursor> next_leaf() const;
  std::optional<NodeCursor> prev_leaf() const;
  std::optional<NodeCursor> find_span(Span span) const;

 private:
  NodeCursor(const SyntaxNode* node, LocalRc<NodeCursor> parent, std::size_t index,
             std::size_t offset)
      : node_(node), parent_(std::move(parent)), index_(index), offset_(offset) {}

  const SyntaxNode* node_;
  LocalRc<NodeCursor> parent_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
};

// The operations under their free-function names.
inline CowString syntax_node_into_text(const SyntaxNode& n) { return n.into_text(); }
inline std::vector<SyntaxNode>* syntax_node_children_mut(SyntaxNode& n) { return n.children_mut(); }
inline void syntax_node_convert_to_kind(SyntaxNode& n, SyntaxKind k) { n.convert_to_kind(k); }
inline void syntax_node_convert_to_error(SyntaxNode& n, std::string_view m) { n.convert_to_error(m); }
inline void syntax_node_expected(SyntaxNode& n, std::string_view what) { n.expected(what); }
inline void syntax_node_unexpected(SyntaxNode& n) { n.unexpected(); }
inline void syntax_node_hint(SyntaxNode& n, std::string_view hint) { n.hint(hint); }
inline std::expected<void, Unnumberable> syntax_node_numberize(SyntaxNode& n, FileId id,
                                                                std::uint64_t start,
                                                                std::uint64_t end) {
  return n.numberize(id, start, end);
}
inline void syntax_node_set_span_all(SyntaxNode& n, Span span) { n.set_span_all(span); }
// The 128-bit hash of a subtree: kinds, texts, lengths, errors and the span of every node.
// An inner node keeps it in its record, so a subtree that a new source took over from the
// last one hashes at the cost of a load.
u128 syntax_node_hash(const SyntaxNode& n);
inline void drop_syntax_node(SyntaxNode& n) { n = SyntaxNode(); }

inline std::pair<std::size_t, std::size_t> node_cursor_range(const NodeCursor& c) { return c.range(); }
inline std::vector<NodeCursor> node_cursor_child(const NodeCursor& c) { return c.children(); }
inline std::optional<NodeCursor> node_cursor_next_sibling(const NodeCursor& c) { return c.next_sibling(); }
inline std::optional<NodeCursor> node_cursor_prev_sibling(const NodeCursor& c) { return c.prev_sibling(); }
inline std::optional<SyntaxKind> node_cursor_next_sibling_kind(const NodeCursor& c) {
  return c.next_sibling_kind();
}
inline std::optional<NodeCursor> node_cursor_leftmost_leaf(const NodeCursor& c) { return c.leftmost_leaf(); }
inline std::optional<NodeCursor> node_cursor_rightmost_leaf(const NodeCursor& c) {
  return c.rightmost_leaf();
}
inline std::optional<NodeCursor> node_cursor_next_leaf(const NodeCursor& c) { return c.next_leaf(); }
inline std::optional<NodeCursor> node_cursor_prev_leaf(const NodeCursor& c) { return c.prev_leaf(); }
inline std::optional<NodeCursor> node_cursor_find_span(const NodeCursor& c, Span s) { return c.find_span(s); }

// Debug form of a tree: kind and text of each node, indented.
std::string syntax_node_debug_tree(const SyntaxNode& node);

}  // namespace setmark
