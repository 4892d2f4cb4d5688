// The pieces of document layout: the page items of a document, the pages of one page run
// before they are placed in the document, page finalization and the page counters.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "library/foundations/context.hpp"
#include "library/foundations/realized.hpp"
#include "library/layout/element_page.hpp"
#include "library/layout/frame.hpp"
#include "library/model/laid_out_document.hpp"

namespace setmark {

// One page of a page run: the body as the run laid it out, the marginals, and what
// finalization needs to place them. For two-sided margins `left` is the inside margin and
// `right` the outside one.
struct RunPage {
  Frame body;
  std::optional<Frame> header, footer, background, foreground;
  std::variant<LaidOutPage::AutoFill, LaidOutPage::NoFill, Paint> fill = LaidOutPage::AutoFill{};
  std::optional<Numbering> numbering;
  Content supplement;
  AbsLength left{0.0}, top{0.0}, right{0.0}, bottom{0.0};
  std::uint8_t binding = 0;  // 0 left, 1 right
  bool two_sided = false;
};

struct PageCounterState {
  std::uint64_t physical = 1;
  std::uint64_t logical = 1;
};

// An entry of the page-item list.
struct PageItem {
  enum class Kind : std::uint8_t { Run = 0, Tags = 1, Parity = 2 };
  Kind kind = Kind::Run;
  std::span<const RealizedPair> children;  // run, tag group
  StyleCascade styles;                     // run: initial styles; parity: the break's styles
  Locator locator;                         // run, parity
  PageParity parity = PageParity::Odd;     // parity
};

// The realized children cut into runs, tag groups and parity instructions. Reorders the
// trailing tags before page breaks in place (start tags of still open elements move behind
// the breaks).
std::vector<PageItem> collect_page_items(std::span<RealizedPair> children, const Locator& locator,
                                         const StyleCascade& initial);

// The styles the pages of a run are laid out under.
Styles page_run_styles(std::span<const RealizedPair> children, const StyleCascade& initial);

// The pages of one run (at least one).
Result<std::vector<RunPage>> layout_page_run(EngineContext& engine, std::span<const RealizedPair> children,
                                             const Locator& locator, const StyleCascade& initial);

// One page composed into a frame of the full page size; advances the counters and takes
// the pending tags.
Result<LaidOutPage> finalize_page(EngineContext& engine, PageCounterState& counter, std::vector<Tag>& pending,
                                  RunPage page);

// Warns, once for the page, when text of the finished page lies outside it (not printed).
void warn_text_off_page(EngineContext& engine, const Frame& page);
// The first glyph of the finished page that lies outside it, if any (what the warning is
// given at); `warn_text_off_page` with it gives the warning.
std::optional<Span> text_off_page(const Frame& page);
void warn_text_off_page(EngineContext& engine, std::optional<Span> lost);

// The pages of the realized children: runs laid out, then finalized in document order.
Result<std::vector<LaidOutPage>> layout_pages(EngineContext& engine, std::span<RealizedPair> children,
                                              const Locator& locator, const StyleCascade& initial);

// The introspector of finished pages.
std::shared_ptr<const Introspector> introspector_of_pages(std::span<const LaidOutPage> pages);

}  // namespace setmark
