// The records a paragraph passes through: its configuration, the collected text with its
// segments, the prepared paragraph with bidi levels and items, and the lines.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "layout/inline/shaping.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/frame.hpp"
#include "library/text/lang.hpp"

namespace setmark {

struct ParagraphConfig {
  bool justify = false;
  std::uint8_t linebreaks = 0;  // 0 simple, 1 optimized
  AbsLength first_line_indent;
  AbsLength hanging_indent;
  // The `par-line-marker` each line carries when its lines are numbered.
  std::optional<Content> line_marker;
  AxisAlignment align = AxisAlignment::Start;  // Start: the left edge, End: the right edge
  AbsLength font_size;
  Direction dir = Direction::Ltr;
  std::uint8_t hyphenate = 2;  // 0 no, 1 yes, 2 not uniform
  std::optional<Lang> lang;
  bool fallback = true;
  bool cjk_latin_spacing = true;
  double hyphenation_cost = 1.0, runt_cost = 1.0;  // factors of `costs`
};

struct AbsSpacing {
  AbsLength amount;
  bool weak = false;
};
struct DeferredBox {
  Content element;
  Locator locator;
  StyleCascade styles;
};
struct FrSpacing {
  Fraction amount;
  std::shared_ptr<DeferredBox> box;
};
struct FrameItem {
  Frame frame;
  StyleCascade styles;
};
struct TagItem {
  Tag tag;
};
struct SkipItem {
  std::string_view text;
};

// Kinds in order: text run, absolute spacing, fractional spacing, frame, tag, skip.
using ParagraphItem = std::variant<ShapedRun, AbsSpacing, FrSpacing, FrameItem, TagItem, SkipItem>;

// The byte length of an item's textual form.
std::size_t item_text_len(const ParagraphItem& item);
// The natural width of an item.
AbsLength item_natural_width(const ParagraphItem& item);

struct TextSegment {
  std::size_t len = 0;
  StyleCascade styles;
};
using InlineSegment = std::variant<TextSegment, ParagraphItem>;

struct SpanPiece {
  std::size_t len = 0;
  Span span = Span::detached();
  std::size_t start = 0;  // the offset of the piece's first byte
};
using TextSpanMap = std::vector<SpanPiece>;

struct CollectedParagraph {
  std::string text;
  std::vector<InlineSegment> segments;
  TextSpanMap spans;
};

struct PreparedItem {
  std::size_t start = 0, end = 0;
  ParagraphItem item;
};

struct PreparedParagraph {
  std::string_view text;
  // One level per byte, present when some byte leaves the base direction.
  std::vector<std::uint8_t> levels;
  bool bidi = false;
  std::vector<PreparedItem> items;
  std::vector<std::uint32_t> item_index;
  TextSpanMap spans;
  const ParagraphConfig* config = nullptr;
  // The hyphens of the lines built so far, found once per style of run: filled while the
  // lines are built (one thread lays a paragraph out).
  mutable HyphenGlyphs hyphens;
  // The words cut at the ends of runs and shaped again for the lines built so far, the same way.
  mutable CutWords cut_words;
};

struct BreakKind {
  enum Kind : std::uint8_t { Normal = 0, Mandatory = 1, Hyphen = 2 };
  Kind kind = Normal;
  std::uint8_t before = 0, after = 0;
};

enum class LineDash : std::uint8_t { Soft = 0, Hard = 1, Other = 2, None = 3 };

// A line entry: a borrowed item of the prepared paragraph, or one of the line's own.
struct LineEntry {
  const ParagraphItem* borrowed = nullptr;
  std::shared_ptr<ParagraphItem> owned;
  const ParagraphItem& item() const { return borrowed ? *borrowed : *owned; }
};

struct ParagraphLine {
  std::vector<LineEntry> items;
  AbsLength width;
  bool justify = false;
  LineDash dash = LineDash::None;
};

}  // namespace setmark
