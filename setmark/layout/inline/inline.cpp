// Paragraph layout: the configuration from the paragraph settings, then collection,
// preparation, line breaking and one frame per line.
#include "layout/inline/inline.hpp"

#include <algorithm>
#include <cmath>

#include "layout/inline/collect.hpp"
#include "layout/inline/glyph_frame.hpp"
#include "layout/inline/line.hpp"
#include "layout/inline/linebreak.hpp"
#include "layout/inline/prepare.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/foundations/data_source.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/element_getters.hpp"
#include "library/model/list_settings.hpp"
#include "library/model/terms_show.hpp"
#include "library/text/text_style.hpp"
#include "utils/diag.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// The marker of numbered lines, with the line settings as the chain sets them (the
// clearance still unresolved), or nothing when the lines are not numbered.
std::optional<Content> line_marker(const StyleCascade& shared) {
  ScriptValue numbering = par_line_numbering(shared);
  if (numbering.is<NoneValue>()) return std::nullopt;
  static const TableElementKind& kind = layout_element_kind("none", "par-line-marker");
  const std::optional<HAlign> align = par_line_number_align(shared);
  const std::optional<Length> clearance = par_line_number_clearance(shared);
  return kind.make({{"numbering", std::move(numbering)},
                    {"number-align", align ? alignment_to_value(Alignment::horizontal(*align)) : ScriptValue(AutoValue{})},
                    {"number-margin", alignment_to_value(Alignment::horizontal(par_line_number_margin(shared)))},
                    {"number-clearance", clearance ? ScriptValue(*clearance) : ScriptValue(AutoValue{})}});
}

ParagraphConfig build_config(std::span<const RealizedPair> children, const StyleCascade& shared,
                             ParagraphPlacement placement, const ParagraphOptions& options) {
  ParagraphConfig cfg;
  cfg.font_size = text_size(shared);
  cfg.dir = text_dir(shared);
  cfg.justify = options.justify;
  cfg.linebreaks = options.linebreaks == 2 ? (options.justify ? 1 : 0) : (options.linebreaks == 1 ? 1 : 0);

  const Alignment alignment = style_alignment(shared);
  const AxisAlignment physical = resolve_alignment_dir(alignment, cfg.dir).x;
  cfg.align = physical;
  const bool reversed = cfg.dir == Direction::Rtl || cfg.dir == Direction::Btt;
  const AxisAlignment start_edge = reversed ? AxisAlignment::End : AxisAlignment::Start;

  const Length& amount = options.first_line_indent.amount;
  if (!scalar_eq(amount.abs, Scalar(0.0)) || !scalar_eq(amount.em, Scalar(0.0))) {
    bool applies = false;
    switch (placement) {
      case ParagraphPlacement::First:
        applies = options.first_line_indent.all && list_depth(shared) == 0 && enum_parents(shared).empty() &&
                  !terms_within(shared);
        break;
      case ParagraphPlacement::Consecutive: applies = true; break;
      case ParagraphPlacement::Other: applies = options.first_line_indent.all; break;
      case ParagraphPlacement::Absent: applies = false; break;
    }
    if (applies && physical == start_edge) {
      double em = amount.em.v * cfg.font_size.v;
      if (!std::isfinite(em)) em = 0;
      cfg.first_line_indent = Scalar(amount.abs.v + em);
    }
  }
  if (placement != ParagraphPlacement::Absent && std::isfinite(options.hanging_indent.v))
    cfg.hanging_indent = options.hanging_indent;
  cfg.line_marker = line_marker(shared);

  const Tristate shared_hyph = text_hyphenate(shared);
  const Lang shared_lang = text_lang(shared);
  bool hyph_uniform = true, lang_uniform = true;
  const StyleCascade* last = nullptr;
  for (const RealizedPair& pair : children) {
    if (last && same_chain(*last, pair.styles)) continue;
    last = &pair.styles;
    if (text_hyphenate(pair.styles) != shared_hyph) hyph_uniform = false;
    if (!(text_lang(pair.styles) == shared_lang)) lang_uniform = false;
  }
  if (!hyph_uniform)
    cfg.hyphenate = 2;
  else
    cfg.hyphenate = shared_hyph == Tristate::Auto ? std::uint8_t(cfg.justify) : std::uint8_t(shared_hyph == Tristate::Yes);
  if (lang_uniform) cfg.lang = shared_lang;
  cfg.fallback = text_fallback(shared);
  cfg.cjk_latin_spacing = text_cjk_latin_spacing(shared);
  const LineCostFactors costs = text_costs(shared);
  cfg.hyphenation_cost = costs.hyphenation;
  cfg.runt_cost = costs.runt;
  return cfg;
}

}  // namespace

// How far a line may run past its width before it counts as overflowing (half a point).
const double kOverfullTolerance = abs_pt(0.5).v;

namespace {
thread_local std::size_t t_narrowest = 0;
}  // namespace

NarrowestMeasure::NarrowestMeasure() { ++t_narrowest; }
NarrowestMeasure::~NarrowestMeasure() { --t_narrowest; }
bool measuring_narrowest() { return t_narrowest != 0; }
std::size_t narrowest_depth() { return t_narrowest; }

Result<LayoutFragment> layout_inline(EngineContext& engine, std::span<const RealizedPair> children,
                                     Locator& locator, const StyleCascade& shared, AbsLength width,
                                     AbsLength height, bool expand, ParagraphPlacement placement,
                                     const ParagraphOptions& options) {
  // Scalars hold no NaN, but a width handed in raw may still be one.
  if (std::isnan(width.v) || std::isnan(height.v)) return fail(Span::detached(), "paragraph region is not a number");
  const Direction dir = text_dir(shared);
  if (dir == Direction::Ttb || dir == Direction::Btt)
    return fail(Span::detached(), "vertical text layout is not supported yet");
  const ParagraphConfig cfg = build_config(children, shared, placement, options);

  SplitLocator split(locator);
  auto collected = collect_inline(children, engine, split, cfg, Size{width, height});
  if (!collected) return std::unexpected(collected.error());
  auto prepared = prepare_inline(engine, cfg, collected->text, std::move(collected->segments), std::move(collected->spans));
  if (!prepared) return std::unexpected(prepared.error());

  double available = width.v - cfg.hanging_indent.v;
  if (std::isnan(available)) available = 0;
  std::vector<ParagraphLine> lines = break_lines(engine, *prepared, Scalar(available));

  bool any_fr = false;
  double widest = 0, overflow = 0;
  // In less than no width, a line overflows by what it draws.
  const double room = width.v < 0 ? std::max(available, 0.0) : available;
  for (const ParagraphLine& line : lines) {
    any_fr = any_fr || line_fraction_sum(line) != 0;
    widest = std::max(widest, line.width.v);
    if (std::isfinite(room)) overflow = std::max(overflow, line_overflow(line, room));
  }
  // A word (or box) wider than the line runs into what lies beside it, even with its spaces
  // shrunk; so does all of a line whose insets left less than no width. Columns measured in
  // no width at all (their narrowest) are not text set.
  const bool set = width.v > 0 || (width.v < 0 && !measuring_narrowest());
  if (engine.sink && set && overflow > kOverfullTolerance) {
    Span span = Span::detached();
    for (const RealizedPair& child : children)
      if (child.content && !child.content->span.is_detached()) {
        span = child.content->span;
        break;
      }
    emit_warning(*engine.sink, span, "a line is wider than the space available and overflows it",
                 {"let its words break (`hyphenate: true`) or give the text more room"});
  }
  double frame_width = 0;
  if (std::isfinite(width.v) && (expand || any_fr))
    frame_width = width.v;
  else
    frame_width = std::min(width.v, cfg.hanging_indent.v + (lines.empty() ? 0.0 : widest));
  // A region of negative width (insets wider than their block) gives line frames of no
  // width, not frames of a negative size.
  if (!std::isfinite(frame_width) || frame_width < 0) frame_width = 0;

  TimedScope timed("finalize");
  LayoutFragment fragment;
  fragment.frames.reserve(lines.size());
  RunLooks looks;
  for (const ParagraphLine& line : lines) {
    auto frame = finalize_line_frame(engine, *prepared, line, Scalar(frame_width), height, split, &looks);
    if (!frame) return std::unexpected(frame.error());
    fragment.frames.push_back(std::move(*frame));
  }
  return fragment;
}

}  // namespace setmark
