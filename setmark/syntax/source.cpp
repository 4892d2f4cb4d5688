#include "utils/timing.hpp"
#include "syntax/source.hpp"

#include <algorithm>

#include "syntax/chars.hpp"
#include "syntax/parser.hpp"
#include "utils/fatal.hpp"
#include "utils/utf8.hpp"

namespace setmark {

std::vector<LineStart> build_line_index(std::string_view text) {
  std::vector<LineStart> lines;
  lines.reserve(4);
  lines.push_back({0, 0});
  std::uint64_t u16 = 0;
  std::size_t i = 0;
  while (i < text.size()) {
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
      }
      lines.push_back({i, u16});
    }
  }
  return lines;
}

Source source_new(FileId id, std::string text) {
  TimedScope timed("create source");
  auto rec = std::make_shared<Source::Record>();
  rec->id = id;
  rec->text = std::move(text);
  rec->root = parse_markup(rec->text);
  if (!rec->root.numberize(id, Span::kFullStart, Span::kFullEnd))
    fatal("failed to number the spans of a source");
  rec->lines = build_line_index(rec->text);
  Source s;
  s.rec_ = std::move(rec);
  return s;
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
  std::size_t col = 0;
  for (std::size_t i = lines[line].byte_offset; i < offset && i < t.size(); i += utf8::decode(t, i).len)
    ++col;
  return {line, col};
}

}  // namespace setmark
