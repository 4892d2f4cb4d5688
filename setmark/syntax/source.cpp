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

Source source_new(FileId id, std::string text) {
  TimedScope timed("create source");
  auto rec = std::make_shared<Source::Record>();
  rec->id = id;
  rec->text = std::move(text);
  rec->root = parse_markup(rec->text);
  if (!rec->root.numberize(id, Span::kFullStart, Span::kFullEnd))
    fatal("failed to number the spans of a source");
  LineIndex index = index_lines(rec->text, true);
  rec->lines = std::move(index.lines);
  rec->char_marks = std::move(index.char_marks);
  Source s;
  s.rec_ = std::move(rec);
  return s;
}

namespace {

bool same_piece(const SyntaxNode& a, const SyntaxNode& b) {
  if (a.kind() != b.kind() || a.len() != b.len() || a.descendants() != b.descendants()) return false;
  if (!a.is_inner() && !b.is_inner()) return a.text() == b.text();
  return a.into_text().view() == b.into_text().view();
}

std::uint64_t upper_of(const SyntaxNode& n) { return n.is_inner() ? n.upper() : n.span().number() + 1; }

// Moves the numbers of the unchanged top-level pieces of `old` into the freshly numbered
// `root`; false when it cannot, leaving `root` as it was.
bool keep_numbers(SyntaxNode& root, const SyntaxNode& old, FileId id) {
  if (!root.is_inner() || !old.is_inner() || root.kind() != old.kind()) return false;
  auto fresh = root.children();
  auto kept = old.children();
  std::size_t n = fresh.size(), m = kept.size();
  std::size_t k = 0;
  while (k < n && k < m && same_piece(fresh[k], kept[k])) ++k;
  std::size_t s = 0;
  while (s < n - k && s < m - k && same_piece(fresh[n - 1 - s], kept[m - 1 - s])) ++s;
  if (k == 0 && s == 0) return false;
  std::uint64_t lo = k > 0 ? upper_of(kept[k - 1]) : root.span().number() + 1;
  std::uint64_t hi = s > 0 ? kept[m - s].span().number() : root.upper();
  if (m > 0 && root.span().number() >= kept[0].span().number()) return false;
  std::uint64_t middle = 0;
  for (std::size_t i = k; i < n - s; ++i) middle += fresh[i].descendants();
  if (hi <= lo || (middle > 0 && (hi - lo) / middle < 2)) return false;
  std::uint64_t stride = middle > 0 ? (hi - lo) / middle : 0;
  std::vector<SyntaxNode> children(kept.begin(), kept.begin() + long(k));
  std::uint64_t p = lo;
  for (std::size_t i = k; i < n - s; ++i) {
    SyntaxNode c = fresh[i];
    std::uint64_t q = p + stride * c.descendants();
    if (!c.numberize(id, p, q)) return false;
    children.push_back(std::move(c));
    p = q;
  }
  children.insert(children.end(), kept.end() - long(s), kept.end());
  *root.children_mut() = std::move(children);
  return true;
}

}  // namespace

Source source_new_beside(FileId id, std::string text, const Source& previous) {
  Source out = source_new(id, std::move(text));
  if (previous.id() == id) keep_numbers(out.rec_->root, previous.root(), id);
  return out;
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
