// Writers of the book's markup source "main.smk" and their shared helpers.
#pragma once
#include <array>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/book_data.h"

namespace proselane::pdf {

// ---- style values --------------------------------------------------------------------

// The font list of headings and titles whose style names none.
inline constexpr std::string_view kGaramond = "(\"Garamond\", \"Georgia\", \"serif\")";

// The style stored under exactly `name`, or the shared all-absent style.
const ResolvedStyle& style_by_name(const StyleMap& styles, std::string_view name);
ResolvedStyle resolved_style_empty();

// A font-family value ("serif", "Georgia", "'EB Garamond', serif") as a markup font list; a
// family of the font catalogue as its fallback chain.
std::string font_family_stack(std::string_view value);
// The font catalogue's fallback chain of a family (exact id); nothing for any other value.
std::optional<std::string_view> font_chain(std::string_view value);
// A font-weight value as a markup weight: "\"bold\"" for "700" or "bold", else the value quoted.
std::string font_weight_markup(std::string_view value);
// A style value as sent, else the fallback.
std::string value_or(const OptText& v, std::string_view fallback);
// The markup weight of a style value, else the fallback.
std::string weight_or(const OptText& v, std::string_view fallback);

// The families of a markup font list as written ("(\"A\", \"B\")" or "\"A\""), in order.
std::vector<std::string> font_stack_names(std::string_view stack);
// "serif", "sans-serif" and "monospace", in any case.
bool is_generic_family(std::string_view family);

// A font list the markup sets: the place of the book it sets ("the body text"), the families
// the book's style names in it (none for the generator's own choice or a generic family), and
// the families as written, after the generator's stand-ins for a generic family.
struct FontUse {
  std::string place;
  std::vector<std::string> named;
  std::vector<std::string> written;
  bool operator==(const FontUse&) const = default;
};

// The fonts the markup sets and the warnings of the markup's writers.
class StyleValues {
 public:
  // The font list of a style value, else the fallback; noted as a font use of `place`.
  std::string family(const OptText& v, std::string_view fallback, std::string_view place);
  // Notes that `place` is set in the font list `written`, made of the style value `v`.
  void font_use(std::string_view place, const OptText& v, std::string_view written);
  const std::vector<FontUse>& font_uses() const { return font_uses_; }
  // A font use noted once, however often it is set.
  void add_font_use(FontUse use);
  const std::vector<std::string>& warnings() const { return warnings_; }
  // A value read in several places is reported once.
  void warn(std::string w) {
    for (const auto& x : warnings_)
      if (x == w) return;
    warnings_.push_back(std::move(w));
  }

 private:
  std::vector<std::string> warnings_;
  std::vector<FontUse> font_uses_;
};

// The label of the metadata that marks a replacement text for the PDF's text layer.
inline constexpr std::string_view kReplacementLabel = "replacement-text";

// ---- numbers -------------------------------------------------------------------------

// Fixed-point with `decimals` digits, ties to even.
std::string fixed(double v, int decimals);
// Shortest text that reads back as the same number, no fraction when whole, no exponent.
std::string shortest(double v);
// A decimal number as the engine's number reader takes it (sign, fraction, exponent).
std::optional<double> parse_decimal(std::string_view text);

// ---- text ----------------------------------------------------------------------------

// Plain text made safe for markup content, wherever it is placed: every character markup
// could read as syntax gets a backslash (";", "(" and "." only where they could go on from
// a call before them), and a line break is a space. Quotes stay, for the smart quotes.
std::string escape_markup_text(std::string_view text);
// The same for one character appended to markup; what the markup ends with decides.
void append_escaped_char(std::string& out, char32_t c);
// Text for inside a markup string literal: backslashes and double quotes get a backslash.
std::string escape_string_literal(std::string_view text);

std::string render_blockquote_markup(std::string_view html);

// How the opening paragraph of a text and of each scene after a break is written. The
// preamble defines the functions these calls need (`opening-para`, `scene-opening-para`,
// `lead-in`).
struct OpeningPlan {
  enum class Initial { none, drop_cap, raised };
  bool on = false;
  // The chapter opening takes its first letter (with any opening punctuation) apart.
  Initial initial = Initial::none;
  // How many paragraphs after a drop cap's own go with it, so that its lines hold them when
  // its paragraph is short.
  std::uint32_t beside_paragraphs = 0;
  // The opening words are wrapped in `lead-in`: "firstWord", "firstNWords", else the first phrase.
  std::optional<std::string> lead_in_scope;
  std::uint32_t word_count = 3;
  // Scene-header lines (title, location, date, timeline) set in "capitalize": their own
  // transform, else the header's.
  std::array<bool, 4> header_capitalize{};
};

// Where the lead-in of a paragraph's displayed text ends, in characters (0: no lead-in). A
// scope other than "firstWord" and "firstNWords" is the first phrase; a word count of 0 is 3.
std::size_t lead_in_length(std::u32string_view text, std::string_view scope, std::uint32_t word_count);
// The initial of an opening paragraph: opening punctuation with the first letter, after any
// leading white space. `skip` is the number of characters it takes from the text.
struct Initial {
  std::u32string text;
  std::size_t skip = 0;
};
Initial paragraph_initial(std::u32string_view text);

std::string convert_rich_text(std::string_view html, const OpeningPlan& plan);
// With `opening`, the opening paragraphs are wrapped without initial or lead-in.
std::string convert_rich_text(std::string_view html, bool opening);
std::optional<std::string> parse_tag_attributes(std::string_view tag, std::string_view name);
// Link destinations that imported content may keep: http, https and mailto.
bool is_allowed_link(std::string_view href);

std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);
// The text in the case a text-transform value names ("uppercase", "lowercase", "capitalize"),
// else as it is.
std::string case_transform(std::string_view text, const OptText& transform);
// "capitalize": a letter takes its capital at the start of a word, which is anywhere but
// after a letter, a mark or a digit, or after an apostrophe that follows one ("dog's" and
// "élan" take one capital each, "'tis" one), as a style sheet's capitalize gives it. The
// capital is the letter's simple upper-case mapping, as the markup's `upper` of one letter.
class WordStarts {
 public:
  // Whether `c` starts a word after the characters given before it.
  bool next(char32_t c);

 private:
  std::optional<char32_t> prev_, before_;
};
char32_t capital_of(char32_t c);
std::string capitalize_words(std::string_view s);

// UTF-8 walking: a bad byte reads as U+FFFD and moves one byte on.
char32_t next_char(std::string_view s, std::size_t& i);
void append_utf8(std::string& out, char32_t c);
bool is_white_space(char32_t c);
std::string_view trim_white(std::string_view s);

// ---- ornaments -----------------------------------------------------------------------

std::optional<std::string> render_ornament_markup(const OptText& id, std::optional<double> size,
                                                  const OrnamentLibrary& library);
std::string star_shape_markup(double s, bool filled);
std::string heart_shape_markup(double s, bool outline);
std::string floral_heart_shape_markup(double s, bool mirrored);
std::string crescent_shape_markup(double s, bool first_quarter);
std::string asterism_shape_markup(double s);

// ---- document ------------------------------------------------------------------------

struct BookMarkup {
  std::string text;
  std::vector<std::string> warnings;
  std::vector<FontUse> font_uses;
};

// The whole "main.smk" of the book.
BookMarkup build_book_markup(const BookData& book);
std::string resolve_content_ornaments(std::string markup, const OrnamentLibrary& library);

std::string expand_running_template(std::string_view t, std::string_view title, std::string_view author,
                                    StyleValues& sv);
// Nothing on pages marked blank or opening; with `folio_on_openings` an opening keeps the
// page number of its template.
std::string render_running_header(const ResolvedRunningContent& rc, const ResolvedTypography& ty,
                                  std::string_view title, std::string_view author, StyleValues& sv,
                                  bool folio_on_openings = false);
// The `lead-in` definition for a transform type; nothing when there is none.
void render_opening_transform(std::string& out, std::string_view type);
std::string section_page_kind(std::string_view section_type, bool front_matter);
void render_matter_section(std::string& out, const SectionData& section, const ResolvedStyle& style,
                           std::string_view title, const OptText& author, bool facing_pages,
                           const OrnamentLibrary& library, StyleValues& sv);
void render_chapter_markup(std::string& out, const ChapterData& chapter, const StyleMap& styles,
                           const OpeningPlan& opening, StyleValues& sv);

}  // namespace proselane::pdf
