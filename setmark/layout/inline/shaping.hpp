// Shaped text: runs of one direction and style shaped into glyphs with HarfBuzz, font
// fallback, re-slicing at line ends, hyphen insertion and the vertical measure.
#pragma once
#include <bit>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "layout/inline/decoration_crossings.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/font.hpp"
#include "library/layout/length.hpp"
#include "library/text/font_list.hpp"
#include "library/text/lang.hpp"
#include "library/text/text_style.hpp"
#include "utils/siphash.hpp"

struct hb_shape_plan_t;

namespace setmark {

enum class CjkPunctConvention : std::uint8_t { Gb, Cns, Jis };

struct ShapedRunGlyph {
  // `kept` is the font as `hb_kept_font` keeps it: equal fonts are one address, and copies
  // of a glyph count no references.
  explicit ShapedRunGlyph(const Font& kept) : font(&kept) {}
  const Font* font;
  double advance = 0, x_offset = 0, y_offset = 0;  // em
  double stretch_left = 0, stretch_right = 0, shrink_left = 0, shrink_right = 0;
  std::size_t text_start = 0, text_end = 0;  // paragraph byte offsets of the cluster
  char32_t ch = 0;
  std::uint16_t glyph = 0;
  bool break_safe = true;
  bool justifiable = false;
  std::int16_t script = 0;  // ICU script code of `ch`
};

// The glyphs of a list that stretch, shrink or take justification (all others give none of
// it): their positions in the list's store, which holds the list's glyphs from `first` on.
struct MarkedGlyphs {
  std::span<const std::uint32_t> positions;
  std::size_t first = 0;
};

// Whether a glyph stretches, shrinks or takes justification: a zero of either sign has no
// bit set but the sign.
inline bool marks_glyph(const ShapedRunGlyph& g) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(g.stretch_left) | std::bit_cast<std::uint64_t>(g.stretch_right) |
                             std::bit_cast<std::uint64_t>(g.shrink_left) | std::bit_cast<std::uint64_t>(g.shrink_right);
  return (bits << 1) != 0 || g.justifiable;
}

// Glyphs in visual order, shared between a prepared run and the slices lines take of it;
// written only through `mut`, which copies a shared or sliced list first.
class GlyphList {
 public:
  GlyphList() = default;
  explicit GlyphList(std::vector<ShapedRunGlyph> glyphs);
  std::span<const ShapedRunGlyph> view() const {
    if (!store_) return {};
    return std::span<const ShapedRunGlyph>(store_->glyphs.data() + lo_, hi_ - lo_);
  }
  std::size_t size() const { return hi_ - lo_; }
  bool empty() const { return hi_ == lo_; }
  GlyphList slice(std::size_t lo, std::size_t hi) const;
  bool borrowed() const {
    return store_ && (store_.use_count() > 1 || lo_ != 0 || hi_ != store_->glyphs.size());
  }
  std::vector<ShapedRunGlyph>& mut();
  // Adds a glyph before the first or after the last, copying a shared or sliced list first.
  void add(ShapedRunGlyph glyph, bool front);
  // The marked glyphs from list position `from` on; nothing once the glyphs were written.
  std::optional<MarkedGlyphs> marked(std::size_t from) const;

 private:
  struct Store {
    std::vector<ShapedRunGlyph> glyphs;
    std::vector<std::uint32_t> marked;  // valid while `marks`
    bool marks = false;
  };
  std::shared_ptr<Store> store_;
  std::size_t lo_ = 0, hi_ = 0;
};

// What shaping reads of a text's styles: read once for a run and kept with it, so that the
// cuts shaped again at line ends read none of it again.
struct ShapingStyle {
  AbsLength size;
  FaceVariant variant;
  bool fallback = true;
  std::optional<std::string> script;
  std::vector<ShapingFeature> features;
  FontList families;
  // The position of the first built-in colour-emoji family in `families` (none without fallback).
  std::size_t emoji_from = SIZE_MAX;
  double tracking = 0, spacing_abs = 0, spacing_ratio = 0;  // em, em and a ratio
};
std::shared_ptr<const ShapingStyle> shaping_style(const StyleCascade& styles);

// How a text shaped word by word was shaped: the plan's key and script. Only for a font whose
// space stands apart, where shaping a text is shaping its words alone.
struct ShapedByWord {
  u128 plan = 0;
  std::uint32_t script = 0;
};

struct ShapedRun {
  GlyphList glyphs;
  std::string_view text;  // a slice of the paragraph text
  StyleCascade styles;
  std::size_t start = 0;
  AbsLength size;
  AbsLength width;
  Lang lang;
  FaceVariant variant;
  std::optional<Region> region;
  std::uint8_t dir = 0;  // 0 left to right, 1 right to left
  // The shaping style of `styles`.
  std::shared_ptr<const ShapingStyle> shaping;
  // Set when the whole text was shaped word by word (so a cut inside a word shapes that word
  // again, not the whole cut).
  std::optional<ShapedByWord> words;

  bool forward() const { return dir == 0 || dir == 2; }
};

// Shapes `text` (at paragraph offset `start`) with the styles' families, fallback and
// placeholder glyphs, then applies tracking, word spacing and CJK punctuation widths;
// `style`, when given, is the `shaping_style` of `styles`.
ShapedRun shape_text(EngineContext& engine, std::size_t start, std::string_view text, const StyleCascade& styles,
                     std::uint8_t dir, const Lang& lang, std::optional<Region> region,
                     std::shared_ptr<const ShapingStyle> style = nullptr);
// Whether left-to-right text is shaped word by word, each word (with the spaces after it)
// kept across paragraphs and compiles, where HarfBuzz says the words meet as the whole text
// would shape (on by default; tests turn it off to compare with the whole text shaped at once).
bool& shaping_by_word();
// Whether a run shaped word by word and cut inside a word at a line's end or start shapes only
// the words cut again, with the rest of its glyphs kept (on by default; tests turn it off to
// compare with the whole cut shaped again).
bool& reshaping_end_words();
// How many texts were shaped word by word since the process began.
std::size_t texts_shaped_by_word();
// How many texts were set in a font's empty box (glyph 0), no font having their characters,
// since the process began, white space aside: none, and no frame laid out holds such a glyph
// but for white space.
std::size_t tofu_texts_shaped();

bool is_cjk_closing_punct(char32_t c, double advance, double stretch_right, CjkPunctConvention conv);
bool is_cjk_opening_punct(char32_t c, double advance, double stretch_left = 0);
bool glyph_is_cjk_opening(const ShapedRunGlyph& g);
bool is_cjk_middle_punct(char32_t c, CjkPunctConvention conv);
bool is_cjk_script(const ShapedRunGlyph& g);
bool is_cj_char(char32_t c);
CjkPunctConvention cjk_convention(const Lang& lang, std::optional<Region> region);

// The glyph index at which the run can be cut at paragraph offset p, if the cut is safe.
std::optional<std::size_t> shaped_run_safe_break_index(const ShapedRun& run, std::size_t p);
// The advance sums (em) of the glyph slices summed last, each slice kept so that its glyphs
// stay as they were: a longer slice from the same first glyph goes on from its sum, with the
// same result to the last bit. For the candidate lines of one start, which grow at their end.
class AdvanceSums {
 public:
  double sum(const GlyphList& slice);

 private:
  struct Entry {
    GlyphList slice;
    double sum = 0;
  };
  static constexpr std::size_t kEntries = 4;
  Entry entries_[kEntries];
  std::size_t next_ = 0;
};
// The words cut at the ends of runs and shaped again for the lines of one paragraph, by
// their paragraph offsets: the lines cut inside the same word share it. Lives no longer than
// the paragraph's layout (the fonts shaping asks for are asked once in it).
class CutWords {
 public:
  const ShapedRun* find(std::size_t start, std::size_t end) const;
  const ShapedRun& keep(std::size_t start, std::size_t end, ShapedRun run);

 private:
  struct Entry {
    std::size_t start = 0, end = 0;
    ShapedRun run;
  };
  // A deque: a run handed out stays where it is while others are kept.
  std::deque<Entry> entries_;
};
// The run over [a, b): a slice when both cuts are safe, else shaped again; `sums`, when
// given, holds the widths of earlier slices, `words` the words cut and shaped again.
ShapedRun shaped_run_reshape(const ShapedRun& run, EngineContext& engine, std::size_t a, std::size_t b,
                             AdvanceSums* sums = nullptr, CutWords* words = nullptr);
// A hyphen glyph: its font (as `hb_kept_font` keeps it), glyph and advance in em.
struct HyphenGlyph {
  const Font* font = nullptr;
  std::uint16_t glyph = 0;
  double advance = 0;
};
// The hyphens found for the runs of one paragraph, by the run's style chain (its identity),
// variant, size and fallback flag, so that the lines breaking at a hyphen look its font up
// once. Lives no longer than the style chains of the runs it was asked for.
class HyphenGlyphs {
 public:
  // The hyphen kept for such a run (an empty one when none of its fonts has one), or null.
  const std::optional<HyphenGlyph>* find(const ShapedRun& run, bool fallback) const;
  void keep(const ShapedRun& run, bool fallback, std::optional<HyphenGlyph> hyphen);

 private:
  struct Entry {
    StyleCascade styles;
    FaceVariant variant;
    double size = 0;
    bool fallback = true;
    std::optional<HyphenGlyph> hyphen;
  };
  std::vector<Entry> entries_;
};
// Appends or prepends a "-" from the first of the run's families (or a fallback face) that
// has one; `known` keeps the hyphen found for runs of the same style.
void shaped_run_push_hyphen(ShapedRun& run, EngineContext& engine, bool fallback, HyphenGlyphs* known = nullptr);
void shaped_run_prepend_hyphen(ShapedRun& run, EngineContext& engine, bool fallback, HyphenGlyphs* known = nullptr);
// Top and bottom of the run from the text's edge settings.
std::pair<AbsLength, AbsLength> shaped_run_measure(const ShapedRun& run, EngineContext& engine);
// The same with the run's `top-edge` and `bottom-edge` settings already read.
std::pair<AbsLength, AbsLength> shaped_run_measure(const ShapedRun& run, EngineContext& engine,
                                                   const ScriptValue& top_edge, const ScriptValue& bottom_edge);

// A face of the catalogue loaded through the engine's host (the one drawn for `size_pt`
// where the family has several optical sizes), or nothing.
std::optional<Font> engine_font_for_family(EngineContext& engine, std::string_view family_key,
                                           const FaceVariant& variant, std::optional<double> size_pt = std::nullopt);
// A glyph's bounding box in font units (y up), nothing when it has no outline.
struct GlyphBox {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};
std::optional<GlyphBox> font_glyph_box(const Font& font, std::uint32_t glyph);
// The glyph's outline at `size`, moved right by dx, in frame coordinates (y down, the
// baseline at 0); empty when it has none.
std::vector<OutlineSegment> font_glyph_outline(const Font& font, std::uint32_t glyph, double size, double dx);
// The distances above and below the baseline that the text's top- and bottom-edge settings
// give for the font at `size`: a metric, a length, or with "bounds" the box of `glyph` (0
// without a glyph or a box).
std::pair<double, double> font_edge_extent(const Font& font, const ScriptValue& top_edge, const ScriptValue& bottom_edge,
                                           double size, std::optional<std::uint32_t> glyph);

// A HarfBuzz shaping plan: depends on the font, direction, script, language and features,
// never on the text.
using ShapePlan = std::shared_ptr<hb_shape_plan_t>;
// The plan for these inputs from a process-wide memo cache (made on a miss). `dir` is 0
// left to right or 1 right to left; `script` an ISO 15924 tag, first letter in the most
// significant byte; `language` a BCP 47 tag.
ShapePlan shape_memoized(const Font& font, std::uint8_t dir, std::uint32_t script,
                         std::optional<std::string_view> language, std::span<const ShapingFeature> features);
// The plan cache's key: font identity, direction word, script tag bytes, language
// (presence, text), then the features (count; each tag, value, start, end).
u128 shape_plan_key(const Font& font, std::uint8_t dir, std::uint32_t script, std::optional<std::string_view> language,
                    std::span<const ShapingFeature> features);

// A glyph's horizontal advance in em, or nothing when the font has none.
std::optional<double> font_glyph_advance(const Font& font, std::uint32_t glyph);

}  // namespace setmark
