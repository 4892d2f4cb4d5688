// Random documents for the content-conservation fuzzer: a tree of the constructs books
// and reports use, grown from a seed and written out as markup in which every word is a
// unique token (w00001, w00002, ...). The tree, not the text, is what a failing document
// is shrunk over: each candidate drops a node, lifts a child into its parent's place or
// simplifies the page settings.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace setmark::fuzz {

enum class DocKind : std::uint8_t {
  // blocks
  Doc, Par, Heading, Pagebreak, List, Enum, Terms, Item, Quote, Table, Grid, Cell, Header, Footer,
  Columns, Block, Figure, Place, Align, Pad, Stack, Outline, RawBlock, Placed,
  // inline
  Word, LongWord, Emph, Strong, Footnote, Equation, Box, RawInline, PlacedInline,
};

struct DocNode {
  DocKind kind = DocKind::Par;
  // Kind-specific settings (form, level, span, placement, ...), read by the writer.
  int a = 0, b = 0, c = 0;
  std::vector<DocNode> kids;
};

// The constructs a run may grow, and how large its documents are.
struct DocMix {
  std::set<DocKind> excluded;
  int max_depth = 4;
  int max_blocks = 14;  // top-level blocks
  bool page_columns = true;
  bool small_pages = true;
};

// Every construct.
DocMix full_mix();
// The mix of the bounded run that `make test` runs (see doc_gen.cpp for what it leaves out).
DocMix bounded_mix();

DocNode generate_document(std::uint64_t seed, const DocMix& mix);

// A token the checker looks for: its text, and whether its place in the order counts.
struct DocToken {
  std::string text;
  bool ordered = true;
  // Order counts within a group: the document's flow is group 0; each footnote, float,
  // placed element, cell over several rows and cell of a table or grid of several columns
  // is a group of its own (a row broken over pages puts the rest of one cell after the start
  // of the next; a note or a float is set away from its place in the flow).
  int group = 0;
  // Printed more than once by design: a heading's (its outline entry), a table header's or
  // footer's (repeated on each page).
  bool copies = false;
  // Part of a placed element, which is drawn over what flows where it is placed.
  bool drawn_over = false;
};
// A footnote: the token written right before its mark, and the note's first token.
struct DocFootnote {
  std::string anchor;
  std::string first;
};

// A placed element (`place` without floating): its first token, and the tokens of its
// group right before and after it (a cell's group without one: the group around the cell;
// empty at the start or end). It is set on the page of its place in the flow, so between
// those two tokens' pages.
struct DocPlacement {
  std::string before;
  std::string first;
  std::string after;
};

struct WrittenDocument {
  std::string markup;
  std::vector<DocToken> tokens;  // in source order
  std::vector<DocFootnote> footnotes;
  std::vector<DocPlacement> placements;
};

// Numbers the tokens afresh from w00001, in source order.
WrittenDocument write_document(const DocNode& doc);

// The smaller documents tried when shrinking, most reducing first: an edit of the
// document each (children dropped, a node lifted into its place, a setting simplified),
// applied on demand.
struct ShrinkEdit {
  enum class Op : std::uint8_t { Drop, Lift, Simplify } op = Op::Drop;
  std::vector<std::size_t> path;  // of the node edited (Drop: whose children)
  std::size_t first = 0, count = 0;  // Drop: the children; Simplify: the setting (0 to 2)
};
std::vector<ShrinkEdit> shrink_edits(const DocNode& doc);
DocNode apply_edit(const DocNode& doc, const ShrinkEdit& edit);

// The number of nodes, a measure of a document's size.
std::size_t node_count(const DocNode& n);

std::string_view doc_kind_name(DocKind k);
// The kind of a name as `doc_kind_name` writes it; false for an unknown name.
bool doc_kind_from_name(std::string_view name, DocKind& out);

}  // namespace setmark::fuzz
