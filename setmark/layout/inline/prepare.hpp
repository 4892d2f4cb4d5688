// Preparation: bidi levels over the paragraph text, every text segment shaped into runs,
// the items with their byte ranges, the per-byte item index and CJK-Latin spacing.
#pragma once
#include "layout/inline/paragraph.hpp"

namespace setmark {

Result<PreparedParagraph> prepare_inline(EngineContext& engine, const ParagraphConfig& config, std::string_view text,
                                         std::vector<InlineSegment> segments, TextSpanMap spans);

// Per-byte embedding levels of a text with an explicit base level (0 or 1).
std::vector<std::uint8_t> bidi_levels(std::string_view text, std::uint8_t base);

}  // namespace setmark
