#include "pdf/fuzz/book_check.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "pdf/book_environment.h"
#include "pdf/generate.h"
#include "pdf/markup.h"

namespace proselane::pdf::fuzz {
namespace {

// ---- references and tags as the rich text has them ---------------------------------------

const std::pair<std::string_view, char32_t> kEntities[] = {
    {"lt", 0x3C},      {"gt", 0x3E},      {"amp", 0x26},     {"quot", 0x22},   {"apos", 0x27},
    {"nbsp", 0xA0},    {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"hellip", 0x2026}};

std::optional<char32_t> numeric(std::string_view name) {
  std::string_view d = name.substr(1);
  int base = 10;
  if (!d.empty() && (d[0] == 'x' || d[0] == 'X')) base = 16, d.remove_prefix(1);
  if (!d.empty() && d[0] == '+') d.remove_prefix(1);
  if (d.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto r = std::from_chars(d.data(), d.data() + d.size(), v, base);
  if (r.ec != std::errc() || r.ptr != d.data() + d.size()) return std::nullopt;
  if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return std::nullopt;
  return char32_t(v);
}

std::string lower_ascii(std::string_view s) {
  std::string o(s);
  for (char& c : o)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return o;
}

}  // namespace

std::string finding_signature(const Finding& f) {
  std::string d = f.detail;
  std::string sig = f.kind + ":";
  if (f.kind == kCompileError) {
    // The message without its place in the generated source.
    std::size_t at = d.find(" at line ");
    sig += d.substr(0, at);
    return sig;
  }
  std::size_t q = d.find('"');
  std::string prefix = d.substr(0, q);
  for (char c : prefix)
    if (!(c >= '0' && c <= '9')) sig += c;
  // A lost or added sign is a fault of its own; letters and words are anybody's.
  if (q != std::string::npos && q == 0) {
    std::size_t e = d.find('"', q + 1);
    std::string quoted = d.substr(q + 1, e == std::string::npos ? std::string::npos : e - q - 1);
    bool sign = quoted.size() <= 4 && std::none_of(quoted.begin(), quoted.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80);
    });
    if (sign) sig += quoted;
  }
  return sig;
}

std::string visible_html_text(std::string_view in) {
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    char c = in[i];
    if (c == '&') {
      std::string name;
      ++i;
      while (i < in.size()) {
        char n = in[i];
        if (n == ';') {
          ++i;
          break;
        }
        if (n == '&' || n == '<' || name.size() > 10) break;
        name += n;
        ++i;
      }
      bool done = false;
      for (auto [n, ch] : kEntities)
        if (n == name) append_utf8(out, ch), done = true;
      if (!done && name.starts_with("#"))
        if (auto ch = numeric(name)) append_utf8(out, *ch), done = true;
      if (!done) out += "&" + name + ";";
    } else if (c == '<') {
      std::size_t end = in.find('>', i);
      std::string tag = lower_ascii(in.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
      i = end == std::string_view::npos ? in.size() : end + 1;
      std::string_view name = tag;
      if (name.starts_with("/")) name.remove_prefix(1);
      name = name.substr(0, name.find_first_of(" \t\n\r/"));
      if (name == "p" || name == "br" || name == "hr" || name == "div" || name == "blockquote" ||
          (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'))
        out += '\n';
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::vector<RichPiece> visible_html_pieces(std::string_view html, bool lead_ins) {
  std::vector<RichPiece> out;
  std::string lower = lower_ascii(html);
  bool opening = true;  // the next paragraph with text opens the text or its scene
  std::size_t at = 0;
  auto between = [&](std::size_t to) {
    std::string_view gap = html.substr(at, to - at);
    if (lower.substr(at, to - at).find("<hr") != std::string::npos) opening = true;
    if (!gap.empty()) out.push_back(RichPiece{visible_html_text(gap), false});
  };
  for (std::size_t p = lower.find("<p", 0); p != std::string::npos; p = lower.find("<p", p + 2)) {
    if (p + 2 < lower.size() && lower[p + 2] != '>' && lower[p + 2] != ' ') continue;
    if (p < at) continue;
    std::size_t tag_end = lower.find('>', p);
    std::size_t close = lower.find("</p>", p);
    if (tag_end == std::string::npos || close == std::string::npos) break;
    between(p);
    std::string_view tag = std::string_view(lower).substr(p, tag_end - p);
    std::string text = visible_html_text(html.substr(p, close + 4 - p));
    bool header = tag.find("scene-header") != std::string_view::npos;
    bool header_line = header && tag.find("scene-header-number") == std::string_view::npos;
    bool attribution = tag.find("data-attribution") != std::string_view::npos;
    bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; });
    bool opens = opening && !header_line && !attribution && !blank;
    if (opens) opening = false;
    out.push_back(RichPiece{std::move(text), header || (opens && lead_ins)});
    at = close + 4;
  }
  between(html.size());
  return out;
}

namespace {

const ResolvedStyle& style_of(const BookData& b, std::string_view name) { return style_by_name(b.styles, name); }

void piece(std::vector<Expected>& out, std::string text, std::string where, int chapter = -1, bool case_free = true) {
  out.push_back(Expected{std::move(text), std::move(where), chapter, case_free});
}

// A title set in its style's case: "capitalize" is checked letter by letter, the other
// transforms leave the case free.
void title_piece(std::vector<Expected>& out, const BookData& b, std::string_view style, const std::string& text,
                 std::string where, int chapter = -1) {
  if (style_of(b, style).typography.textTransform == "capitalize")
    piece(out, capitalize_words(text), std::move(where), chapter, false);
  else
    piece(out, text, std::move(where), chapter);
}

void matter_pieces(std::vector<Expected>& out, const BookData& b, const SectionData& s, bool front) {
  std::string where = fmt::format("{} \"{}\"", front ? "front matter" : "back matter", s.label);
  const std::string& t = s.sectionType;
  if (t == "title-page") {
    piece(out, b.title, where + " title");
    piece(out, visible_html_text(s.content), where, -1, false);
    if (b.author) piece(out, "by " + *b.author, where + " byline");
  } else if (t == "half-title-page") {
    piece(out, b.title, where);
  } else if (t == "dedication" || t == "epigraph" || t == "copyright") {
    piece(out, visible_html_text(s.content), where, -1, false);
  } else {
    title_piece(out, b, section_page_kind(t, front), s.label, where + " heading");
    piece(out, visible_html_text(s.content), where, -1, false);
  }
}

}  // namespace

std::vector<Expected> expected_pieces(const BookData& b) {
  std::vector<Expected> out;
  bool half = std::any_of(b.frontMatter.begin(), b.frontMatter.end(),
                          [](const SectionData& s) { return s.sectionType == "half-title-page"; });
  if (!half) piece(out, b.title, "half-title page");
  for (const auto& s : b.frontMatter) matter_pieces(out, b, s, true);

  auto chapter = [&](std::size_t index) {
    const ChapterData& c = b.chapters[index];
    std::string where = fmt::format("chapter {} \"{}\"", index + 1, c.title);
    std::string label = c.headingLabel ? *c.headingLabel : c.title;
    std::string title = c.headingTitle.value_or("");
    std::string sep = c.headingSeparator.value_or(":");
    bool stacked = c.headingLayout == "stacked" && !title.empty();
    std::string heading = label;
    if (!stacked && !title.empty()) heading = sep.empty() ? label + " " + title : label + sep + " " + title;
    title_piece(out, b, "chapter_title", heading, where + " heading", int(index));
    if (stacked) title_piece(out, b, "chapter_title", title, where + " heading title");
    if (c.subtitle && !c.subtitle->empty()) title_piece(out, b, "chapter_subtitle", *c.subtitle, where + " subtitle");
    const auto& os = style_of(b, "first_paragraph").openingScene;
    bool lead_ins = os.textTransformType == "smallCaps" || os.textTransformType == "allCaps";
    std::size_t k = 0;
    for (RichPiece& r : visible_html_pieces(c.content, lead_ins)) {
      Expected e{std::move(r.text), fmt::format("{} paragraph {}", where, ++k)};
      e.case_free = r.case_free;
      out.push_back(std::move(e));
    }
  };
  if (b.parts.size() < 2) {
    for (std::size_t i = 0; i < b.chapters.size(); ++i) chapter(i);
  } else {
    // A chapter of no part stands before the part pages, in book order (a prologue).
    for (std::size_t i = 0; i < b.chapters.size(); ++i)
      if (std::none_of(b.parts.begin(), b.parts.end(),
                       [&](const PartData& part) { return part.id == b.chapters[i].partId.value_or(""); }))
        chapter(i);
    for (std::size_t p = 0; p < b.parts.size(); ++p) {
      const PartData& part = b.parts[p];
      std::string where = fmt::format("part {} \"{}\"", p + 1, part.title);
      std::string main = part.headingLabel ? *part.headingLabel : part.title;
      std::string sub = part.headingTitle.value_or("");
      std::string layout = part.headingLayout.value_or("stacked");
      std::string sep = part.headingSeparator.value_or("");
      std::string heading = main;
      if (layout != "stacked" && !sub.empty()) heading = sep.empty() ? main + " " + sub : main + sep + " " + sub;
      title_piece(out, b, "part_title", heading, where + " page");
      if (layout == "stacked" && !sub.empty()) title_piece(out, b, "part_title", sub, where + " page title");
      for (std::size_t i = 0; i < b.chapters.size(); ++i)
        if (b.chapters[i].partId.value_or("") == part.id) chapter(i);
    }
  }
  for (const auto& s : b.backMatter) matter_pieces(out, b, s, false);
  return out;
}

// Whether a running template shows the page number (what an opening page keeps of it).
bool t_has_folio(std::string_view t) { return t.find("%page_number%") != std::string_view::npos; }

std::string expected_running_text(std::string_view t, std::string_view title, std::string_view author,
                                  std::string_view chapter_title, std::size_t page) {
  std::string out;
  // A template wrapped whole in "_" or "*" is emphasised or strong; other marks are text.
  std::string own(t);  // the template without its placeholders
  for (std::string_view k : {"%title%", "%author%", "%chapter_title%", "%chapter_number%", "%page_number%", "%part_title%"})
    for (std::size_t at; (at = own.find(k)) != std::string::npos;) own.erase(at, k.size());
  std::string_view trimmed = trim_white(own);
  const bool marks = t.size() >= 2 && trimmed.size() >= 2 && (trimmed.front() == '_' || trimmed.front() == '*') &&
                     trimmed.back() == trimmed.front() &&
                     std::count(own.begin(), own.end(), trimmed.front()) == 2 &&
                     std::count(own.begin(), own.end(), trimmed.front() == '_' ? '*' : '_') == 0;
  const char mark = marks ? trimmed.front() : '\0';
  const std::pair<std::string_view, std::string> tokens[] = {{"%title%", std::string(title)},
                                                             {"%author%", std::string(author)},
                                                             {"%chapter_title%", std::string(chapter_title)},
                                                             {"%page_number%", std::to_string(page)},
                                                             {"%part_title%", ""}};
  std::size_t i = 0;
  while (i < t.size()) {
    bool matched = false;
    for (const auto& [k, v] : tokens)
      if (t.substr(i).starts_with(k)) {
        out += v;
        i += k.size();
        matched = true;
        break;
      }
    if (matched) continue;
    if (t[i] != mark) out += t[i];
    ++i;
  }
  return out;
}

// ---- reading the PDF ---------------------------------------------------------------------

namespace {

double attr_number(std::string_view tag, std::string_view name) {
  std::string needle = std::string(name) + "=\"";
  std::size_t at = tag.find(needle);
  if (at == std::string_view::npos) return 0;
  at += needle.size();
  return std::strtod(std::string(tag.substr(at, tag.find('"', at) - at)).c_str(), nullptr);
}

std::string unescape_xml(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos) {
      out += s[i];
      continue;
    }
    std::string_view name = s.substr(i + 1, semi - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (name.starts_with("#"))
      if (auto c = numeric(name)) append_utf8(out, *c);
      else out += std::string(s.substr(i, semi - i + 1));
    else out += std::string(s.substr(i, semi - i + 1));
    i = semi;
  }
  return out;
}

std::string shell_quote(const std::string& s) {
  std::string o = "'";
  for (char c : s) o += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return o + "'";
}

}  // namespace

std::vector<PrintedPage> parse_bbox_layout(std::string_view x) {
  struct Word {
    std::string text;
    double x0, y0, x1, y1;
  };
  struct Line {
    std::vector<Word> words;
    double top = 1e9, bottom = -1e9, left = 1e9, right = -1e9;
  };
  std::vector<PrintedPage> pages;
  std::vector<std::vector<Line>> lines;  // of each page, in pdftotext's reading order
  std::vector<Word> words;
  auto end_line = [&] {
    if (words.empty() || lines.empty()) return;
    Line l;
    for (const Word& w : words) {
      l.top = std::min(l.top, w.y0), l.bottom = std::max(l.bottom, w.y1);
      l.left = std::min(l.left, w.x0), l.right = std::max(l.right, w.x1);
    }
    l.words = std::move(words);
    words.clear();
    lines.back().push_back(std::move(l));
  };
  std::size_t i = 0;
  while ((i = x.find('<', i)) != std::string_view::npos) {
    std::size_t close = x.find('>', i);
    if (close == std::string_view::npos) break;
    std::string_view tag = x.substr(i + 1, close - i - 1);
    if (tag.starts_with("page ")) {
      end_line();
      pages.push_back(PrintedPage{attr_number(tag, "width"), attr_number(tag, "height"), {}, {}});
      lines.emplace_back();
    } else if (tag.starts_with("line")) {
      end_line();
    } else if (tag.starts_with("word")) {
      std::size_t end = x.find("</word>", close);
      if (end == std::string_view::npos) break;
      words.push_back(Word{unescape_xml(x.substr(close + 1, end - close - 1)), attr_number(tag, "xMin"),
                           attr_number(tag, "yMin"), attr_number(tag, "xMax"), attr_number(tag, "yMax")});
      if (!pages.empty()) {
        const Word& w = words.back();
        pages.back().words.push_back(PrintedBox{w.text, w.x0, w.y0, w.x1, w.y1});
      }
      close = end + 6;
    } else if (tag == "/line") {
      end_line();
    }
    i = close + 1;
  }
  end_line();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::vector<Line>& ls = lines[p];
    // Pieces of one line that pdftotext tells apart (a justified line's wide spaces read as
    // columns) join the first of them, in the order of their places.
    auto one_line = [](const Line& u, const Line& v) {
      double hu = u.bottom - u.top, hv = v.bottom - v.top;
      double overlap = std::min(u.bottom, v.bottom) - std::max(u.top, v.top);
      bool beside = true;  // no word of one over a word of the other
      for (const Word& a : u.words)
        for (const Word& b : v.words)
          if (std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.5) beside = false;
      return beside && std::min(hu, hv) > 0.55 * std::max(hu, hv) && overlap > 0.6 * std::min(hu, hv);
    };
    for (std::size_t a = 0; a < ls.size(); ++a)
      for (std::size_t b = a + 1; b < ls.size(); ++b) {
        if (ls[a].words.empty() || ls[b].words.empty() || !one_line(ls[a], ls[b])) continue;
        ls[a].words.insert(ls[a].words.end(), ls[b].words.begin(), ls[b].words.end());
        ls[a].top = std::min(ls[a].top, ls[b].top), ls[a].bottom = std::max(ls[a].bottom, ls[b].bottom);
        ls[a].left = std::min(ls[a].left, ls[b].left), ls[a].right = std::max(ls[a].right, ls[b].right);
        ls[b].words.clear();
        std::stable_sort(ls[a].words.begin(), ls[a].words.end(), [](const Word& u, const Word& v) { return u.x0 < v.x0; });
      }
    // Top to bottom: a book page is one column, and pdftotext's block order comes apart on
    // such lines. A tall initial beside several lines reads before them.
    std::stable_sort(ls.begin(), ls.end(), [](const Line& u, const Line& v) { return u.top < v.top; });
    for (const Line& l : ls) {
      if (l.words.empty()) continue;
      PrintedLine line;
      double top = 1e9, bottom = -1e9;
      for (std::size_t k = 0; k < l.words.size(); ++k) {
        const Word& w = l.words[k];
        if (k) {
          // pdftotext's words break where the font or its size changes, too: a space is a gap.
          const Word& prev = l.words[k - 1];
          double h = std::min(prev.y1 - prev.y0, w.y1 - w.y0);
          if (w.x0 - prev.x1 > 0.1 * h) line.text += ' ';
        }
        line.text += w.text;
        top = std::min(top, w.y0);
        bottom = std::max(bottom, w.y1);
      }
      line.y = (top + bottom) / 2;
      pages[p].lines.push_back(std::move(line));
    }
  }
  return pages;
}

bool pdftotext_available() { return std::system("command -v pdftotext > /dev/null 2>&1") == 0; }

std::optional<std::vector<PrintedPage>> read_pdf_pages(const std::string& pdf, std::string* error) {
  std::string out = pdf + ".xhtml";
  std::string cmd = "pdftotext -bbox-layout -enc UTF-8 " + shell_quote(pdf) + " " + shell_quote(out) + " 2>&1";
  int status = std::system(cmd.c_str());
  if (status != 0) {
    if (error) *error = pdftotext_available() ? "pdftotext failed on the PDF" : "pdftotext is not installed (poppler-utils)";
    return std::nullopt;
  }
  std::ifstream f(out, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::remove(out.c_str());
  return parse_bbox_layout(s.str());
}

// ---- the comparison ------------------------------------------------------------------------

namespace {

// A character as the comparison sees it, after folding, with where it came from.
struct Ch {
  char32_t c;
  std::size_t from;      // the piece (expected) or the page (printed)
  std::size_t at;        // byte offset in its piece or page text
  bool space_before;     // white space between it and the character before
  bool break_before;     // a line break (printed only)
  bool line_end;         // last character of its line (printed only)
  char32_t source = 0;   // the character before folding, when it folds to one
};

const icu::Normalizer2& folding() {
  UErrorCode e = U_ZERO_ERROR;
  static const icu::Normalizer2* n = icu::Normalizer2::getNFKCCasefoldInstance(e);
  return *n;
}

// Quotes, dashes and ellipses as their ASCII spellings, then compatibility forms and case
// folded: what the typesetter may set for the source's characters compares equal.
std::u32string fold(char32_t c) {
  switch (c) {
    case U'\u2018': case U'\u2019': case U'\u201A': case U'\u201B': case U'\u2032': case U'\u02BC': return U"'";
    case U'\u201C': case U'\u201D': case U'\u201E': case U'\u201F': case U'\u2033': return U"\"";
    case U'\u2014': return U"---";
    case U'\u2013': return U"--";
    case U'\u2010': case U'\u2011': return U"-";
    case U'\u00AD': return U"";
    default: break;
  }
  if (c < 0x80) {
    if (c >= 'A' && c <= 'Z') return std::u32string(1, char32_t(c - 'A' + 'a'));
    return std::u32string(1, c);
  }
  UErrorCode e = U_ZERO_ERROR;
  icu::UnicodeString u = folding().normalize(icu::UnicodeString(UChar32(c)), e);
  std::u32string out;
  for (int32_t k = 0; k < u.length();) {
    UChar32 x = u.char32At(k);
    out += char32_t(x);
    k += U16_LENGTH(x);
  }
  return out;
}

bool is_space(char32_t c) { return u_isUWhiteSpace(UChar32(c)) || c == 0xA0; }
bool is_alnum(char32_t c) { return u_isalnum(UChar32(c)); }

// Appends the folded characters of `text` (from piece or page `from`).
void fold_into(std::vector<Ch>& out, std::string_view text, std::size_t from, bool& pending_space, bool& pending_break) {
  icu::UnicodeString nfc;
  {
    UErrorCode e = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(e);
    nfc = n->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size()))), e);
  }
  std::string composed;
  nfc.toUTF8String(composed);
  for (std::size_t i = 0; i < composed.size();) {
    std::size_t at = i;
    char32_t c = next_char(composed, i);
    if (c == '\n') {
      if (!out.empty()) out.back().line_end = true;
      pending_space = pending_break = true;
      continue;
    }
    if (is_space(c)) {
      pending_space = true;
      continue;
    }
    std::u32string folded = fold(c);
    for (char32_t f : folded) {
      if (is_space(f)) {
        pending_space = true;
        continue;
      }
      out.push_back(Ch{f, from, at, pending_space, pending_break, false, folded.size() == 1 ? c : 0});
      pending_space = pending_break = false;
    }
  }
}

// Myers' O(ND) difference: the edit script as runs of kept, deleted and inserted characters.
enum class Op { keep, del, ins };
struct Edit {
  Op op;
  std::size_t a, b;  // index in the expected and in the printed characters
};

std::optional<std::vector<Edit>> diff(const std::vector<Ch>& A, const std::vector<Ch>& B, int max_d) {
  const int n = int(A.size()), m = int(B.size());
  const int offset = max_d + 1;
  std::vector<int> v(std::size_t(2 * offset + 1), 0);
  std::vector<std::vector<int>> trace;
  int found = -1;
  for (int d = 0; d <= max_d; ++d) {
    trace.push_back(std::vector<int>(v.begin() + (offset - d), v.begin() + (offset + d + 1)));
    for (int k = -d; k <= d; k += 2) {
      int x;
      if (k == -d || (k != d && v[std::size_t(offset + k - 1)] < v[std::size_t(offset + k + 1)]))
        x = v[std::size_t(offset + k + 1)];
      else
        x = v[std::size_t(offset + k - 1)] + 1;
      int y = x - k;
      while (x < n && y < m && A[std::size_t(x)].c == B[std::size_t(y)].c) ++x, ++y;
      v[std::size_t(offset + k)] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
    if (found >= 0) break;
  }
  if (found < 0) return std::nullopt;
  // Walk back through the saved frontiers.
  std::vector<Edit> edits;
  int x = n, y = m;
  for (int d = found; d > 0; --d) {
    // The frontier after step d - 1, saved from -d to d.
    const std::vector<int>& pv = trace[std::size_t(d)];
    auto prev_v = [&](int kk) { return pv[std::size_t(kk + d)]; };
    int k = x - y;
    bool down = k == -d || (k != d && prev_v(k - 1) < prev_v(k + 1));
    int prev_k = down ? k + 1 : k - 1;
    int prev_x = prev_v(prev_k);
    int prev_y = prev_x - prev_k;
    int start_x = down ? prev_x : prev_x + 1;
    while (x > start_x) edits.push_back({Op::keep, std::size_t(--x), std::size_t(--y)});
    if (down)
      edits.push_back({Op::ins, std::size_t(prev_x), std::size_t(prev_y)});
    else
      edits.push_back({Op::del, std::size_t(prev_x), std::size_t(prev_y)});
    x = prev_x;
    y = prev_y;
  }
  while (x > 0 && y > 0) edits.push_back({Op::keep, std::size_t(--x), std::size_t(--y)});
  std::reverse(edits.begin(), edits.end());
  return edits;
}

std::string utf8(const std::u32string& s) {
  std::string o;
  for (char32_t c : s) append_utf8(o, c);
  return o;
}

std::string clip(std::string_view s, std::size_t from, std::size_t n) {
  // Whole characters only.
  while (from > 0 && from < s.size() && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) --from;
  std::size_t end = std::min(s.size(), from + n);
  while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
  std::string o(s.substr(from, end - from));
  for (char& c : o)
    if (c == '\n') c = ' ';
  return o;
}

std::string context_of(const std::vector<Expected>& pieces, const Ch& c) {
  const std::string& t = pieces[c.from].text;
  std::size_t from = c.at > 30 ? c.at - 30 : 0;
  return clip(t, from, 60);
}

struct Margins {
  double top, bottom;
};
Margins page_margins(const BookData& b) {
  std::string trim = b.trimSize.value_or("5.5x8.5");
  if (trim == "5x8" || trim == "a5") return {54, 54};
  if (trim == "6x9" || trim == "us-letter") return {72, 72};
  return {61.2, 61.2};
}

std::string normal_line(std::string_view s) {
  bool a = false, b = false;
  std::vector<Ch> chars;
  fold_into(chars, s, 0, a, b);
  std::u32string o;
  for (const Ch& c : chars) {
    if (c.space_before && !o.empty()) o += U' ';
    o += c.c;
  }
  return utf8(o);
}

}  // namespace

BookCheck compare_printed(const BookData& book, const std::vector<PrintedPage>& pages) {
  BookCheck out;
  out.pages = pages.size();
  std::vector<Expected> pieces = expected_pieces(book);
  std::vector<Ch> want;
  {
    bool space = false, brk = false;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      space = true;
      fold_into(want, pieces[p].text, p, space, brk);
    }
  }
  out.characters = want.size();

  // The body of each page, its running head and its foot, told apart by their place.
  const Margins mg = page_margins(book);
  std::vector<std::string> body_text(pages.size()), head_text(pages.size()), foot_text(pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const PrintedLine& l : pages[p].lines) {
      std::string& to = l.y < mg.top ? head_text[p] : l.y > pages[p].height - mg.bottom ? foot_text[p] : body_text[p];
      if (!to.empty()) to += '\n';
      to += l.text;
    }
  }
  std::vector<Ch> got;
  {
    bool space = false, brk = false;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      space = brk = true;
      fold_into(got, body_text[p] + "\n", p, space, brk);
    }
  }

  // A few findings of each signature: one fault shows in many places.
  auto add = [&](std::string_view kind, std::string detail) {
    Finding f{std::string(kind), std::move(detail)};
    std::string sig = finding_signature(f);
    std::size_t same = 0;
    for (const Finding& g : out.findings) same += finding_signature(g) == sig;
    if (same < 4) out.findings.push_back(std::move(f));
  };

  auto edits = diff(want, got, 4000);
  if (!edits) {
    add(kLost, fmt::format("the printed text differs from the manuscript in more than 4000 places ({} characters "
                           "expected, {} printed)",
                           want.size(), got.size()));
    return out;
  }

  // Runs of deleted and of inserted characters.
  struct Run {
    Op op;
    std::size_t first, last;  // indices into want (del) or got (ins)
    std::u32string text;
    bool used = false;
  };
  std::vector<Run> runs;
  for (const Edit& e : *edits) {
    if (e.op == Op::keep) {
      if (!runs.empty() && runs.back().op != Op::keep) runs.push_back(Run{Op::keep, 0, 0, {}});
      continue;
    }
    std::size_t idx = e.op == Op::del ? e.a : e.b;
    const Ch& c = e.op == Op::del ? want[idx] : got[idx];
    if (!runs.empty() && runs.back().op == e.op && runs.back().last + 1 == idx &&
        !(e.op == Op::ins && c.break_before && !runs.back().text.empty())) {
      runs.back().last = idx;
      runs.back().text += c.c;
    } else {
      runs.push_back(Run{e.op, idx, idx, std::u32string(1, c.c)});
    }
  }
  // A hyphen at a line's end is the hyphenation of a word.
  for (Run& r : runs)
    if (r.op == Op::ins && r.text == U"-" && got[r.last].line_end) r.used = true;
  // Text deleted in one place and inserted in another is out of order.
  for (Run& d : runs) {
    if (d.op != Op::del || d.used) continue;
    for (Run& i : runs) {
      if (i.op != Op::ins || i.used) continue;
      if (i.text == d.text || (d.text.size() >= 4 && i.text.find(d.text) != std::u32string::npos)) {
        d.used = i.used = true;
        const Ch& c = want[d.first];
        add(kOrder, fmt::format("\"{}\" of {} is printed elsewhere (page {}), in \"{}\"", utf8(d.text),
                                pieces[c.from].where, got[i.first].from + 1, context_of(pieces, c)));
        break;
      }
    }
  }
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Run& r = runs[k];
    if (r.used || r.op == Op::keep) continue;
    if (r.op == Op::del) {
      const Ch& c = want[r.first];
      std::string instead;
      if (k + 1 < runs.size() && runs[k + 1].op == Op::ins && !runs[k + 1].used)
        instead = fmt::format(" (printed as \"{}\")", utf8(runs[k + 1].text));
      add(kLost, fmt::format("\"{}\" of {}{}, in \"{}\"", utf8(r.text), pieces[c.from].where, instead,
                             context_of(pieces, c)));
    } else {
      if (k > 0 && runs[k - 1].op == Op::del && !runs[k - 1].used) continue;  // told with its loss
      const Ch& c = got[r.first];
      std::size_t from = c.at > 30 ? c.at - 30 : 0;
      add(kAdded, fmt::format("\"{}\" on page {}, in \"{}\"", utf8(r.text), c.from + 1, clip(body_text[c.from], from, 60)));
    }
  }

  // White space between characters kept in order: a word boundary of the source is a gap in
  // print, and a gap in print is one of the source, or a line break beside punctuation.
  std::vector<std::ptrdiff_t> got_of(want.size(), -1);
  for (const Edit& e : *edits)
    if (e.op == Op::keep) got_of[e.a] = std::ptrdiff_t(e.b);
  for (std::size_t a = 1; a < want.size(); ++a) {
    if (got_of[a] < 0 || got_of[a - 1] < 0 || got_of[a] != got_of[a - 1] + 1) continue;
    if (want[a].from != want[a - 1].from) continue;
    const Ch& g = got[std::size_t(got_of[a])];
    const Ch& gp = got[std::size_t(got_of[a - 1])];
    if (want[a].space_before && !g.space_before) {
      add(kLost, fmt::format("the space before \"{}\" of {} (words run together on page {}), in \"{}\"", utf8({want[a].c}),
                             pieces[want[a].from].where, g.from + 1, context_of(pieces, want[a])));
    } else if (!want[a].space_before && g.space_before) {
      bool line_break = g.break_before && (!is_alnum(gp.c) || !is_alnum(g.c));
      if (!line_break)
        add(kAdded, fmt::format("a {} before \"{}\" of {} (page {}), in \"{}\"", g.break_before ? "line break" : "space",
                                utf8({want[a].c}), pieces[want[a].from].where, g.from + 1, context_of(pieces, want[a])));
    }
  }

  // Words drawn over words of their own size (a tall initial's box reaches over its lines).
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto& ws = pages[p].words;
    for (std::size_t i = 0; i < ws.size(); ++i)
      for (std::size_t j = i + 1; j < ws.size(); ++j) {
        const PrintedBox &u = ws[i], &v = ws[j];
        double w = std::min(u.x1, v.x1) - std::max(u.x0, v.x0), h = std::min(u.y1, v.y1) - std::max(u.y0, v.y0);
        if (w <= 0 || h <= 0) continue;
        double hu = u.y1 - u.y0, hv = v.y1 - v.y0;
        if (std::min(hu, hv) < 0.55 * std::max(hu, hv)) continue;
        double au = (u.x1 - u.x0) * hu, av = (v.x1 - v.x0) * hv;
        if (w * h > 0.3 * std::min(au, av))
          add(kOverlap, fmt::format("\"{}\" is drawn over \"{}\" on page {}", u.text, v.text, p + 1));
      }
  }

  // Letters in another case where the design keeps the author's.
  for (std::size_t a = 0; a < want.size(); ++a) {
    if (got_of[a] < 0 || pieces[want[a].from].case_free) continue;
    const Ch& g = got[std::size_t(got_of[a])];
    if (!want[a].source || !g.source || want[a].source == g.source) continue;
    if (u_isUAlphabetic(UChar32(want[a].source)) && u_isUAlphabetic(UChar32(g.source)))
      add(kCase, fmt::format("\"{}\" of {} is printed \"{}\" (page {}), in \"{}\"", utf8({want[a].source}),
                             pieces[want[a].from].where, utf8({g.source}), g.from + 1, context_of(pieces, want[a])));
  }

  // Running heads and feet: on each page the template's text for that page, with the title
  // of a chapter in force there; required on pages that carry chapter text. A page that opens a
  // chapter carries no running head, and of a foot template only its page number; a blank
  // page carries no running head, and in its foot the page number only when the design has no
  // foot template.
  std::vector<int> chapter_page(book.chapters.size(), -1);  // page where a chapter's heading is
  std::vector<bool> has_chapter_text(pages.size(), false);
  for (std::size_t a = 0; a < want.size(); ++a) {
    if (got_of[a] < 0) continue;
    const Expected& e = pieces[want[a].from];
    std::size_t page = got[std::size_t(got_of[a])].from;
    if (e.chapter_heading >= 0 && chapter_page[std::size_t(e.chapter_heading)] < 0)
      chapter_page[std::size_t(e.chapter_heading)] = int(page);
    if (e.where.starts_with("chapter ")) has_chapter_text[page] = true;
  }
  std::vector<std::pair<int, std::string>> headings;  // page, running title
  for (std::size_t c = 0; c < book.chapters.size(); ++c) {
    if (chapter_page[c] < 0) continue;
    for (const Expected& e : pieces)
      if (e.chapter_heading == int(c)) headings.emplace_back(chapter_page[c], e.text);
  }
  std::stable_sort(headings.begin(), headings.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<bool> opening(pages.size(), false);
  for (int page : chapter_page)
    if (page >= 0) opening[std::size_t(page)] = true;
  // So does the first page of a part and of a front- or back-matter section.
  std::map<std::string, std::size_t> section_page;
  for (std::size_t a = 0; a < want.size(); ++a) {
    if (got_of[a] < 0) continue;
    const std::string& where = pieces[want[a].from].where;
    if (!where.starts_with("front matter") && !where.starts_with("back matter") && !where.starts_with("part ")) continue;
    std::string key = where.substr(0, where.rfind('"') + 1);
    std::size_t page = got[std::size_t(got_of[a])].from;
    if (auto [it, fresh] = section_page.try_emplace(key, page); !fresh) it->second = std::min(it->second, page);
  }
  for (const auto& [key, page] : section_page) opening[page] = true;
  const std::string author = book.author.value_or("");
  // A section or chapter with nothing to print opens a page that shows only its folio; any
  // other page without text is blank.
  auto blank_text = [](std::string_view t) { return t.find_first_not_of(" \t\n\r") == std::string_view::npos; };
  bool empty_opening = false;
  for (const auto* sections : {&book.frontMatter, &book.backMatter})
    for (const SectionData& s : *sections)
      empty_opening = empty_opening || (blank_text(s.label) && blank_text(visible_html_text(s.content)));
  for (const ChapterData& c : book.chapters)
    empty_opening = empty_opening || (blank_text(c.headingLabel.value_or(c.title)) && blank_text(c.headingTitle.value_or("")) &&
                                      blank_text(visible_html_text(c.content)));
  for (std::string_view target : {"running_header", "running_footer"}) {
    const ResolvedRunningContent& rc = style_of(book, target).runningContent;
    std::string L = rc.leftPage.value_or(""), R = rc.rightPage.value_or("");
    bool templates = !(L.empty() && R.empty());
    const bool head = target == "running_header";
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const std::string& raw = head ? head_text[p] : foot_text[p];
      std::string printed = normal_line(raw);
      // A running head too long for its line wraps, hyphenated or not.
      std::string joined = raw;
      for (std::size_t at; (at = joined.find("-\n")) != std::string::npos;) joined.erase(at, 2);
      const std::size_t number = p + 1;
      std::vector<std::string> allowed;
      const bool blank = !empty_opening && blank_text(body_text[p]);
      if (blank) {
        allowed.push_back("");
        // Without a foot template the page rule's number stands on a blank page too.
        if (!head && !templates) allowed.insert(allowed.begin(), std::to_string(number));
      } else if (opening[p] && (head || templates)) {
        allowed.push_back("");
        if (!head && t_has_folio(number % 2 ? R : L)) allowed.insert(allowed.begin(), std::to_string(number));
      } else if (templates) {
        const std::string& t = number % 2 ? R : L;
        std::vector<std::string> titles;
        std::string before;
        for (const auto& [page, title] : headings) {
          if (page < int(p)) before = title;
          else if (page == int(p)) titles.push_back(title);
        }
        titles.push_back(before);
        for (const std::string& title : titles)
          allowed.push_back(normal_line(expected_running_text(t, book.title, author, title, number)));
      } else if (!head) {
        allowed.push_back(std::to_string(number));  // the page number stands in the foot
      } else {
        allowed.push_back("");
      }
      bool suppressed = number == 1 && (!templates || rc.suppressFirstPage != false);
      if (!templates && !head) suppressed = false;
      bool required = has_chapter_text[p] && !suppressed && !(opening[p] && (head || templates));
      if (std::find(allowed.begin(), allowed.end(), printed) != allowed.end()) continue;
      if (std::find(allowed.begin(), allowed.end(), normal_line(joined)) != allowed.end()) continue;
      // Hyphens and spaces aside: a wrapped head may break at either.
      auto bare = [](std::string t) {
        std::erase_if(t, [](char c) { return c == ' ' || c == '-' || c == '\n'; });
        return t;
      };
      if (std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) { return bare(a) == bare(printed); }))
        continue;
      if (printed.empty() && (!required || allowed.front().empty())) continue;
      std::string where = head ? "running head" : templates ? "running foot" : "page number";
      if (printed.empty())
        add(kLost, fmt::format("the {} of page {} (\"{}\")", where, number, allowed.front()));
      else
        add(allowed.front().empty() ? kAdded : kLost,
            fmt::format("the {} of page {} reads \"{}\", not \"{}\"", where, number, printed, allowed.front()));
    }
  }
  return out;
}

void prepare_book_check() { (void)cached_system_fonts(); }

BookCheck check_book(const Json& json) {
  BookCheck out;
  // The record crosses the command channel as text.
  auto book = read_book_argument(Json::parse(json.dump()));
  if (!book) {
    out.findings.push_back({std::string(kCompileError), book.error()});
    return out;
  }
  char dir[] = "/tmp/book-road-XXXXXX";
  if (!::mkdtemp(dir)) {
    out.findings.push_back({std::string(kCrash), "no temporary folder"});
    return out;
  }
  std::string pdf = std::string(dir) + "/book.pdf";
  BookData kept = *book;
  auto r = generate_pdf(std::move(*book), pdf);
  if (!r) {
    out.findings.push_back({std::string(kCompileError), r.error()});
  } else {
    std::string error;
    auto pages = read_pdf_pages(pdf, &error);
    if (!pages)
      out.findings.push_back({std::string(kToolMissing), error});
    else
      out = compare_printed(kept, *pages);
  }
  std::error_code ec;
  // BOOK_ROAD_KEEP=FOLDER keeps the PDF and the markup of the last book checked there, for a look.
  if (const char* keep = std::getenv("BOOK_ROAD_KEEP"); keep && *keep) {
    std::filesystem::copy_file(pdf, std::filesystem::path(keep) / "book.pdf",
                               std::filesystem::copy_options::overwrite_existing, ec);
    std::ofstream(std::filesystem::path(keep) / "book.smk", std::ios::binary) << build_book_markup(kept).text;
  }
  std::filesystem::remove_all(dir, ec);
  return out;
}

}  // namespace proselane::pdf::fuzz
