// Math parts: their derived measures and classes, and frames made of them.
#include <cmath>

#include "layout/inline/collect.hpp"
#include "layout/math/parts.hpp"
#include "library/layout/align_settings.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

// Answers measure and property questions about a math part whatever alternative it holds, and
// turns parts into frames. Glyph parts carry their own metrics, variant and frame parts are mostly
// measured through their frame, and the remaining alternatives fall back to zero, nothing or a
// fixed class. The setters follow the same split and leave those remaining alternatives untouched.
// Conversions run one way, from glyph to variant or frame, and take the part by value, so callers
// must read what they need before moving it in.
template <class... F>
struct Visit : F... {
  using F::operator()...;
};

}  // namespace

MathClass part_class(const MathPart& p) {
  // There is an arm for each alternative and no catch-all, so an alternative added to MathPart
  // fails to compile here until it gets a class. The getters below would instead silently give
  // their fallback.
  return std::visit(Visit{[](const GlyphPart& g) { return g.cls; }, [](const VariantPart& v) { return v.cls; },
                          [](const FramePart& f) { return f.cls; },
                          [](const SpacingPart&) { return MathClass::Space; },
                          [](const SpacePart&) { return MathClass::Space; },
                          [](const LinebreakPart&) { return MathClass::Space; },
                          [](const AlignPointPart&) { return MathClass::Special; },
                          [](const TagPart&) { return MathClass::Special; }},
                    p);
}

double part_width(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return g->width;
  if (auto v = std::get_if<VariantPart>(&p)) return fw(v->frame);
  if (auto f = std::get_if<FramePart>(&p)) return fw(f->frame);
  if (auto s = std::get_if<SpacingPart>(&p)) return s->width;
  if (auto s = std::get_if<SpacePart>(&p)) return s->width;
  // Line breaks, alignment points and tags take no width.
  return 0;
}

double part_ascent(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return g->ascent;
  if (auto v = std::get_if<VariantPart>(&p)) return fascent(v->frame);
  if (auto f = std::get_if<FramePart>(&p)) return fascent(f->frame);
  // Spacing has a width but no vertical extent, so it does not affect the height of a row.
  return 0;
}

double part_descent(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return g->descent;
  if (auto v = std::get_if<VariantPart>(&p)) return fdescent(v->frame);
  if (auto f = std::get_if<FramePart>(&p)) return fdescent(f->frame);
  return 0;
}

double part_height(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return g->ascent + g->descent;
  if (auto v = std::get_if<VariantPart>(&p)) return fh(v->frame);
  if (auto f = std::get_if<FramePart>(&p)) return fh(f->frame);
  return 0;
}

double part_italics(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return g->italics;
  if (auto v = std::get_if<VariantPart>(&p)) return v->italics;
  if (auto f = std::get_if<FramePart>(&p)) return f->italics;
  return 0;
}

double part_accent(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return g->accent;
  if (auto v = std::get_if<VariantPart>(&p)) return v->accent;
  if (auto f = std::get_if<FramePart>(&p)) return f->accent;
  // Parts without an accent position of their own attach an accent at their middle.
  return part_width(p) / 2;
}

// Glyphs and variants count as text until they are extended, whereas a frame must carry the flag.
// Attachments use this to decide whether scripts follow the edges of the base.
bool part_text_like(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return !g->extended;
  if (auto v = std::get_if<VariantPart>(&p)) return !v->extended;
  if (auto f = std::get_if<FramePart>(&p)) return f->text_like;
  return false;
}

std::optional<MathSize> part_math_size(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return g->msize;
  if (auto v = std::get_if<VariantPart>(&p)) return v->msize;
  if (auto f = std::get_if<FramePart>(&p)) return f->msize;
  return std::nullopt;
}

std::optional<double> part_font_size(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return g->size;
  if (auto v = std::get_if<VariantPart>(&p)) return v->size;
  if (auto f = std::get_if<FramePart>(&p)) return f->size;
  return std::nullopt;
}

std::optional<MathLimits> part_limits(const MathPart& p) {
  if (auto g = std::get_if<GlyphPart>(&p)) return g->limits;
  if (auto v = std::get_if<VariantPart>(&p)) return v->limits;
  if (auto f = std::get_if<FramePart>(&p)) return f->limits;
  return std::nullopt;
}

// Depends on the order of alternatives in MathPart: the first three are the ones that count as
// content. Reordering the variant changes the answer without a compile error.
bool part_is_content(const MathPart& p) { return p.index() <= 2; }

bool part_spaced(const MathPart& p) {
  const MathClass c = part_class(p);
  // A fence is spaced whatever part it is. Other parts must be frames flagged as spaced, and a
  // frame given some other class, such as a relation, loses that effect.
  if (c == MathClass::Fence) return true;
  auto f = std::get_if<FramePart>(&p);
  return f && f->spaced && (c == MathClass::Normal || c == MathClass::Alphabetic);
}

bool part_ignorant(const MathPart& p) {
  auto f = std::get_if<FramePart>(&p);
  return f && f->ignorant;
}

void part_set_class(MathPart& p, MathClass c) {
  if (auto g = std::get_if<GlyphPart>(&p)) g->cls = c;
  else if (auto v = std::get_if<VariantPart>(&p)) v->cls = c;
  else if (auto f = std::get_if<FramePart>(&p)) f->cls = c;
}

// Has no effect on spacing, tags and the like, for which part_limits keeps returning nothing.
void part_set_limits(MathPart& p, MathLimits l) {
  if (auto g = std::get_if<GlyphPart>(&p)) g->limits = l;
  else if (auto v = std::get_if<VariantPart>(&p)) v->limits = l;
  else if (auto f = std::get_if<FramePart>(&p)) f->limits = l;
}

Frame soft_frame(double w, double h, std::optional<double> baseline) {
  // An infinite or NaN size becomes 0. The baseline is not filtered, and without one the frame
  // keeps its default.
  Frame f = frame_soft(Size{S(std::isfinite(w) ? w : 0), S(std::isfinite(h) ? h : 0)});
  if (baseline) f.baseline = S(*baseline);
  return f;
}

// The line starts at (x, y), and (dx, dy) is its extent from there, not its end point.
void push_line(Frame& f, double x, double y, double dx, double dy, FixedStroke stroke, Span span) {
  Shape shape{ShapeLine{P(dx, dy)}, std::nullopt, FillRule::NonZero, std::move(stroke)};
  frame_push(f, P(x, y), FrameNode(ShapeItem{std::move(shape), span}));
}

// Fields set in s override the given base, unset ones keep the base's value. The thickness is
// resolved against the styles because it may depend on the font size.
FixedStroke stroke_filled(const Stroke& s, FixedStroke base, const StyleCascade& styles) {
  if (s.paint) base.paint = *s.paint;
  if (s.thickness) base.thickness = resolve_length(*s.thickness, styles);
  if (s.cap) base.cap = *s.cap;
  if (s.join) base.join = *s.join;
  if (s.miter_limit) base.miter_limit = *s.miter_limit;
  return base;
}

Frame glyph_part_frame(GlyphPart g) {
  std::string text;
  const char32_t c = g.ch;
  // Encodes the character as UTF-8 for the run's text, so 0x2032 becomes the bytes E2 80 B2.
  if (c < 0x80) text += char(c);
  else if (c < 0x800) text += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
  else if (c < 0x10000) text += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
  else
    text += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
             char(0x80 | (c & 0x3F))};
  // The run stores its advance relative to the font size, so a width of 6 at size 12 gives 0.5. A
  // size of 0 would give infinity or NaN, which is replaced by 0.
  double adv = g.width / g.size;
  if (!std::isfinite(adv)) adv = 0;
  // The single glyph covers all bytes of the text, one to four of them.
  TextGlyph glyph{.x_advance = adv, .x_offset = 0, .span = g.span, .id = g.id, .range_start = 0,
                  .range_end = std::uint16_t(text.size()), .span_offset = 0};
  GlyphRun run{.font = g.font, .size = S(g.size), .lang = g.lang, .region = g.region, .fill = g.fill,
               .stroke = nullptr, .text = Str(text), .glyphs = {glyph}};
  Frame f = soft_frame(g.width, g.ascent + g.descent, g.ascent);
  // The text is placed on the baseline, and a positive shift moves it down without changing the
  // frame's size.
  frame_push(f, P(0, g.ascent + g.shift), FrameNode(std::move(run)));
  if (g.link) frame_push(f, P(0, 0), LinkItem{std::move(*g.link), f.size});
  // Hiding comes last, when both the text and the link are in the frame.
  if (g.hidden) frame_hide(f);
  return f;
}

VariantPart glyph_part_to_variant(GlyphPart g) {
  VariantPart v;
  v.span = g.span;
  v.italics = g.italics;
  v.accent = g.accent;
  v.size = g.size;
  v.ch = g.ch;
  v.extended = g.extended;
  v.limits = g.limits;
  v.msize = g.msize;
  v.cls = g.cls;
  // The frame is built last because this moves the glyph away, and the fields above are read from
  // it.
  v.frame = glyph_part_frame(std::move(g));
  return v;
}

Frame math_fragment_into_frame(MathPart part) {
  if (auto g = std::get_if<GlyphPart>(&part)) return glyph_part_frame(std::move(*g));
  if (auto v = std::get_if<VariantPart>(&part)) return std::move(v->frame);
  if (auto f = std::get_if<FramePart>(&part)) return std::move(f->frame);
  // A tag becomes an empty frame that still carries it, so it is not lost when parts turn into
  // frames.
  if (auto t = std::get_if<TagPart>(&part)) {
    Frame f = soft_frame(0, 0);
    frame_push(f, P(0, 0), FrameNode(std::move(t->tag)));
    return f;
  }
  // Spacing keeps its width as an empty frame, and parts without a width become an empty frame of
  // size zero.
  return soft_frame(part_width(part), 0);
}

FramePart frame_part_new(const StyleCascade& styles, Frame frame) {
  FramePart p;
  // These measures are read from the frame before it is moved into the part. The link area and the
  // hiding are applied before that move too.
  p.base_ascent = fascent(frame);
  p.accent = fw(frame) / 2;
  frame_push_link_area(frame, styles);
  if (style_hidden(styles)) frame_hide(frame);
  p.frame = std::move(frame);
  p.size = text_size(styles).v;
  // Without a class in the styles, the part keeps its default class.
  if (auto cls = equation_class_style(styles)) p.cls = MathClass(*cls);
  p.msize = equation_size_style(styles);
  return p;
}

MathSize smaller_size(MathSize s) {
  switch (s) {
    case MathSize::Display: return MathSize::Text;
    case MathSize::Text: return MathSize::Script;
    // The chain ends at ScriptScript, which maps to itself, so deeper nesting does not shrink any
    // further.
    default: return MathSize::ScriptScript;
  }
}

}  // namespace setmark
