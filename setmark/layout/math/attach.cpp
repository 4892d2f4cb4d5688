// Attachments: scripts and limits around a base after the font's script constants,
// the limits and scripts elements, and primes.
#include <hb-ot.h>

#include <algorithm>

#include "layout/math/parts.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// Turns an attach element into one frame part, or lays a body out and forces its limits mode. An
// attachment first merges with an attachment nested in its base, then lays out the base, decides
// from the base's limits mode whether t and b stay centred or move to the right corners, and lays
// out the scripts. Shifts come next, then widths, then placement, since each of these stages reads
// the measures of the one before. Results are appended to st.parts, and a failed layout returns
// its error before the function appends its own part.
std::optional<Content> slot(const Content& element, std::string_view name, const StyleCascade& styles) {
  ScriptValue v = math_field(element, "math", "attach", name, styles);
  if (v.is<Content>()) return v.as<Content>();
  return std::nullopt;
}

// An absent part measures 0 here, so the shift and extent formulas below can take the maximum over
// all slots without testing each one.
double w(const std::optional<MathPart>& p) { return p ? part_width(*p) : 0; }
double a(const std::optional<MathPart>& p) { return p ? part_ascent(*p) : 0; }
double d(const std::optional<MathPart>& p) { return p ? part_descent(*p) : 0; }

// The kern of a script against the base at a corner, from both glyphs' kern tables.
double script_kern(const MathLayoutState& st, const MathPart& base, const MathPart& script, double shift, int corner) {
  const bool top = corner == 0 || corner == 1;
  // The two heights bound the zone where base and script face each other. With a base ascent of 7,
  // a shift of 4 and a script descent of 1, a top corner is tested at heights 3 and 3.
  const double h1 = top ? part_ascent(base) - shift : part_ascent(script) - shift;
  const double h2 = top ? shift - part_descent(script) : shift - part_descent(base);
  // The script touches the base with its diagonally opposite corner, so a script at the top right
  // (1) is looked up at its own bottom left (3).
  const int opposite = (corner + 2) % 4;
  auto k = [&](double h) {
    return glyph_part_corner_kern(base, st, corner, h) + glyph_part_corner_kern(script, st, opposite, h);
  };
  // The larger sum wins, so the script keeps the wider of the two distances.
  return std::max(k(h1), k(h2));
}

// Steps through nested equation elements to the first content that is not one, and stops at an
// equation whose body is missing or is not content. The result points into the tree of c, so it
// must not outlive it.
const Content* look_through(const Content& c) {
  const Content* at = &c;
  while (is_elem(*at, "math", "equation")) {
    const ScriptValue* body = math_own(*at, "math", "equation", "body");
    if (!body || !body->is<Content>()) break;
    at = &body->as<Content>();
  }
  return at;
}

// Lays out the element's body and overrides the limits mode that its part came with. Without a
// given mode, the inline field of the limits element chooses between Always and Display. A missing
// body is laid out as empty content instead of failing.
Result<void> force_limits(const Content& element, MathLayoutState& st, const StyleCascade& styles,
                          std::string_view name, std::optional<MathLimits> limits) {
  const ScriptValue* body = math_own(element, "math", name, "body");
  static const Content empty;
  auto part = layout_math_part(st, body && body->is<Content>() ? body->as<Content>() : empty, styles);
  if (!part) return std::unexpected(part.error());
  MathLimits l = MathLimits::Never;
  if (limits) l = *limits;
  else l = value_as_bool(math_field(element, "math", "limits", "inline", styles)) ? MathLimits::Always
                                                                                   : MathLimits::Display;
  part_set_limits(*part, l);
  st.parts.push_back(std::move(*part));
  return {};
}

// An attach element whose base (through equation bodies) is another attach element: the
// outer slots that the inner one leaves unset move into it, and the completed inner
// element becomes the base of an outer element that keeps only the conflicting slots.
std::optional<Content> merge_nested(const Content& element) {
  // The kind is looked up once and kept, and the field ids below are resolved through it.
  static const TableElementKind& kind = *table_element_kind("math", "attach");
  const TableElementPayload* outer = kind.payload(element);
  const ScriptValue* base_v = kind.get(element, "base");
  if (!outer || !base_v || !base_v->is<Content>()) return std::nullopt;
  const Content& inner_c = *look_through(base_v->as<Content>());
  const TableElementPayload* inner = kind.payload(inner_c);
  if (!inner) return std::nullopt;
  TableElementPayload merged = *inner, kept{outer->kind, {}};
  // A slot set on both levels stays outside, the others sink inwards. If the inner element has t
  // and the outer one has t and b, then b joins the inner t, and the outer t is attached around
  // that completed base.
  for (std::string_view name : {"t", "b", "tl", "bl", "tr", "br"}) {
    const std::uint8_t id = *kind.field(name);
    const ScriptValue* v = outer->find(id);
    if (!v) continue;
    if (inner->find(id)) kept.set(id, *v);
    else merged.set(id, *v);
  }
  // The rebuilt inner element keeps the inner span and the rebuilt outer one keeps the outer span,
  // so each still points at its own source.
  Content base = kind.make(std::move(merged));
  base.span = inner_c.span;
  kept.set(*kind.field("base"), ScriptValue(std::move(base)));
  Content out = kind.make(std::move(kept));
  out.span = element.span;
  return out;
}

Result<void> layout_attach_merged(const Content& element, MathLayoutState& st, const StyleCascade& styles);

}  // namespace

Result<void> layout_math_attach(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.attach", element.span);
  // The merged element is held in this scope for the whole call, because the layout keeps
  // references into its fields while it runs.
  if (std::optional<Content> merged = merge_nested(element)) return layout_attach_merged(*merged, st, styles);
  return layout_attach_merged(element, st, styles);
}

namespace {

Result<void> layout_attach_merged(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  const ScriptValue* base_v = math_own(element, "math", "attach", "base");
  static const Content empty;
  const Content& base_c = base_v && base_v->is<Content>() ? base_v->as<Content>() : empty;
  // Only the test for a stretch element looks through equations. The layout below still gets the
  // base content as written, wrappers included.
  const Content* inner = look_through(base_c);
  std::optional<Relative> stretch;
  if (is_elem(*inner, "math", "stretch")) stretch = value_as_relative(math_field(*inner, "math", "stretch", "size", styles));
  auto base_r = layout_math_part(st, base_c, styles);
  if (!base_r) return std::unexpected(base_r.error());
  MathPart base = std::move(*base_r);
  const MathSize size = equation_size_style(styles);
  // Scripts are one step smaller than text: Display and Text both give Script, and the two script
  // sizes both give ScriptScript.
  const MathSize script = size == MathSize::Text || size == MathSize::Display ? MathSize::Script : MathSize::ScriptScript;
  const StyleCascade& top_styles = st.with(styles, {equation_size_property(script)});
  // Bottom scripts are also cramped, which makes superscripts inside them use the lower cramped
  // shift.
  const StyleCascade& bottom_styles = st.with(styles, {equation_size_property(script), equation_cramped_property(true)});
  std::optional<Content> t = slot(element, "t", styles), b = slot(element, "b", styles);
  std::optional<Content> tl = slot(element, "tl", styles), tr = slot(element, "tr", styles);
  std::optional<Content> bl = slot(element, "bl", styles), br = slot(element, "br", styles);
  // A part without a limits mode counts as not taking limits. Display mode takes them at display
  // size only.
  const auto limits_mode = part_limits(base);
  const bool limits = limits_mode && (*limits_mode == MathLimits::Always ||
                                      (*limits_mode == MathLimits::Display && size == MathSize::Display));
  // Without limits, t and b become right scripts when that corner is free. If tr holds primes, t
  // is joined after them, so primes and exponent share one superscript. If tr holds something
  // else, t stays centred above the base, and b likewise stays below when br is taken. This has to
  // happen before layout, because the slot decides the placement.
  if (!limits) {
    if (t && !tr) tr = std::move(t), t.reset();
    else if (t && is_elem(*look_through(*tr), "math", "primes")) tr = content_join(*tr, *t), t.reset();
    if (b && !br) br = std::move(b), b.reset();
  }
  auto lay = [&](const std::optional<Content>& c, const StyleCascade& s) -> Result<std::optional<MathPart>> {
    if (!c) return std::optional<MathPart>();
    auto p = layout_math_part(st, *c, s);
    if (!p) return std::unexpected(p.error());
    return std::optional<MathPart>(std::move(*p));
  };
  std::optional<MathPart> pt, pb, ptl, ptr, pbl, pbr;
  for (auto [src, dst, s] : {std::tuple{&t, &pt, &top_styles}, std::tuple{&b, &pb, &bottom_styles},
                             std::tuple{&tl, &ptl, &top_styles}, std::tuple{&tr, &ptr, &top_styles},
                             std::tuple{&bl, &pbl, &bottom_styles}, std::tuple{&br, &pbr, &bottom_styles}}) {
    auto r = lay(*src, *s);
    if (!r) return std::unexpected(r.error());
    *dst = std::move(*r);
  }
  // The stretch needs the widths of the limits, so it follows their layout, and it must precede
  // every measure taken of the base below. A t or b that moved to a corner counts as width 0 here.
  if (stretch)
    assemble_math_glyph(st, styles, base, StretchAxis::Horizontal, std::max(w(pt), w(pb)), stretch->rel.v.v,
                        resolve_length(stretch->abs, styles).v, 0);
  auto c = [&](int i) { return math_constant(st, i, styles); };
  const bool text_like = part_text_like(base);
  double sup = 0, sub = 0;
  // One shift serves both top corners, so left and right superscripts share a baseline. It starts
  // at the font's shift and is only ever raised.
  if (ptl || ptr) {
    sup = std::max(0.0, c(equation_cramped(styles) ? HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP_CRAMPED
                                                    : HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP));
    // A base that is not text-like, such as an extended glyph, pulls the superscript up towards
    // its top. With an ascent of 20 and a maximum drop of 4, the shift is at least 16.
    if (!text_like) sup = std::max(sup, part_ascent(base) - c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX));
    // Keeps the bottom of the script at or above the font's minimum height, so a script with a
    // deep descent is raised further.
    sup = std::max(sup, c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN) + d(ptl));
    sup = std::max(sup, c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN) + d(ptr));
  }
  if (pbl || pbr) {
    // The same scheme downwards, where sub is positive below the baseline. The last two steps push
    // a tall subscript down until its top is no higher than the font's maximum.
    sub = std::max(0.0, c(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN));
    if (!text_like) sub = std::max(sub, part_descent(base) + c(HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN));
    sub = std::max(sub, a(pbl) - c(HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX));
    sub = std::max(sub, a(pbr) - c(HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX));
  }
  // The shifts are shared, so the right pair is checked against the values that the left pair may
  // already have widened.
  for (auto [top, bottom] : {std::pair{&ptl, &pbl}, std::pair{&ptr, &pbr}}) {
    if (!*top || !*bottom) continue;
    const double sup_bottom = sup - d(*top), sub_top = a(*bottom) - sub;
    const double gap = sup_bottom - sub_top, min = c(HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN);
    if (gap < min) {
      const double increase = min - gap;
      // A gap that is too small is first closed by raising the superscript, up to the font's
      // maximum bottom height, and the rest is split evenly. With a gap of 1, a minimum of 4 and
      // room for 1, raise is 1 and half is 1, so sup grows by 2 and sub by 1, which makes the gap
      // 4.
      const double room = c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT) - sup_bottom;
      const double raise = std::clamp(room, 0.0, increase);
      const double half = (increase - raise) / 2;
      sup += raise + half;
      sub += half;
    }
  }
  // Distance from the base's baseline to that of the upper limit. With a base ascent of 7, a
  // minimum rise of 2, a minimum gap of 1 and a limit descent of 3, it is 7 + max(2, 4) = 11.
  const double top_shift = pt ? part_ascent(base) + std::max(c(HB_OT_MATH_CONSTANT_UPPER_LIMIT_BASELINE_RISE_MIN),
                                                             c(HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN) + d(pt))
                              : 0;
  const double bottom_shift = pb ? part_descent(base) + std::max(c(HB_OT_MATH_CONSTANT_LOWER_LIMIT_BASELINE_DROP_MIN),
                                                                 c(HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN) + a(pb))
                                 : 0;
  const double ascent = std::max({part_ascent(base), sup + a(ptr), sup + a(ptl), top_shift + a(pt)});
  const double descent = std::max({part_descent(base), sub + d(pbr), sub + d(pbl), bottom_shift + d(pb)});
  const double space = c(HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT);
  // Slanted bases shift the upper limit right and the lower limit left by half the italics
  // correction.
  const double delta = part_italics(base) / 2;
  const double bw = part_width(base);
  const double ktl = ptl ? script_kern(st, base, *ptl, sup, 0) : 0;
  const double kbl = pbl ? script_kern(st, base, *pbl, sub, 3) : 0;
  const double ktr = ptr ? script_kern(st, base, *ptr, sup, 1) : 0;
  // The subscript moves back by the full italics correction, tucking under a slanted base, while
  // the superscript does not.
  const double kbr = pbr ? script_kern(st, base, *pbr, sub, 2) - part_italics(base) : 0;
  auto reach = [&](const std::optional<MathPart>& p, double k) { return p ? space + w(p) + k : 0.0; };
  // Half of what a limit is wider than the base, negative when it is narrower. With a limit of 30,
  // a base of 20 and an italics correction of 4, dt is 5 and delta 2, so left is 3 and right is 7,
  // and the limit is placed at 3 - 5 + 2 = 0.
  const double dt = pt ? (w(pt) - bw) / 2 : 0, db = pb ? (w(pb) - bw) / 2 : 0;
  const double left = std::max({pt ? dt - delta : 0.0, pb ? db + delta : 0.0, reach(ptl, ktl), reach(pbl, kbl)});
  const double right = std::max({pt ? dt + delta : 0.0, pb ? db - delta : 0.0, reach(ptr, ktr), reach(pbr, kbr)});
  Frame f = soft_frame(left + bw + right, ascent + descent, ascent);
  // The class and ascent are read here because the next push moves the base away.
  const MathClass cls = part_class(base);
  const double base_ascent = part_ascent(base);
  frame_push_frame(f, P(left, ascent - base_ascent), math_fragment_into_frame(std::move(base)));
  auto place = [&](std::optional<MathPart>& p, double x, double y) {
    if (!p) return;
    const double pa = part_ascent(*p);
    frame_push_frame(f, P(x, y - pa), math_fragment_into_frame(std::move(*p)));
  };
  // Frame coordinates grow downwards from the top and the baseline lies at ascent, so superscripts
  // subtract their shift and subscripts add it.
  place(ptl, left - w(ptl) - ktl, ascent - sup);
  place(pbl, left - w(pbl) - kbl, ascent + sub);
  place(ptr, left + bw + ktr, ascent - sup);
  place(pbr, left + bw + kbr, ascent + sub);
  place(pt, left + (bw - w(pt)) / 2 + delta, ascent - top_shift);
  place(pb, left + (bw - w(pb)) / 2 - delta, ascent + bottom_shift);
  FramePart out = frame_part_new(styles, std::move(f));
  // The whole attachment takes the class of its base, replacing the one frame_part_new may have
  // set from the styles.
  out.cls = cls;
  st.parts.push_back(std::move(out));
  return {};
}

}  // namespace

Result<void> layout_math_limits(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.limits", element.span);
  return force_limits(element, st, styles, "limits", std::nullopt);
}

Result<void> layout_math_scripts(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.scripts", element.span);
  return force_limits(element, st, styles, "scripts", MathLimits::Never);
}

Result<void> layout_math_primes(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.primes", element.span);
  const ScriptValue* v = math_own(element, "math", "primes", "count");
  const std::int64_t count = v && v->is<std::int64_t>() ? v->as<std::int64_t>() : 0;
  // The code points are not contiguous, so counts 1 to 4 index this table with count - 1 and
  // become one ready-made glyph.
  static constexpr char32_t kPrimes[] = {0x2032, 0x2033, 0x2034, 0x2057};
  if (count >= 1 && count <= 4) {
    auto part = layout_math_part(st, symbol_content(kPrimes[count - 1]), styles);
    if (!part) return std::unexpected(part.error());
    st.parts.push_back(std::move(*part));
    return {};
  }
  auto prime = layout_math_frame(st, symbol_content(0x2032), styles);
  if (!prime) return std::unexpected(prime.error());
  const double pw = fw(*prime);
  // Further primes are copies of one frame, each starting half a width after the last. Five primes
  // of width 4 start at 0, 2, 4, 6 and 8 and end at 12, which is 4 * 6 / 2.
  Frame f = soft_frame(pw * double(count + 1) / 2, fh(*prime), fascent(*prime));
  for (std::int64_t i = 0; i < count; ++i) frame_push_frame(f, P(pw * 0.5 * double(i), 0), *prime);
  FramePart out = frame_part_new(styles, std::move(f));
  // Text-like primes used as a base do not pull scripts towards their top edge.
  out.text_like = true;
  st.parts.push_back(std::move(out));
  return {};
}

}  // namespace setmark
