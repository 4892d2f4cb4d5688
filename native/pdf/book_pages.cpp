// Chapters, front- and back-matter pages, running heads and opening-text transforms.
#include <fmt/format.h>

#include "pdf/markup.h"
#include "syntax/parser.hpp"

namespace proselane::pdf {
namespace {

std::string corner_block(const ResolvedOrnamentation& o, const OrnamentLibrary& lib) {
  if (!o.cornerOrnament || o.cornerOrnament->empty()) return "";
  auto m = render_ornament_markup(o.cornerOrnament, o.cornerOrnamentSize, lib);
  if (!m) return "";
  return fmt::format(
      "  #place(top + left)[#{0}]\n  #place(top + right)[#scale(x: -100%)[#{0}]]\n"
      "  #place(bottom + left)[#scale(y: -100%)[#{0}]]\n  #place(bottom + right)[#scale(x: -100%, y: -100%)[#{0}]]\n",
      *m);
}

// Centred or right-aligned text is ragged, and the copyright page always is.
void content_block(std::string& out, const std::string& converted, const ResolvedAlignment& al, bool ragged) {
  if (trim_white(converted).empty()) return;
  std::string j = ragged || al.textAlign == "center" || al.textAlign == "right" ? ", justify: false"
                  : al.textAlign == "justify"                                    ? ", justify: true"
                                                                                 : "";
  out += fmt::format("#[\n  #set par(first-line-indent: 0pt{})\n", j);
  std::string align = al.textAlign == "right" ? "right" : al.textAlign == "center" ? "center" : "left";
  if (align != "left") out += fmt::format("  #set align({})\n", align);
  out += converted;
  out += "\n]\n\n";
}

}  // namespace

std::string section_page_kind(std::string_view t, bool front) {
  static const std::pair<std::string_view, std::string_view> table[] = {
      {"title-page", "title_page"},   {"half-title-page", "half_title_page"},
      {"copyright", "copyright_page"}, {"dedication", "dedication"},
      {"epigraph", "epigraph"},       {"foreword", "foreword"},
      {"preface", "preface"},         {"table-of-contents", "table_of_contents"},
      {"afterword", "epilogue"},      {"notes", "endnotes"},
      {"appendices", "appendix"},     {"bibliography", "bibliography"},
      {"about-author", "about_author"}};
  if (t == "acknowledgments") return front ? "fm_acknowledgments" : "bm_acknowledgments";
  for (auto [k, v] : table)
    if (k == t) return std::string(v);
  return front ? "foreword" : "about_author";
}

void render_matter_section(std::string& out, const SectionData& section, const ResolvedStyle& style,
                           std::string_view title, const OptText& author, bool facing_pages,
                           const OrnamentLibrary& library, StyleValues& sv) {
  const auto& ty = style.typography;
  const std::string& type = section.sectionType;
  std::string corners = corner_block(style.ornamentation, library);
  auto converted = [&] { return convert_rich_text(render_blockquote_markup(section.content), false); };

  if (type == "title-page" || type == "half-title-page") {
    bool full = type == "title-page";
    std::string font = sv.family(ty.fontFamily, kGaramond, full ? "the title page" : "the half-title page");
    std::string size = value_or(ty.fontSize, full ? "2.5em" : "24pt");
    std::string weight = weight_or(ty.fontWeight, "\"regular\"");
    std::string tracking = ty.letterSpacing ? ", tracking: " + value_or(ty.letterSpacing, "0pt") : "";
    // With facing pages the title page is a right-hand page.
    if (facing_pages) out += "#turn-to-odd(weak: true)\n";
    out += "#page(numbering: none, header: none, footer: none)[\n";
    out += "  #set par(first-line-indent: 0pt, justify: false)\n";
    out += "  #set text(hyphenate: false)\n";
    out += corners;
    out += "  #v(30%)\n  #align(center)[\n";
    out += fmt::format("    #text(font: {}, size: {}, weight: {}{})[{}]\n", font, size, weight, tracking,
                       escape_markup_text(title));
    if (full) {
      const auto& tp = style.titlePageElements;
      std::string c = converted();
      std::string_view trimmed = trim_white(c);
      if (!trimmed.empty()) {
        out += fmt::format("    #v({})\n", value_or(tp.subtitleMarginTop, "0.5em"));
        out += fmt::format("    #text(size: {})[{}]\n", value_or(tp.subtitleFontSize, "0.85em"),
                           trimmed);
      }
      if (author) {
        out += fmt::format("    #v({})\n", value_or(tp.bylineMarginTop, "2em"));
        std::string by_size = value_or(tp.bylineFontSize, "0.75em");
        if (!tp.bylineFontStyle || *tp.bylineFontStyle == "italic")
          out += fmt::format("    #text(size: {}, style: \"italic\")[by]\n", by_size);
        else
          out += fmt::format("    #text(size: {})[by]\n", by_size);
        out += fmt::format("    #v({})\n", value_or(tp.authorMarginTop, "0.25em"));
        out += fmt::format("    #text(size: {}, weight: {})[{}]\n",
                           value_or(tp.authorFontSize, "1.25em"),
                           weight_or(tp.authorFontWeight, "\"regular\""),
                           escape_markup_text(*author));
      }
    }
    out += "  ]\n]\n\n";
    return;
  }

  std::string margin_top = value_or(style.spacing.marginTop, "144pt");
  if (type == "dedication" || type == "epigraph" || type == "copyright") {
    // With facing pages a dedication or an epigraph is a right-hand page; the copyright page
    // takes the back of the page before it.
    if (facing_pages && type != "copyright") out += "#turn-to-odd(weak: true)\n";
    out += "#page(header: none, footer: none)[\n";
    out += corners;
    out += fmt::format("#v({})\n", margin_top);
    content_block(out, converted(), style.alignment, type == "copyright");
    out += "]\n\n";
    return;
  }

  // A weak turn: a section that opens the book starts on its first page, not after two blank ones.
  out += facing_pages ? "#turn-to-odd(weak: true)\n" : "#pagebreak(weak: true)\n";
  out += "#mark-opening()\n";
  out += corners;
  std::string label = escape_markup_text(case_transform(section.label, ty.textTransform));
  out += fmt::format("#v({})\n#align(center)[\n  #text(font: {}, size: {}, weight: {})[{}]\n]\n#v(1.5em)\n", margin_top,
                     sv.family(ty.fontFamily, kGaramond, "the section headings"), value_or(ty.fontSize, "1.5em"),
                     weight_or(ty.fontWeight, "\"bold\""), label);
  content_block(out, converted(), style.alignment, false);
}

void render_chapter_markup(std::string& out, const ChapterData& ch, const StyleMap& styles,
                           const OpeningPlan& opening, StyleValues& sv) {
  std::string label = ch.headingLabel ? *ch.headingLabel : ch.title;
  std::string title = ch.headingTitle.value_or("");
  std::string sep = ch.headingSeparator.value_or(":");
  bool stacked = ch.headingLayout == "stacked" && !title.empty();
  std::string heading = label;
  if (!stacked && !title.empty())
    heading = sep.empty() ? fmt::format("{} {}", label, title) : fmt::format("{}{} {}", label, sep, title);
  if (stacked) {
    out += "#ch-stacked-title.update(\"" + escape_string_literal(title) + "\")\n";
    out += "#ch-stacked-mode.update(true)\n";
  }
  out += "= " + escape_markup_text(heading) + "\n\n";
  if (stacked) out += "#ch-stacked-mode.update(false)\n#ch-stacked-title.update(none)\n";

  if (ch.subtitle && !ch.subtitle->empty()) {
    const ResolvedStyle& st = style_by_name(styles, "chapter_subtitle");
    const auto& ty = st.typography;
    std::string style_part = ty.fontStyle == "italic" ? "style: \"italic\", " : "";
    out += fmt::format("#align({})[#text(font: {}, size: {}, weight: {}, {})[{}]]\n#v({})\n",
                       value_or(st.alignment.textAlign, "center"),
                       sv.family(ty.fontFamily, kGaramond, "the chapter subtitles"), value_or(ty.fontSize, "12pt"),
                       weight_or(ty.fontWeight, "\"regular\""), style_part,
                       escape_markup_text(case_transform(*ch.subtitle, ty.textTransform)),
                       value_or(st.spacing.marginBottom, "36pt"));
  }
  if (ch.headingTitlePage == "verso")
    out += "#pagebreak(weak: true)\n";
  else if (ch.headingTitlePage == "recto")
    out += "#turn-to-odd()\n";

  out += convert_rich_text(render_blockquote_markup(ch.content), opening);
  out += "\n\n";
}

namespace {

constexpr std::pair<std::string_view, std::string_view> kRunningTokens[] = {
    {"%title%", ""},
    {"%author%", ""},
    {"%chapter_title%", "#chapter-title-state.get();"},
    {"%chapter_number%", "#counter(heading).display();"},
    {"%part_title%", ""},
    {"%page_number%", "#counter(page).display();"}};

// Template text may use the markup of running text (strong and emphasis, escapes, quotes,
// shorthands); anything else would reach into the page's code.
bool is_plain_markup(const setmark::SyntaxNode& n) {
  using K = setmark::SyntaxKind;
  switch (n.kind()) {
    case K::Markup: case K::Strong: case K::Emph:
      for (const auto& c : n.children())
        if (!is_plain_markup(c)) return false;
      return true;
    case K::Text: case K::Space: case K::Linebreak: case K::Escape: case K::Shorthand: case K::SmartQuote:
    case K::Star: case K::Underscore: return true;
    default: return false;
  }
}

// Splits a template into its text and its tokens from the `first` on; `token` gets each
// token's index.
template <class Text, class Token>
void walk_template(std::string_view t, Text&& text, Token&& token, std::size_t first = 0) {
  std::size_t i = 0, from = 0;
  while (i < t.size()) {
    bool matched = false;
    if (t[i] == '%')
      for (std::size_t k = first; k < std::size(kRunningTokens); ++k) {
        if (!t.substr(i).starts_with(kRunningTokens[k].first)) continue;
        text(t.substr(from, i - from));
        token(k);
        i += kRunningTokens[k].first.size();
        from = i;
        matched = true;
        break;
      }
    if (!matched) ++i;
  }
  text(t.substr(from));
}

}  // namespace

// A running-head template as markup: its own text is markup, the book's title and author
// are text, and the other tokens read the page's counters and chapter.
std::string expand_running_template(std::string_view t, std::string_view title, std::string_view author,
                                    StyleValues& sv) {
  std::string probe;
  walk_template(t, [&](std::string_view s) { probe += s; }, [&](std::size_t k) { if (k != 4) probe += "x"; });
  setmark::SyntaxNode root = setmark::parse_markup(probe);
  bool markup = root.errors().empty() && is_plain_markup(root);
  if (!markup)
    sv.warn(fmt::format("running head \"{}\" is not understood as formatting; it is set as plain text", t));
  // The tokens are replaced in their order, each in the text the ones before it made: the
  // title and the author, which are text, may hold the tokens after their own.
  std::string out;
  const auto expand = [&](const auto& self, std::string_view text, bool as_markup, std::size_t first) -> void {
    walk_template(
        text,
        [&](std::string_view s) {
          if (as_markup) {
            out += s;
          } else {
            for (std::size_t i = 0; i < s.size();) append_escaped_char(out, next_char(s, i));
          }
        },
        [&](std::size_t k) {
          if (k > 1)
            out += kRunningTokens[k].second;
          else
            self(self, k == 0 ? title : author, false, k + 1);
        },
        first);
  };
  expand(expand, t, markup, 0);
  return out;
}

std::string render_running_header(const ResolvedRunningContent& rc, const ResolvedTypography& ty,
                                  std::string_view title, std::string_view author, StyleValues& sv,
                                  bool folio_on_openings) {
  std::string L = rc.leftPage.value_or(""), R = rc.rightPage.value_or("");
  if (L.empty() && R.empty()) return "";
  std::string args;
  if (ty.fontFamily) args += "font: " + font_family_stack(*ty.fontFamily) + ",";
  if (ty.fontSize) args += " size: " + *ty.fontSize + ",";
  if (ty.fontStyle) args += " style: \"" + *ty.fontStyle + "\",";
  if (ty.letterSpacing) args += " tracking: " + *ty.letterSpacing + ",";

  auto expand = [&](std::string_view t) { return expand_running_template(t, title, author, sv); };
  auto sides = [](const std::string& left, const std::string& right) {
    return left == right ? fmt::format("align(center)[{}]", left)
                         : fmt::format("if calc.odd(pg) {{ align(center)[{}] }} else {{ align(center)[{}] }}", right, left);
  };
  // Blank pages and openings are marked: a blank page shows nothing, an opening at most its folio.
  std::string first = rc.suppressFirstPage != false ? " and pg > 1" : "";
  std::string P = "let pg = counter(page).get().first(); let mark = page-mark(); if mark == none" + first + " ";
  // No set rule when the style sets nothing: an empty one costs each page a style of its own.
  std::string set = args.empty() ? "" : fmt::format("\n    set text({})", args);
  std::string out = fmt::format("context {{ {}{{{}\n    fit-marginal({})\n  }}", P, set, sides(expand(L), expand(R)));
  auto folio = [](const std::string& t) {
    return t.find("%page_number%") != std::string::npos ? std::string(kRunningTokens[5].second) : std::string();
  };
  if (folio_on_openings && !(folio(L).empty() && folio(R).empty()))
    out += fmt::format(" else if mark == \"opening\"{} {{{}\n    {}\n  }}", first, set, sides(folio(L), folio(R)));
  return out + " }";
}

// The lead-in: the opening words of a paragraph in small capitals or in capitals. The words
// are chosen where the text is converted; their own marks stay.
void render_opening_transform(std::string& out, std::string_view type) {
  if (type == "smallCaps")
    // Every lower-case letter, accented ones too.
    out += "#let lead-in(body) = {\n  show regex(\"\\\\p{Ll}\"): it => upper(text(size: 0.8em, it))\n  body\n}\n";
  else if (type == "allCaps")
    out += "#let lead-in(body) = upper(body)\n";
}

}  // namespace proselane::pdf
