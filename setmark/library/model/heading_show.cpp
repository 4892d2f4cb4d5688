/*
 * Gives headings their level, styles, counter step, stored fields and final content, and registers
 * these as capabilities of the heading element. `heading_level` is the shared base: styles,
 * synthesis, preparation, counting, outline and HTML output take the level from it. Synthesis and
 * preparation write resolved values back onto the heading, which lets the reference and outline
 * hooks read it with an empty style chain. `show_heading` then puts numbers before the body and
 * ends in either an HTML element or a block, with a hanging indent where one applies.
 */
#include "library/model/heading_show.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/selector.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/export_target.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/regions.hpp"
#include "library/model/model_show.hpp"
#include "library/model/show_defaults.hpp"
#include "library/text/text_style.hpp"
#include "library/model/heading.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

double size_factor(std::uint64_t level) { return level == 1 ? 1.4 : level == 2 ? 1.2 : 1.0; }

// No styles are at hand here, so this depends on `heading_prepare` having stored the supplement as
// content. An automatic or function value still in place gives empty content.
Content heading_reference_supplement(const Content& heading) {
  StyleCascade none{};
  ScriptValue s = show_field(heading, "supplement", none);
  return s.is<Content>() ? s.as<Content>() : empty_content();
}
// Names the same element counter that `show_heading` displays, so references and headings count
// alike.
ScriptValue heading_reference_counter(const Content&) {
  return counter_into_value(
      Counter{ScriptValue(Function{Function::Form::Element, heading_element_kind().record, {}, Span::detached()})});
}
ScriptValue heading_reference_numbering(const Content& heading) {
  StyleCascade none{};
  return show_field(heading, "numbering", none);
}

const CountCapability kHeadingCount{&heading_counter_step};
const ReferenceCapability kHeadingReference{&heading_reference_supplement, &heading_reference_counter,
                                            &heading_reference_numbering};
// The outline hooks receive only the heading, hence the empty chain in this function and the next.
bool heading_outline_outlined(const Content& heading) {
  StyleCascade none{};
  return heading_outlined(heading, none);
}
std::uint64_t heading_outline_level(const Content& heading) {
  StyleCascade none{};
  return heading_level(heading, none);
}
// The numbers serve as the outline prefix unchanged; the heading adds no word such as its
// supplement.
Content heading_outline_prefix(const Content&, Content numbers) { return numbers; }
const OutlineCapability kHeadingOutline{&heading_outline_outlined, &heading_outline_level, &heading_outline_prefix,
                                        &heading_body};
const ShowRoutineCapability kHeadingShow{&timed_show<"heading", &show_heading>};
const ShowStylesCapability kHeadingStyles{&heading_show_styles};
const PrepareCapability kHeadingPrepare{&heading_prepare};

// An automatic level becomes offset + depth, so selectors such as `heading.where(level: 1)`
// see the level the heading has.
Result<void> heading_synthesize(Content& heading, EngineContext&, const StyleCascade& styles,
                                std::vector<SourceDiagnostic>&) {
  std::uint64_t level = heading_level(heading, styles);
  auto id = heading_element_kind().field("level");
  invariant(id.has_value(), "the heading has a level");
  // From here on `heading_level` takes its first branch and returns this number, whatever offset a
  // later chain holds.
  content_payload_mut_as<TableElementPayload>(heading).set(*id, ScriptValue(std::int64_t(level)));
  return {};
}
const SynthesizeCapability kHeadingSynthesize{&heading_synthesize};

}  // namespace

// An explicit level ignores the offset: level 1 with offset 3 stays 1. Otherwise offset 1 and
// depth 2 give 3. A missing offset counts as 0 and a missing depth as 1, and results below 1 are
// raised to 1, so callers can rely on a positive level.
std::uint64_t heading_level(const Content& heading, const StyleCascade& styles) {
  ScriptValue level = show_field(heading, "level", styles);
  if (level.is<std::int64_t>()) return std::max<std::int64_t>(1, level.as<std::int64_t>());
  ScriptValue offset = show_field(heading, "offset", styles), depth = show_field(heading, "depth", styles);
  std::int64_t sum = (offset.is<std::int64_t>() ? offset.as<std::int64_t>() : 0) +
                     (depth.is<std::int64_t>() ? depth.as<std::int64_t>() : 1);
  return std::uint64_t(std::max<std::int64_t>(1, sum));
}

Styles heading_show_styles(const Content& heading, const StyleCascade& styles) {
  std::uint64_t level = heading_level(heading, styles);
  // The block spacings below are divided by this factor because an em there is meant against the
  // enlarged heading text. At level 1, 1.8 / 1.4 is about 1.286em, and 1.286 times 1.4 gives back
  // 1.8 times the surrounding size. At level 3 the factor is 1 and the 1.44em stands as written.
  double s = size_factor(level);
  Styles out;
  out = styles_push_property(std::move(out), show_property("global", "text", "size", show_em(s)));
  out = styles_push_property(std::move(out), show_property("global", "text", "weight", ScriptValue(std::int64_t(700))));
  out = styles_push_property(std::move(out), show_property("global", "block", "above", show_em((level == 1 ? 1.8 : 1.44) / s)));
  out = styles_push_property(std::move(out), show_property("global", "block", "below", show_em(0.75 / s)));
  out = styles_push_property(std::move(out), show_property("global", "block", "sticky", ScriptValue(true)));
  return out;
}

// Resolves the supplement by kind: automatic gives the localized word for a heading, content is
// taken as it is, and a function is called with the heading. Other values, such as none, leave it
// empty.
Result<void> heading_prepare(Content& heading, EngineContext& engine, const StyleCascade& styles) {
  ScriptValue supplement = show_field(heading, "supplement", styles);
  Content resolved = empty_content();
  if (supplement.is<AutoValue>()) {
    resolved = show_text(localized_term_of_chain("heading", styles).view(), heading.span);
  } else if (const Content* c = supplement.get_if<Content>()) {
    resolved = *c;
  } else if (const Function* f = supplement.get_if<Function>()) {
    auto out = show_call_with(*f, heading, engine, heading.span);
    // Returning here leaves the heading untouched, since both fields are written only after
    // everything has been resolved.
    if (!out) return std::unexpected(std::move(out.error()));
    resolved = std::move(*out);
  }
  std::uint64_t level = heading_level(heading, styles);
  auto& payload = content_payload_mut_as<TableElementPayload>(heading);
  payload.set(*heading_element_kind().field("level"), ScriptValue(std::int64_t(level)));
  // Content replaces an automatic or function value, so later readers need neither the styles nor
  // the engine to get the supplement.
  payload.set(*heading_element_kind().field("supplement"), ScriptValue(std::move(resolved)));
  return {};
}

std::optional<ScriptValue> heading_counter_step(const Content& heading) {
  StyleCascade none{};
  // An unnumbered heading yields no step at all and so leaves the counter where it was. A numbered
  // one at level 2 yields a dictionary with `step` set to 2.
  if (show_field(heading, "numbering", none).is<NoneValue>()) return std::nullopt;
  Dictionary step;
  step.insert(Str("step"), ScriptValue(std::int64_t(heading_level(heading, none))));
  return ScriptValue(std::move(step));
}

// Builds the content in order: numbers and gap are joined to the body first, then the export
// target decides the wrapper. The numbers are laid out only when an automatic hanging indent has
// to be measured, so HTML export never needs the layout routine here.
Result<Content> show_heading(const Content& heading, EngineContext& engine, const StyleCascade& styles) {
  bool html = export_target_in(styles) == ExportTarget::Html;
  ScriptValue hanging = show_field(heading, "hanging-indent", styles);
  ScriptValue body = show_field(heading, "body", styles);
  Content realized = body.is<Content>() ? body.as<Content>() : empty_content();
  ScriptValue numbering = show_field(heading, "numbering", styles);
  double auto_indent = 0.0;
  if (!numbering.is<NoneValue>()) {
    auto loc = content_location(heading);
    // The counter is displayed at the heading's own place in the document, so a numbered heading
    // must have been given a location before it is shown.
    invariant(loc.has_value(), "a shown heading is located");
    Counter counter{
        ScriptValue(Function{Function::Form::Element, heading_element_kind().record, {}, Span::detached()})};
    auto numbers = counter_display_at(engine, counter_target_of(counter), *loc, styles, numbering, heading.span);
    if (!numbers) return std::unexpected(std::move(numbers.error()));
    *numbers = spanned(std::move(*numbers), heading.span);
    if (hanging.is<AutoValue>() && !html) {
      // The hanging indent is the width of the laid-out numbers and the gap after them.
      if (!engine.routines || !engine.routines->layout_frame)
        return std::unexpected(show_error(heading.span, "`measure` is not available yet: layout is not built"));
      // An unbounded region without expansion keeps the numbers from wrapping or stretching, so
      // the frame has their natural width.
      const double inf = std::numeric_limits<double>::infinity();
      auto frame = engine.routines->layout_frame(engine, *numbers, Locator{}, styles,
                                                 LayoutRegion{Size{Scalar(inf), Scalar(inf)}, Axes<bool>{false, false}});
      if (!frame) return std::unexpected(std::move(frame.error()));
      // The 0.3 must equal the em amount of the gap inserted below, or wrapped lines would not
      // align with the first line's body. Numbers 12pt wide in 10pt text give 12 + 3 = 15pt.
      auto_indent = frame_width(*frame).v + 0.3 * text_size(styles).v;
    }
    // HTML gets an ordinary space in place of a layout spacing element.
    Content gap = html ? show_text(" ")
                       : show_element("global", "h", {{"amount", show_em(0.3)}, {"weak", ScriptValue(true)}}, heading.span);
    realized = sequence_from_contents({std::move(*numbers), gap, realized});
  }
  if (html) {
    // HTML tags sit one step below the heading's level: level 1 becomes h2 and level 5 becomes h6.
    // Level 6 would need h7, which HTML lacks, so it becomes a div with the heading role and
    // aria-level 7.
    std::uint64_t level = heading_level(heading, styles);
    const TableElementKind* elem = table_element_kind("html", "elem");
    if (!elem) return std::unexpected(show_error(heading.span, "`html.elem` is not available yet: its library is not built"));
    if (level >= 6) {
      // The sink affects only the warning; the div is produced with or without it.
      if (engine.sink) {
        std::string html_hint = fmt::format("HTML only supports <h1> to <h6>, not <h{}>", level + 1);
        emit_warning(*engine.sink, heading.span,
                     fmt::format("heading of level {} was transformed to <div role=\"heading\" aria-level=\"{}\">, "
                                 "which is not supported by all assistive technology",
                                 level, level + 1),
                     {std::string_view(html_hint),
                      std::string_view("you may want to restructure your document so that it doesn't contain deep headings")});
      }
      Dictionary attrs;
      attrs.insert(Str("role"), ScriptValue(Str("heading")));
      attrs.insert(Str("aria-level"), ScriptValue(Str(std::to_string(level + 1))));
      return show_element("html", "elem", {{"tag", ScriptValue(Str("div"))}, {"attrs", ScriptValue(std::move(attrs))},
                                           {"body", ScriptValue(realized)}}, heading.span);
    }
    return show_element("html", "elem", {{"tag", ScriptValue(Str(fmt::format("h{}", level + 1)))},
                                         {"body", ScriptValue(realized)}}, heading.span);
  }
  double indent = auto_indent;
  // An explicit length replaces the measured indent, and applies to unnumbered headings as well.
  // For example, 2pt + 1em in 10pt text gives 12pt. A zero em part skips the product, since zero
  // times an infinite size would be NaN, and an em part that is not finite is dropped.
  if (const Length* set = hanging.get_if<Length>()) {
    double em_part = set->em.v == 0.0 ? 0.0 : set->em.v * text_size(styles).v;
    indent = set->abs.v + (std::isfinite(em_part) ? em_part : 0.0);
  }
  // Covers an unnumbered heading with an automatic indent, where the value is still 0. An infinite
  // or NaN indent also falls back to a plain block, since it could not serve as an inset.
  if (indent == 0.0 || !std::isfinite(indent))
    return show_element("global", "block", {{"body", ScriptValue(realized)}}, heading.span);
  // The first line hangs by the indent, on the start side of the text.
  Content hang = show_element("global", "h", {{"amount", ScriptValue(Length{Scalar(-indent), Scalar(0.0)})}}, heading.span);
  Dictionary inset;
  inset.insert(Str(show_start_side(styles)), ScriptValue(Length{Scalar(indent), Scalar(0.0)}));
  return show_element("global", "block", {{"body", ScriptValue(sequence_from_contents({hang, realized}))},
                                          {"inset", ScriptValue(std::move(inset))}}, heading.span);
}

// The registry is handed pointers to the constants above, which exist for the whole run. Calls
// after the first change nothing.
void install_heading_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "heading", kCountCapability, &kHeadingCount);
    register_capability("global", "heading", kShowRoutineCapability, &kHeadingShow);
    register_capability("global", "heading", kShowStylesCapability, &kHeadingStyles);
    register_capability("global", "heading", kPrepareCapability, &kHeadingPrepare);
    register_capability("global", "heading", kSynthesizeCapability, &kHeadingSynthesize);
    register_capability("global", "heading", kReferenceCapability, &kHeadingReference);
    register_capability("global", "heading", kOutlineCapability, &kHeadingOutline);
  });
}

}  // namespace setmark
