// Paragraph layout: the realized inline children of one paragraph (or any inline content)
// laid out as one frame per line.
#pragma once
#include <cstdint>
#include <span>

#include "library/foundations/context.hpp"
#include "library/foundations/realized.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/length.hpp"
#include "library/model/par_settings.hpp"

namespace setmark {

// Where a paragraph stands in its flow; inline content that is no paragraph is absent.
enum class ParagraphPlacement : std::uint8_t { First = 0, Consecutive = 1, Other = 2, Absent = 3 };

struct ParagraphOptions {
  bool justify = false;
  std::uint8_t linebreaks = 2;  // 0 simple, 1 optimized, 2 auto
  FirstLineIndent first_line_indent;
  AbsLength hanging_indent = 0;  // resolved by the caller
};

// While one lives on a thread, content is laid out in no width to find its narrowest (a
// column's floor): lines that overflow a width its insets took below zero are not text set
// there, and do not warn.
class NarrowestMeasure {
 public:
  NarrowestMeasure();
  ~NarrowestMeasure();
  NarrowestMeasure(const NarrowestMeasure&) = delete;
  NarrowestMeasure& operator=(const NarrowestMeasure&) = delete;
};
bool measuring_narrowest();
// How many of those measurements hold the code run now (one inside another).
std::size_t narrowest_depth();

// One frame per line, first line first. Leading and paragraph spacing are the caller's.
Result<LayoutFragment> layout_inline(EngineContext& engine, std::span<const RealizedPair> children,
                                     Locator& locator, const StyleCascade& shared, AbsLength width,
                                     AbsLength height, bool expand, ParagraphPlacement placement,
                                     const ParagraphOptions& options);

}  // namespace setmark
