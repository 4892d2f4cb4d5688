// Chapters, front- and back-matter pages, running heads and opening-text transforms.
#include <fmt/format.h>

#include "pdf/markup.h"

namespace proselane::pdf {
namespace {

constexpr std::string_view kGaramond = "(\"Garamond\", \"Georgia\", \"serif\")";

std::string case_transform(std::string_view text, const OptText& transform) {
  if (transform == "uppercase") return to_upper(text);
  if (transform == "lowercase") return to_lower(text);
  return std::string(text);
}

std::string corner_block(const ResolvedOrnamentation& o, const OrnamentLibrary& lib) {
  if (!o.cornerOrnament || o.cornerOrnament->empty()) return "";
  auto m = render_ornament_markup(o.cornerOrnament, o.cornerOrnamentSize, lib);
  if (!m) return "";
  return fmt::format(
      "  #place(top + left)[#{0}]\n  #place(top + right)[#scale(x: -100%)[#{0}]]\n"
      "  #place(bottom + left)[#scale(y: -100%)[#{0}]]\n  #place(bottom + right)[#scale(x: -100%, y: -100%)[#{0}]]\n",
      *m);
}

void content_block(std::string& out, const std::string& converted, const ResolvedAlignment& al) {
  if (trim_white(converted).empty()) return;
  std::string j = al.textAlign == "justify" ? ", justify: true" : "";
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
    std::string font = sv.family(ty.fontFamily, kGaramond);
    std::string size = sv.length(ty.fontSize, full ? "2.5em" : "24pt", "title page font size");
    std::string weight = sv.weight(ty.fontWeight, "\"regular\"", "title page font weight");
    std::string tracking = ty.letterSpacing ? ", tracking: " + sv.length(ty.letterSpacing, "0pt", "title page letter spacing") : "";
    out += "#page(numbering: none, header: none, footer: none)[\n";
    out += "  #set par(first-line-indent: 0pt)\n";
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
        out += fmt::format("    #v({})\n", sv.length(tp.subtitleMarginTop, "0.5em", "title page subtitle margin"));
        out += fmt::format("    #text(size: {})[{}]\n", sv.length(tp.subtitleFontSize, "0.85em", "title page subtitle size"),
                           trimmed);
      }
      if (author) {
        out += fmt::format("    #v({})\n", sv.length(tp.bylineMarginTop, "2em", "title page byline margin"));
        std::string by_size = sv.length(tp.bylineFontSize, "0.75em", "title page byline size");
        if (!tp.bylineFontStyle || *tp.bylineFontStyle == "italic")
          out += fmt::format("    #text(size: {}, style: \"italic\")[by]\n", by_size);
        else
          out += fmt::format("    #text(size: {})[by]\n", by_size);
        out += fmt::format("    #v({})\n", sv.length(tp.authorMarginTop, "0.25em", "title page author margin"));
        out += fmt::format("    #text(size: {}, weight: {})[{}]\n",
                           sv.length(tp.authorFontSize, "1.25em", "title page author size"),
                           sv.weight(tp.authorFontWeight, "\"regular\"", "title page author weight"),
                           escape_markup_text(*author));
      }
    }
    out += "  ]\n]\n\n";
    return;
  }

  std::string margin_top = sv.length(style.spacing.marginTop, "144pt", "matter page top margin");
  if (type == "dedication" || type == "epigraph" || type == "copyright") {
    out += "#page(header: none, footer: none)[\n";
    out += corners;
    out += fmt::format("#v({})\n", margin_top);
    content_block(out, converted(), style.alignment);
    out += "]\n\n";
    return;
  }

  out += facing_pages ? "#pagebreak(to: \"odd\")\n" : "#pagebreak(weak: true)\n";
  out += corners;
  std::string label = escape_markup_text(case_transform(section.label, ty.textTransform));
  out += fmt::format("#v({})\n#align(center)[\n  #text(font: {}, size: {}, weight: {})[{}]\n]\n#v(1.5em)\n", margin_top,
                     sv.family(ty.fontFamily, kGaramond), sv.length(ty.fontSize, "1.5em", "matter page font size"),
                     sv.weight(ty.fontWeight, "\"bold\"", "matter page font weight"), label);
  content_block(out, converted(), style.alignment);
}

void render_chapter_markup(std::string& out, const ChapterData& ch, const StyleMap& styles, bool opening,
                           StyleValues& sv) {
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
                       sv.halign(st.alignment.textAlign, "center", "chapter_subtitle alignment"),
                       sv.family(ty.fontFamily, kGaramond), sv.length(ty.fontSize, "12pt", "chapter_subtitle font size"),
                       sv.weight(ty.fontWeight, "\"regular\"", "chapter_subtitle font weight"), style_part,
                       escape_markup_text(case_transform(*ch.subtitle, ty.textTransform)),
                       sv.length(st.spacing.marginBottom, "36pt", "chapter_subtitle bottom margin"));
  }
  if (ch.headingTitlePage == "verso")
    out += "#pagebreak(weak: true)\n";
  else if (ch.headingTitlePage == "recto")
    out += "#pagebreak(to: \"odd\")\n";

  out += convert_rich_text(render_blockquote_markup(ch.content), opening);
  out += "\n\n";
}

std::string render_running_header(const ResolvedRunningContent& rc, const ResolvedTypography& ty,
                                  std::string_view title, std::string_view author, StyleValues& sv) {
  std::string L = rc.leftPage.value_or(""), R = rc.rightPage.value_or("");
  if (L.empty() && R.empty()) return "";
  std::string args;
  if (ty.fontFamily) args += "font: " + font_family_stack(*ty.fontFamily) + ",";
  if (ty.fontSize) args += " size: " + sv.length(ty.fontSize, "9pt", "running head font size") + ",";
  if (ty.fontStyle) args += " style: \"" + sv.font_style(ty.fontStyle, "normal", "running head font style") + "\",";
  if (ty.letterSpacing) args += " tracking: " + sv.length(ty.letterSpacing, "0em", "running head letter spacing") + ",";

  // The author's template is text; only its tokens become markup.
  static const std::pair<std::string_view, std::string_view> tokens[] = {
      {"%title%", ""}, {"%author%", ""}, {"%chapter_title%", "#chapter-title-state.get()"},
      {"%chapter_number%", "#counter(heading).display()"}, {"%part_title%", ""},
      {"%page_number%", "#counter(page).display()"}};
  auto expand = [&](std::string_view t) {
    std::string out, plain;
    std::size_t i = 0;
    while (i < t.size()) {
      bool matched = false;
      if (t[i] == '%') {
        for (auto [tok, markup] : tokens) {
          if (!t.substr(i).starts_with(tok)) continue;
          out += escape_markup_text(plain);
          plain.clear();
          if (tok == "%title%")
            out += escape_markup_text(title);
          else if (tok == "%author%")
            out += escape_markup_text(author);
          else
            out += markup;
          i += tok.size();
          matched = true;
          break;
        }
      }
      if (!matched) plain += t[i++];
    }
    out += escape_markup_text(plain);
    return out;
  };
  std::string L2 = expand(L), R2 = expand(R);
  std::string P = "let pg = counter(page).get().first(); ";
  if (rc.suppressFirstPage != false) P += "if pg > 1 ";
  std::string B = L == R ? fmt::format("align(center)[{}]", L2)
                         : fmt::format("if calc.odd(pg) {{ align(center)[{}] }} else {{ align(center)[{}] }}", R2, L2);
  return fmt::format("context {{ {}{{\n    set text({})\n    {}\n  }} }}", P, args, B);
}

void render_opening_transform(std::string& out, std::string_view type, std::string_view scope,
                              std::uint32_t word_count) {
  if (type != "smallCaps" && type != "allCaps") {
    out += "  body\n";
    return;
  }
  if (scope == "firstWord" || scope == "firstNWords") {
    std::uint32_t n = scope == "firstWord" ? 1 : word_count;
    out += "  let txt = content-to-string(body)\n";
    out += "  let words = txt.split(\" \")\n";
    out += fmt::format("  let n = calc.min({}, words.len())\n", n);
    out += "  let first-part = words.slice(0, n).join(\" \")\n";
    out += "  let rest-part = if n < words.len() { \" \" + words.slice(n).join(\" \") } else { \"\" }\n";
  } else {
    out += "  let txt = content-to-string(body)\n";
    out += "  let pos = txt.len()\n";
    out += "  for d in (\",\", \";\", \":\", \"\\u{2014}\") {\n";
    out += "    let m = txt.match(d)\n";
    out += "    if m != none and m.start < pos { pos = m.start }\n";
    out += "  }\n";
    out += "  let first-part = txt.slice(0, pos)\n";
    out += "  let rest-part = txt.slice(pos)\n";
  }
  if (type == "smallCaps")
    out += "  [#{\n    show regex(\"[a-z]\"): it => upper(text(size: 0.8em, it))\n    [#first-part]\n  }#rest-part]\n";
  else
    out += "  [#upper(first-part)#rest-part]\n";
}

}  // namespace proselane::pdf
