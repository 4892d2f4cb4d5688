#include "utils/timing.hpp"
#include "syntax/source.hpp"

#include <algorithm>

#include "syntax/chars.hpp"
#include "syntax/parser.hpp"
#include "utils/fatal.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// Bytes between two character marks.
constexpr std::size_t kCharMarkStride = 256;

struct LineIndex {
  std::vector<LineStart> lines;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> char_marks;
};

// One pass over the text: line starts and, when asked, character marks. Characters are
// counted as `utf8::decode` steps, so a bad byte is one character.
LineIndex index_lines(std::string_view text, bool with_marks) {
  LineIndex index;
  index.lines.reserve(4);
  index.lines.push_back({0, 0});
  if (with_marks) index.char_marks.push_back({0, 0});
  std::uint64_t u16 = 0, chars = 0;
  std::size_t next_mark = kCharMarkStride;
  std::size_t i = 0;
  while (i < text.size()) {
    if (with_marks && i >= next_mark) {
      index.char_marks.push_back({i, chars});
      next_mark = i + kCharMarkStride;
    }
    ++chars;
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80 && (b < 0x0A || b > 0x0D)) {
      ++u16;
      ++i;
      continue;
    }
    auto d = utf8::decode(text, i);
    u16 += d.ch >= 0x10000 ? 2 : 1;
    i += d.len;
    if (is_line_break_char(d.ch)) {
      if (d.ch == '\r' && i < text.size() && text[i] == '\n') {
        ++i;
        ++u16;
        ++chars;
      }
      index.lines.push_back({i, u16});
    }
  }
  return index;
}

}  // namespace

std::vector<LineStart> build_line_index(std::string_view text) { return index_lines(text, false).lines; }

Source Source::assemble(FileId id, std::string text, SyntaxNode root) {
  auto rec = std::make_shared<Record>();
  rec->id = id;
  rec->text = std::move(text);
  rec->root = std::move(root);
  LineIndex index = index_lines(rec->text, true);
  rec->lines = std::move(index.lines);
  rec->char_marks = std::move(index.char_marks);
  Source s;
  s.rec_ = std::move(rec);
  return s;
}

Source source_new(FileId id, std::string text) {
  TimedScope timed("create source");
  SyntaxNode root = parse_markup(text);
  if (!root.numberize(id, Span::kFullStart, Span::kFullEnd)) fatal("failed to number the spans of a source");
  return Source::assemble(id, std::move(text), std::move(root));
}

namespace {

// The byte offset of each child in its parent, and the parent's length last.
std::vector<std::size_t> child_starts(std::span<const SyntaxNode> kids) {
  std::vector<std::size_t> at;
  at.reserve(kids.size() + 1);
  std::size_t off = 0;
  for (const SyntaxNode& c : kids) {
    at.push_back(off);
    off += c.len();
  }
  at.push_back(off);
  return at;
}

// Top-level pieces of two texts, each with its offsets.
struct Pieces {
  std::string_view text;
  std::span<const SyntaxNode> kids;
  std::vector<std::size_t> at;
  std::string_view of(std::size_t i) const { return text.substr(at[i], kids[i].len()); }
};

bool same_text(const Pieces& a, std::size_t i, const Pieces& b, std::size_t j) {
  const SyntaxNode& x = a.kids[i];
  const SyntaxNode& y = b.kids[j];
  return x.kind() == y.kind() && x.len() == y.len() && x.descendants() == y.descendants() && a.of(i) == b.of(j);
}

// Two trees of the same text with the same shape: kinds, lengths, leaves and errors alike.
bool same_shape(const SyntaxNode& a, const SyntaxNode& b) {
  if (a.kind() != b.kind() || a.len() != b.len() || a.is_inner() != b.is_inner() || a.is_error() != b.is_error())
    return false;
  if (a.is_error()) {
    const SyntaxErrorRecord* x = a.error_record();
    const SyntaxErrorRecord* y = b.error_record();
    if (x->message.view() != y->message.view() || x->hints.size() != y->hints.size()) return false;
    for (std::size_t i = 0; i < x->hints.size(); ++i)
      if (x->hints[i].view() != y->hints[i].view()) return false;
    return true;
  }
  if (!a.is_inner()) return true;  // the texts are equal already
  auto ka = a.children(), kb = b.children();
  if (ka.size() != kb.size()) return false;
  for (std::size_t i = 0; i < ka.size(); ++i)
    if (!same_shape(ka[i], kb[i])) return false;
  return true;
}

// Pairs (old index, new index) of equal pieces in order, found by the greedy diff of
// two sequences; empty when more than `max_edits` insertions and deletions separate them.
std::vector<std::pair<std::size_t, std::size_t>> matching_pieces(const Pieces& old, std::size_t o0, std::size_t o1,
                                                                 const Pieces& now, std::size_t n0, std::size_t n1,
                                                                 int max_edits) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  while (o0 < o1 && n0 < n1 && same_text(old, o0, now, n0)) pairs.emplace_back(o0++, n0++);
  std::vector<std::pair<std::size_t, std::size_t>> tail;
  while (o0 < o1 && n0 < n1 && same_text(old, o1 - 1, now, n1 - 1)) tail.emplace_back(--o1, --n1);
  long n = long(o1 - o0), m = long(n1 - n0);
  if (n > 0 && m > 0) {
    const long off = max_edits + 1;
    std::vector<long> v(std::size_t(2 * max_edits + 3), 0);
    std::vector<std::vector<long>> trace;
    long found = -1;
    for (long d = 0; d <= max_edits && found < 0; ++d) {
      for (long k = -d; k <= d; k += 2) {
        long x = (k == -d || (k != d && v[std::size_t(k - 1 + off)] < v[std::size_t(k + 1 + off)]))
                     ? v[std::size_t(k + 1 + off)]
                     : v[std::size_t(k - 1 + off)] + 1;
        long y = x - k;
        while (x < n && y < m && same_text(old, o0 + std::size_t(x), now, n0 + std::size_t(y))) ++x, ++y;
        v[std::size_t(k + off)] = x;
        if (x >= n && y >= m) {
          found = d;
          break;
        }
      }
      trace.push_back(v);
    }
    if (found < 0) n = m = 0;  // too far apart: only the common ends are matched
    std::vector<std::pair<std::size_t, std::size_t>> middle;
    long x = n, y = m;
    for (long d = found; d > 0; --d) {
      const auto& vp = trace[std::size_t(d - 1)];
      long k = x - y;
      bool down = k == -d || (k != d && vp[std::size_t(k - 1 + off)] < vp[std::size_t(k + 1 + off)]);
      long pk = down ? k + 1 : k - 1;
      long px = vp[std::size_t(pk + off)], py = px - pk;
      long sx = down ? px : px + 1, sy = down ? py + 1 : py;
      for (; x > sx && y > sy; --x, --y) middle.emplace_back(o0 + std::size_t(x - 1), n0 + std::size_t(y - 1));
      x = px;
      y = py;
    }
    for (; x > 0 && y > 0; --x, --y) middle.emplace_back(o0 + std::size_t(x - 1), n0 + std::size_t(y - 1));
    pairs.insert(pairs.end(), middle.rbegin(), middle.rend());
  }
  pairs.insert(pairs.end(), tail.rbegin(), tail.rend());
  return pairs;
}

// How many insertions and deletions of top-level pieces a diff looks through.
constexpr int kMaxPieceEdits = 64;
// Bytes of common text after a reparse's start, so that no look-ahead of the pieces
// before it reaches the change.
constexpr std::size_t kReparseMargin = 256;

std::uint64_t upper_of(const SyntaxNode& n) { return n.is_inner() ? n.upper() : n.span().number() + 1; }

bool is_bracket_text(const SyntaxNode& n) {
  return n.kind() == SyntaxKind::Text && (n.text() == "[" || n.text() == "]");
}

// A paragraph break that ends a line, after which a new top-level piece starts at column 0.
bool is_line_parbreak(const Pieces& p, std::size_t i) {
  return p.kids[i].kind() == SyntaxKind::Parbreak && p.of(i).ends_with('\n');
}

// A piece after which the parser stands where it stands at the start of a text: at the
// start of a line, in markup, nothing open. `i` follows a paragraph break that ends a line.
bool starts_fresh(const Pieces& p, std::size_t i) {
  if (is_trivia(p.kids[i].kind())) return false;
  std::string_view t = p.of(i);
  return !t.starts_with('.') && !t.starts_with("else");
}

// The new root's top-level pieces: those of `old` before the last paragraph break ahead of
// the change and after the first one behind it, and between them the pieces of that stretch
// of `text` parsed alone. Nothing when no such stretch parses as it would inside the whole.
struct Reparsed {
  std::size_t front = 0;  // old pieces kept before the stretch
  std::size_t back = 0;   // old pieces kept after it
  SyntaxNode stretch;     // the stretch's root
};

std::optional<Reparsed> reparse_change(const Pieces& old, std::string_view text) {
  const std::size_t on = old.text.size(), nn = text.size();
  std::size_t prefix = 0;
  const std::size_t limit = std::min(on, nn);
  while (prefix < limit && old.text[prefix] == text[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < limit - prefix && old.text[on - 1 - suffix] == text[nn - 1 - suffix]) ++suffix;
  const std::size_t n = old.kids.size();
  // The stretch starts after a paragraph break that ends well before the change.
  std::size_t a = std::size_t(std::upper_bound(old.at.begin(), old.at.begin() + long(n), prefix) - old.at.begin());
  while (a > 0 && !(old.at[a] + kReparseMargin <= prefix && is_line_parbreak(old, a - 1) && starts_fresh(old, a))) --a;
  // It ends with a paragraph break that lies wholly in the unchanged end.
  std::size_t j = std::size_t(std::lower_bound(old.at.begin(), old.at.begin() + long(n), on - suffix) - old.at.begin());
  while (j < n && !(j + 1 < n && is_line_parbreak(old, j) && starts_fresh(old, j + 1))) ++j;
  if (a == 0 && j >= n) return std::nullopt;
  const std::size_t b = old.at[a];
  const std::size_t f = j < n ? old.at[j + 1] : on;
  if (f + nn < on + b) return std::nullopt;
  const std::size_t f_new = f + nn - on;
  Reparsed out;
  out.stretch = parse_markup(text.substr(b, f_new - b));
  if (out.stretch.erroneous()) return std::nullopt;
  auto kids = out.stretch.children();
  if (j < n && (kids.empty() || kids.back().kind() != SyntaxKind::Parbreak || kids.back().text() != old.of(j)))
    return std::nullopt;
  // A bracket left open before the stretch would change how a closing one parses after it.
  for (const SyntaxNode& k : kids)
    if (is_bracket_text(k)) return std::nullopt;
  for (std::size_t i = a; i < std::min(j + 1, n); ++i)
    if (is_bracket_text(old.kids[i])) return std::nullopt;
  out.front = a;
  out.back = j < n ? n - j - 1 : 0;
  return out;
}

// Numbers `nodes` (none of them numbered yet) in [lo, hi), as numbering a parent would.
bool number_run(std::span<SyntaxNode> nodes, FileId id, std::uint64_t lo, std::uint64_t hi) {
  std::uint64_t weight = 0;
  for (const SyntaxNode& c : nodes) weight += c.descendants();
  if (weight == 0) return true;
  if (hi <= lo || (hi - lo) / weight < 2) return false;
  const std::uint64_t stride = (hi - lo) / weight;
  std::uint64_t p = lo;
  for (SyntaxNode& c : nodes) {
    std::uint64_t q = p + stride * c.descendants();
    if (!c.numberize(id, p, q)) return false;
    p = q;
  }
  return true;
}

// The root of `text` with the numbers of `previous` wherever a top-level piece is unchanged;
// nothing when no piece could keep its number.
std::optional<SyntaxNode> root_beside(FileId id, std::string_view text, const Source& previous) {
  const SyntaxNode& old_root = previous.root();
  if (!old_root.is_inner() || old_root.kind() != SyntaxKind::Markup) return std::nullopt;
  Pieces old{previous.text(), old_root.children(), {}};
  old.at = child_starts(old.kids);

  // Parse the changed stretch alone where that is sound, else the whole text.
  std::optional<Reparsed> reparsed = reparse_change(old, text);
  SyntaxNode fresh = reparsed ? std::move(reparsed->stretch) : parse_markup(text);
  const std::size_t front = reparsed ? reparsed->front : 0;
  const std::size_t back = reparsed ? reparsed->back : 0;
  const std::size_t base = front > 0 ? old.at[front] : 0;
  Pieces now{text.substr(base, fresh.len()), fresh.children(), {}};
  now.at = child_starts(now.kids);

  // Pieces of the stretch that stand unchanged in the old one keep their nodes.
  const std::size_t o1 = old.kids.size() - back;
  auto pairs = matching_pieces(old, front, o1, now, 0, now.kids.size(), kMaxPieceEdits);
  std::vector<SyntaxNode> kids;
  kids.reserve(front + now.kids.size() + back);
  kids.insert(kids.end(), old.kids.begin(), old.kids.begin() + long(front));
  // kept[i]: the new piece i is the old piece at that index.
  std::vector<std::optional<std::size_t>> kept(now.kids.size());
  for (auto [o, n] : pairs)
    if (same_shape(old.kids[o], now.kids[n])) kept[n] = o;
  std::vector<SyntaxNode> middle(now.kids.begin(), now.kids.end());
  bool any = front > 0 || back > 0;
  std::uint64_t lo = front > 0 ? upper_of(old.kids[front - 1]) : old_root.span().number() + 1;
  for (std::size_t i = 0; i < middle.size();) {
    if (kept[i]) {
      any = true;
      lo = upper_of(old.kids[*kept[i]]);
      kids.push_back(old.kids[*kept[i]]);
      ++i;
      continue;
    }
    std::size_t k = i;
    while (k < middle.size() && !kept[k]) ++k;
    std::uint64_t hi = k < middle.size() ? old.kids[*kept[k]].span().number()
                       : back > 0        ? old.kids[o1].span().number()
                                         : old_root.upper();
    if (!number_run(std::span<SyntaxNode>(middle.data() + i, k - i), id, lo, hi)) return std::nullopt;
    for (std::size_t x = i; x < k; ++x) kids.push_back(std::move(middle[x]));
    i = k;
  }
  if (!any) return std::nullopt;
  kids.insert(kids.end(), old.kids.end() - long(back), old.kids.end());
  SyntaxNode root = SyntaxNode::inner(SyntaxKind::Markup, std::move(kids));
  root.set_numbers(old_root.span(), old_root.upper());
  return root;
}

}  // namespace

Source source_new_beside(FileId id, std::string text, const Source& previous) {
  if (previous.id() != id) return source_new(id, std::move(text));
  TimedScope timed("create source");
  std::optional<SyntaxNode> root;
  if (text == previous.text())
    root = previous.root();
  else
    root = root_beside(id, text, previous);
  if (!root) return source_new(id, std::move(text));
  return Source::assemble(id, std::move(text), std::move(*root));
}

std::optional<NodeCursor> node_cursor_find(const Source& source, Span span) {
  return NodeCursor(source.root()).find_span(span);
}

std::optional<std::pair<std::size_t, std::size_t>> source_span_range(const Source& source,
                                                                     Span span) {
  if (auto c = node_cursor_find(source, span)) return c->range();
  return std::nullopt;
}

std::pair<std::size_t, std::size_t> source_line_column(const Source& source, std::size_t offset) {
  const auto& lines = source.lines();
  auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                             [](std::size_t v, const LineStart& l) { return v < l.byte_offset; });
  std::size_t line = std::size_t(it - lines.begin()) - 1;
  std::string_view t = source.text();
  std::size_t end = std::min(offset, t.size());
  // Characters starting before `pos`, counted from the nearest mark at or before it.
  const auto& marks = source.rec_->char_marks;
  auto chars_before = [&](std::size_t pos) {
    auto m = std::upper_bound(marks.begin(), marks.end(), pos,
                              [](std::size_t v, const auto& mark) { return v < mark.first; });
    std::size_t i = m == marks.begin() ? 0 : std::size_t((m - 1)->first);
    std::size_t n = m == marks.begin() ? 0 : std::size_t((m - 1)->second);
    for (; i < pos; i += utf8::decode(t, i).len) ++n;
    return n;
  };
  std::size_t start = lines[line].byte_offset;
  if (start >= end) return {line, 0};
  return {line, chars_before(end) - chars_before(start)};
}

}  // namespace setmark
