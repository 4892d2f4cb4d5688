#include <charconv>

#include <fmt/format.h>

#include "pdf/markup.h"

namespace proselane::pdf {
namespace {

std::string ascii_lower(std::string_view s) {
  std::string o(s);
  for (auto& c : o)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return o;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The characters of the markup grammar that can start syntax in running text.
bool needs_escape(char32_t c) {
  switch (c) {
    case '#': case '$': case '*': case '@': case '[': case '\\': case ']': case '_':
    case '=': case '-': case '+': case '/': case '~': case '`': case '<': case '>': case ':':
      return true;
    default: return false;
  }
}

}  // namespace

void append_escaped_char(std::string& out, char32_t c) {
  // A dot after a digit would end an enumeration marker ("1."), after a dot it would make an
  // ellipsis shorthand.
  // Right after an embedded call ("#emph[a]", "#circle(..)") a dot or a parenthesis would
  // continue the expression.
  const char prev = out.empty() ? '\0' : out.back();
  bool escape = needs_escape(c) || (c == '.' && ((prev >= '0' && prev <= '9') || prev == '.')) ||
                ((c == '.' || c == '(') && (prev == ']' || prev == ')'));
  if (escape) out += '\\';
  append_utf8(out, c);
}

std::string escape_markup_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t i = 0;
  while (i < text.size()) append_escaped_char(out, next_char(text, i));
  return out;
}

std::string escape_string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    // A line break inside a string literal is written as its escape.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    out += c;
  }
  return out;
}

bool is_allowed_link(std::string_view href) {
  std::string l = ascii_lower(href.substr(0, 8));
  return l.starts_with("http://") || l.starts_with("https://") || l.starts_with("mailto:");
}

std::optional<std::string> parse_tag_attributes(std::string_view tag, std::string_view name) {
  std::string lower = ascii_lower(tag);
  std::string needle = std::string(name) + "=";
  std::size_t at = lower.find(needle);
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = at + needle.size();
  while (i < tag.size() && is_ascii_space(tag[i])) ++i;
  if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
    char q = tag[i];
    std::size_t end = tag.find(q, i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(tag.substr(i + 1, end - i - 1));
  }
  std::size_t end = i;
  while (end < tag.size() && !is_ascii_space(tag[end]) && tag[end] != '>') ++end;
  return std::string(tag.substr(i, end - i));
}

std::string render_blockquote_markup(std::string_view html) {
  std::string lower = ascii_lower(html);
  std::string out;
  out.reserve(html.size() + 64);
  std::size_t copy = 0;
  while (true) {
    std::size_t open = lower.find("<blockquote>", copy);
    if (open == std::string::npos) break;
    std::size_t inner = open + 12;
    std::size_t close = lower.find("</blockquote>", inner);
    if (close == std::string::npos) break;
    // Paragraph ranges inside the quote.
    std::vector<std::pair<std::size_t, std::size_t>> paras;
    std::size_t p = inner;
    while (true) {
      std::size_t s = lower.find("<p", p);
      if (s == std::string::npos || s >= close) break;
      std::size_t e = lower.find("</p>", s);
      if (e == std::string::npos || e + 4 > close) break;
      paras.emplace_back(s, e + 4);
      p = e + 4;
    }
    bool marked = false;
    if (paras.size() >= 2) {
      auto [s, e] = paras.back();
      std::string visible;
      bool in_tag = false;
      for (std::size_t k = s; k < e; ++k) {
        char c = html[k];
        if (in_tag) {
          if (c == '>') in_tag = false;
        } else if (c == '<') {
          in_tag = true;
        } else {
          visible += c;
        }
      }
      std::string_view t = trim_white(visible);
      if (t.starts_with("\u2014") || t.starts_with("\u2013")) {
        out.append(html.substr(copy, s - copy));
        out += "<p data-attribution=\"true\"";
        out.append(html.substr(s + 2, e - s - 2));
        out.append(html.substr(e, close - e));
        copy = close;
        marked = true;
      }
    }
    if (!marked) {
      out.append(html.substr(copy, close + 13 - copy));
      copy = close + 13;
    }
  }
  out.append(html.substr(copy));
  return out;
}

namespace {

const std::pair<std::string_view, char32_t> kEntities[] = {
    {"lt", 0x3C},      {"gt", 0x3E},      {"amp", 0x26},     {"quot", 0x22},   {"apos", 0x27},
    {"nbsp", 0xA0},    {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"hellip", 0x2026}};

std::optional<char32_t> numeric_reference(std::string_view name) {
  std::string_view digits = name.substr(1);
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return std::nullopt;
  return char32_t(v);
}

std::optional<std::string> text_align(std::string_view style) {
  std::size_t start = 0;
  while (start <= style.size()) {
    std::size_t semi = style.find(';', start);
    std::string_view piece = style.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    piece = trim_white(piece);
    std::size_t colon = piece.find(':');
    if (colon != std::string_view::npos) {
      if (ascii_lower(trim_white(piece.substr(0, colon))) == "text-align")
        return std::string(trim_white(piece.substr(colon + 1)));
    }
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return std::nullopt;
}

class Converter {
 public:
  Converter(std::string_view html, bool opening) : in_(html), opening_(opening), first_para_(opening) {}

  std::string run() {
    out_.reserve(in_.size() + in_.size() / 4);
    std::size_t i = 0;
    while (i < in_.size()) {
      char c = in_[i];
      if (c == '&') {
        i = reference(i + 1);
      } else if (c == '<') {
        i = tag(i + 1);
      } else {
        append_escaped_char(out_, next_char(in_, i));
      }
    }
    finish();
    return std::move(out_);
  }

 private:
  std::size_t reference(std::size_t i) {
    std::string name;
    bool semicolon = false;
    while (i < in_.size()) {
      char c = in_[i];
      if (c == ';') {
        ++i;
        semicolon = true;
        break;
      }
      if (c == '&' || c == '<' || name.size() > 10) break;
      name += c;
      ++i;
    }
    (void)semicolon;
    for (auto [n, ch] : kEntities)
      if (n == name) return append_escaped_char(out_, ch), i;
    if (name.starts_with("#"))
      if (auto ch = numeric_reference(name)) return append_escaped_char(out_, *ch), i;
    // Unknown names come back as written, made safe for markup.
    out_ += "&";
    out_ += escape_markup_text(name);
    out_ += ";";
    return i;
  }

  std::size_t tag(std::size_t i) {
    std::size_t end = in_.find('>', i);
    std::string_view text = in_.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    std::size_t next = end == std::string_view::npos ? in_.size() : end + 1;
    std::string lower = ascii_lower(text);
    bool closing = lower.starts_with("/");
    std::string_view rest = std::string_view(lower).substr(closing ? 1 : 0);
    std::size_t ns = 0;
    while (ns < rest.size() && is_ascii_space(rest[ns])) ++ns;
    std::size_t ne = ns;
    while (ne < rest.size() && !is_ascii_space(rest[ne])) ++ne;
    std::string name(rest.substr(ns, ne - ns));
    if (name.empty() || name.size() > 10) return next;
    if (closing)
      close_tag(name);
    else
      open_tag(name, text, lower);
    return next;
  }

  void open_inline(std::string_view opener) {
    out_ += opener;
    ++inline_depth_;
  }
  void close_inline() {
    // A closer without its opener would unbalance the markup; it is dropped.
    if (inline_depth_ == 0) return;
    --inline_depth_;
    out_ += "]";
  }

  void open_tag(const std::string& name, std::string_view text, const std::string& lower) {
    if (name == "a") {
      auto href = parse_tag_attributes(text, "href").value_or("");
      if (is_allowed_link(href))
        open_inline(fmt::format("#link(\"{}\")[", escape_string_literal(href)));
      else
        open_inline("#[");
    } else if (name == "b" || name == "strong") {
      open_inline("#strong[");
    } else if (name == "i" || name == "em") {
      open_inline("#emph[");
    } else if (name == "p") {
      paragraph_open(text, lower);
    } else if (name == "br" || name == "br/") {
      out_ += "\\ \n";
    } else if (name == "hr" || name == "hr/") {
      scene_break();
    } else if (name == "h1") {
      out_ += "= ";
    } else if (name == "h2") {
      out_ += "== ";
    } else if (name == "h3") {
      out_ += "=== ";
    } else if (name == "blockquote") {
      open_inline("#quote[\n");
    } else if (name == "div") {
      if (lower.find("scene-header") != std::string::npos) {
        if (keep_together_) {
          out_ += "#block(breakable: false)[\n#scene-header-block[\n";
          group_open_ = true;
        } else {
          out_ += "#scene-header-block[\n";
        }
        header_open_ = true;
      } else if (lower.find("ornament-block") != std::string::npos) {
        ornament(text, true);
      }
    } else if (name == "span") {
      if (lower.find("ornament-inline") != std::string::npos) {
        ornament(text, false);
      } else if (auto fam = parse_tag_attributes(text, "data-font-family")) {
        out_ += fmt::format("#text(font: {})[", font_family_stack(*fam));
        ++font_depth_;
      }
    }
  }

  void close_tag(const std::string& name) {
    if (name == "a" || name == "b" || name == "strong" || name == "i" || name == "em") {
      close_inline();
    } else if (name == "p") {
      paragraph_close();
    } else if (name == "br" || name == "br/") {
      out_ += "\\ \n";
    } else if (name == "hr" || name == "hr/") {
      scene_break();
    } else if (name == "h1" || name == "h2" || name == "h3" || name == "h4" || name == "h5" || name == "h6") {
      out_ += "\n";
    } else if (name == "blockquote") {
      if (inline_depth_ == 0) return;
      --inline_depth_;
      out_ += "]\n\n";
    } else if (name == "div") {
      if (header_open_) {
        out_ += "]\n";
        if (keep_together_ && group_open_) group_close_ = true;
        header_open_ = false;
      }
    } else if (name == "span") {
      if (font_depth_ > 0) {
        --font_depth_;
        out_ += "]";
      }
    }
  }

  void paragraph_open(std::string_view text, const std::string& lower) {
    std::size_t wrapper_start = out_.size();
    if (lower.find("data-attribution") != std::string::npos) {
      out_ += "#bq-attribution[";
      wrapper_ = true;
    } else if (lower.find("scene-header-title") != std::string::npos) {
      out_ += "#sh-title-line[";
      header_line_ = true;
    } else if (lower.find("scene-header-location") != std::string::npos) {
      out_ += "#sh-location-line[";
      header_line_ = true;
    } else if (lower.find("scene-header-date") != std::string::npos) {
      out_ += "#sh-date-line[";
      header_line_ = true;
    } else if (lower.find("scene-header-timeline") != std::string::npos) {
      out_ += "#sh-timeline-line[";
      header_line_ = true;
    } else if (first_para_) {
      out_ += "#opening-para[";
      opening_wrapper_ = true;
      first_para_ = false;
    } else if (scene_opening_) {
      out_ += "#scene-opening-para[";
      opening_wrapper_ = true;
      scene_opening_ = false;
    } else {
      auto align = text_align(parse_tag_attributes(text, "style").value_or(""));
      if (align == "right" || align == "center") {
        out_ += fmt::format("#align({})[#set par(justify: false, first-line-indent: 0pt)\n", *align);
        wrapper_ = true;
      }
    }
    wrapper_start_ = wrapper_start;
    content_start_ = out_.size();
    para_open_ = true;
  }

  void paragraph_close() {
    if (!para_open_) return;
    std::string_view content = std::string_view(out_).substr(content_start_);
    bool blank = true;
    for (std::size_t k = 0; k < content.size();) {
      char32_t c = next_char(content, k);
      if (!is_white_space(c) && c != '\\') {
        blank = false;
        break;
      }
    }
    if (opening_wrapper_) {
      out_ += "]\n\n";
    } else if (header_line_) {
      out_ += "]\\\n";
    } else if (wrapper_) {
      if (blank) {
        out_.resize(wrapper_start_);
        out_ += "#v(1em)\n\n";
      } else {
        out_ += "]\n\n";
      }
    } else if (blank) {
      out_ += "#v(1em)\n\n";
    } else {
      out_ += "\n\n";
    }
    if (group_close_) {
      out_ += "]\n";
      keep_together_ = false;
      group_open_ = false;
    }
    opening_wrapper_ = header_line_ = wrapper_ = group_close_ = para_open_ = false;
  }

  // A keep-together group still open (a header with no paragraph after it) is closed.
  void close_pending_group() {
    if (para_open_) return;
    if (header_open_) {
      out_ += "]\n";
      header_open_ = false;
    }
    if (group_open_) {
      out_ += "]\n";
      group_open_ = false;
      group_close_ = false;
    }
  }

  void scene_break() {
    close_pending_group();
    out_ += "\n#scene-break()\n\n";
    if (opening_) scene_opening_ = true;
    keep_together_ = true;
  }

  void ornament(std::string_view text, bool block) {
    auto id = parse_tag_attributes(text, "data-ornament-id");
    if (!id || id->find('"') != std::string::npos || id->find('\\') != std::string::npos) return;
    double size = 1;
    if (auto s = parse_tag_attributes(text, "data-ornament-size"))
      if (auto v = parse_decimal(*s)) size = *v;
    if (block)
      out_ += fmt::format("\n#align(center)[#__content_ornament(\"{}\", {})]\n\n", *id, shortest(size));
    else
      out_ += fmt::format("#__content_ornament(\"{}\", {})", *id, shortest(size));
  }

  // Everything the converter opened is closed at the end of the text.
  void finish() {
    if (para_open_) paragraph_close();
    close_pending_group();
    while (font_depth_ > 0) --font_depth_, out_ += "]";
    while (inline_depth_ > 0) --inline_depth_, out_ += "]";
  }

  std::string_view in_;
  bool opening_;
  std::string out_;
  bool first_para_;
  bool scene_opening_ = false, keep_together_ = false, header_open_ = false, group_close_ = false;
  bool group_open_ = false;
  bool opening_wrapper_ = false, header_line_ = false, wrapper_ = false, para_open_ = false;
  std::size_t content_start_ = 0, wrapper_start_ = 0;
  int font_depth_ = 0;
  int inline_depth_ = 0;
};

}  // namespace

std::string convert_rich_text(std::string_view html, bool opening) { return Converter(html, opening).run(); }

}  // namespace proselane::pdf
