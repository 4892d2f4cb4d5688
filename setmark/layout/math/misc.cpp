// Forced classes, text operators, accents, cancel lines and the under- and over-elements.
#include <hb-ot.h>

#include <algorithm>
#include <cmath>

#include "layout/inline/text_settings.hpp"
#include "layout/math/parts.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/function.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/fixed_stroke.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// The fallback is static because a reference is returned. A missing field and one that is not
// content both read as empty content.
const Content& content_field(const Content& element, std::string_view name, std::string_view field) {
  static const Content empty;
  const ScriptValue* v = math_own(element, "math", name, field);
  return v && v->is<Content>() ? v->as<Content>() : empty;
}

std::optional<MathClass> class_by_name(std::string_view n) {
  static constexpr std::pair<std::string_view, MathClass> kNames[] = {
      {"normal", MathClass::Normal},   {"punctuation", MathClass::Punctuation}, {"opening", MathClass::Opening},
      {"closing", MathClass::Closing}, {"fence", MathClass::Fence},             {"large", MathClass::Large},
      {"relation", MathClass::Relation}, {"unary", MathClass::Unary},           {"binary", MathClass::Binary},
      {"vary", MathClass::Vary}};
  for (auto [name, c] : kNames)
    if (name == n) return c;
  return std::nullopt;
}

// Takes a string, or content that is a symbol or a text element, with the symbol tried first. The
// result is 0 when there is no character to read.
char32_t first_char(const ScriptValue& v) {
  std::string_view s;
  if (v.is<Str>()) s = v.as<Str>().view();
  else if (v.is<Content>()) {
    const ScriptValue* t = math_own(v.as<Content>(), "none", "symbol", "text");
    if (!t) t = math_own(v.as<Content>(), "global", "text", "text");
    if (t && t->is<Str>()) s = t->as<Str>().view();
  }
  return s.empty() ? 0 : utf8_at(s, 0);
}

}  // namespace

Result<void> layout_math_class(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.class", element.span);
  const ScriptValue* v = math_own(element, "math", "class", "class");
  const std::optional<MathClass> cls = v && v->is<Str>() ? class_by_name(v->as<Str>().view()) : std::nullopt;
  // The class goes into the styles so that glyphs made inside the body pick it up in
  // glyph_part_new, and it is set on the finished part as well, which need not be a glyph. An
  // unknown name leaves both as they are.
  const StyleCascade& chain =
      cls ? st.with(styles, {equation_class_property(std::uint8_t(*cls))}) : styles;
  auto part = layout_math_part(st, content_field(element, "class", "body"), chain);
  if (!part) return std::unexpected(part.error());
  if (cls) {
    part_set_class(*part, *cls);
    // The limits are replaced too, since glyph_part_new derives them from the character and not
    // from the forced class.
    part_set_limits(*part, limits_of_class(*cls));
  }
  st.parts.push_back(std::move(*part));
  return {};
}

Result<void> layout_math_op(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.op", element.span);
  auto part = layout_math_part(st, content_field(element, "op", "text"), styles);
  if (!part) return std::unexpected(part.error());
  // These values must be read before the part is moved into the frame, and are then copied onto
  // the new part, which would otherwise lose them.
  const double italics = part_italics(*part), accent = part_accent(*part);
  const bool text_like = part_text_like(*part);
  FramePart f = frame_part_new(styles, math_fragment_into_frame(std::move(*part)));
  f.italics = italics;
  f.accent = accent;
  f.text_like = text_like;
  // With limits on, scripts go above and below in display size; otherwise they stay at the side.
  // The class Large gives the text the spacing of an operator.
  f.limits = value_as_bool(math_field(element, "math", "op", "limits", styles)) ? MathLimits::Display
                                                                               : MathLimits::Never;
  f.cls = MathClass::Large;
  st.parts.push_back(std::move(f));
  return {};
}

Result<void> layout_math_accent(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.accent", element.span);
  auto base_r = layout_math_part(st, content_field(element, "accent", "base"),
                                 st.with(styles, {equation_cramped_property(true)}));
  if (!base_r) return std::unexpected(base_r.error());
  MathPart base = std::move(*base_r);
  // An accent over i or j sits on the dotless form.
  if (auto* g = std::get_if<GlyphPart>(&base)) glyph_part_dotless_form(*g, st);
  const MathClass cls = part_class(base);
  const double base_attach = part_accent(base), italics = part_italics(base);
  const bool text_like = part_text_like(base);
  const double base_width = part_width(base), base_height = part_height(base);
  double base_ascent = part_ascent(base);
  // A base that is a frame hands on the base_ascent it carries. With stacked accents the value of
  // the innermost base therefore survives, instead of growing with each accent.
  if (auto f = std::get_if<FramePart>(&base)) base_ascent = f->base_ascent;
  const Relative size = value_as_relative(math_field(element, "math", "accent", "size", styles));
  // The accent's target width is relative to the base: 100% of a base 8 wide gives 8. A product
  // that is not finite counts as 0 and leaves the absolute part.
  double product = size.rel.v.v * base_width;
  if (!std::isfinite(product)) product = 0;
  const double width = product + resolve_length(size.abs, styles).v;
  const ScriptValue* accent_v = math_own(element, "math", "accent", "accent");
  const char32_t c = accent_v ? first_char(*accent_v) : 0;
  GlyphPart glyph = glyph_part_new(st, styles, c, glyph_of_char(st, c), element.span);
  // Over a tall base the font's flattened accent, when it has one.
  if (base_height > math_constant(st, HB_OT_MATH_CONSTANT_FLATTENED_ACCENT_BASE_HEIGHT, styles))
    glyph_part_flattened_form(glyph, st);
  // The accent may fall short of the target width by half its font size, so a narrow accent need
  // not be stretched over a slightly wider base.
  const double short_fall = 0.5 * glyph.size;
  VariantPart accent = stretch_math_glyph(st, std::move(glyph), width, short_fall, false);
  // An accent glyph is drawn above its baseline, so its descent is negative. With a descent of -5
  // and both the base height and the constant at 4.5, the gap is 0.5. For a taller base the
  // constant caps the second term, so the gap stays 0.5.
  const double gap = -fdescent(accent.frame) -
                     std::min(base_height, math_constant(st, HB_OT_MATH_CONSTANT_ACCENT_BASE_HEIGHT, styles));
  const double accent_h = fh(accent.frame);
  const double by = accent_h + gap;
  // The frame takes the width of the base alone, so a wide accent sticks out at the sides without
  // pushing the neighbours away.
  Frame f = soft_frame(base_width, accent_h + gap + base_height, by + part_ascent(base));
  // The two attachment points are put on the same x. The offset is negative when the accent's
  // point lies further right than the base's.
  frame_push_frame(f, P(base_attach - accent.accent, 0), std::move(accent.frame));
  frame_push_frame(f, P(0, by), math_fragment_into_frame(std::move(base)));
  FramePart out = frame_part_new(styles, std::move(f));
  // The new part behaves like its base for spacing, scripts and further accents. These values were
  // read before the base was moved into the frame.
  out.cls = cls;
  out.base_ascent = base_ascent;
  out.italics = italics;
  out.accent = base_attach;
  out.text_like = text_like;
  st.parts.push_back(std::move(out));
  return {};
}

Result<void> layout_math_cancel(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.cancel", element.span);
  auto body_r = layout_math_part(st, content_field(element, "cancel", "body"), styles);
  if (!body_r) return std::unexpected(body_r.error());
  MathPart body = std::move(*body_r);
  const MathClass cls = part_class(body);
  const double italics = part_italics(body), attach = part_accent(body);
  const bool text_like = part_text_like(body);
  Frame f = math_fragment_into_frame(std::move(body));
  const double w = fw(f), h = fh(f);
  auto field = [&](std::string_view n) { return math_field(element, "math", "cancel", n, styles); };
  const Relative length = value_as_relative(field("length"));
  FixedStroke stroke;
  stroke.paint = text_fill_of(styles);
  // The defaults of 1pt and the text's fill supply what the given stroke leaves unset.
  stroke.thickness = S(abs_pt(1).v);
  const ScriptValue stroke_v = field("stroke");  // the stroke read below lives in this value
  if (const Stroke* s = value_as_stroke(stroke_v)) stroke = stroke_filled(*s, stroke, styles);
  const bool inverted = value_as_bool(field("inverted")), cross = value_as_bool(field("cross"));
  // The angle is measured from the vertical, because the line is drawn upright and then turned. A
  // square body gives 45 degrees, and an empty one of 0 by 0 gives NaN, which becomes 0.
  double angle = std::atan(w / h);
  if (std::isnan(angle)) angle = 0;
  const ScriptValue angle_v = field("angle");
  // A given angle replaces the default, and a function computes one from it. With neither, the
  // diagonal's angle stays.
  if (angle_v.is<Angle>()) {
    angle = value_as_angle(angle_v).rad.v;
  } else if (const Function* func = angle_v.get_if<Function>()) {
    // Called with the default angle; the result must be an angle.
    if (!st.engine) return fail(element.span, "cannot call the cancel angle function here");
    Arguments args;
    args.span = element.span;
    args.items.push_back(Argument{std::nullopt, ScriptValue(Angle{S(angle)}), element.span, element.span});
    auto called = call_function(*func, *st.engine, CallContext{std::nullopt, &styles, nullptr}, std::move(args));
    if (!called) return std::unexpected(std::move(called.error()));
    auto as_angle = cast_angle(std::move(*called));
    if (!as_angle) return std::unexpected(hinted_message_to_error(element.span, std::move(as_angle.error())));
    angle = as_angle->rad.v;
  }
  double diag = length.rel.v.v * std::hypot(w, h);
  if (!std::isfinite(diag)) diag = 0;
  const double len = diag + resolve_length(length.abs, styles).v;
  auto line = [&](bool invert) {
    const double a = invert ? -angle : angle;
    Frame l = soft_frame(w, h);
    // The line runs from len / 2 below the origin to len / 2 above it. The rotation therefore
    // turns it about its own middle, which is then placed on the middle of the body.
    push_line(l, 0, len / 2, 0, -len, stroke, element.span);
    frame_transform(l, transform_rotate(Angle{S(a)}));
    frame_push_frame(f, P(w / 2, h / 2), std::move(l));
  };
  // A cross always consists of one line at the angle and one at its negative, so inverted has no
  // effect with it. Testing inverted alone here would draw the same line twice.
  line(inverted && !cross);
  if (cross) line(true);
  FramePart out = frame_part_new(styles, std::move(f));
  out.cls = cls;
  out.italics = italics;
  out.accent = attach;
  out.text_like = text_like;
  st.parts.push_back(std::move(out));
  return {};
}

namespace {
// Timing events keep the scope's name past the layout, so it must be a static text.
std::string_view underover_scope(std::string_view name) {
  static constexpr std::string_view kScopes[] = {
      "math.overbrace",  "math.overbracket",  "math.overline",  "math.overparen",  "math.overshell",
      "math.underbrace", "math.underbracket", "math.underline", "math.underparen", "math.undershell"};
  for (std::string_view s : kScopes)
    if (s.substr(5) == name) return s;
  return "math.underover";
}
}  // namespace

Result<void> layout_math_underover(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  const std::string_view name = content_element_data(element).name;
  TimedScope timing(underover_scope(name), element.span);
  // The element's name steers the whole function: its prefix picks the side, and the rest picks a
  // drawn line or a stretched character.
  const bool above = name.starts_with("over");
  const Content& body_c = content_field(element, name, "body");
  if (name == "overline" || name == "underline") {
    auto c = [&](int i) { return math_constant(st, i, styles); };
    const double gap = c(above ? HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP : HB_OT_MATH_CONSTANT_UNDERBAR_VERTICAL_GAP);
    const double thickness =
        c(above ? HB_OT_MATH_CONSTANT_OVERBAR_RULE_THICKNESS : HB_OT_MATH_CONSTANT_UNDERBAR_RULE_THICKNESS);
    const double extra =
        c(above ? HB_OT_MATH_CONSTANT_OVERBAR_EXTRA_ASCENDER : HB_OT_MATH_CONSTANT_UNDERBAR_EXTRA_DESCENDER);
    const double sum = extra + thickness + gap;
    // The body is cramped under an overline but keeps its styles above an underline.
    auto body_r = layout_math_part(st, body_c, above ? st.with(styles, {equation_cramped_property(true)}) : styles);
    if (!body_r) return std::unexpected(body_r.error());
    MathPart body = std::move(*body_r);
    const double bw = part_width(body), bh = part_height(body), ba = part_ascent(body);
    const MathClass cls = part_class(body);
    const double italics = part_italics(body);
    const bool text_like = part_text_like(body);
    // The line and its spacing add to the height on one side. Above the body they also push the
    // baseline down by sum; below it the baseline stays where it was.
    Frame f = soft_frame(bw, bh + sum, above ? ba + sum : ba);
    FixedStroke stroke;
    stroke.paint = text_fill_of(styles);
    stroke.thickness = S(thickness);
    // The stroke is centred on this y. With an extra of 0.5, a thickness of 0.5 and a gap of 1.5,
    // an overline lies at 0.75 and the body starts at 2.5. Under a body 10 high the line lies at
    // 11.75.
    const double line_y = above ? extra + thickness / 2 : bh + gap + thickness / 2;
    // An underline stops short of the italics correction, while an overline spans the whole width.
    double line_w = above ? bw : bw - italics;
    if (std::isnan(line_w)) line_w = 0;
    frame_push_frame(f, P(0, above ? sum : 0), math_fragment_into_frame(std::move(body)));
    push_line(f, 0, line_y, line_w, 0, stroke, element.span);
    FramePart out = frame_part_new(styles, std::move(f));
    out.cls = cls;
    out.italics = italics;
    out.text_like = text_like;
    st.parts.push_back(std::move(out));
    return {};
  }
  static constexpr std::pair<std::string_view, char32_t> kChars[] = {
      {"overbrace", 0x23DE},  {"underbrace", 0x23DF},  {"overparen", 0x23DC},   {"underparen", 0x23DD},
      {"overshell", 0x23E0},  {"undershell", 0x23E1},  {"overbracket", 0x23B4}, {"underbracket", 0x23B5}};
  char32_t ch = 0;
  for (auto [n, c] : kChars)
    if (n == name) ch = c;
  const double gap = resolve_em(0.25, styles).v;
  auto run = layout_into_math_fragments(st, body_c, styles);
  if (!run) return std::unexpected(run.error());
  // A single part passes its class on, so a brace over a relation is still spaced as a relation; a
  // longer run counts as Normal. This must be read before the run is moved into the body.
  const MathClass cls = run->size() == 1 ? part_class(run->front()) : MathClass::Normal;
  MathPart body = math_run_into_fragment(std::move(*run), styles);
  GlyphPart g = glyph_part_new(st, styles, ch, glyph_of_char(st, ch), element.span);
  // The body is the measure here: the brace is stretched to its width with no shortfall allowed.
  VariantPart brace = stretch_math_glyph(st, std::move(g), part_width(body), 0, false);
  std::vector<MathRun> annotation;
  const ScriptValue ann = math_field(element, "math", name, "annotation", styles);
  if (ann.is<Content>()) {
    const MathSize size = equation_size_style(styles);
    // The annotation is sized like a script: Display and Text go to Script, and the smaller sizes
    // go to ScriptScript. Below the body it is cramped as well.
    const MathSize smaller = size == MathSize::Display || size == MathSize::Text ? MathSize::Script
                                                                                  : MathSize::ScriptScript;
    const StyleCascade& chain = above ? st.with(styles, {equation_size_property(smaller)})
                                      : st.with(styles, {equation_size_property(smaller), equation_cramped_property(true)});
    auto a = layout_into_math_fragments(st, ann.as<Content>(), chain);
    if (!a) return std::unexpected(a.error());
    annotation = math_run_rows(*a);
  }
  std::vector<MathRun> rows;
  std::size_t baseline_row = 0;
  if (above) {
    for (MathRun& r : annotation) rows.push_back(std::move(r));
    rows.push_back(MathRun{std::move(brace)});
    rows.push_back(MathRun{std::move(body)});
    // The baseline is that of the body, which is the last row here. With two annotation rows the
    // brace is row 2 and the body row 3. In the other branch the body comes first and the index
    // stays 0.
    baseline_row = rows.size() - 1;
  } else {
    rows.push_back(MathRun{std::move(body)});
    rows.push_back(MathRun{std::move(brace)});
    for (MathRun& r : annotation) rows.push_back(std::move(r));
  }
  FramePart out = frame_part_new(
      styles, math_stack(std::move(rows), AxisAlignment::Center, gap, baseline_row, Alternation::Right, std::nullopt));
  out.cls = cls;
  st.parts.push_back(std::move(out));
  return {};
}

}  // namespace setmark
