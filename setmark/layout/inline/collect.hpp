// Collection: the realized inline children of a paragraph become one text with segments
// (text to shape, spacing, laid-out frames, tags and skip markers) and a span map.
#pragma once
#include <span>

#include "layout/inline/paragraph.hpp"
#include "library/foundations/realized.hpp"

namespace setmark {

class SplitLocator;

Result<CollectedParagraph> collect_inline(std::span<const RealizedPair> children, EngineContext& engine,
                                          SplitLocator& locator, const ParagraphConfig& config, Size region);

// Whether a box's own sizing reads the height of the region it is laid out in: a height or a
// top or bottom inset relative to it.
bool box_reads_region_height(const Content& box, const StyleCascade& styles);
// A box as one hard frame: its body through the engine's frame routine in the region its
// sizes and inset leave, then the inset and the baseline shift.
Result<Frame> layout_box(const Content& box, EngineContext& engine, Locator locator, const StyleCascade& styles,
                         Size region);

// What the styles do to an inline frame: a link area over it when they carry a link
// destination, then hiding (only its tags stay), then the text baseline shift.
Frame styled_inline_frame(Frame frame, const StyleCascade& styles);
// The link destination the styles carry inside a link: a URL, a page position or a location.
std::optional<LinkDestination> link_dest_style(const StyleCascade& styles);
// A link item over the whole frame when the styles carry a destination.
void frame_push_link_area(Frame& frame, const StyleCascade& styles);
void frame_push_link_area(Frame& frame, const std::optional<LinkDestination>& dest);

// The styles a linked box or block lays its body out with: the link destination unset, so
// the body carries no link areas of its own under the one over the whole frame. Empty when
// the styles carry no destination; `inner` then stays unset.
struct LinkUnset {
  std::optional<LinkDestination> dest;
  Styles unlink;
  StyleCascade inner;
  explicit LinkUnset(const StyleCascade& styles);
  const StyleCascade& body_styles(const StyleCascade& outer) const { return dest ? inner : outer; }
};

// A box met in a paragraph: laid out as if unlinked, then styled as an inline frame.
Result<Frame> inline_box_styled(const Content& box, EngineContext& engine, Locator locator,
                                const StyleCascade& styles, Size region);

// Appends a piece of `len` bytes that follows the pieces before it.
void span_map_push(TextSpanMap& spans, std::size_t len, Span span);
// The source span of a paragraph byte offset and the offset inside it.
std::pair<Span, std::size_t> span_map_lookup(const TextSpanMap& spans, std::size_t offset);
// The same for many offsets: the piece of the lookup before or the one after it is tried
// first (a run's glyphs in text order), any other found by halving.
class SpanCursor {
 public:
  explicit SpanCursor(const TextSpanMap& spans) : spans_(&spans) {}
  std::pair<Span, std::size_t> lookup(std::size_t offset) {
    // Most often the piece of the last hit.
    if (index_ < spans_->size()) {
      const SpanPiece& piece = (*spans_)[index_];
      if (offset >= piece.start && offset - piece.start < piece.len) return {piece.span, offset - piece.start};
    }
    return lookup_elsewhere(offset);
  }

 private:
  std::pair<Span, std::size_t> lookup_elsewhere(std::size_t offset);
  const TextSpanMap* spans_;
  std::size_t index_ = 0;  // the piece of the last hit
};

// Whether two style chains are the same chain (same entries, length and parent).
bool same_chain(const StyleCascade& a, const StyleCascade& b);

}  // namespace setmark
