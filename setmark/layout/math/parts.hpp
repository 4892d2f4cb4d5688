// The pieces of math layout: the math font with its OpenType MATH data, the laid-out
// parts of a formula, runs of parts, and the per-equation layout state every layouter
// works on. Lengths are absolute lengths held as plain numbers (`AbsLength::v`).
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/font.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/frame.hpp"
#include "library/math/equation_settings.hpp"
#include "library/visualize/stroke.hpp"
#include "utils/math_class.hpp"

struct hb_font_t;

namespace setmark {

// ---- the math font

// The font's MATH table through HarfBuzz, values in font design units.
struct MathFont {
  explicit MathFont(Font f) : font(std::move(f)) {}
  Font font;
  hb_font_t* hb = nullptr;  // scaled to units per em; shared for the process
  double upem = 1000;

  // A MathConstants value by HarfBuzz's constant index, in design units.
  int constant(int index) const;
  // Design units at a size (absolute), NaN and infinities as 0.
  double scale(double units, double size) const;
  double advance(std::uint16_t glyph) const;
  // y-max and y-min of the glyph outline, design units; nothing without a box.
  std::optional<std::pair<double, double>> bounds(std::uint16_t glyph) const;
  double italics(std::uint16_t glyph) const;
  std::optional<double> top_accent(std::uint16_t glyph) const;
  bool extended_shape(std::uint16_t glyph) const;
  // Kern at a corner (0 top left, 1 top right, 2 bottom right, 3 bottom left) for a height
  // at this size (absolute units, unrounded): the value after the last correction height
  // the height exceeds, scaled to the size.
  double kern(std::uint16_t glyph, int corner, double height, double size) const;
  std::uint16_t glyph_of(char32_t c) const;
};

// The coverage index of a glyph in an OpenType coverage table at `at`, bounds-checked.
std::optional<std::size_t> coverage_index(std::string_view table, std::size_t at, std::uint16_t glyph);

// The first subtable of the first lookup of a GSUB feature: a single substitution (format
// 1 or 2) or an alternate substitution with its default alternate.
struct GlyphSubstTable {
  enum class Kind : std::uint8_t { Single1, Single2, Alternate } kind = Kind::Single1;
  std::string_view table;  // the GSUB bytes
  std::size_t at = 0;      // the subtable
  std::uint32_t default_alternate = 0;
};
std::optional<GlyphSubstTable> gsub_feature_first_subtable(std::string_view gsub, std::string_view tag,
                                                           std::uint32_t default_alternate);
std::optional<std::uint16_t> math_glyph_table_value(const GlyphSubstTable& t, std::uint16_t glyph, bool second);

// The font of a family when it has a MATH table with constants.
bool font_has_math(const Font& font);
MathFont math_font_of(const Font& font);

// ---- parts

enum class MathLimits : std::uint8_t { Never = 0, Display = 1, Always = 2 };
using MathClassOpt = std::optional<MathClass>;

struct GlyphPart {
  explicit GlyphPart(Font f) : font(std::move(f)) {}
  std::optional<LinkDestination> link;  // a link area over the glyph's frame
  bool hidden = false;
  Paint fill = Color{};
  Font font;
  Span span = Span::detached();
  double shift = 0, width = 0, ascent = 0, descent = 0, italics = 0, accent = 0, size = 0;
  char32_t ch = 0;
  Str lang;
  std::optional<Str> region;
  std::uint16_t id = 0;
  bool extended = false;
  MathLimits limits = MathLimits::Never;
  MathSize msize = MathSize::Text;
  MathClass cls = MathClass::Normal;
};
struct VariantPart {
  Frame frame;
  Span span = Span::detached();
  double italics = 0, accent = 0, size = 0;
  char32_t ch = 0;
  bool extended = false;
  MathLimits limits = MathLimits::Never;
  std::optional<bool> mid_stretched;  // pending (false), done (true)
  MathSize msize = MathSize::Text;
  MathClass cls = MathClass::Normal;
};
struct FramePart {
  Frame frame;
  double size = 0, base_ascent = 0, italics = 0, accent = 0;
  bool spaced = false, text_like = false, ignorant = false;
  MathLimits limits = MathLimits::Never;
  MathSize msize = MathSize::Text;
  MathClass cls = MathClass::Normal;
};
struct SpacingPart {
  double width = 0;
  bool weak = false;
};
struct SpacePart {
  double width = 0;
};
struct LinebreakPart {};
struct AlignPointPart {};
struct TagPart {
  Tag tag;
};

// Kinds in order: glyph, variant, frame, spacing, space, linebreak, align point, tag.
using MathPart = std::variant<GlyphPart, VariantPart, FramePart, SpacingPart, SpacePart, LinebreakPart, AlignPointPart,
                              TagPart>;
using MathRun = std::vector<MathPart>;

MathClass part_class(const MathPart& p);
double part_width(const MathPart& p);
double part_ascent(const MathPart& p);
double part_descent(const MathPart& p);
double part_height(const MathPart& p);
double part_italics(const MathPart& p);
double part_accent(const MathPart& p);
bool part_text_like(const MathPart& p);
std::optional<MathSize> part_math_size(const MathPart& p);
std::optional<double> part_font_size(const MathPart& p);
std::optional<MathLimits> part_limits(const MathPart& p);
bool part_is_content(const MathPart& p);  // glyph, variant or frame
bool part_spaced(const MathPart& p);
bool part_ignorant(const MathPart& p);
void part_set_class(MathPart& p, MathClass c);
void part_set_limits(MathPart& p, MathLimits l);
MathLimits limits_of_class(MathClass c);

// Lengths of frames as numbers.
inline double fw(const Frame& f) { return f.size.x.v; }
inline double fh(const Frame& f) { return f.size.y.v; }
inline double fascent(const Frame& f) { return frame_baseline(f).v; }
inline double fdescent(const Frame& f) { return frame_descent(f).v; }
inline Scalar S(double v) { return Scalar(v); }
inline AbsPoint P(double x, double y) { return AbsPoint{Scalar(x), Scalar(y)}; }
Frame soft_frame(double w, double h, std::optional<double> baseline = std::nullopt);
// The set parts of a stroke over a base.
FixedStroke stroke_filled(const Stroke& s, FixedStroke base, const StyleCascade& styles);
void push_line(Frame& f, double x, double y, double dx, double dy, FixedStroke stroke, Span span);

Frame math_fragment_into_frame(MathPart part);
Frame glyph_part_frame(GlyphPart glyph);
VariantPart glyph_part_to_variant(GlyphPart glyph);
FramePart frame_part_new(const StyleCascade& styles, Frame frame);

// ---- the state

struct MathLayoutState {
  explicit MathLayoutState(MathFont f) : font(std::move(f)) {}
  EngineContext* engine = nullptr;
  Locator base;          // the equation's own locator, for realization
  SplitLocator* locator = nullptr;
  MathFont font;
  std::optional<GlyphSubstTable> dtls, flac, ssty;
  std::vector<GlyphSubstTable> features;  // the text's OpenType features, applied in order
  double space_width = 5.0 / 18.0;  // em
  Size region;
  std::vector<MathPart> parts;
  // Style lists and chains made during the equation, kept until it is done.
  std::deque<Styles> lists;
  std::deque<StyleCascade> chains;

  // The chain with the properties in front.
  const StyleCascade& with(const StyleCascade& chain, std::initializer_list<StyleProperty> props);
};

// Design units scaled at the chain's text size.
double math_constant(const MathLayoutState& st, int index, const StyleCascade& styles);
double text_size_of(const StyleCascade& styles);
Length text_size_as_length(const StyleCascade& styles);
Paint text_fill_of(const StyleCascade& styles);
MathSize smaller_size(MathSize s);  // display → text → script → script-script

Result<MathRun> layout_into_math_fragments(MathLayoutState& st, const Content& content, const StyleCascade& styles);
Result<std::vector<MathPart>> layout_into_math_part_list(MathLayoutState& st, const Content& content,
                                                         const StyleCascade& styles);
Result<void> layout_math_element(MathLayoutState& st, const Content& content, const StyleCascade& styles);
Result<Frame> layout_math_embedded(MathLayoutState& st, const Content& content, const StyleCascade& styles);
// Lays content out into one part, then a frame.
Result<MathPart> layout_math_part(MathLayoutState& st, const Content& content, const StyleCascade& styles);
Result<Frame> layout_math_frame(MathLayoutState& st, const Content& content, const StyleCascade& styles);

// ---- glyphs

std::uint16_t glyph_of_char(const MathLayoutState& st, char32_t c);
GlyphPart glyph_part_new(const MathLayoutState& st, const StyleCascade& styles, char32_t c, std::uint16_t id,
                         Span span);
void glyph_part_update_metrics(GlyphPart& g, const MathLayoutState& st, std::uint16_t id);
// 0 top, 1 centre, 2 bottom.
void variant_part_align_on_axis(VariantPart& v, const MathLayoutState& st, int align);
void glyph_part_script_form(GlyphPart& g, const MathLayoutState& st);
void glyph_part_script_script_form(GlyphPart& g, const MathLayoutState& st);
void glyph_part_dotless_form(GlyphPart& g, const MathLayoutState& st);
void glyph_part_flattened_form(GlyphPart& g, const MathLayoutState& st);
double glyph_part_corner_kern(const MathPart& part, const MathLayoutState& st, int corner, double height);

enum class StretchAxis : std::uint8_t { Horizontal, Vertical, Auto };
VariantPart stretch_math_glyph(MathLayoutState& st, GlyphPart glyph, double target, double short_fall, bool vertical);
void assemble_math_glyph(MathLayoutState& st, const StyleCascade& styles, MathPart& part, StretchAxis axis,
                         std::optional<double> base, double ratio, double abs, double short_fall);

// ---- runs and rows

MathRun math_run_new(std::vector<MathPart> parts);
MathPart math_run_into_fragment(MathRun run, const StyleCascade& styles);
Frame math_run_frame(MathRun run, const StyleCascade& styles);
double math_run_ascent(const MathRun& run);
double math_run_descent(const MathRun& run);

enum class Alternation : std::uint8_t { None = 0, Left = 1, Right = 2 };
struct MathAlignments {
  std::vector<double> points;
  double width = 0;
};
struct MathRowStack {
  std::vector<std::pair<Frame, AbsPoint>> rows;
  Size size;
};
std::vector<MathRun> math_run_rows(const MathRun& run);
MathAlignments math_alignments(std::span<const MathRun> rows);
std::vector<double> math_row_segment_widths(const MathRun& row);
Frame math_row_frame(MathRun row, const std::vector<double>& points, Alternation alternation);
MathRowStack math_run_stack_rows(MathRun run, const StyleCascade& styles);
Frame math_run_into_frame(MathRowStack stack);
// Rows stacked with an alignment, a gap, a baseline row and an optional strut.
Frame math_stack(std::vector<MathRun> rows, AxisAlignment align, double gap, std::size_t baseline_row,
                 Alternation alternation, std::optional<std::pair<double, double>> strut);

// ---- layouters (each appends to the state's parts)

using MathLayouter = Result<void> (*)(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_symbol(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_text(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_class(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_accent(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_attach(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_primes(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_scripts(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_limits(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_cancel(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_fraction(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_binom(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_lr(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_mid(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_vec(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_mat(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_cases(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_op(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_root(const Content& element, MathLayoutState& st, const StyleCascade& styles);
Result<void> layout_math_stretch(const Content& element, MathLayoutState& st, const StyleCascade& styles);
// The ten under- and over-elements, by element name.
Result<void> layout_math_underover(const Content& element, MathLayoutState& st, const StyleCascade& styles);

// A symbol element of one character.
Content symbol_content(char32_t c);
// Math alphanumerics.
char32_t math_styled_char(const StyleCascade& styles, char32_t c, bool auto_italic);
Result<FramePart> layout_math_text_inline(std::string_view text, Span span, MathLayoutState& st,
                                          const StyleCascade& styles);

// A body between delimiters stretched to it, centred on the axis (matrices, vectors, cases).
void layout_math_delimited(MathLayoutState& st, const StyleCascade& styles, Frame body, std::optional<char32_t> left,
                           std::optional<char32_t> right, Span span);

// A field of a math element through the chain.
ScriptValue math_field(const Content& element, std::string_view owner, std::string_view name, std::string_view field,
                       const StyleCascade& styles);
const ScriptValue* math_own(const Content& element, std::string_view owner, std::string_view name,
                            std::string_view field);
bool is_elem(const Content& c, std::string_view owner, std::string_view name);

}  // namespace setmark
