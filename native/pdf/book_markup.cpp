// build_book_markup: document settings, page geometry, body rules and the preamble.
#include <fmt/format.h>

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "pdf/markup.h"
#include "utils/siphash.hpp"

namespace proselane::pdf {
namespace {

// Turns one book record into the markup text that is compiled to the PDF. `build_book_markup`
// appends to a single string: settings, helper functions, the page and body rules, the preamble's
// definitions, then the pages, because names have to be defined above the markup that uses them.
// The preamble step returns an `OpeningPlan` that the chapters are then written by, and one
// `StyleValues` runs through all steps to gather warnings and font uses. Chapter texts are kept in
// a process-wide store between books, and `finish` must come after the last chapter. Ornament
// markers are replaced at the very end, over the whole text.
struct Geometry {
  std::string_view size, margin;
  // Points between the left and right margins. It repeats what `size` and `margin` say, so a
  // change to either needs a new number here: the drop cap computes the column beside it from this
  // value.
  double text_width;
};

// The two entries of a trim differ in binding and margins but share one text width: for "5x8" the
// facing margins 0.875in + 0.625in and the single ones 2 × 0.75in both take 1.5in, and 360pt -
// 108pt leaves 252pt.
Geometry page_geometry(std::string_view trim, bool facing) {
  if (trim == "5x8")
    return facing ? Geometry{"width: 5in, height: 8in, binding: left",
                             "inside: 0.875in, outside: 0.625in, top: 0.75in, bottom: 0.75in", 252.0}
                  : Geometry{"width: 5in, height: 8in", "x: 0.75in, y: 0.75in", 252.0};
  // 432pt of paper less 2in of margins, 144pt, gives 288pt in both forms.
  if (trim == "6x9")
    return facing ? Geometry{"width: 6in, height: 9in, binding: left",
                             "inside: 1.125in, outside: 0.875in, top: 1in, bottom: 1in", 288.0}
                  : Geometry{"width: 6in, height: 9in", "x: 1in, y: 1in", 288.0};
  // A5 is 148 mm wide: 311.53 pt between its margins.
  if (trim == "a5")
    return facing ? Geometry{"paper: \"a5\", binding: left",
                             "inside: 0.875in, outside: 0.625in, top: 0.75in, bottom: 0.75in", 311.53}
                  : Geometry{"paper: \"a5\"", "x: 0.75in, y: 0.75in", 311.53};
  // 612pt of paper less 2.5in of margins, 180pt, gives 432pt in both forms.
  if (trim == "us-letter")
    return facing ? Geometry{"paper: \"us-letter\", binding: left", "inside: 1.5in, outside: 1in, top: 1in, bottom: 1in",
                             432.0}
                  : Geometry{"paper: \"us-letter\"", "x: 1.25in, y: 1in", 432.0};
  // Any trim text not matched above ends here, so an unknown size is printed as 5.5 × 8.5 inches
  // instead of failing. 396pt less 1.7in of margins, 122.4pt, gives 273.6pt.
  return facing ? Geometry{"width: 5.5in, height: 8.5in, binding: left",
                           "inside: 1in, outside: 0.7in, top: 0.85in, bottom: 0.85in", 273.6}
                : Geometry{"width: 5.5in, height: 8.5in", "x: 0.85in, y: 0.85in", 273.6};
}

// Turns a line height into the space between lines. A plain number is a multiple of the font size
// and is converted: 1.5 gives 1.5 × 0.75 - 0.25 = 0.875em, the same as the default, and 1.2 gives
// 0.65em.
std::string body_leading(const OptText& line_height) {
  if (!line_height) return "0.875em";
  const std::string& v = *line_height;
  // A text that ends in a unit is taken as the leading itself and written unchanged, without the
  // conversion below.
  if (v.size() >= 2 && (v.ends_with("em") || v.ends_with("pt") || v.ends_with("in"))) return v;
  auto x = parse_decimal(v);
  if (!x) return "0.875em";
  double l = *x * 0.75 - 0.25;
  // Line heights of a third or less would give a negative leading; they are held at 0. Written as
  // a negation, the test catches NaN as well.
  if (!(l > 0)) l = 0;
  return fixed(l, 2) + "em";
}

// A scale given as a number or as a text holding one.
double read_scale(const std::optional<Json>& v, double fallback) {
  // Falls back in three cases: no value, a JSON value that is neither number nor text, and a text
  // that does not parse as a number.
  if (!v) return fallback;
  if (v->is_number()) return v->get<double>();
  if (v->is_string())
    if (auto d = parse_decimal(v->get<std::string>())) return *d;
  return fallback;
}

// A heading's body in its transform's case; "capitalize" reads the body as its text (a
// title is plain text).
std::string body_transform(const OptText& transform, std::string_view body) {
  // `body` is a code expression, not finished markup, and so is the result: "it.body" under
  // "uppercase" becomes "upper(it.body)", and the callers put the # before it. An absent transform
  // equals none of these words, so it reaches the last line like an unknown one and changes
  // nothing.
  if (transform == "uppercase") return fmt::format("upper({})", body);
  if (transform == "lowercase") return fmt::format("lower({})", body);
  if (transform == "capitalize") return fmt::format("capitalize-words(content-to-string({}))", body);
  return std::string(body);
}

// Content that may hold marks and lines: "capitalize" is applied to its characters where
// they are written (`OpeningPlan::header_capitalize`).
std::string content_transform(const OptText& transform, std::string_view body) {
  // Taking the capitalize branch of `body_transform` here would flatten the content to a plain
  // string and lose its marks and line breaks.
  return transform == "capitalize" ? std::string(body) : body_transform(transform, body);
}

// Adds the quotes without escaping anything, so it is meant for fixed keywords; its caller passes
// it only "italic", "normal" or "oblique".
std::string quote_word(std::string_view word) { return fmt::format("\"{}\"", word); }

// Ornament values shared by the chapter-title rule and the part pages.
struct HeadingOrnaments {
  std::string h_align, v_align, spacing_above, spacing_below, gutter_left, gutter_right;
  // Each holds drawable markup, or nothing when there is no ornament for that side. Users either
  // leave the piece out or, in a grid, put an empty cell in its place.
  std::optional<std::string> above, below, left, right;
};

HeadingOrnaments heading_ornaments(const ResolvedStyle& st, const OrnamentLibrary& lib, StyleValues& sv,
                                   std::string_view target) {
  const auto& o = st.ornamentation;
  HeadingOrnaments h;
  h.h_align = value_or(o.ornamentHorizontalAlignment, "center");
  // Only "top" and "bottom" are passed on; an absent or other value becomes the middle, so no
  // unknown word reaches the grid's alignment.
  h.v_align = o.ornamentVerticalAlignment == "top" ? "top" : o.ornamentVerticalAlignment == "bottom" ? "bottom" : "horizon";
  h.spacing_above = value_or(o.ornamentSpacingAbove, "8pt");
  h.spacing_below = value_or(o.ornamentSpacingBelow, "8pt");
  h.gutter_left = value_or(o.ornamentSpacingLeft, "0.75em");
  h.gutter_right = value_or(o.ornamentSpacingRight, "0.75em");
  // A side's own size wins over the common `ornamentSize`. When neither is set the size goes on as
  // absent, and `render_ornament_markup` is left to settle it.
  auto draw = [&](const OptText& id, std::optional<double> own) {
    return render_ornament_markup(id, own ? own : o.ornamentSize, lib);
  };
  h.above = draw(o.ornamentAbove, o.ornamentSizeAbove);
  h.below = draw(o.ornamentBelow, o.ornamentSizeBelow);
  h.left = draw(o.ornamentLeft, o.ornamentSizeLeft);
  h.right = draw(o.ornamentRight, o.ornamentSizeRight);
  return h;
}

// Three outlined diamonds, each 0.65em wide with 1em between them, 3.95em in all. It is a code
// block in braces, so it has to be written after a #. Scene breaks use it when their style gives
// no ornament that can be drawn.
constexpr std::string_view kDiamonds =
    "{ let sz = 0.65em; let half = 0.325em; box(width: sz, height: sz)[#polygon(stroke: 0.5pt + black, (half, 0em), "
    "(sz, half), (half, sz), (0em, half))] ; h(1em) ; box(width: sz, height: sz)[#polygon(stroke: 0.5pt + black, "
    "(half, 0em), (sz, half), (half, sz), (0em, half))] ; h(1em) ; box(width: sz, height: sz)[#polygon(stroke: "
    "0.5pt + black, (half, 0em), (sz, half), (half, sz), (0em, half))] }";

// The drop cap: the initial (with its opening punctuation) spans `lines` lines; as many
// words as fit are set beside it, those of the paragraphs after a short first one too (`after`),
// the last line beside it justified, and the others below at the full width. Every word is set
// once.
void write_drop_cap(std::string& out, const ResolvedOpeningScene& os, std::string_view leading, double text_width,
                    StyleValues& sv) {
  // Everything from here on writes the inside of `opening-para`, whose header was written by
  // `render_preamble_definitions`. The names `initial`, `words`, `after`, `small` and `around` in
  // the text are that header's parameters and first binding, so both places must change together.
  std::string lines = std::to_string(os.dropCapLines.value_or(3));
  std::string font_arg = os.dropCapFont ? ", font: " + font_family_stack(*os.dropCapFont) : "";
  std::string gutter = value_or(os.dropCapSpacing, "0.1em");
  std::string tw = fixed(text_width, 1);
  out += "  let rest = words.join()\n";
  // A paragraph without an initial has nothing to enlarge and no height to measure, so its words
  // are set as they are.
  out += "  if initial == \"\" { rest } else {\n";
  out += "    context {\n";
  out += "      // Measure body-text metrics at current font size\n";
  out += "      let body-ascent = measure(text(top-edge: \"cap-height\", bottom-edge: \"baseline\")[M]).height\n";
  out += "\n";
  out += "      // Measure actual baseline-to-baseline distance (line pitch)\n";
  // The pitch is taken as the difference of two measured heights, so it follows the real font and
  // leading. The leading must be the one the body text uses, or the cap's foot would miss the
  // baseline of its last line.
  out += fmt::format("      let two-lines = measure(par(leading: {})[M\\ M])\n", leading);
  out += fmt::format("      let one-line = measure(par(leading: {})[M])\n", leading);
  out += "      let line-pitch = two-lines.height - one-line.height\n";
  out += "\n";
  out += "      // Target height: cap spans from line 1 cap-height to line N baseline\n";
  // With 3 lines, a pitch of 14pt and capitals 7pt high, the target is 2 × 14 + 7 = 35pt.
  out += fmt::format("      let target-h = ({} - 1) * line-pitch + body-ascent\n", lines);
  out += "\n";
  out += "      // Compute cap font size: probe at 100pt, then scale proportionally\n";
  out += "      let probe-size = 100pt\n";
  out += "      // A capital reaches the first line's cap height; a small letter, which stops short of it,\n";
  out += "      // its own top.\n";
  out += "      let edge = if small { \"bounds\" } else { \"cap-height\" }\n";
  out += fmt::format(
      "      let probe = measure(text(size: probe-size, weight: \"bold\"{}, top-edge: edge, bottom-edge: "
      "\"baseline\")[#initial])\n",
      font_arg);
  // Glyph height grows in proportion to font size, so one probe is enough: if the initial is 70pt
  // high at 100pt, a target of 35pt needs a size of 50pt. Probe and cap must use the same font,
  // weight and edges for this to hold.
  out += "      let cap-size = target-h.pt() / probe.height.pt() * probe-size\n";
  out += "\n";
  out += fmt::format(
      "      let cap = text(size: cap-size, weight: \"bold\"{}, top-edge: edge, bottom-edge: \"baseline\")[#initial]\n",
      font_arg);
  out += "      let cap-w = measure(cap).width\n";
  out += "      // A clear gap to the text beside: the spacing, and never less than a word space.\n";
  // The spacing may be given in em, which cannot be compared with a measured length; measuring an
  // empty box of that width turns it into one. A third of the width of an M is the lower limit.
  out += fmt::format("      let gutter-w = calc.max(measure(box(width: {})).width, measure([M]).width / 3)\n", gutter);
  out += "\n";
  out += "      // A cap that reaches below its baseline (J, Q) takes more lines beside it, so the text\n";
  out += "      // below keeps the same clear gap as the text beside.\n";
  out += fmt::format(
      "      let cap-descent = calc.max(0pt, measure(text(size: cap-size, weight: \"bold\"{}, top-edge: \"baseline\", "
      "bottom-edge: \"bounds\")[#initial]).height)\n",
      font_arg);
  // `line-pitch - body-ascent` is the free space between a baseline and the tops of the next line.
  // With a pitch of 14pt, capitals of 7pt and a gutter of 3pt, a descent of 10pt gives (13 - 7) /
  // 14, rounded up to 1 extra line; no descent gives a negative number, rounded up to 0.
  out += "      let extra = calc.max(0, calc.ceil((cap-descent + gutter-w - (line-pitch - body-ascent)) / line-pitch))\n";
  out += "      // Its tail reaches out to the right as far as it reaches down.\n";
  // Widened only after `extra` was worked out, which needs the plain gutter: with the wider one
  // the descent would be counted twice there. The column width below has to use the widened value.
  out += "      let gutter-w = calc.max(gutter-w, cap-descent)\n";
  out += "      let beside-h = target-h + extra * line-pitch\n";
  out += "\n";
  out += "      // Column width for text beside the cap\n";
  out += fmt::format("      let col-w = {}pt - cap-w - gutter-w\n", tw);
  out += "\n";
  // A format string: doubled braces come out single, and only {leading} is filled in. `ends` holds
  // running word counts: paragraphs of 3 and 40 words give (3, 43), so a split at 30 puts the
  // first paragraph and 27 words of the second beside the cap, and the rest from word 27 on below.
  // The halving rounds its middle up; with low 0 and high 1 it tries 1, where rounding down would
  // try 0 for ever. At most 80 words are tried beside the cap.
  out += fmt::format(R"smk(      // The words beside the cap, paragraph by paragraph, set as they are measured: greedy
      // breaks, a paragraph cut short ending in a justified line. The paragraphs after the
      // cap's own are indented and spaced as the text around them.
      let paras = (words, ..after.pos())
      let ends = paras.fold((), (acc, p) => acc + (acc.at(-1, default: 0) + p.len(),))
      let total = ends.at(-1)
      let start-of(i) = if i == 0 {{ 0 }} else {{ ends.at(i - 1) }}
      // Paragraphs of the words by set rules: a block among them (a drawn ornament) is set
      // apart as in the text around, where a paragraph of its own would leave it out.
      let later(body) = {{
        set par(first-line-indent: (amount: around.indent, all: true), spacing: around.spacing)
        set text(tracking: around.tracking)
        body
        parbreak()
      }}
      let set-par(i, body) = {{
        set par(leading: {leading}, hanging-indent: 0pt, linebreaks: "simple", spacing: around.spacing)
        if i == 0 {{ set par(first-line-indent: 0pt); body; parbreak() }} else {{ later(body) }}
      }}
      let beside-par(n) = for (i, p) in paras.enumerate() {{
        let k = calc.min(p.len(), n - start-of(i))
        if i == 0 or k > 0 {{ set-par(i, [#p.slice(0, k).join()#if k < p.len() {{ linebreak(justify: true) }}]) }}
      }}
      let beside-height(n) = measure(box(width: col-w)[#beside-par(n)]).height
      // A line stands beside the cap when the cap's lines reach it: the space between two
      // paragraphs beside it, beyond their lines' own, takes none of them.
      let gap = measure(box(width: col-w)[#set-par(0, [M])#set-par(1, [M])]).height - two-lines.height
      let gaps(n) = ends.slice(0, -1).filter(e => e < n).len()
      // The most words that fit beside the cap. Greedy lines of more words are never fewer,
      // so the count is found by halving. A line a little taller than the body's (a face of
      // larger capitals on it) still stands beside the cap: half the space between lines is
      // room enough, as the next line needs a whole one more.
      let max-check = calc.min(total, 80)
      let fits(n) = beside-height(n) <= beside-h + gaps(n) * gap + (line-pitch - body-ascent) / 2
      let low = 0
      let high = max-check
      while low < high {{
        let mid = calc.quo(low + high + 1, 2)
        if fits(mid) {{ low = mid }} else {{ high = mid - 1 }}
      }}
      let split-idx = calc.max(low, calc.min(1, total))
      // A first word taller than the cap's lines, or the space between paragraphs beside it,
      // moves the text below down, never under it.
      let beside-h = calc.max(beside-h, beside-height(split-idx))
      // Below the cap at the full width: the rest of the paragraph cut short, unindented, and
      // the paragraphs after it.
      let far = for (i, p) in paras.enumerate() {{
        let k = split-idx - start-of(i)
        if k < p.len() {{
          if k > 0 or i == 0 {{ set par(leading: {leading}, first-line-indent: 0pt); p.slice(calc.max(k, 0)).join(); parbreak() }} else {{ later(p.join()) }}
        }}
      }}

      set par(first-line-indent: 0pt, spacing: {leading})
      grid(
        columns: (cap-w + gutter-w, 1fr),
        column-gutter: 0pt,
        box(height: target-h, baseline: body-ascent)[#place(top + left, cap)],
        block(height: beside-h)[#beside-par(split-idx)],
      )
      far
    }}
  }}
)smk",
                     fmt::arg("leading", leading));
}

// Fills the body of `opening-para(initial, body)`, so it relies on those two parameter names. With
// no settings the initial is set at 2em, followed by a gap of 0.05em.
void write_raised_initial(std::string& out, const ResolvedOpeningScene& os, StyleValues& sv) {
  std::string scale = shortest(os.raisedInitialScale.value_or(2));
  std::string spacing = value_or(os.raisedInitialSpacing, "0.05em");
  out += fmt::format("  [#text(size: {}em, weight: \"bold\")[#initial]#h({})#body]\n", scale, spacing);
}

// The plain text of a content value, every character kept: smart quotes become the curly
// quotes the text shows, spaces and line breaks a space.
constexpr std::string_view kContentToString = R"smk(#let content-to-string(content, quotes: true) = {
  let s = if type(content) == str { content }
    else if content.has("text") { content.text }
    else if content.func() == smartquote { if content.at("double", default: true) { "\u{E001}" } else { "\u{E000}" } }
    else if content.func() in ([ ].func(), linebreak, h) { " " }
    else if content.has("children") { content.children.map(c => content-to-string(c, quotes: false)).join() }
    else if content.has("body") { content-to-string(content.body, quotes: false) }
    else if content.has("child") { content-to-string(content.child, quotes: false) }
  if s == none { "" }
  else if not quotes { s }
  else if s.match(regex("[\u{E000}\u{E001}]")) == none { s.replace(regex("  +"), " ") }
  else {
    let out = ""
    let prev = " "
    for c in s.replace(regex("  +"), " ").clusters() {
      let opening = prev.match(regex("[\\s(\\[{\u{2018}\u{201C}\u{2014}\u{2013}-]")) != none
      out += if c == "\u{E000}" { if opening { "\u{2018}" } else { "\u{2019}" } }
        else if c == "\u{E001}" { if opening { "\u{201C}" } else { "\u{201D}" } }
        else { c }
      prev = c
    }
    out
  }
}
#let capitalize-words(s) = {
  let in-word(c) = c.match(regex("^[\\p{L}\\p{M}\\p{N}]")) != none
  let out = ""
  let before = " "
  let prev = " "
  for c in s.clusters() {
    let inside = in-word(prev) or (prev.match(regex("^['\u{2019}]")) != none and in-word(before))
    out += if not inside and c.match(regex("^\\p{L}")) != none { upper(c) } else { c }
    before = prev
    prev = c
  }
  out
}
)smk";

// Pages that open a chapter or a section, and pages left blank before a right-hand opening:
// no running head is set on them, and a blank page has no folio either. A turn from an odd
// page leaves the next one blank; its mark pushed to the top of an even page stands on an
// inserted blank page. The marks are metadata the running heads look up by their places, so
// that the heads are right once the places are known (a state keyed by pages would wait one
// pass more for its keys).
constexpr std::string_view kPageMarks = R"smk(
#let mark-page-of(m) = {
  let at = m.location().position()
  if m.value == "opening" { at.page }
  else if at.y == 0pt { if calc.even(at.page) { at.page } }
  else if calc.odd(at.page) { at.page + 1 }
}
// The mark of each marked page, the last one that marks it counting: found once for all the
// heads and feet of a pass, which ask their own page of it.
#let marked-pages() = {
  let pages = (:)
  for m in query(<page-mark>) {
    let at = mark-page-of(m)
    if at != none { pages.insert(str(at), if m.value == "opening" { "opening" } else { "blank" }) }
  }
  pages
}
#let page-mark() = marked-pages().at(str(here().page()), default: none)
#let mark-opening() = [#metadata("opening")<page-mark>]
#let turn-to-odd(weak: false) = {
  [#metadata("turn")<page-mark>]
  pagebreak(weak: weak, to: "odd")
}

// A running head or foot taller than its margin is set smaller until it fits there, its
// letters' full height measured: every character of it is printed, on the page.
#let fit-marginal(body) = layout(size => {
  let s = 1
  while s > 0.05 and measure(block(width: size.width, text(size: s * 1em, top-edge: "ascender",
    bottom-edge: "descender", body))).height > size.height { s = s * 0.9 }
  if s == 1 { body } else { text(size: s * 1em, body) }
})
)smk";

// Holds references to the book and to a local string of `build_book_markup`, so it may be used
// only during that call.
struct PreambleInputs {
  const StyleMap& styles;
  bool facing;
  double text_width;
  const OrnamentLibrary& lib;
  // The same leading text that the page's paragraphs get; the drop cap measures its lines with it.
  const std::string& leading;
};

// The empty paragraph after every heading: the text after it is a paragraph of its own.
constexpr std::string_view kHeadingParagraphRule = "\n#show heading: it => {\n  it\n  par(first-line-indent: 0pt)[]\n}\n";

// The level-1 heading rule of the chapter-title style `ct`: the page turn, the drop, the
// ornaments, the title and the stacked title line. In the preamble (`preamble`) the states of
// the stacked layout are defined before it; a chapter's own rule ends in the empty paragraph
// that the preamble's rule for every heading adds (which a heading it draws never reaches).
void write_chapter_heading_rule(std::string& out, const ResolvedStyle& ct, bool facing, const OrnamentLibrary& lib,
                                StyleValues& sv, bool preamble) {
  const auto& ty = ct.typography;
  // `kGaramond` is the family handed over for a style without one; the last argument names the
  // place in the book where the font is used.
  std::string font = sv.family(ty.fontFamily, kGaramond, "the chapter titles");
  std::string size = value_or(ty.fontSize, "18pt");
  std::string weight = weight_or(ty.fontWeight, "\"regular\"");
  std::string tracking = value_or(ty.letterSpacing, "0.04em");
  std::string margin_top = value_or(ct.spacing.marginTop, "144pt");
  std::string margin_bottom = value_or(ct.spacing.marginBottom, "36pt");
  std::string stacked_gap = value_or(ct.chapterHeading.stackedGap, "6pt");
  std::string scale = fixed(read_scale(ct.chapterHeading.stackedTitleScale, 1.0), 2) + "em";
  std::string body = body_transform(ty.textTransform, "it.body");
  // The stacked title is looked up by its place in the document, which works only inside a
  // `context` block; the rule below opens one for it.
  std::string stacked_title = body_transform(ty.textTransform, "ch-stacked-title.at(here())");
  // With facing pages a chapter turns to an odd page, and `turn-to-odd` leaves the mark by which a
  // blank page before it is recognised. Otherwise a plain weak break is enough.
  std::string page_break = facing ? "turn-to-odd()" : "pagebreak(weak: true)";
  HeadingOrnaments orn = heading_ornaments(ct, lib, sv, "chapter_title");

  // The spacing names belong to the ornament, not to the title: `spacing_below` is the space under
  // the ornament above the title, and `spacing_above` the space over the one below it.
  std::string above_block =
      orn.above ? fmt::format("  align({})[#{}]\n  v({})\n", orn.h_align, *orn.above, orn.spacing_below) : "";
  // Defined even when there is no ornament, because the rule always asks for `ch-below-orn`. In a
  // chapter with its own ornaments this definition also hides the book's, so a `none` there is
  // needed to keep the book's ornament out.
  std::string below_def =
      orn.below ? fmt::format("#let ch-below-orn = [#v({}) #align({})[#{}]]\n", orn.spacing_above, orn.h_align, *orn.below)
                : "#let ch-below-orn = none\n";
  std::string title_block;
  if (!orn.left && !orn.right) {
    title_block = fmt::format(
        "  block(width: 100%, breakable: false)[#align({})[\n    #text(\n      font: {},\n      size: {},\n      weight: "
        "{},\n      tracking: {},\n    )[#{}]\n  ]]",
        orn.h_align, font, size, weight, tracking, body);
  } else {
    // Equal flexible columns on both sides keep the title in the middle even when only one side
    // has an ornament; the missing one gets an empty cell, since the grid is filled by position.
    title_block = fmt::format(
        "  align({})[#grid(\n    columns: (1fr, auto, 1fr),\n    column-gutter: ({}, {}),\n    align: (right + {}, "
        "center + {}, left + {}),\n    {},\n    text(\n      font: {},\n      size: {},\n      weight: {},\n      "
        "tracking: {},\n    )[#{}],\n    {},\n  )]",
        orn.h_align, orn.gutter_left, orn.gutter_right, orn.v_align, orn.v_align, orn.v_align,
        orn.left.value_or("[]"), font, size, weight, tracking, body, orn.right.value_or("[]"));
  }
  out += below_def;
  if (preamble) {
    out += "#let ch-stacked-mode = state(\"ch-stacked\", false)\n";
    out += "#let ch-stacked-title = state(\"ch-stacked-title\", none)\n";
  }
  out += "\n#show heading.where(level: 1): it => {\n";
  out += "  // A title that wraps is neither hyphenated nor stretched.\n";
  out += "  set text(hyphenate: false)\n";
  out += "  set par(justify: false)\n";
  // The title is the running heads' from the chapter's own first page on: set before the page
  // turn, the last page of the chapter before would carry it.
  out += fmt::format("  {}\n", page_break);
  // The state starts as an empty string and is given plain text, so the running heads can treat it
  // as a string at any place in the book.
  out += "  chapter-title-state.update(content-to-string(it.body))\n";
  // Written after the page turn, since the mark counts for the page it lands on; before the turn
  // it would mark the last page of the previous chapter.
  out += "  mark-opening()\n";
  out += fmt::format("  v({})\n", margin_top);
  out += above_block + title_block + "\n";
  // The second line is printed only where the stacked mode is on and a title has been set at this
  // place in the document. Both are states, so one heading rule serves stacked and plain chapters
  // alike.
  out += "  context {\n";
  out += "    if ch-stacked-mode.at(here()) {\n";
  out += "      let title = ch-stacked-title.at(here())\n";
  out += "      if title != none {\n";
  out += fmt::format("        v({})\n", stacked_gap);
  out += fmt::format("        align({})[#text(\n", orn.h_align);
  out += fmt::format("          font: {},\n", font);
  out += fmt::format("          size: {},\n", scale);
  out += fmt::format("          weight: {},\n", weight);
  out += fmt::format("          tracking: {},\n", tracking);
  out += fmt::format("        )[#{}]]\n", stacked_title);
  out += "      }\n";
  out += "    }\n";
  out += "  }\n";
  out += "  context {\n";
  out += "    if ch-below-orn != none {\n";
  out += "      ch-below-orn\n";
  out += "    }\n";
  out += "  }\n";
  out += "  // Subtract par.spacing so the total gap (v + implicit par.spacing)\n";
  out += "  // equals exactly ch_margin_bottom, matching the Style Preview.\n";
  out += "  context {\n";
  // With a margin of 36pt and a paragraph spacing of 10pt this writes a space of 26pt. The spacing
  // in force is known only inside a `context`.
  out += fmt::format("    v({} - par.spacing)\n", margin_bottom);
  out += "  }\n";
  if (!preamble) out += "  par(first-line-indent: 0pt)[]\n";
  out += "}\n";
}

// The scene-break function of the scene-break style `sb`.
void write_scene_break(std::string& out, const ResolvedStyle& sb, const OrnamentLibrary& lib, StyleValues& sv) {
  // Empty when the style names no ornament or the library cannot give one to draw; the diamonds
  // are used then.
  auto sb_orn = render_ornament_markup(sb.ornamentation.ornament, sb.ornamentation.ornamentSize, lib);
  // The ornament sticks to the paragraph after it: it never ends a page alone.
  out += "\n#let scene-break() = {\n";
  // The space above and below lies inside the block, so it stays with the ornament when the block
  // moves to another page.
  out += "  block(sticky: true, breakable: false, width: 100%)[\n";
  out += fmt::format("    #v({})\n", value_or(sb.spacing.marginTop, "12pt"));
  out += fmt::format("    #align({})[#{}]\n",
                     value_or(sb.ornamentation.ornamentHorizontalAlignment, "center"),
                     sb_orn ? *sb_orn : std::string(kDiamonds));
  out += fmt::format("    #v({})\n", value_or(sb.spacing.marginBottom, "12pt"));
  out += "  ]\n";
  out += "}\n";
}

// Writes the functions and rules the chapters rely on and returns the plan that tells the chapter
// writer which opening functions exist and how to call them. It must run before
// `render_book_body`, which needs both.
OpeningPlan render_preamble_definitions(std::string& out, const PreambleInputs& in, StyleValues& sv) {
  // Chapter headings.
  write_chapter_heading_rule(out, style_by_name(in.styles, "chapter_title"), in.facing, in.lib, sv, true);

  // Level-2 headings.
  const ResolvedStyle& h2 = style_by_name(in.styles, "h2");
  out += "\n#show heading.where(level: 2): it => {\n";
  out += "  set text(hyphenate: false)\n";
  out += "  set par(justify: false)\n";
  out += fmt::format("  v({})\n", value_or(h2.spacing.marginTop, "18pt"));
  // The sub-heading sticks to the text after it, spaced as the paragraph of its size it was:
  // it never ends a page alone.
  out += "  {\n";
  out += "    set text(\n";
  out += fmt::format("      font: {},\n", sv.family(h2.typography.fontFamily, kGaramond, "the sub-headings"));
  out += fmt::format("      size: {},\n", value_or(h2.typography.fontSize, "16pt"));
  out += fmt::format("      weight: {},\n", weight_or(h2.typography.fontWeight, "\"bold\""));
  out += "    )\n";
  // The block's distances are set to the current paragraph spacing, which has to be read in a
  // `context`.
  out += "    context block(sticky: true, breakable: false, above: par.spacing, below: par.spacing)[#it.body]\n";
  out += "  }\n";
  out += fmt::format("  v({})\n", value_or(h2.spacing.marginBottom, "6pt"));
  out += "}\n";

  out += kHeadingParagraphRule;

  // Block quotations and their attribution.
  const ResolvedStyle& bq = style_by_name(in.styles, "blockquote");
  out += "\n#set quote(block: true)\n";
  out += "#show quote: it => {\n";
  out += fmt::format("  set text(style: \"{}\", size: {}, fill: rgb(\"#6b5d4d\"))\n",
                     value_or(bq.typography.fontStyle, "italic"),
                     value_or(bq.typography.fontSize, "0.9em"));
  out += "  pad(left: 2em, right: 2em)[\n";
  out += "    #block(\n";
  out += "      stroke: (left: 2pt + rgb(\"#e5dfd5\")),\n";
  out += "      inset: (left: 1em),\n";
  out += "    )[#it.body]\n";
  out += "  ]\n";
  out += "}\n";

  const auto& at = bq.blockquoteAttribution;
  // In points, and kept when the style gives no margin or one that is not a number.
  double attribution_top = 6;
  if (at.attributionMarginTop) {
    std::string t = *at.attributionMarginTop;
    // Every "pt" is taken out before parsing, so "8pt" and "8" both give 8; the unit is put back
    // when the value is written.
    for (std::size_t p; (p = t.find("pt")) != std::string::npos;) t.erase(p, 2);
    if (auto d = parse_decimal(t)) attribution_top = *d;
  }
  out += "\n#let bq-attribution(body) = {\n";
  out += fmt::format("  v({}pt)\n", shortest(attribution_top));
  out += fmt::format("  set text(size: {}, style: \"{}\")\n",
                     value_or(at.attributionFontSize, "0.9em"),
                     value_or(at.attributionFontStyle, "normal"));
  out += "  set par(first-line-indent: 0pt, justify: false)\n";
  const std::string align = value_or(at.attributionTextAlign, "right");
  // The alignment is needed twice: the outer one places the block on the page, the inner one
  // places the lines within a block that wraps.
  out += fmt::format("  align({0}, block(breakable: false, above: auto, below: auto, align({0})[#body]))\n", align);
  out += "}\n";
  // The quotation's paragraph before the attribution sticks to it: the attribution never opens
  // a page alone.
  out += "#let bq-kept(body) = block(sticky: true, above: auto, below: auto, par(body))\n";

  // Scene breaks.
  write_scene_break(out, style_by_name(in.styles, "scene_break"), in.lib, sv);

  // Scene headers.
  const ResolvedStyle& sh = style_by_name(in.styles, "scene_header");
  const auto& sht = sh.typography;
  std::string sh_size = value_or(sht.fontSize, "11pt");
  // These values carry their own quotes, as they are put straight into an argument list and serve
  // as the fallback for the four line styles below.
  std::string sh_style = sht.fontStyle == "oblique" ? "\"oblique\"" : sht.fontStyle == "italic" ? "\"italic\"" : "\"normal\"";
  std::string sh_weight = weight_or(sht.fontWeight, "\"regular\"");
  // An absent alignment means centred, while any other word, "justify" included, becomes left.
  std::string sh_align = sh.alignment.textAlign == "right"                                            ? "right"
                         : (!sh.alignment.textAlign || sh.alignment.textAlign == "center") ? "center"
                                                                                             : "left";
  std::string sh_leading = "0.4em";
  // A line height of 1.4 leaves 0.4em between lines. The lower limit keeps tight values readable:
  // 1.1 gives 0.2em, not 0.1em. A text that is no number keeps the 0.4em.
  if (auto x = parse_decimal(sht.lineHeight.value_or("1.4"))) sh_leading = fixed(std::max(*x - 1, 0.2), 2) + "em";
  out += "\n#let scene-header-block(body) = {\n";
  out += fmt::format("  v({})\n", value_or(sh.spacing.marginTop, "18pt"));
  out += fmt::format("  set align({})\n", sh_align);
  // The header sticks to the scene's first lines: it never ends a page, and the paragraph
  // after it breaks where it must.
  out += fmt::format("  block(sticky: true, breakable: false, below: {})[\n",
                     value_or(sh.spacing.marginBottom, "18pt"));
  out += fmt::format("    #set par(leading: {}, first-line-indent: 0pt, justify: false)\n", sh_leading);
  out += fmt::format("    #set text(font: {}, size: {}, style: {}, weight: {})\n", sv.family(sht.fontFamily, kGaramond, "the scene headers"),
                     sh_size, sh_style, sh_weight);
  out += fmt::format("    #{}\n", content_transform(sht.textTransform, "body"));
  out += "  ]\n";
  out += "}\n";

  // The order matters: position k in this table is position k in `header_capitalize`, which goes
  // out with the plan.
  const std::pair<std::string_view, std::string_view> lines[] = {{"sh-title-line", "scene_header_title"},
                                                                 {"sh-location-line", "scene_header_location"},
                                                                 {"sh-date-line", "scene_header_date"},
                                                                 {"sh-timeline-line", "scene_header_timeline"}};
  std::array<bool, 4> header_capitalize{};
  for (std::size_t k = 0; k < std::size(lines); ++k) {
    const auto [fn, target] = lines[k];
    const auto& lt = style_by_name(in.styles, target).typography;
    // A line's own transform wins whenever it is set, so "none" on a line switches off a
    // "capitalize" of the whole header. The result is a flag because capitalizing is done where
    // the characters are written, not by the function defined here.
    header_capitalize[k] = (lt.textTransform ? lt.textTransform : sht.textTransform) == "capitalize";
    std::string size_l = value_or(lt.fontSize, sh_size);
    std::string weight_l = weight_or(lt.fontWeight, sh_weight);
    // Only the three known words are quoted and passed on; anything else takes the header's style,
    // which is already quoted.
    std::string style_l = (lt.fontStyle == "italic" || lt.fontStyle == "normal" || lt.fontStyle == "oblique")
                              ? quote_word(*lt.fontStyle)
                              : sh_style;
    out += fmt::format("\n#let {}(body) = {{\n", fn);
    out += fmt::format("  set text(size: {}, weight: {}, style: {})\n", size_l, weight_l, style_l);
    out += fmt::format("  {}\n", content_transform(lt.textTransform, "body"));
    out += "}\n";
  }

  // Opening treatments.
  const auto& os = style_by_name(in.styles, "first_paragraph").openingScene;
  // Comparing with true makes an absent setting count as off.
  bool drop_cap = os.dropCapEnabled == true;
  bool raised = os.raisedInitialEnabled == true;
  bool transform = os.textTransformType && *os.textTransformType != "none";
  bool indent_off = os.indentSuppression == true;
  // Any given value counts, even one of zero, since it may be there to replace the tracking of the
  // surrounding text.
  bool tracking_on = os.openingLineTracking.has_value();
  OpeningPlan plan;
  plan.header_capitalize = header_capitalize;
  // With no treatment the opening functions are not defined at all. The plan's `on` is set only
  // past this point, so a chapter must not call them unless it is.
  if (!drop_cap && !raised && !transform && !indent_off && !tracking_on) return plan;
  plan.on = true;
  // Reported only when the drop cap is on, so a font named in an unused setting does not appear
  // among the book's fonts.
  if (drop_cap && os.dropCapFont) sv.font_use("the drop cap", os.dropCapFont, font_family_stack(*os.dropCapFont));
  // When both are enabled the drop cap wins. The same order of tests chooses the function header
  // and the body below; the three have to agree, since the forms take different arguments.
  plan.initial = drop_cap ? OpeningPlan::Initial::drop_cap
                 : raised ? OpeningPlan::Initial::raised
                          : OpeningPlan::Initial::none;
  // Each paragraph takes a line at least; one more for a cap that reaches below its lines.
  if (drop_cap) plan.beside_paragraphs = os.dropCapLines.value_or(3) + 1;
  std::string opening_tracking =
      tracking_on ? value_or(os.openingLineTracking, "0em") : "";
  std::string type = os.textTransformType.value_or("none");
  // Only these two transforms have a lead-in whose length must be known. Without settings it is
  // the first phrase, with a word count of 3.
  if (type == "smallCaps" || type == "allCaps") {
    plan.lead_in_scope = os.textTransformScope.value_or("firstPhrase");
    plan.word_count = os.textTransformWordCount.value_or(3);
  }

  out += "\n// Opening scene treatment \u2014 applied to first paragraph after headings\n";
  render_opening_transform(out, type);
  // The initial reads as nothing in the PDF's text layer, and the rest of its word as the
  // whole word. The marks stand in a box of their own: at a paragraph's start or end they
  // would be laid out before or after it, on another page than its text.
  if (drop_cap || raised)
    out += fmt::format("#let replaced-text(text, body) = box[#metadata(text)<{0}>#body#metadata(none)<{0}>]\n",
                       kReplacementLabel);
  // The drop cap takes its words as a list, and further paragraphs after it, because it decides
  // itself how many words stand beside the cap. The other two forms take ready content.
  out += drop_cap ? "#let opening-para(initial, words, ..after, small: false) = context {\n"
         : raised ? "#let opening-para(initial, body) = {\n"
                  : "#let opening-para(body) = {\n";
  // The paragraphs that go with a drop cap's are set as the text around them.
  if (drop_cap)
    out += "  let around = (indent: if type(par.first-line-indent) == dictionary { par.first-line-indent.amount } else "
           "{ par.first-line-indent }, spacing: par.spacing, tracking: text.tracking)\n";
  // This must come after `around` has been caught: the inner `context` of the drop cap sees an
  // indent of 0 from here on, and the paragraphs that follow the cap's own would lose theirs.
  if (indent_off) out += "  set par(first-line-indent: 0pt)\n";
  if (tracking_on) out += fmt::format("  set text(tracking: {})\n", opening_tracking);
  if (drop_cap)
    write_drop_cap(out, os, in.leading, in.text_width, sv);
  else if (raised)
    write_raised_initial(out, os, sv);
  else
    out += "  body\n";
  out += "}\n\n";
  // The form without an initial, defined beside each kind of `opening-para`. It takes over the
  // suppressed indent, but the tracking only when a text transform is on too.
  out += "#let scene-opening-para(body) = {\n";
  if (indent_off) out += "  set par(first-line-indent: 0pt)\n";
  if (transform && tracking_on) out += fmt::format("  set text(tracking: {})\n", opening_tracking);
  out += "  body\n";
  out += "}\n\n";
  return plan;
}

// ---- body ----------------------------------------------------------------------------

void render_half_title_page(std::string& out, const ResolvedStyle& st, std::string_view title, StyleValues& sv) {
  const auto& ty = st.typography;
  // The comma is part of the value, so without letter spacing nothing is left behind in the
  // argument list.
  std::string tracking =
      ty.letterSpacing ? ", tracking: " + value_or(ty.letterSpacing, "0pt") : "";
  out += "#page(numbering: none, header: none, footer: none)[\n";
  out += "  #set par(first-line-indent: 0pt, justify: false)\n";
  out += "  #set text(hyphenate: false)\n";
  out += "  #v(30%)\n";
  out += "  #align(center)[\n";
  out += fmt::format("    #text(font: {}, size: {}, weight: {}{})[{}]\n", sv.family(ty.fontFamily, kGaramond, "the half-title page"),
                     value_or(ty.fontSize, "24pt"),
                     weight_or(ty.fontWeight, "\"regular\""), tracking,
                     escape_markup_text(title));
  out += "  ]\n";
  out += "]\n\n";
}

// The part-title style worked out once and shared by all part pages, which differ only in their
// texts.
struct PartValues {
  std::string font, size, weight, tracking, style_arg, stacked_gap, scale;
  OptText transform;
  HeadingOrnaments orn;
};

PartValues part_values(const ResolvedStyle& st, const OrnamentLibrary& lib, StyleValues& sv) {
  const auto& ty = st.typography;
  PartValues v;
  v.font = sv.family(ty.fontFamily, kGaramond, "the part titles");
  v.size = value_or(ty.fontSize, "24pt");
  v.weight = weight_or(ty.fontWeight, "\"regular\"");
  v.tracking = value_or(ty.letterSpacing, "0pt");
  // Left empty for an upright title. It is written last in each argument list, after a comma that
  // may end the list.
  v.style_arg = ty.fontStyle == "italic" ? "style: \"italic\"" : "";
  v.transform = ty.textTransform;
  v.stacked_gap = value_or(st.chapterHeading.stackedGap, "6pt");
  // The second line of a part title is smaller by default, 0.75, where a chapter's defaults to 1.
  v.scale = fixed(read_scale(st.chapterHeading.stackedTitleScale, 0.75), 2) + "em";
  v.orn = heading_ornaments(st, lib, sv, "part_title");
  return v;
}

void render_part_page(std::string& out, const PartData& part, const PartValues& v, bool facing) {
  // The label is the main line and the part's title stands in only when there is none.
  std::string main = part.headingLabel ? *part.headingLabel : part.title;
  std::string subtitle = part.headingTitle.value_or("");
  std::string layout = part.headingLayout.value_or("stacked");
  std::string sep = part.headingSeparator.value_or("");
  std::string heading = main;
  // In a layout other than stacked both texts share one line: "Part One", ":" and "The Storm" give
  // "Part One: The Storm", and without a separator "Part One The Storm". In the stacked layout the
  // second text gets a line of its own further down.
  if (layout != "stacked" && !subtitle.empty())
    heading = sep.empty() ? fmt::format("{} {}", main, subtitle) : fmt::format("{}{} {}", main, sep, subtitle);
  // The case is changed before the text is escaped, so escape sequences are never altered by it.
  heading = case_transform(heading, v.transform);
  if (facing) out += "#turn-to-odd()\n";
  out += fmt::format(
      "#page(numbering: none, header: none, footer: none)[\n  #set par(justify: false)\n  #v(35%)\n  #align({})[\n",
      v.orn.h_align);
  if (v.orn.above) out += fmt::format("    #{}\n    #v({})\n", *v.orn.above, v.orn.spacing_below);
  // Written without a # because it is also used as a grid argument, which is code already; the
  // plain layout adds the # itself.
  std::string call = fmt::format(
      "text(\n        font: {},\n        size: {},\n        weight: {},\n        tracking: {},\n        {})[{}]", v.font,
      v.size, v.weight, v.tracking, v.style_arg, escape_markup_text(heading));
  if (!v.orn.left && !v.orn.right) {
    out += "    #" + call;
  } else {
    out += fmt::format(
        "    #grid(\n      columns: (1fr, auto, 1fr),\n      column-gutter: ({}, {}),\n      align: (right + {}, center + "
        "{}, left + {}),\n      {},\n      {},\n      {},\n    )",
        v.orn.gutter_left, v.orn.gutter_right, v.orn.v_align, v.orn.v_align, v.orn.v_align, v.orn.left.value_or("[]"),
        call, v.orn.right.value_or("[]"));
  }
  // The second line is placed outside the grid, so side ornaments stand level with the main line
  // alone.
  if (layout == "stacked" && !subtitle.empty())
    out += fmt::format("\n    #v({})\n    #text(font: {}, size: {}, weight: \"regular\", {})[{}]", v.stacked_gap, v.font,
                       v.scale, v.style_arg, escape_markup_text(case_transform(subtitle, v.transform)));
  if (v.orn.below) out += fmt::format("\n    #v({})\n    #{}", v.orn.spacing_above, *v.orn.below);
  out += "\n  ]\n]\n\n";
}

// The markup of each chapter of the last book, by what it is made of: after an edit the
// chapters that did not change are taken from there instead of being converted again.
class ChapterMarkups {
 public:
  // Writes a chapter from the store when it is there and converts it otherwise. In both cases the
  // output, the warnings and the font uses that reach the caller are the same.
  void render(std::string& out, const ChapterData& c, const StyleMap& styles, const OpeningPlan& opening,
              StyleValues& sv) {
    // Only this 128-bit hash is compared later, not the texts it was made from: equal keys are
    // taken as equal chapters.
    const setmark::u128 key = key_of(c, style_by_name(styles, "chapter_subtitle"), opening);
    if (append_kept(out, key, sv)) return;
    Written w;
    // A collector of its own catches just what this chapter reports, so it can be stored with the
    // text and reported again when the text is reused.
    StyleValues own;
    render_chapter_markup(w.text, c, styles, opening, own);
    w.warnings = own.warnings();
    w.font_uses = own.font_uses();
    out += w.text;
    for (const std::string& warning : w.warnings) sv.warn(warning);
    for (const FontUse& use : w.font_uses) sv.add_font_use(use);
    std::lock_guard guard(lock_);
    // The conversion ran without the lock, so another thread may have stored the same key
    // meanwhile; the first entry is then kept. `w` may be moved from only here, after its text and
    // reports were handed on.
    next_.try_emplace(key, std::move(w));
  }
  // The chapters of this book are kept for the next one; the others go.
  void finish() {
    std::lock_guard guard(lock_);
    last_ = std::move(next_);
    // A map that was moved from is valid but may hold anything, so it is emptied explicitly before
    // the next book fills it.
    next_.clear();
  }

 private:
  // The reports belong with the text: without them a book made from stored chapters would lose its
  // warnings and part of its font list.
  struct Written {
    std::string text;
    std::vector<std::string> warnings;
    std::vector<FontUse> font_uses;
  };
  // Appends the chapter written under `key` by this book or the last one, if any.
  bool append_kept(std::string& out, setmark::u128 key, StyleValues& sv) {
    std::lock_guard guard(lock_);
    auto it = next_.find(key);
    // This book's entries are tried first, because a chapter already used has been moved out of
    // `last_`; a second chapter with the same key finds it here.
    if (it == next_.end()) {
      auto last = last_.find(key);
      if (last == last_.end()) return false;
      // Moved, not copied, so a long chapter costs no second allocation. The entry in `last_` is
      // an empty shell after this and is erased at once.
      it = next_.emplace(key, std::move(last->second)).first;
      last_.erase(last);
    }
    out += it->second.text;
    for (const std::string& warning : it->second.warnings) sv.warn(warning);
    for (const FontUse& use : it->second.font_uses) sv.add_font_use(use);
    return true;
  }
  // The leading byte tells an absent value from an empty one, which can lead to different markup.
  static void put(setmark::Hasher128& h, const OptText& v) {
    h.write_u8(v ? 1 : 0);
    if (v) h.write_str(*v);
  }
  // Everything `render_chapter_markup` reads: the chapter, the style of its subtitle and
  // the opening plan.
  static setmark::u128 key_of(const ChapterData& c, const ResolvedStyle& subtitle, const OpeningPlan& o) {
    setmark::Hasher128 h;
    h.write_str(c.title);
    for (const OptText* v : {&c.headingLabel, &c.headingTitle, &c.headingLayout, &c.headingSeparator,
                             &c.headingTitlePage, &c.subtitle})
      put(h, *v);
    h.write_str(c.content);
    const auto& ty = subtitle.typography;
    for (const OptText* v : {&ty.fontStyle, &ty.fontFamily, &ty.fontSize, &ty.fontWeight, &ty.textTransform,
                             &subtitle.alignment.textAlign, &subtitle.spacing.marginBottom})
      put(h, *v);
    h.write_u8(o.on ? 1 : 0);
    h.write_u8(std::uint8_t(o.initial));
    put(h, o.lead_in_scope);
    h.write_u64(o.word_count);
    for (bool capitalize : o.header_capitalize) h.write_u8(capitalize ? 1 : 0);
    return h.finish();
  }

  std::mutex lock_;
  std::unordered_map<setmark::u128, Written, setmark::U128Hash> last_, next_;
};

ChapterMarkups& chapter_markups() {
  // Created on first use, by one thread even if several arrive together, and never destroyed, so
  // it stays usable until the process ends.
  static auto* kept = new ChapterMarkups();
  return *kept;
}

// One chapter. A chapter with ornaments of its own gets, around its markup, the heading rule
// and the scene break of the book's styles with its own ornament fields laid over them.
void render_chapter(std::string& out, const ChapterData& c, const BookData& book, const OpeningPlan& opening,
                    StyleValues& sv) {
  // The usual case: the chapter needs nothing of its own and lives under the preamble's rules.
  if (!c.titleOrnaments && !c.sceneBreakOrnaments) {
    chapter_markups().render(out, c, book.styles, opening, sv);
    return;
  }
  // The bracket opens a scope: the heading rule and the `scene-break` defined inside end with the
  // closing bracket below, and the next chapter is back to the book's.
  out += "#[\n";
  if (c.titleOrnaments) {
    // A copy, since the book's style must stay unchanged for the other chapters. Only the
    // ornamentation is replaced; fonts, sizes and margins remain the book's.
    ResolvedStyle ct = style_by_name(book.styles, "chapter_title");
    ct.ornamentation = lay_over(ct.ornamentation, *c.titleOrnaments);
    write_chapter_heading_rule(out, ct, book.facingPages, book.ornamentLibrary, sv, false);
  }
  if (c.sceneBreakOrnaments) {
    ResolvedStyle sb = style_by_name(book.styles, "scene_break");
    sb.ornamentation = lay_over(sb.ornamentation, *c.sceneBreakOrnaments);
    write_scene_break(out, sb, book.ornamentLibrary, sv);
  }
  out += "\n";
  // The chapter's own rules are written around the stored text, not into it. A change of ornaments
  // alone therefore still finds the chapter in the store.
  chapter_markups().render(out, c, book.styles, opening, sv);
  out += "]\n\n";
}

void render_book_body(std::string& out, const BookData& book, const OpeningPlan& opening, StyleValues& sv) {
  // A half-title page is made from the book's title unless the front matter brings one, so there
  // are never two from these sources.
  bool has_half_title = false;
  for (const auto& s : book.frontMatter)
    if (s.sectionType == "half-title-page") has_half_title = true;
  if (!has_half_title) render_half_title_page(out, style_by_name(book.styles, "half_title_page"), book.title, sv);

  for (const auto& s : book.frontMatter)
    render_matter_section(out, s, style_by_name(book.styles, section_page_kind(s.sectionType, true)), book.title,
                          book.author, book.facingPages, book.ornamentLibrary, sv);

  // A single part does not divide the book: no part page is printed, and the chapters follow in
  // their given order.
  if (book.parts.size() < 2) {
    for (const auto& c : book.chapters) render_chapter(out, c, book, opening, sv);
  } else {
    // The pointers lead into `book.chapters`, which does not change while the body is written.
    // Each group keeps the order of the book's chapters.
    std::unordered_map<std::string, std::vector<const ChapterData*>> groups;
    std::unordered_set<std::string> part_ids;
    for (const auto& p : book.parts) part_ids.insert(p.id);
    // A chapter of no part the book has (a prologue, an epilogue) is printed all the same: before
    // the first part page when it comes before every chapter of a part, else after the last part.
    std::vector<const ChapterData*> before, after;
    bool in_parts = false;
    for (const auto& c : book.chapters) {
      // A `partId` that matches no part is treated like a missing one. With a prologue, a chapter
      // of part 1, a loose chapter and one of part 2, the prologue goes to `before` and the loose
      // chapter to `after`, behind part 2.
      if (c.partId && part_ids.contains(*c.partId)) {
        groups[*c.partId].push_back(&c);
        in_parts = true;
      } else {
        (in_parts ? after : before).push_back(&c);
      }
    }
    for (const ChapterData* c : before) render_chapter(out, *c, book, opening, sv);
    PartValues pv = part_values(style_by_name(book.styles, "part_title"), book.ornamentLibrary, sv);
    for (const auto& p : book.parts) {
      render_part_page(out, p, pv, book.facingPages);
      auto it = groups.find(p.id);
      // A part without chapters still gets its page; only the chapter loop is skipped.
      if (it == groups.end()) continue;
      for (const ChapterData* c : it->second) render_chapter(out, *c, book, opening, sv);
    }
    for (const ChapterData* c : after) render_chapter(out, *c, book, opening, sv);
  }

  for (const auto& s : book.backMatter)
    render_matter_section(out, s, style_by_name(book.styles, section_page_kind(s.sectionType, false)), book.title,
                          book.author, book.facingPages, book.ornamentLibrary, sv);
}

}  // namespace

// Replaces each marker, such as #__content_ornament("star", 2), by the drawing of that ornament at
// that size. One pass copies the text between markers, so text that is inserted is not searched
// again.
std::string resolve_content_ornaments(std::string markup, const OrnamentLibrary& library) {
  static constexpr std::string_view kMarker = "#__content_ornament(\"";
  // Without markers the text is handed back as it came, with no copy of a whole book.
  if (markup.find(kMarker) == std::string::npos) return markup;
  // A view of the parameter, which therefore must not be changed until the loop is done.
  const std::string_view doc = markup;
  static constexpr std::string_view kStrip[] = {"fill: black, ", "fill: black", "stroke: 0.5pt + black, ",
                                                "stroke: 0.5pt + black", "stroke: 1pt + black, ", "stroke: 1pt + black",
                                                ", fill: black"};
  std::string out;
  out.reserve(doc.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t m = doc.find(kMarker, pos);
    if (m == std::string_view::npos) {
      out.append(doc.substr(pos));
      break;
    }
    out.append(doc.substr(pos, m - pos));
    std::size_t after = m + kMarker.size();
    std::size_t quote = doc.find('"', after);
    // With no closing quote this is not a complete marker: its opening is copied as plain text,
    // and the search goes on just behind it, so the loop always moves forward.
    if (quote == std::string_view::npos) {
      out.append(kMarker);
      pos = after;
      continue;
    }
    std::string id(doc.substr(after, quote - after));
    std::size_t k = quote + 1;
    while (k < doc.size() && doc[k] == ',') ++k;
    while (k < doc.size() && (doc[k] == ' ' || doc[k] == '\t' || doc[k] == '\n' || doc[k] == '\r')) ++k;
    std::size_t paren = doc.find(')', k);
    // The same treatment when the closing bracket is missing; the id already read is then copied
    // as ordinary text.
    if (paren == std::string_view::npos) {
      out.append(kMarker);
      pos = after;
      continue;
    }
    // A size that is absent or not a number counts as 1.
    double size = parse_decimal(trim_white(doc.substr(k, paren - k))).value_or(1.0);
    // An ornament that cannot be drawn leaves nothing behind: the marker is skipped without a
    // replacement.
    if (auto markup = render_ornament_markup(id, size, library)) {
      std::string s = *markup;
      // The forms with a trailing comma come before those without: from "(fill: black, width:
      // 1em)" the first leaves "(width: 1em)", where the shorter one would leave a stray comma.
      // Each removal shortens the text, so the inner loop ends.
      for (auto strip : kStrip)
        for (std::size_t p; (p = s.find(strip)) != std::string::npos;) s.erase(p, strip.size());
      // The marker's own # was skipped with it, so the drawing needs a new one.
      out += "#" + s;
    }
    pos = paren + 1;
  }
  return out;
}

BookMarkup build_book_markup(const BookData& book) {
  StyleValues sv;
  std::string out;
  // The preamble, and the text about as long as its HTML.
  std::size_t text = 0;
  for (const auto* sections : {&book.frontMatter, &book.backMatter})
    for (const SectionData& s : *sections) text += s.content.size();
  for (const auto& c : book.chapters) text += c.content.size();
  // One allocation for the usual book: 800,000 bytes of content reserve 65,536 + 900,000. It is
  // only an estimate, and the string still grows if the markup is longer.
  out.reserve(64 * 1024 + text + text / 8);

  // Document settings.
  out += "#set document(title: \"" + escape_string_literal(book.title) + "\"";
  // An empty author is left out of the document's properties, just like an absent one.
  if (book.author && !book.author->empty()) out += ", author: \"" + escape_string_literal(*book.author) + "\"";
  out += ")\n\n";

  // Fixed head of the preamble.
  out += "#let chapter-title-state = state(\"chapter-title\", \"\")\n\n";
  // Placed ahead of the heading rules, which call these functions to read a title as text and to
  // capitalize it.
  out += kContentToString;
  // Placed ahead of the page rule and the chapter headings, which use the marks defined here.
  out += kPageMarks;

  // Page rule with running heads.
  std::string trim = book.trimSize.value_or("5.5x8.5");
  Geometry geo = page_geometry(trim, book.facingPages);
  std::string author = book.author.value_or("");
  const ResolvedStyle& rh = style_by_name(book.styles, "running_header");
  const ResolvedStyle& rf = style_by_name(book.styles, "running_footer");
  std::string header = render_running_header(rh.runningContent, rh.typography, book.title, author, sv);
  std::string footer = render_running_header(rf.runningContent, rf.typography, book.title, author, sv, true);
  // Called only for a head or foot that prints something, so the font of an empty one is not
  // listed as used.
  const auto running_font = [&](const ResolvedTypography& ty, std::string_view place) {
    if (ty.fontFamily) sv.font_use(place, ty.fontFamily, font_family_stack(*ty.fontFamily));
  };
  if (!header.empty()) running_font(rh.typography, "the running heads");
  if (!footer.empty()) running_font(rf.typography, "the page footers");
  out += "#set page(\n";
  out += fmt::format("  {},\n", geo.size);
  out += fmt::format("  margin: ({}),\n", geo.margin);
  out += "  numbering: \"1\",\n";
  // Ends without a comma because the optional header and footer each bring their own in front.
  out += "  number-align: center";
  if (!header.empty()) out += ",\n  header: " + header;
  if (!footer.empty()) out += ",\n  footer: " + footer;
  out += ",\n";
  out += ")\n";

  // Body text.
  const ResolvedStyle& para = style_by_name(book.styles, "paragraph");
  // Worked out once, then used for the paragraphs and handed to the drop cap, which have to agree.
  std::string leading = body_leading(para.typography.lineHeight);
  out += "\n#set text(\n";
  out += fmt::format("  font: {},\n",
                     sv.family(para.typography.fontFamily, "(\"Georgia\", \"Times New Roman\", \"serif\")", "the body text"));
  out += fmt::format("  size: {},\n", value_or(para.typography.fontSize, "11pt"));
  out += "  lang: \"en\",\n";
  out += ")\n";
  out += "\n";
  out += "#set par(\n";
  out += fmt::format("  leading: {},\n", leading);
  out += fmt::format("  first-line-indent: (amount: {}, all: true),\n", value_or(para.spacing.firstLineIndent, "18pt"));
  // Text is justified unless the style names another alignment.
  out += fmt::format("  justify: {},\n",
                     (!para.alignment.textAlign || *para.alignment.textAlign == "justify") ? "true" : "false");
  out += ")\n";

  const auto& hy = para.printTypography.hyphenation;
  // The setting may arrive as a JSON true or as the text "true"; with any other value no rule is
  // written.
  if (hy && ((hy->is_boolean() && hy->get<bool>()) || (hy->is_string() && hy->get<std::string>() == "true")))
    out += "\n#set text(hyphenate: true)\n";
  std::string ps = para.spacing.paragraphSpacing.value_or("0pt");
  // The three spellings of zero write no rule, so the block spacing already in force stays; any
  // other text is written as given.
  if (ps != "0" && ps != "0pt" && ps != "0em") out += fmt::format("\n#set block(spacing: {})\n", ps);
  out += "\n#set block(breakable: true)\n#show quote: set block(breakable: false)\n";

  PreambleInputs in{book.styles, book.facingPages, geo.text_width, book.ornamentLibrary, leading};
  OpeningPlan opening = render_preamble_definitions(out, in, sv);

  render_book_body(out, book, opening, sv);
  // Only after the whole body: stored chapters that this book did not use are dropped here, and
  // calling it earlier would drop ones still to come.
  chapter_markups().finish();

  // The markers are resolved after the chapters were stored, so the stored texts do not depend on
  // the ornament library and a changed ornament shows even in a reused chapter. Warnings and font
  // uses are read last, when every step has reported.
  return BookMarkup{resolve_content_ornaments(std::move(out), book.ornamentLibrary), sv.warnings(), sv.font_uses()};
}

}  // namespace proselane::pdf
