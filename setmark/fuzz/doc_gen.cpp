/*
 * Turns a seed into a random tree of constructs, writes a tree as markup whose words are numbered
 * tokens, and lists and applies the edits that make a tree smaller. Tree and text are kept apart
 * so that shrinking works on the tree: an edit gives a new tree, and writing it again numbers the
 * tokens afresh from w00001. A node's settings a, b and c mean something different for each kind,
 * so the grower that draws them, the writer that reads them and the table of simplest values must
 * agree. The writer's token numbering and group bookkeeping are side effects of building strings,
 * so constructs must be written in reading order.
 */
#include "fuzz/doc_gen.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <utility>

namespace setmark::fuzz {

namespace {

using K = DocKind;

// Indexed by the numeric value of a DocKind in both directions, so the order here must be the
// enumerators' order; a kind inserted in the enum needs its name at the same position and the
// array size raised.
constexpr std::array<std::string_view, 33> kNames = {
    "doc",    "par",   "heading", "pagebreak", "list",   "enum",   "terms",  "item",
    "quote",  "table", "grid",    "cell",      "header", "footer", "columns", "block",
    "figure", "place", "align",   "pad",       "stack",  "outline", "raw-block", "placed",
    "word",   "long-word", "emph", "strong",  "footnote", "equation", "box", "raw-inline", "inline-placed",
};

// Relies on the inline kinds being the last enumerators, from Word on. A block kind added after
// them would be taken for an inline by the shrinker.
bool is_inline(K k) { return k >= K::Word; }
// Kinds that belong inside a list, stack or table and have no form of their own in a flow of
// blocks.
bool is_part(K k) { return k == K::Item || k == K::Cell || k == K::Header || k == K::Footer; }
enum class Cat { Block, Inline, Part };
// Compared by shrink_edits: a node may give way to its children when they are of its own category,
// for example a header to its cells, which then become body cells of the table.
Cat category(K k) { return is_inline(k) ? Cat::Inline : is_part(k) ? Cat::Part : Cat::Block; }

// Pages: width, height and margin in points; the first is A4 with its default margins.
struct PagePreset {
  int width, height, margin;
};
// The writer names the paper for entry 0 instead of writing its numbers, so changing 595, 842 or 0
// here has no effect on the markup.
constexpr PagePreset kPages[] = {{595, 842, 0}, {420, 150, 20}, {300, 260, 25}, {250, 200, 20}, {420, 400, 30}};
constexpr int kPageCount = int(std::size(kPages));

// Where placed elements go, and how far they are moved from there.
constexpr std::string_view kPlaceAlign[] = {"top + left", "top", "top + right", "horizon + left", "center",
                                            "horizon + right", "bottom + left", "bottom", "bottom + right"};
// The order of the nine alignments is a grid that place_args computes with: index % 3 == 2 is the
// right column and index / 3 == 2 the bottom row. Index 5, "horizon + right", with the shift 6pt,
// 4pt gives dx: -6pt and dy: 4pt.
constexpr int kPlaceAlignCount = int(std::size(kPlaceAlign));
// Shifts, each turned towards the inside of where the element is placed (a shift out of the
// page is the author's wish, not a fault).
struct PlaceShift {
  // An empty string leaves that argument out. The values carry no sign, since place_args puts a
  // minus in front where it is needed.
  std::string_view dx, dy;
};
constexpr PlaceShift kPlaceShift[] = {{"", ""}, {"6pt", "4pt"}, {"5%", "3%"}, {"", "10%"}, {"12pt", ""}};
constexpr int kPlaceShiftCount = int(std::size(kPlaceShift));

constexpr std::string_view kLongWords[] = {"extraordinary", "correspondence", "lighthouse", "incomprehensibilities",
                                           "notwithstanding"};

// Draws the tree depth first from one random stream. A draw more or less at any point changes what
// follows it, so a seed stands for a document only together with the same mix and the same
// sequence of draws: reordering two draws or adding one gives old seeds new documents.
class Grower {
 public:
  // The mix is kept by reference and must outlive the grower, as it does in generate_document,
  // where the grower lasts for one expression.
  Grower(std::uint64_t seed, const DocMix& mix) : rng_(seed), mix_(mix) {}

  DocNode document() {
    // For the root, a is the page preset, b the heading numbering (0 none, 1 "1.", 2 "1.1") and c
    // the number of page columns, two in one document of four. The braces evaluate left to right,
    // which fixes the order of the draws.
    DocNode doc{K::Doc, mix_.small_pages ? pick(kPageCount) : 0, pick(3), mix_.page_columns && chance(4) ? 2 : 1, {}};
    int blocks = 1 + pick(mix_.max_blocks);
    for (int i = 0; i < blocks; ++i) {
      // Page breaks and outlines are added here and not in block(), so they are grown as direct
      // children of the document and not inside a container.
      if (allowed(K::Pagebreak) && chance(12)) doc.kids.push_back(DocNode{K::Pagebreak, pick(2), 0, 0, {}});
      if (allowed(K::Outline) && chance(25)) doc.kids.push_back(DocNode{K::Outline, 0, 0, 0, {}});
      doc.kids.push_back(block(0, false));
    }
    return doc;
  }

 private:
  // Uniform over 0 to n - 1. For n of 1 or less it returns 0 without touching the random stream,
  // which also covers the zero total in block() when each weighted kind is excluded.
  int pick(int n) { return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }
  // True once in n on average; chance(1) is true without a draw.
  bool chance(int n) { return pick(n) == 0; }
  bool allowed(K k) const { return !mix_.excluded.contains(k); }

  DocNode word() { return DocNode{K::Word, 0, 0, 0, {}}; }

  // A run of words with now and then an inline construct.
  std::vector<DocNode> inlines(int depth, int words, bool notes, bool plain = false) {
    std::vector<DocNode> out;
    for (int i = 0; i < words; ++i) {
      // Rolls 0 to 7 of 40 ask for a construct and the rest give a word. An excluded or unsuitable
      // construct falls through to a word too, so leaving one out raises the share of words and
      // not that of the other constructs. The roll is drawn even where the next line overrides it.
      int roll = pick(40);
      // Roll 39 is a plain word. The depth test ends the recursion through emphasis, which may go
      // two levels deeper than blocks do.
      if (plain || depth >= mix_.max_depth + 2) roll = 39;
      if (roll == 0 && allowed(K::Emph)) {
        out.push_back(DocNode{K::Emph, pick(2), 0, 0, inlines(depth + 1, 1 + pick(4), notes)});
      } else if (roll == 1 && allowed(K::Strong)) {
        out.push_back(DocNode{K::Strong, pick(2), 0, 0, inlines(depth + 1, 1 + pick(4), notes)});
      } else if (roll == 2 && notes && allowed(K::Footnote)) {
        out.push_back(footnote(depth));
      } else if (roll == 3 && allowed(K::Equation)) {
        out.push_back(DocNode{K::Equation, pick(4), 0, 0, {word()}});
      } else if (roll == 4 && allowed(K::Box)) {
        out.push_back(box(depth));
      } else if (roll == 5 && allowed(K::RawInline)) {
        out.push_back(DocNode{K::RawInline, 0, 0, 0, {word()}});
      } else if (roll == 6 && allowed(K::LongWord) && cells_ == 0) {
        // Stays out of cells at any depth of nesting, since cells_ counts the open cells and does
        // not merely mark the innermost one.
        out.push_back(DocNode{K::LongWord, pick(int(std::size(kLongWords))), 0, 0, {}});
      } else if (roll == 7 && notes && allowed(K::Placed)) {
        out.push_back(inline_placed());
      } else {
        out.push_back(word());
      }
    }
    return out;
  }

  // A placed element in a line: a few words at one of the alignments, moved or not.
  DocNode inline_placed() {
    // The plain flag makes the content words and nothing else, so the depth of 0 passed here opens
    // no further nesting.
    return DocNode{K::PlacedInline, pick(kPlaceAlignCount), pick(kPlaceShiftCount), 0, inlines(0, 1 + pick(2), false, true)};
  }

  // A box of words, now and then holding a placed element.
  DocNode box(int depth) {
    DocNode b{K::Box, 0, 0, 0, inlines(depth + 1, 1 + pick(3), false, true)};
    // The position runs from before the first word to after the last. Excluding Placed turns off
    // these inline ones as well, because the growing code asks for that kind and not for
    // PlacedInline.
    if (allowed(K::Placed) && chance(4)) b.kids.insert(b.kids.begin() + pick(int(b.kids.size()) + 1), inline_placed());
    return b;
  }

  // A note: words, short or pages long, now and then holding a box, a block of its own
  // (breakable or not, framed or not) or a list.
  DocNode footnote(int depth) {
    // Mostly 1 to 10 words, but in one note of eight up to 80, to get notes that may run over a
    // page. The notes flag is false for the note's words and for those of its box, block and list,
    // so a note holds no further note.
    DocNode n{K::Footnote, 0, 0, 0, inlines(depth + 1, 1 + pick(chance(8) ? 80 : 10), false)};
    auto at = [&] { return n.kids.begin() + pick(int(n.kids.size()) + 1); };
    if (allowed(K::Box) && chance(3)) n.kids.insert(at(), box(depth + 1));
    if (allowed(K::Block) && chance(6)) {
      // A block, like the list below, is put among inline children here. The writer meets it in
      // inline_node and wraps it as "#[...]" to make it fit in the line.
      DocNode b{K::Block, pick(2), pick(2), 0, {DocNode{K::Par, 0, 0, 0, inlines(depth + 1, 1 + pick(chance(4) ? 60 : 12), false)}}};
      n.kids.insert(at(), std::move(b));
    }
    if (allowed(K::List) && chance(10)) {
      // Form 1 asks for the function form "#list(...)", since markup_list accepts form 0 alone.
      DocNode l{K::List, 1, 0, 0, {}};
      for (int i = 0, items = 1 + pick(4); i < items; ++i)
        l.kids.push_back(DocNode{K::Item, 0, 0, 0, {DocNode{K::Par, 0, 0, 0, inlines(depth + 1, 1 + pick(8), false, true)}}});
      n.kids.push_back(std::move(l));
    }
    return n;
  }

  DocNode par(int depth, int most = 60) { return DocNode{K::Par, 0, 0, 0, inlines(depth, 1 + pick(most), true)}; }

  std::vector<DocNode> blocks(int depth, int most, bool in_float) {
    std::vector<DocNode> out;
    int n = 1 + pick(most);
    for (int i = 0; i < n; ++i) out.push_back(block(depth, in_float));
    return out;
  }

  // A list item in markup form: a paragraph, then maybe nested markup lists.
  DocNode markup_item(int depth, K list_kind) {
    // A term item has two paragraphs, the term in plain words and then its description.
    // markup_list and the writer rely on that order and on there being two.
    if (list_kind == K::Terms)
      return DocNode{K::Item, 0, 0, 0, {DocNode{K::Par, 0, 0, 0, inlines(depth, 1 + pick(3), false, true)},
                                        DocNode{K::Par, 0, 0, 0, inlines(depth, 1 + pick(12), true)}}};
    DocNode item{K::Item, 0, 0, 0, {DocNode{K::Par, 0, 0, 0, inlines(depth, 1 + pick(12), true)}}};
    if (depth < mix_.max_depth && chance(3)) {
      K inner = pick(2) == 0 ? K::Enum : K::List;
      if (allowed(inner)) item.kids.push_back(list(depth + 1, inner, 0));
    }
    return item;
  }

  // Form 0 builds items that fit markup lines, form 1 items holding blocks. For an enum, b and c
  // pick the arguments spelled out in enum_args; the other kinds have no such settings and draw
  // nothing for them.
  DocNode list(int depth, K kind, int form) {
    DocNode l{kind, form, kind == K::Enum ? pick(3) : 0, kind == K::Enum ? pick(3) : 0, {}};
    int n = 1 + pick(8);
    for (int i = 0; i < n; ++i) {
      if (form == 0) {
        l.kids.push_back(markup_item(depth, kind));
      } else {
        DocNode item{K::Item, 0, 0, 0, {}};
        if (kind == K::Terms) item.kids.push_back(DocNode{K::Par, 0, 0, 0, inlines(depth, 1 + pick(3), false, true)});
        auto more = blocks(depth + 1, 2, false);
        item.kids.insert(item.kids.end(), more.begin(), more.end());
        l.kids.push_back(std::move(item));
      }
    }
    return l;
  }

  DocNode cell(int depth, int columns, bool spans) {
    // A counter and not a flag, because a cell can hold a block that is a table again, and leaving
    // the inner cell must not end the outer one.
    ++cells_;
    DocNode c = cell_inner(depth, columns, spans);
    --cells_;
    return c;
  }
  DocNode cell_inner(int depth, int columns, bool spans) {
    DocNode c{K::Cell, 1, 1, 0, {}};
    if (spans && chance(5)) c.a = 2 + pick(2);
    // The colspan is between 2 and the number of columns: with four columns, pick(3) gives 0 to 2
    // and so 2 to 4. It may still be too wide for where the cell lands; the writer cuts it there.
    if (spans && columns > 1 && chance(5)) c.b = 2 + pick(columns - 1);
    if (depth < mix_.max_depth && chance(8))
      c.kids = blocks(depth + 1, 2, false);
    else
      c.kids.push_back(DocNode{K::Par, 0, 0, 0, inlines(depth, 1 + pick(chance(6) ? 40 : 6), true)});
    return c;
  }

  DocNode table(int depth, K kind) {
    int columns = 1 + pick(4);
    // a is the number of columns, b the scheme of their widths, and c is 1 where header and footer
    // are not to repeat.
    DocNode t{kind, columns, pick(4), pick(2), {}};
    if (allowed(K::Header) && chance(3)) {
      DocNode h{K::Header, 0, 0, 0, {}};
      for (int i = 0; i < columns; ++i) h.kids.push_back(cell(depth + 1, columns, false));
      t.kids.push_back(std::move(h));
    }
    int cells = 1 + pick(chance(3) ? 90 : 16);
    // Excluding the cell construct does not remove cells, which a table can't do without; it
    // removes row and column spans.
    bool spans = allowed(K::Cell);
    for (int i = 0; i < cells; ++i) t.kids.push_back(cell(depth + 1, columns, spans));
    if (allowed(K::Footer) && chance(4)) {
      DocNode f{K::Footer, 0, 0, 0, {}};
      for (int i = 0; i < columns; ++i) f.kids.push_back(cell(depth + 1, columns, false));
      t.kids.push_back(std::move(f));
    }
    return t;
  }

  DocNode block(int depth, bool in_float) {
    // Ends the recursion: at the depth limit a short paragraph is returned without a roll, even if
    // other kinds have the larger weights or paragraphs are excluded.
    if (depth >= mix_.max_depth) return par(depth, 30);
    static constexpr std::pair<K, int> kWeights[] = {
        {K::Par, 30},   {K::Heading, 8}, {K::List, 5},   {K::Enum, 6},  {K::Terms, 3}, {K::Quote, 4},
        {K::Table, 5},  {K::Grid, 3},    {K::Columns, 3}, {K::Block, 4}, {K::Figure, 3}, {K::Place, 3},
        {K::Align, 2},  {K::Pad, 2},     {K::Stack, 2},  {K::RawBlock, 2}, {K::Placed, 3},
    };
    int total = 0;
    // Excluded kinds leave the total as well as the walk below, so the remaining kinds keep their
    // proportions to one another.
    for (auto [k, w] : kWeights)
      if (allowed(k)) total += w;
    int roll = pick(total);
    K kind = K::Par;
    for (auto [k, w] : kWeights) {
      if (!allowed(k)) continue;
      // Walks the weights, taking each passed one off the roll. With nothing excluded the total is
      // 88; a roll of 40 passes Par (40 - 30 = 10) and Heading (10 - 8 = 2) and stops at List, as
      // 2 < 5.
      if (roll < w) {
        kind = k;
        break;
      }
      roll -= w;
    }
    switch (kind) {
      case K::Heading:
        return DocNode{K::Heading, 1 + pick(3), pick(2), pick(3), inlines(depth, 1 + pick(6), false, true)};
      case K::List:
      case K::Enum:
      case K::Terms:
        return list(depth, kind, pick(2));
      case K::Quote:
        return DocNode{K::Quote, pick(2), 0, 0, blocks(depth + 1, 3, in_float)};
      case K::Table:
      case K::Grid:
        return table(depth, kind);
      case K::Columns:
        return DocNode{K::Columns, 2 + pick(2), 0, 0, blocks(depth + 1, 4, in_float)};
      case K::Block:
        return DocNode{K::Block, pick(3) == 0 ? 0 : 1, pick(2), 0, blocks(depth + 1, 3, in_float)};
      case K::Figure: {
        // Placement 0 keeps the figure in the flow. It is forced inside a float, and also where
        // floats are excluded, since a placed figure is one.
        int placement = in_float || !allowed(K::Place) ? 0 : pick(4);
        DocNode body = chance(2) && allowed(K::Table) ? table(depth + 1, K::Table) : par(depth + 1, 20);
        return DocNode{K::Figure, placement, 0, 0,
                       {std::move(body), DocNode{K::Par, 0, 0, 0, inlines(depth + 1, 1 + pick(8), false, true)}}};
      }
      case K::Place:
        // A float asked for inside a float becomes a paragraph.
        if (in_float) return par(depth);
        return DocNode{K::Place, pick(3), pick(2), 0, blocks(depth + 1, 2, true)};
      case K::Placed: {
        // Words, or words in a framed block: placed content is drawn over what flows there,
        // so the checker leaves its runs out of the overlap check.
        DocNode words{K::Par, 0, 0, 0, inlines(depth + 1, 1 + pick(12), false, true)};
        if (allowed(K::Block) && chance(3)) words = DocNode{K::Block, 0, 1, 0, {std::move(words)}};
        return DocNode{K::Placed, pick(kPlaceAlignCount), pick(kPlaceShiftCount), 0, {std::move(words)}};
      }
      case K::Align:
        return DocNode{K::Align, pick(3), 0, 0, blocks(depth + 1, 3, in_float)};
      case K::Pad:
        return DocNode{K::Pad, 0, 0, 0, blocks(depth + 1, 3, in_float)};
      case K::Stack: {
        DocNode s{K::Stack, 0, 0, 0, {}};
        int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) s.kids.push_back(DocNode{K::Item, 0, 0, 0, {par(depth + 1, 8)}});
        return s;
      }
      case K::RawBlock: {
        DocNode r{K::RawBlock, 0, 0, 0, {}};
        int n = 1 + pick(12);
        for (int i = 0; i < n; ++i) r.kids.push_back(word());
        return r;
      }
      default:
        return par(depth);
    }
  }

  std::mt19937_64 rng_;
  const DocMix& mix_;
  int cells_ = 0;  // inside table cells: no overlong words (they overflow narrow columns)
};

// ------------------------------------------------------------------ writing

class Writer {
 public:
  // Filled while the strings are built: tokens, footnotes and placements are appended by the
  // functions below, and the markup by document().
  WrittenDocument out;

  void document(const DocNode& doc) {
    const PagePreset& p = kPages[std::clamp(doc.a, 0, kPageCount - 1)];
    std::string page = doc.a == 0 ? "#set page(paper: \"a4\"" : "#set page(width: " + std::to_string(p.width) +
                                                                 "pt, height: " + std::to_string(p.height) +
                                                                 "pt, margin: " + std::to_string(p.margin) + "pt";
    // Added before the closing parenthesis that ends the page rule on the next line, so further
    // page settings belong here too.
    if (doc.c > 1) page += ", columns: " + std::to_string(doc.c);
    out.markup += page + ")\n";
    out.markup += "#show math.equation: set text(font: \"Latin Modern Math\")\n";
    if (doc.b == 1) out.markup += "#set heading(numbering: \"1.\")\n";
    if (doc.b == 2) out.markup += "#set heading(numbering: \"1.1\")\n";
    out.markup += "\n";
    out.markup += blocks(doc.kids, 0);
  }

 private:
  int next_ = 0;
  // group_ is the group being written and groups_ the highest number given out. Group 0 is the
  // main flow; numbers are not reused, so two cells or notes never share one.
  int group_ = 0, groups_ = 0;
  // A depth, not a flag. Tokens written while it is above zero may show up more than once in the
  // output, as headings do in an outline and headers on later pages, so they are marked as copied
  // and do not serve as neighbours of a placement.
  int copies_ = 0;  // inside headings and table headers and footers
  int placed_ = 0;  // inside placed elements
  std::map<int, std::string> last_;  // each group's last token (of those not copied)
  // The groups open, innermost last, and whether each is a cell's (set in the flow of the
  // group around it, which bounds its pages too).
  std::vector<std::pair<int, bool>> open_{{0, false}};
  // Placements waiting for a next token: their index and their groups, innermost first
  // (a cell's group, then the one around it, up to the first that is not a cell's).
  std::vector<std::pair<std::size_t, std::vector<int>>> pending_;

  // The group and those around it that bound its pages, innermost first.
  std::vector<int> bounding_groups() const {
    // Starts at the innermost open group and goes outwards through cells, ending with the first
    // group that is not a cell's. In a cell of a table in the main flow it gives the cell's group
    // and then 0; in a footnote it gives the note's group alone.
    std::vector<int> out;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
      out.push_back(it->first);
      if (!it->second) break;
    }
    return out;
  }

  // Numbers the next word and records it with the group and flags in force at this moment, so a
  // call must come exactly where the word stands in the text. Five digits are a minimum: token
  // 100000 is written in full and still fits the buffer.
  std::string token() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "w%05d", ++next_);
    out.tokens.push_back(DocToken{buf, true, group_, copies_ > 0, placed_ > 0});
    if (copies_ == 0) {
      // Placements waiting in this group have now found the word that follows them. Those waiting
      // in another group stay: a word inside a footnote does not settle a placement in the text
      // around it.
      std::erase_if(pending_, [&](const auto& p) {
        if (p.second.front() != group_) return false;
        out.placements[p.first].after = buf;
        return true;
      });
      last_[group_] = buf;
    }
    return buf;
  }

  // Writes what `body` writes as a group of its own (a cell's: `cell`).
  template <class F>
  std::string own_group(F&& body, bool cell = false) {
    // Takes a fresh number and keeps the old one to go back to. group_ and the last entry of open_
    // change together, so the innermost open group is the current one.
    int outer = std::exchange(group_, ++groups_);
    open_.emplace_back(group_, cell);
    std::string s = body();
    open_.pop_back();
    // Placements in it still waiting wait for the next token around it.
    std::erase_if(pending_, [&](auto& p) {
      // Still compares with the inner group, which is why group_ is restored only afterwards. For
      // a cell the wait moves on to the group around it; for another kind of group the list is
      // used up, and the placement keeps an empty `after`.
      if (p.second.front() != group_) return false;
      p.second.erase(p.second.begin());
      return p.second.empty();
    });
    group_ = outer;
    return s;
  }

  // A placed element: its words a group of their own, set between the tokens around it.
  template <class F>
  std::string placed(F&& body) {
    std::size_t index = out.placements.size();
    // Taken before own_group opens the placed element's group, so these are the groups it is set
    // in, not its own.
    std::vector<int> bounds = bounding_groups();
    std::string before;
    for (int g : bounds)
      if (!last_[g].empty()) {
        before = last_[g];
        break;
      }
    // Entered before the body is written, so that an element placed inside this one comes after
    // it. For words w00001, a placed w00002 and w00003, the record ends up as before w00001, first
    // w00002, after w00003.
    out.placements.push_back(DocPlacement{copies_ == 0 ? before : "", "", ""});
    std::size_t first = out.tokens.size();
    ++placed_;
    std::string s = own_group(body);
    --placed_;
    if (out.tokens.size() > first && copies_ == 0) {
      out.placements[index].first = out.tokens[first].text;
      pending_.emplace_back(index, std::move(bounds));
    } else {
      // Dropped if it holds no token or stands in copied text. A placement nested in it has failed
      // the same test by now, so this entry is the last one and no index kept in pending_ shifts.
      out.placements.erase(out.placements.begin() + std::ptrdiff_t(index));
    }
    return s;
  }

  static std::string place_args(const DocNode& n) {
    int a = std::clamp(n.a, 0, kPlaceAlignCount - 1);
    const PlaceShift& shift = kPlaceShift[std::clamp(n.b, 0, kPlaceShiftCount - 1)];
    // Towards the inside: away from the right and bottom edges, else rightwards and down.
    std::string s(kPlaceAlign[a]);
    if (!shift.dx.empty()) s += std::string(", dx: ") + (a % 3 == 2 ? "-" : "") + std::string(shift.dx);
    if (!shift.dy.empty()) s += std::string(", dy: ") + (a / 3 == 2 ? "-" : "") + std::string(shift.dy);
    return s;
  }

  std::string blocks(const std::vector<DocNode>& kids, int indent) {
    std::string s;
    for (const DocNode& k : kids) s += block(k, indent);
    return s;
  }
  std::string content(const std::vector<DocNode>& kids) { return "[" + blocks(kids, 0) + "]"; }

  std::string inlines(const std::vector<DocNode>& kids) {
    std::string s;
    for (const DocNode& k : kids) {
      if (!s.empty()) s += ' ';
      s += inline_node(k);
    }
    return s;
  }

  static bool plain_words(const std::vector<DocNode>& kids) {
    // The emptiness test matters because all_of is true for an empty range: an emphasis whose
    // words were shrunk away must be written "#emph[]" and not as two bare underscores.
    return !kids.empty() && std::all_of(kids.begin(), kids.end(), [](const DocNode& k) { return k.kind == K::Word; });
  }

  std::string inline_node(const DocNode& n) {
    switch (n.kind) {
      case K::Word:
        return token();
      case K::LongWord:
        // Written without a token, so the token list does not know of it and a paragraph of such
        // words counts as having none.
        return std::string(kLongWords[std::size_t(std::clamp(n.a, 0, int(std::size(kLongWords)) - 1))]);
      case K::Emph:
        if (n.a == 1 && plain_words(n.kids)) return "_" + inlines(n.kids) + "_";
        return "#emph[" + inlines(n.kids) + "]";
      case K::Strong:
        if (n.a == 1 && plain_words(n.kids)) return "*" + inlines(n.kids) + "*";
        return "#strong[" + inlines(n.kids) + "]";
      case K::Footnote: {
        std::string anchor = token();
        // Read after the anchor is numbered, so it is the index of the note's first token. With
        // the anchor w00007 it is 7, and tokens[7] is w00008 if the note has words. A note without
        // a token is not linked.
        std::size_t first = out.tokens.size();
        std::string body = own_group([&] { return inlines(n.kids); });
        if (out.tokens.size() > first) out.footnotes.push_back(DocFootnote{anchor, out.tokens[first].text});
        return anchor + "#footnote[" + body + "]";
      }
      case K::Equation: {
        // The letter stands in when shrinking has removed the word, so that the fraction or root
        // around it still has an operand.
        std::string t = n.kids.empty() ? "y" : "\"" + inlines(n.kids) + "\"";
        switch (n.a) {
          case 1: return "$sum_(i=1)^n i + " + t + "$";
          case 2: return "$" + t + "/2$";
          case 3: return "$sqrt(" + t + ") + x^2$";
          default: return "$x^2 + " + t + "$";
        }
      }
      case K::Box:
        return "#box(stroke: 0.5pt, inset: 2pt)[" + inlines(n.kids) + "]";
      case K::RawInline:
        return "`" + inlines(n.kids) + "`";
      case K::PlacedInline:
        return placed([&] { return "#place(" + place_args(n) + ")[" + inlines(n.kids) + "]"; });
      default:
        // A block where an inline was expected (never grown; kept harmless when shrunk).
        return "#[" + block(n, 0) + "]";
    }
  }

  static std::string pad(int indent) { return std::string(std::size_t(indent) * 2, ' '); }

  // Whether a list can be written in markup: items of one paragraph and nested markup lists.
  static bool markup_list(const DocNode& l) {
    // Tests the tree as it is, not as it was grown: shrinking can empty an item's first paragraph
    // or drop a term's description, and then list() falls back to the function form. A list
    // without items passes and writes no lines.
    if (l.a != 0) return false;
    for (const DocNode& item : l.kids) {
      if (item.kind != K::Item || item.kids.empty() || item.kids[0].kind != K::Par || item.kids[0].kids.empty())
        return false;
      if (l.kind == K::Terms) {
        if (item.kids.size() != 2 || item.kids[1].kind != K::Par || item.kids[1].kids.empty()) return false;
        continue;
      }
      for (std::size_t i = 1; i < item.kids.size(); ++i) {
        const DocNode& k = item.kids[i];
        if ((k.kind != K::List && k.kind != K::Enum) || !markup_list(k)) return false;
      }
    }
    return true;
  }

  // Each argument ends with a comma and a space. list() puts them in front of the items as they
  // are, while nested_markup cuts the last two characters off: "full: true, start: 3, " becomes
  // "full: true, start: 3".
  static std::string enum_args(const DocNode& l) {
    std::string s;
    if (l.b == 1) s += "full: true, ";
    if (l.b == 2) s += "numbering: \"1.a)\", ";
    if (l.c == 1) s += "start: 3, ";
    if (l.c == 2) s += "reversed: true, ";
    return s;
  }

  std::string markup_lines(const DocNode& l, int indent) {
    std::string s;
    for (const DocNode& item : l.kids) {
      if (l.kind == K::Terms) {
        // A statement of its own because the operands of + may be evaluated in either order:
        // written in one expression, the description could get its token numbers before the term.
        std::string term = inlines(item.kids[0].kids);
        s += pad(indent) + "/ " + term + ": " + inlines(item.kids[1].kids) + "\n";
        continue;
      }
      s += pad(indent) + (l.kind == K::Enum ? "+ " : "- ") + inlines(item.kids[0].kids) + "\n";
      for (std::size_t i = 1; i < item.kids.size(); ++i) s += nested_markup(item.kids[i], indent + 1);
    }
    return s;
  }

  std::string nested_markup(const DocNode& l, int indent) {
    std::string args = l.kind == K::Enum ? enum_args(l) : "";
    if (args.empty()) return markup_lines(l, indent);
    args.resize(args.size() - 2);
    // Settings of a nested markup list: a set rule in a content block of its own.
    return pad(indent) + "#[#set enum(" + args + ")\n" + markup_lines(l, indent) + pad(indent) + "]\n";
  }

  std::string list(const DocNode& l, int indent) {
    if (markup_list(l)) return nested_markup(l, indent) + "\n";
    std::string name = l.kind == K::Enum ? "enum" : l.kind == K::List ? "list" : "terms";
    std::string s = "#" + name + "(" + (l.kind == K::Enum ? enum_args(l) : "");
    bool first = true;
    for (const DocNode& item : l.kids) {
      if (!first) s += ", ";
      first = false;
      if (l.kind == K::Terms) {
        // Everything after the first child is the description, and nothing if there is just one
        // child. Where the first child is not a paragraph the term stays empty and the whole item
        // becomes the description.
        std::vector<DocNode> rest(item.kids.size() > 1 ? item.kids.begin() + 1 : item.kids.end(), item.kids.end());
        std::string term = !item.kids.empty() && item.kids[0].kind == K::Par ? inlines(item.kids[0].kids) : "";
        if (item.kids.empty() || item.kids[0].kind != K::Par) rest = item.kids;
        s += "([" + term + "], " + content(rest) + ")";
      } else {
        s += item.kind == K::Item ? content(item.kids) : content({item});
      }
    }
    return s + ")\n\n";
  }

  // The cells' automatic placement, row by row: a colspan is cut to the free columns
  // where the cell lands, so that no generated span is an error.
  struct Placement {
    int columns;
    std::set<std::pair<int, int>> taken;
    int row = 0, col = 0;
    int place(int rowspan, int colspan) {
      while (taken.contains({row, col})) advance();
      // Only the landing row is tested. Cells are placed row by row, so one that reaches into a
      // lower row started no later than this row and takes the same column here too.
      int free = 0;
      while (col + free < columns && free < colspan && !taken.contains({row, col + free})) ++free;
      for (int r = 0; r < rowspan; ++r)
        for (int k = 0; k < free; ++k) taken.insert({row + r, col + k});
      // At least 1, as the search stopped on a free place. In three columns, a first cell over two
      // rows takes column 0; a colspan of 3 then lands in column 1 and is cut to 2; the next cell
      // finds row 0 full and (1, 0) taken, and goes to (1, 1).
      return free;
    }
    void advance() {
      if (++col == columns) {
        col = 0;
        ++row;
      }
    }
  };
  // The cursor of the table whose body cell is about to be written, or null for header and footer
  // cells, which are not tracked.
  Placement* placement_ = nullptr;

  std::string cell(const DocNode& c, const std::string& prefix, int columns) {
    // Taken and cleared before the content is written. Otherwise the header cells of a table
    // nested in this cell would find the cursor and take places in the outer table.
    Placement* mine = std::exchange(placement_, nullptr);
    int rowspan = std::max(1, c.a), colspan = std::clamp(c.b, 1, std::max(1, columns));
    // For another kind of node a and b are not spans, so they are ignored.
    if (c.kind != K::Cell) rowspan = colspan = 1;
    // A cell over several rows is laid out after the rows it spans, so it is a group of its
    // own (its place in the frames' order is not its place in reading order), as each cell
    // of several columns is.
    std::string body = columns > 1 || rowspan > 1 ? own_group([&] { return content(c.kids); }, true) : content(c.kids);
    if (mine) colspan = mine->place(rowspan, colspan);
    if (c.kind != K::Cell || (rowspan == 1 && colspan == 1)) return body;
    std::string args;
    if (rowspan > 1) args += "rowspan: " + std::to_string(rowspan);
    if (colspan > 1) args += std::string(args.empty() ? "" : ", ") + "colspan: " + std::to_string(colspan);
    return prefix + ".cell(" + args + ")" + body;
  }

  std::string table(const DocNode& t) {
    std::string name = t.kind == K::Table ? "table" : "grid";
    int columns = std::max(1, t.a);
    std::string cols = "(";
    for (int i = 0; i < columns; ++i) {
      if (i) cols += ", ";
      switch (t.b) {
        case 1: cols += "1fr"; break;
        case 2: cols += i == 0 ? "auto" : "1fr"; break;
        case 3: cols += i == 0 ? "60pt" : "1fr"; break;
        default: cols += "auto"; break;
      }
    }
    // The comma after a single width keeps "(auto,)" a list of one column and not just a value in
    // parentheses.
    cols += columns == 1 ? ",)" : ")";
    std::string s = "#" + name + "(columns: " + cols + (t.kind == K::Grid ? ", gutter: 4pt" : "");
    Placement body{columns, {}};
    for (const DocNode& k : t.kids) {
      s += ", ";
      if (k.kind == K::Header || k.kind == K::Footer) {
        ++copies_;
        s += name + (k.kind == K::Header ? ".header(" : ".footer(");
        if (t.c == 1) s += "repeat: false, ";
        bool first = true;
        for (const DocNode& c : k.kids) {
          if (!first) s += ", ";
          first = false;
          s += cell(c, name, columns);
        }
        s += ")";
        --copies_;
      } else {
        // Lent to one cell at a time, while the state in `body` carries on from cell to cell.
        Placement* outer = std::exchange(placement_, &body);
        s += cell(k, name, columns);
        placement_ = outer;
      }
    }
    return s + ")\n\n";
  }

  std::string block(const DocNode& n, int indent) {
    switch (n.kind) {
      case K::Par:
        return n.kids.empty() ? "" : inlines(n.kids) + "\n\n";
      case K::Heading: {
        int level = std::clamp(n.a, 1, 3);
        ++copies_;
        // Written once, before the form is chosen, because writing it a second time would issue
        // new tokens.
        std::string text = inlines(n.kids);
        --copies_;
        // Markup signs can carry neither numbering arguments nor an empty title, so b set, c set
        // or no words leads to the function form.
        if (n.b == 0 && n.c == 0 && !n.kids.empty()) return std::string(std::size_t(level), '=') + " " + text + "\n\n";
        std::string args = "level: " + std::to_string(level);
        if (n.c == 1) args += ", numbering: none";
        if (n.c == 2) args += ", numbering: \"I.a\"";
        return "#heading(" + args + ")[" + text + "]\n\n";
      }
      case K::Pagebreak:
        return n.a == 1 ? "#pagebreak(weak: true)\n\n" : "#pagebreak()\n\n";
      case K::Outline:
        return "#outline()\n\n";
      case K::List:
      case K::Enum:
      case K::Terms:
        return list(n, indent);
      case K::Quote:
        return std::string("#quote(block: true") + (n.a == 1 ? ", attribution: [Anon]" : "") + ")" + content(n.kids) + "\n\n";
      case K::Table:
      case K::Grid:
        return table(n);
      case K::Columns:
        return "#columns(" + std::to_string(std::clamp(n.a, 1, 3)) + ", gutter: 12pt)" + content(n.kids) + "\n\n";
      case K::Block:
        return std::string("#block(breakable: ") + (n.a == 1 ? "true" : "false") +
               (n.b == 1 ? ", stroke: 0.5pt, inset: 6pt" : "") + ")" + content(n.kids) + "\n\n";
      case K::Figure: {
        static constexpr std::string_view kPlacement[] = {"none", "auto", "top", "bottom"};
        int placement = std::clamp(n.a, 0, 3);
        auto write = [&] {
          // The first child is the body, whatever it is: if shrinking drops the body, the caption
          // moves up and takes its place. The two are written in separate statements to keep the
          // token order.
          std::string s = "#figure(" + (n.kids.empty() ? "[]" : content({n.kids[0]}));
          if (n.kids.size() > 1) s += ", caption: " + content({n.kids[1]});
          if (placement != 0) s += ", placement: " + std::string(kPlacement[placement]);
          return s + ")\n\n";
        };
        // A floating figure can land away from the text around it, so its words form a group of
        // their own; in the flow they stay in the surrounding group.
        return placement != 0 ? own_group(write) : write();
      }
      case K::Place: {
        static constexpr std::string_view kWhere[] = {"auto", "top", "bottom"};
        return own_group([&] {
          return "#place(" + std::string(kWhere[std::clamp(n.a, 0, 2)]) + ", float: true" +
                 (n.b == 1 ? ", scope: \"parent\"" : "") + ", clearance: 1em)" + content(n.kids) + "\n\n";
        });
      }
      case K::Placed:
        return placed([&] { return "#place(" + place_args(n) + ")" + content(n.kids) + "\n\n"; });
      case K::Align: {
        static constexpr std::string_view kHow[] = {"center", "right", "left"};
        return "#align(" + std::string(kHow[std::clamp(n.a, 0, 2)]) + ")" + content(n.kids) + "\n\n";
      }
      case K::Pad:
        return "#pad(x: 12pt, y: 4pt)" + content(n.kids) + "\n\n";
      case K::Stack: {
        std::string s = "#stack(dir: ttb, spacing: 4pt";
        for (const DocNode& k : n.kids) s += ", " + (k.kind == K::Item ? content(k.kids) : content({k}));
        return s + ")\n\n";
      }
      case K::RawBlock: {
        std::string s = "```\n";
        int on_line = 0;
        for (const DocNode& k : n.kids) {
          s += inline_node(k);
          // Four words to a line: six words give a line of four and a line of two.
          s += ++on_line % 4 == 0 ? "\n" : " ";
        }
        return s + "\n```\n\n";
      }
      case K::Item:
      case K::Cell:
      case K::Header:
      case K::Footer:
        // Reached when such a part stands outside its container; its children are written as plain
        // blocks.
        return blocks(n.kids, indent);
      case K::Doc:
        return blocks(n.kids, indent);
      default:
        return inline_node(n) + "\n\n";
    }
  }
};

// ------------------------------------------------------------------ shrinking

// The simplest value of a setting, which shrinking tries.
int simplest(K kind, int field) {
  // Fields count from 0 for a, b and c. The values are those the writer treats as plainest and
  // must be stable: shrink_edits offers a setting until it equals this value, so Columns ends at 2
  // and a cell's spans at 1.
  if (kind == K::Cell && field < 2) return 1;
  if (kind == K::Heading && field == 0) return 1;
  if ((kind == K::Table || kind == K::Grid) && field == 0) return 1;
  if (kind == K::Columns && field == 0) return 2;
  if (kind == K::Doc && field == 2) return 1;
  return 0;
}

// Every node by its path of child indices, parents before children.
void collect_paths(const DocNode& n, std::vector<std::size_t>& path, std::vector<std::vector<std::size_t>>& out) {
  // The root comes first with an empty path. A root with two children, the first having one child,
  // gives {}, {0}, {0, 0}, {1}. `path` is a shared scratch list, back to its old content on
  // return.
  out.push_back(path);
  for (std::size_t i = 0; i < n.kids.size(); ++i) {
    path.push_back(i);
    collect_paths(n.kids[i], path, out);
    path.pop_back();
  }
}

// The path is not checked, so it must come from this tree or an equal copy. That is why edits
// listed for one tree must be listed again once an edit has been accepted.
DocNode& at(DocNode& root, const std::vector<std::size_t>& path) {
  DocNode* n = &root;
  for (std::size_t i : path) n = &n->kids[i];
  return *n;
}

}  // namespace

DocMix full_mix() { return DocMix{}; }

// Short documents of every construct, on every page setting: long ones (a breakable block
// over many pages whose heights differ, as footnotes make them) still take the square of
// their length in time and memory.
DocMix bounded_mix() {
  DocMix mix;
  mix.max_blocks = 4;
  mix.max_depth = 2;
  mix.excluded = {};
  return mix;
}

// The same seed and mix give the same tree within one build. The standard fixes the engine's
// numbers but not how the distribution maps them, so another standard library may grow another
// document from the same seed.
DocNode generate_document(std::uint64_t seed, const DocMix& mix) { return Grower(seed, mix).document(); }

// A fresh writer each time, so the result depends on the tree alone and counters start at zero.
// Token names of a shrunken tree do not correspond to those of the tree it came from.
WrittenDocument write_document(const DocNode& doc) {
  Writer w;
  w.document(doc);
  return std::move(w.out);
}

std::size_t node_count(const DocNode& n) {
  std::size_t c = 1;
  for (const DocNode& k : n.kids) c += node_count(k);
  return c;
}

// Orders the edits by what they are likely to save: dropped chunks, then lifted nodes, then
// simplified settings. A caller trying them in turn removes large parts first.
std::vector<ShrinkEdit> shrink_edits(const DocNode& doc) {
  using Op = ShrinkEdit::Op;
  std::vector<ShrinkEdit> out;
  std::vector<std::vector<std::size_t>> paths;
  std::vector<std::size_t> path;
  collect_paths(doc, path, paths);
  // The cast lets the non-const at() serve here; the node is handed back as const and the document
  // is not changed.
  auto node = [&](const std::vector<std::size_t>& p) -> const DocNode& { return at(const_cast<DocNode&>(doc), p); };
  // Chunks of children dropped, halves first (delta debugging), parents before children.
  for (const auto& p : paths) {
    std::size_t n = node(p).kids.size();
    // Five children give chunks of 2, 2 and 1, then five of 1. A single child gives one chunk of
    // 1, and a node without children gives no edit.
    for (std::size_t chunk = std::max<std::size_t>(1, n / 2); n > 0; chunk /= 2) {
      for (std::size_t start = 0; start < n; start += chunk) out.push_back({Op::Drop, p, start, std::min(chunk, n - start)});
      // Needed to end the loop: n stays above zero, and a chunk of 0 would leave `start` where it
      // is.
      if (chunk <= 1) break;
    }
  }
  // A node replaced by its children, where they fit its place.
  for (const auto& p : paths) {
    // The root has no parent to take its children.
    if (p.empty()) continue;
    const DocNode& n = node(p);
    if (n.kids.empty()) continue;
    bool fit = std::all_of(n.kids.begin(), n.kids.end(), [&](const DocNode& k) {
      // Children of another category do not fit: a paragraph cannot give way to its words, while a
      // quote can give way to its blocks. A page break may move up only into the document itself,
      // where the path has one index.
      return category(k.kind) == category(n.kind) && !(k.kind == K::Pagebreak && p.size() > 1);
    });
    if (fit) out.push_back({Op::Lift, p, 0, 0});
  }
  // Settings at their simplest.
  for (const auto& p : paths) {
    const DocNode& n = node(p);
    const int values[] = {n.a, n.b, n.c};
    // For this edit `first` holds the index of the field, not of a child, and the count is unused.
    for (std::size_t f = 0; f < 3; ++f)
      if (values[f] != simplest(n.kind, int(f))) out.push_back({Op::Simplify, p, f, 0});
  }
  return out;
}

DocNode apply_edit(const DocNode& doc, const ShrinkEdit& e) {
  // Works on a copy, so a caller can throw the candidate away and go on from the tree it had.
  DocNode copy = doc;
  switch (e.op) {
    case ShrinkEdit::Op::Drop: {
      auto& kids = at(copy, e.path).kids;
      kids.erase(kids.begin() + std::ptrdiff_t(e.first), kids.begin() + std::ptrdiff_t(e.first + e.count));
      break;
    }
    case ShrinkEdit::Op::Lift: {
      // Needs a path that is not empty, which shrink_edits ensures by passing over the root.
      std::vector<std::size_t> parent(e.path.begin(), e.path.end() - 1);
      auto& siblings = at(copy, parent).kids;
      // Moved out first because the erase below destroys the node that holds them. They go in at
      // the same index, so [A, B(x, y), C] with B lifted becomes [A, x, y, C].
      std::vector<DocNode> lifted = std::move(siblings[e.path.back()].kids);
      siblings.erase(siblings.begin() + std::ptrdiff_t(e.path.back()));
      siblings.insert(siblings.begin() + std::ptrdiff_t(e.path.back()), std::make_move_iterator(lifted.begin()),
                      std::make_move_iterator(lifted.end()));
      break;
    }
    case ShrinkEdit::Op::Simplify: {
      DocNode& n = at(copy, e.path);
      int* fields[] = {&n.a, &n.b, &n.c};
      *fields[e.first] = simplest(n.kind, int(e.first));
      break;
    }
  }
  return copy;
}

std::string_view doc_kind_name(DocKind k) { return kNames[std::size_t(k)]; }

// Matches the whole name, case included. On failure `out` keeps its value, so a caller must look
// at the result before using it.
bool doc_kind_from_name(std::string_view name, DocKind& out) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) {
      out = DocKind(i);
      return true;
    }
  return false;
}

}  // namespace setmark::fuzz
