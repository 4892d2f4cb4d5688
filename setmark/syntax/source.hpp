// Source: one parsed markup file with numbered spans and a line index.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "syntax/node.hpp"
#include "utils/hash_cell.hpp"

namespace setmark {

struct LineStart {
  std::uint64_t byte_offset;
  std::uint64_t utf16_offset;
  friend bool operator==(const LineStart&, const LineStart&) = default;
};

class Source {
 public:
  FileId id() const noexcept { return rec_->id; }
  const std::string& text() const noexcept { return rec_->text; }
  const SyntaxNode& root() const noexcept { return rec_->root; }
  const std::vector<LineStart>& lines() const noexcept { return rec_->lines; }
  HashCell& text_hash() const noexcept { return rec_->text_hash; }
  HashCell& root_hash() const noexcept { return rec_->root_hash; }

 private:
  struct Record {
    FileId id;
    std::string text;
    mutable HashCell text_hash;
    SyntaxNode root;
    mutable HashCell root_hash;
    std::vector<LineStart> lines;
    // Every few hundred bytes: a character start and the characters before it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> char_marks;
  };
  // A source of a parsed and numbered tree of `text`, with its line index.
  static Source assemble(FileId id, std::string text, SyntaxNode root);
  friend std::pair<std::size_t, std::size_t> source_line_column(const Source& source, std::size_t offset);
  friend Source source_new(FileId id, std::string text);
  friend Source source_new_beside(FileId id, std::string text, const Source& previous);
  std::shared_ptr<Record> rec_;
};

Source source_new(FileId id, std::string text);
// The same, for a new text of the file `previous` holds: the top-level pieces that the
// change left alone are taken over from `previous` with their span numbers (before and
// after the change, and between two changes), and only the text between the paragraph
// breaks around the change is parsed again when that gives the tree a whole parse would.
// Content made from the kept pieces then hashes as before, so memoised work on them is
// reused. New pieces are numbered in the gaps; numbers afresh when a gap is too small.
Source source_new_beside(FileId id, std::string text, const Source& previous);
std::vector<LineStart> build_line_index(std::string_view text);
std::optional<NodeCursor> node_cursor_find(const Source& source, Span span);
std::optional<std::pair<std::size_t, std::size_t>> source_span_range(const Source& source, Span span);
// 0-based line and character column of a byte offset.
std::pair<std::size_t, std::size_t> source_line_column(const Source& source, std::size_t offset);

}  // namespace setmark
