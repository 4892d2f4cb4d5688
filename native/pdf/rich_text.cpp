#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "pdf/image_files.h"
#include "pdf/markup.h"

namespace proselane::pdf {
namespace {

char ascii_lower_char(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view s) {
  std::string o(s);
  for (auto& c : o) c = ascii_lower_char(c);
  return o;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Characters that markup reads as syntax wherever they stand, or depending on what follows
// them (markers before a blank, dashes and minus signs after "-"): always escaped.
constexpr bool always_escaped(char32_t c) {
  switch (c) {
    case '#': case '$': case '*': case '@': case '[': case '\\': case ']': case '_':
    case '=': case '-': case '+': case '/': case '~': case '`': case '<':
      return true;
    default: return false;
  }
}

bool is_markup_line_break(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// ASCII characters that running text writes as they are, whatever stands before them: not
// escaped, not a quote that may turn, not the start of a reference or a tag.
constexpr std::array<bool, 128> kPlainAscii = [] {
  std::array<bool, 128> plain{};
  for (char32_t c = 0x20; c < 0x7F; ++c)
    plain[c] = !always_escaped(c) && c != '.' && c != ';' && c != '(' && c != '"' && c != '\'' && c != '&';
  return plain;
}();

// Whether the markup ends with the closing bracket of a call: an unescaped "]".
bool ends_with_call(std::string_view out) {
  if (!out.ends_with(']')) return false;
  std::size_t backslashes = 0;
  for (std::size_t k = out.size() - 1; k > 0 && out[k - 1] == '\\'; --k) ++backslashes;
  return backslashes % 2 == 0;
}

// Appends `c` so that it prints as itself. `after_code`: the markup ends with a code
// expression, which a ";" would end and "(", "[" or "." would continue.
void append_text_char(std::string& out, char32_t c, bool after_code) {
  // A line break would end a heading, and two would end the paragraph.
  if (is_markup_line_break(c)) c = U' ';
  const char prev = out.empty() ? '\0' : out.back();
  bool escape = always_escaped(c);
  if (c == '.')
    // After a digit a dot could end an enumeration marker ("1."), after a dot make an ellipsis.
    escape = after_code || (prev >= '0' && prev <= '9') || prev == '.';
  else if (c == ';' || c == '(')
    escape = after_code;
  if (escape) out += '\\';
  append_utf8(out, c);
}

}  // namespace

// What the text follows is not known at its start: it may be a call.
void append_escaped_char(std::string& out, char32_t c) {
  append_text_char(out, c, out.empty() || ends_with_call(out));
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

namespace {

// Where `tag` (lower-case, its first character one without case) stands in `html` from `from`
// on, its letters in either case.
std::size_t find_tag(std::string_view html, std::string_view tag, std::size_t from) {
  for (std::size_t at = html.find(tag[0], from); at != std::string_view::npos && at + tag.size() <= html.size();
       at = html.find(tag[0], at + 1)) {
    std::size_t k = 1;
    while (k < tag.size() && ascii_lower_char(html[at + k]) == tag[k]) ++k;
    if (k == tag.size()) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string render_blockquote_markup(std::string_view html) {
  std::string out;
  out.reserve(html.size() + 64);
  std::size_t copy = 0;
  while (true) {
    std::size_t open = find_tag(html, "<blockquote>", copy);
    if (open == std::string_view::npos) break;
    std::size_t inner = open + 12;
    std::size_t close = find_tag(html, "</blockquote>", inner);
    if (close == std::string_view::npos) break;
    // Paragraph ranges inside the quote.
    std::vector<std::pair<std::size_t, std::size_t>> paras;
    std::size_t p = inner;
    while (true) {
      std::size_t s = find_tag(html, "<p", p);
      if (s == std::string_view::npos || s >= close) break;
      std::size_t e = find_tag(html, "</p>", s);
      if (e == std::string_view::npos || e + 4 > close) break;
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

// Reads the character reference after an "&" at `i` and appends the character it stands
// for. An "&" that starts no reference is itself, and what follows it is read again as text.
std::size_t decode_reference(std::string_view in, std::size_t i, std::u32string& chars) {
  const std::size_t start = i;
  std::string name;
  while (i < in.size()) {
    char c = in[i];
    if (c == ';') {
      ++i;
      break;
    }
    if (c == '&' || c == '<' || name.size() > 10) break;
    name += c;
    ++i;
  }
  for (auto [n, ch] : kEntities)
    if (n == name) return chars.push_back(ch), i;
  if (name.starts_with("#"))
    if (auto ch = numeric_reference(name)) return chars.push_back(*ch), i;
  chars.push_back(U'&');
  return start;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Tags of blocks, which end an open paragraph whether or not it was closed.
bool is_block_tag(std::string_view name) {
  return name == "p" || name == "blockquote" || name == "div" || name == "hr" || name == "hr/" ||
         (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6');
}

// The name of a tag given its text (between "<" and ">"), lower-cased, and whether it closes.
std::pair<std::string, bool> tag_name(std::string_view text) {
  std::string lower = ascii_lower(text);
  bool closing = lower.starts_with("/");
  std::string_view rest = std::string_view(lower).substr(closing ? 1 : 0);
  std::size_t ns = 0;
  while (ns < rest.size() && is_ascii_space(rest[ns])) ++ns;
  std::size_t ne = ns;
  while (ne < rest.size() && !is_ascii_space(rest[ne])) ++ne;
  return {std::string(rest.substr(ns, ne - ns)), closing};
}

// Where the tag or comment that a "<" at `i` starts ends (after its ">"); nothing when the
// "<" starts none, as in "a < b", and is text.
std::optional<std::size_t> markup_tag_end(std::string_view in, std::size_t i) {
  if (i + 1 >= in.size()) return std::nullopt;
  char n = in[i + 1];
  if (!is_ascii_letter(n) && n != '/' && n != '!' && n != '?') return std::nullopt;
  if (in.substr(i + 1).starts_with("!--")) {
    std::size_t end = in.find("-->", i + 4);
    return end == std::string_view::npos ? in.size() : end + 3;
  }
  std::size_t end = in.find('>', i);
  return end == std::string_view::npos ? in.size() : end + 1;
}

// Walks the paragraph from `i` up to its closing tag: `tag` gets each inline tag's name and
// `chars` each run of characters a reader sees (references decoded); either stops the walk by
// answering false.
template <class Tag, class Chars>
void walk_paragraph(std::string_view in, std::size_t i, Tag&& tag, Chars&& chars) {
  std::u32string text;
  while (i < in.size()) {
    char c = in[i];
    if (c == '<' && markup_tag_end(in, i)) {
      std::size_t end = in.find('>', i);
      auto [name, closing] = tag_name(in.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
      if (is_block_tag(name) || !tag(name)) return;
      i = *markup_tag_end(in, i);
    } else {
      text.clear();
      if (c == '&') i = decode_reference(in, i + 1, text);
      else text.push_back(next_char(in, i));
      if (!chars(std::u32string_view(text))) return;
    }
  }
}

// The characters a reader sees in the paragraph from `i` up to its closing tag: tags left
// out, references decoded; with `breaks`, a line break as a line feed.
std::u32string paragraph_text(std::string_view in, std::size_t i, bool breaks = false) {
  std::u32string text;
  walk_paragraph(
      in, i,
      [&](std::string_view name) {
        if (breaks && (name == "br" || name == "br/")) text.push_back(U'\n');
        return true;
      },
      [&](std::u32string_view run) {
        text += run;
        return true;
      });
  return text;
}

// Whether the paragraph has nothing a reader sees from `i` to its end.
bool rest_is_blank(std::string_view in, std::size_t i) {
  bool blank = true;
  walk_paragraph(
      in, i,
      [&](std::string_view name) {
        if (name == "br" || name == "br/" || name == "img" || name == "img/") blank = false;
        return blank;
      },
      [&](std::u32string_view run) {
        for (char32_t t : run)
          if (!is_white_space(t)) blank = false;
        return blank;
      });
  return blank;
}

bool is_blank_text(std::u32string_view text) {
  for (char32_t c : text)
    if (!is_white_space(c)) return false;
  return true;
}

bool is_opening_punctuation(char32_t c) {
  switch (u_charType(UChar32(c))) {
    case U_START_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_DASH_PUNCTUATION: return true;
    default: return c == U'"' || c == U'\'' || c == U'\u00BF' || c == U'\u00A1';
  }
}

bool is_mark(char32_t c) {
  auto t = u_charType(UChar32(c));
  return t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK || t == U_COMBINING_SPACING_MARK || c == 0x200D;
}

class Converter {
 public:
  Converter(std::string_view html, const OpeningPlan& plan)
      : in_(html), plan_(plan), opening_(plan.on), first_para_(plan.on) {}

  std::string run() {
    out_.reserve(in_.size() + in_.size() / 4);
    std::size_t i = 0;
    while (i < in_.size()) {
      char c = in_[i];
      if (c == '&') {
        i = reference(i + 1);
      } else if (c == '<' && markup_tag_end(in_, i)) {
        i = tag(i);
      } else if (std::size_t end = plain_run_end(i); end > i) {
        out_.append(in_.substr(i, end - i));
        if (para_open_) last_char_ = char32_t(in_[end - 1]);
        i = at_ = end;
      } else {
        char32_t ch = next_char(in_, i);
        at_ = i;
        text_char(ch);
      }
    }
    finish();
    return std::move(out_);
  }

 private:
  // Marks and quotes open in the text, innermost last. One that would add nothing to the
  // look, or would nest deeper than the engine sets, is not written; its text is.
  enum class Kind { emph, strong, link, group, font, quote };
  struct Mark {
    Kind kind;
    bool written;
    std::string opener;
  };
  // Marks and quotes written open at once: each costs the engine a level of show rules (it
  // sets 64) and a quote a level of grouping in the PDF (29), with what the book's own rules
  // nest around the text.
  static constexpr std::size_t kMaxOpenMarks = 12;
  // Strong text is at its heaviest weight after three.
  static constexpr std::size_t kMaxStrong = 3;
  // A quote indents 5em on each level: after four the text column is all but gone.
  static constexpr std::size_t kMaxQuotes = 4;

  std::size_t reference(std::size_t i) {
    std::u32string chars;
    i = decode_reference(in_, i, chars);
    at_ = i;
    for (char32_t c : chars) text_char(c);
    return i;
  }

  // Where the characters from `i` that `text_char` would write as they are end: none while an
  // initial, a lead-in, a word of a drop-cap paragraph or a capitalized header line is written.
  std::size_t plain_run_end(std::size_t i) const {
    if (skip_ > 0 || lead_left_ > 0 || header_capitalize_ || first_word_ || words_) return i;
    while (i < in_.size() && static_cast<unsigned char>(in_[i]) < 0x80 && kPlainAscii[std::size_t(in_[i])]) ++i;
    return i;
  }

  void put(char32_t c) { append_text_char(out_, c, out_.size() == code_end_ || ends_with_call(out_)); }

  // Every character a reader sees passes here: the opening paragraph's initial is taken out,
  // its lead-in wrapped, and a drop-cap paragraph cut into words.
  void text_char(char32_t c) {
    if (skip_ > 0) {
      --skip_;
      if (para_open_) last_char_ = c;
      return;
    }
    if (header_capitalize_ && header_words_.next(c)) c = capital_of(c);
    if ((c == U'"' || c == U'\'') && para_open_ && closes_paragraph()) c = c == U'"' ? U'\u201D' : U'\u2019';
    if (para_open_) last_char_ = c;
    if (is_markup_line_break(c) && !para_open_ && !heading_open_) {
      // Between blocks line breaks stay as they are.
      append_utf8(out_, c);
      return;
    }
    if (lead_left_ > 0) {
      if (!lead_open_) {
        out_ += "#lead-in[";
        lead_open_ = true;
      }
      put(c);
      if (--lead_left_ == 0) close_lead_in();
      return;
    }
    bool space = c == U' ' || is_markup_line_break(c) || c == U'\t';
    if (first_word_) {
      bool white = space || is_white_space(c);
      if (white && (first_word_text_ || !first_word_spaced_)) {
        end_first_word();
      } else {
        // A carried initial's piece starts at the word that carries it, inside the marks
        // opened before that word.
        if (!first_word_at_ && !(white && first_word_spaced_)) first_word_at_ = out_.size();
        append_utf8(*first_word_, c);
        first_word_text_ = first_word_text_ || !white;
      }
    }
    put(c);
    if (!words_) return;
    if (!space) {
      word_has_text_ = true;
    } else if (word_has_text_) {
      // The word ends with its space; the marks open around it go on in the next word.
      auto from = std::lower_bound(shown_.begin(), shown_.end(), para_marks_);
      out_.append(std::size_t(shown_.end() - from), ']');
      out_ += "], [";
      for (auto k = from; k != shown_.end(); ++k) out_ += marks_[*k].opener;
      word_has_text_ = false;
    }
  }

  void line_break() {
    out_ += "\\ \n";
    last_char_ = U'\n';
    header_words_.next(U'\n');
    // An initial carried by the word after the break reads apart from it.
    if (first_word_ && first_word_spaced_ && !first_word_at_) *first_word_ += ' ';
  }

  // A straight quote that ends its paragraph after a letter or a sign closes, whether or not
  // one opened before it.
  bool closes_paragraph() const {
    if (!last_char_ || is_white_space(*last_char_) || *last_char_ == U'(' || *last_char_ == U'[' || *last_char_ == U'{')
      return false;
    return rest_is_blank(in_, at_);
  }

  // The rest of the initial's word reads as the whole word in the PDF's text layer (the
  // initial itself reads as nothing), so that copy and search find it in one piece. An
  // initial that is a word of its own is followed by the next word with the space before it
  // as one piece, which readers then keep apart from the initial.
  void end_first_word() {
    if (!first_word_) return;
    if (!first_word_at_) keep_initial_text();
    carried_initial_.reset();
    if (first_word_at_) {
      out_.insert(*first_word_at_, "#replaced-text(\"" + escape_string_literal(*first_word_) + "\")[");
      out_ += "]";
    }
    first_word_.reset();
    first_word_at_.reset();
    first_word_text_ = first_word_spaced_ = false;
  }

  // Writes the carried initial back as its own text, the positions after it moved along.
  void keep_initial_text() {
    if (!carried_initial_) return;
    auto [at, plain] = std::move(*carried_initial_);
    carried_initial_.reset();
    std::string carried = "replaced-text(\"\", " + plain + ")";
    out_.replace(at, carried.size(), plain);
    std::size_t shrink = carried.size() - plain.size();
    for (std::size_t* pos : {&content_start_, &wrapper_start_, &code_end_, &quote_para_start_, &quote_para_end_})
      if (*pos != std::string::npos && *pos > at) *pos -= shrink;
  }

  void close_lead_in() {
    if (!lead_open_) return;
    out_ += "]";
    lead_open_ = false;
  }

  std::size_t tag(std::size_t at) {
    std::size_t next = *markup_tag_end(in_, at);
    std::size_t i = at + 1;
    std::size_t end = in_.find('>', i);
    std::string_view text = in_.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (text.starts_with("!--")) return next;
    std::string lower = ascii_lower(text);
    // A tag ends the initial's word; an initial of its own waits for the next word.
    if (first_word_at_) end_first_word();
    auto [name, closing] = tag_name(text);
    if (name.empty() || name.size() > 10) return next;
    // A block ends the paragraph it stands in, as a closing tag of a block ends the paragraph
    // left open inside it.
    if ((is_block_tag(name) && name != "p") || (name == "p" && !closing)) paragraph_close();
    if (closing)
      close_tag(name);
    else
      open_tag(name, text, lower, next);
    return next;
  }

  // Whether a mark of `kind` adds nothing to the marks already written: emphasis in
  // emphasis, a link in a link, a font span in a span of the same font, strong text at its
  // heaviest; nor a quote that would leave no room for its text.
  bool adds_nothing(Kind kind, std::string_view opener) const {
    std::size_t same = written_of_[std::size_t(kind)];
    switch (kind) {
      case Kind::emph:
      case Kind::link: return same > 0;
      case Kind::strong: return same >= kMaxStrong;
      case Kind::quote: return same >= kMaxQuotes;
      case Kind::font: return !fonts_.empty() && marks_[fonts_.back()].opener == opener;
      default: return false;
    }
  }

  void open_mark(Kind kind, std::string opener) {
    close_lead_in();
    bool write = written_ < kMaxOpenMarks && !adds_nothing(kind, opener);
    if (write) {
      out_ += opener;
      ++written_;
      ++written_of_[std::size_t(kind)];
      if (kind == Kind::font) fonts_.push_back(marks_.size());
      shown_.push_back(marks_.size());
    }
    ++open_of_[std::size_t(kind)];
    marks_.push_back({kind, write, std::move(opener)});
  }

  // Closes the innermost mark; `quote_end` follows a quote's bracket.
  void close_mark(std::string_view quote_end = "") {
    close_lead_in();
    Mark m = std::move(marks_.back());
    marks_.pop_back();
    para_low_ = std::min(para_low_, marks_.size());
    --open_of_[std::size_t(m.kind)];
    if (!m.written) return;
    --written_;
    --written_of_[std::size_t(m.kind)];
    if (m.kind == Kind::font) fonts_.pop_back();
    shown_.pop_back();
    out_ += "]";
    if (m.kind == Kind::quote) out_ += quote_end;
  }

  // A closer may close only what was opened inside a wrapped paragraph, so that the
  // paragraph's own bracket stays its own.
  bool closable() const {
    if (marks_.empty()) return false;
    return !(para_open_ && (opening_wrapper_ || header_line_ || wrapper_) && marks_.size() <= para_marks_);
  }

  void close_inline() {
    // A closer without its opener would unbalance the markup; it is dropped.
    if (!closable() || marks_.back().kind == Kind::quote) return;
    close_mark();
  }

  void open_tag(const std::string& name, std::string_view text, const std::string& lower, std::size_t next) {
    if (name == "a") {
      auto href = parse_tag_attributes(text, "href").value_or("");
      if (is_allowed_link(href))
        open_mark(Kind::link, fmt::format("#link(\"{}\")[", escape_string_literal(href)));
      else
        open_mark(Kind::group, "#[");
    } else if (name == "b" || name == "strong") {
      open_mark(Kind::strong, "#strong[");
    } else if (name == "i" || name == "em") {
      open_mark(Kind::emph, "#emph[");
    } else if (name == "p") {
      paragraph_open(text, lower, next);
    } else if (name == "br" || name == "br/") {
      line_break();
    } else if (name == "hr" || name == "hr/") {
      scene_break();
    } else if (name == "img" || name == "img/") {
      picture(text);
    } else if (name == "h1" || name == "h2" || name == "h3") {
      // A heading marker is one only at the start of a line.
      if (!out_.empty() && out_.back() != '\n') out_ += "\n";
      out_ += name == "h1" ? "= " : name == "h2" ? "== " : "=== ";
      heading_open_ = true;
    } else if (name == "h4" || name == "h5" || name == "h6") {
      heading_open_ = true;
    } else if (name == "blockquote") {
      open_mark(Kind::quote, "#quote[\n");
    } else if (name == "div") {
      if (lower.find("scene-header") != std::string::npos) {
        // The header block sticks to what follows it, as the scene break does.
        out_ += "#scene-header-block[\n";
        header_open_ = true;
      } else if (lower.find("ornament-block") != std::string::npos) {
        ornament(text, true);
      }
    } else if (name == "span") {
      if (lower.find("ornament-inline") != std::string::npos) {
        ornament(text, false);
      } else if (auto fam = parse_tag_attributes(text, "data-font-family")) {
        open_mark(Kind::font, fmt::format("#text(font: {})[", font_family_stack(*fam)));
      }
    }
  }

  void close_tag(const std::string& name) {
    if (name == "a" || name == "b" || name == "strong" || name == "i" || name == "em") {
      close_inline();
    } else if (name == "p") {
      paragraph_close();
    } else if (name == "br" || name == "br/") {
      line_break();
    } else if (name == "hr" || name == "hr/") {
      scene_break();
    } else if (name == "h1" || name == "h2" || name == "h3" || name == "h4" || name == "h5" || name == "h6") {
      out_ += "\n";
      heading_open_ = false;
    } else if (name == "blockquote") {
      // The quote closes with what is still open inside it.
      bool open = open_of_[std::size_t(Kind::quote)] > 0;
      while (open && closable()) {
        bool quote = marks_.back().kind == Kind::quote;
        close_mark("\n\n");
        if (quote) break;
      }
    } else if (name == "div") {
      if (header_open_) {
        out_ += "]\n";
        header_open_ = false;
      }
    } else if (name == "span") {
      if (open_of_[std::size_t(Kind::font)] > 0) close_inline();
    }
  }

  void paragraph_open(std::string_view text, const std::string& lower, std::size_t next) {
    // Text before the paragraph stays a paragraph of its own.
    if (!out_.empty() && out_.back() != '\n' && out_.back() != '[') out_ += "\n\n";
    std::size_t wrapper_start = out_.size();
    if (lower.find("data-attribution") != std::string::npos) {
      keep_quote_paragraph();
      wrapper_start = out_.size();
      out_ += "#bq-attribution[";
      wrapper_ = true;
    } else if (lower.find("scene-header-title") != std::string::npos) {
      out_ += "#sh-title-line[";
      header_line_ = true;
      header_capitalize_ = plan_.header_capitalize[0];
      header_words_ = {};
    } else if (lower.find("scene-header-location") != std::string::npos) {
      out_ += "#sh-location-line[";
      header_line_ = true;
      header_capitalize_ = plan_.header_capitalize[1];
      header_words_ = {};
    } else if (lower.find("scene-header-date") != std::string::npos) {
      out_ += "#sh-date-line[";
      header_line_ = true;
      header_capitalize_ = plan_.header_capitalize[2];
      header_words_ = {};
    } else if (lower.find("scene-header-timeline") != std::string::npos) {
      out_ += "#sh-timeline-line[";
      header_line_ = true;
      header_capitalize_ = plan_.header_capitalize[3];
      header_words_ = {};
    } else if (std::u32string shown; (first_para_ || scene_opening_) &&
                                      !is_blank_text(shown = paragraph_text(in_, next))) {
      // The opening treatment goes to the first paragraph that has text.
      open_opening_paragraph(shown, paragraph_text(in_, next, true), first_para_);
    } else if (joins_drop_cap(text, next)) {
      // A paragraph right after a drop cap's goes with it, as words of its own: set beside the
      // cap as far as its lines reach.
      out_.resize(*drop_cap_end_);
      out_ += ", ([";
      wrapper_start = out_.size();
      drop_cap_end_.reset();
      ++beside_;
      words_ = true;
      word_has_text_ = false;
      opening_wrapper_ = true;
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
    para_low_ = marks_.size();
    last_char_.reset();
    para_marks_ = marks_.size();
  }

  // `text` is the paragraph as the characters written come; `lines` the same with its line
  // breaks, which end an initial's word.
  void open_opening_paragraph(std::u32string_view text, std::u32string_view lines, bool chapter) {
    const auto initial = chapter ? plan_.initial : OpeningPlan::Initial::none;
    out_ += chapter ? "#opening-para" : "#scene-opening-para";
    Initial first = paragraph_initial(lines);
    bool more = std::any_of(lines.begin() + std::ptrdiff_t(std::min(first.skip, lines.size())), lines.end(),
                            [](char32_t c) { return !is_white_space(c); });
    beside_ = 0;
    cap_alone_ = false;
    if (initial == OpeningPlan::Initial::drop_cap && !more) {
      // Nothing to set beside a drop cap: the paragraph is set as it stands, so its one
      // letter or sign reads in its line.
      out_ += "(\"\", ([";
      words_ = true;
      word_has_text_ = false;
      cap_alone_ = true;
    } else if (initial != OpeningPlan::Initial::none) {
      std::string letters;
      for (char32_t c : first.text) append_utf8(letters, c);
      // The characters the initial takes, line breaks before it aside.
      skip_ = first.skip - std::size_t(std::count(lines.begin(), lines.begin() + std::ptrdiff_t(first.skip), U'\n'));
      if (first.skip < lines.size() && !is_white_space(lines[first.skip])) {
        out_ += "(replaced-text(\"\", \"" + escape_string_literal(letters) + "\")";
        first_word_ = letters;
      } else if (more) {
        // An initial that is a word of its own reads as nothing too, and the next word with the
        // space before it as the initial and that word: readers keep the large initial out of
        // the line order (before a scene header above it), but not the words beside it.
        out_ += "(";
        carried_initial_ = {out_.size(), "\"" + escape_string_literal(letters) + "\""};
        out_ += "replaced-text(\"\", " + carried_initial_->plain + ")";
        first_word_ = letters;
        first_word_spaced_ = true;
      } else {
        out_ += "(\"" + escape_string_literal(letters) + "\"";
        first_word_ = "";
        first_word_spaced_ = true;
      }
      if (initial == OpeningPlan::Initial::drop_cap) {
        // A small letter is sized by its own top, which a capital's height would set low.
        if (std::any_of(first.text.begin(), first.text.end(), [](char32_t c) { return u_islower(UChar32(c)); }))
          out_ += ", small: true";
        // The words go as an array of content: the drop cap sets as many beside itself as fit.
        out_ += ", ([";
        words_ = true;
        word_has_text_ = false;
      } else {
        out_ += ")[";
      }
    } else {
      out_ += "[";
      if (plan_.lead_in_scope) lead_left_ = lead_in_length(text, *plan_.lead_in_scope, plan_.word_count);
    }
    opening_wrapper_ = true;
    if (chapter)
      first_para_ = false;
    else
      scene_opening_ = false;
  }

  // Whether the paragraph opening at `next` goes with the drop cap just closed: a plain
  // paragraph with text and no picture (which would be set after the words, out of its
  // place), with nothing but white space between the two.
  bool joins_drop_cap(std::string_view tag_text, std::size_t next) const {
    if (!drop_cap_end_ || !marks_.empty() || *drop_cap_end_ + 3 > out_.size()) return false;
    auto between = std::string_view(out_).substr(*drop_cap_end_ + 3);
    if (between.find_first_not_of(" \t\n") != std::string_view::npos) return false;
    auto align = text_align(parse_tag_attributes(tag_text, "style").value_or(""));
    if (align == "right" || align == "center") return false;
    bool picture = false;
    walk_paragraph(
        in_, next, [&](std::string_view name) { return !(picture = name == "img"); },
        [](std::u32string_view) { return true; });
    return !picture && !is_blank_text(paragraph_text(in_, next));
  }

  // Blank: nothing but white space and line breaks ("\\" before white space); an escaped
  // character is text.
  bool content_is_blank() const {
    std::string_view content = std::string_view(out_).substr(content_start_);
    for (std::size_t k = 0; k < content.size();) {
      char32_t c = next_char(content, k);
      if (c == '\\') {
        if (k < content.size()) {
          std::size_t after = k;
          if (!is_white_space(next_char(content, after))) return false;
        }
      } else if (!is_white_space(c)) {
        return false;
      }
    }
    return true;
  }

  // The quotation's paragraph just before its attribution sticks to it (`bq-kept`), so the
  // attribution never opens a page alone.
  void keep_quote_paragraph() {
    if (quote_para_start_ == std::string::npos || quote_para_end_ > out_.size()) return;
    if (out_.find_first_not_of(" \n", quote_para_end_) != std::string::npos) return;
    out_.insert(quote_para_end_, "]");
    out_.insert(quote_para_start_, "#bq-kept[");
    quote_para_start_ = std::string::npos;
  }

  void paragraph_close() {
    if (!para_open_) return;
    quote_para_start_ = std::string::npos;
    bool blank = content_is_blank();
    if (opening_wrapper_ || header_line_ || wrapper_) {
      // Marks left open inside the paragraph close with it, so the wrapper's bracket is its own.
      close_lead_in();
      end_first_word();
      while (marks_.size() > para_marks_) close_mark();
    }
    if (opening_wrapper_) {
      // A trailing comma keeps a single word an array.
      if (words_) {
        out_ += "],)";
        // Paragraphs after it may still join a drop cap with words beside it.
        if (beside_ < plan_.beside_paragraphs && after_opening_.empty() && !cap_alone_) drop_cap_end_ = out_.size();
        out_ += ")\n\n";
      } else {
        out_ += "]\n\n";
      }
      for (const auto& marker : after_opening_) out_ += marker + "\n\n";
      after_opening_.clear();
      words_ = false;
      skip_ = 0;
      lead_left_ = 0;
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
      // A paragraph of a quotation whose marks all close inside it may be kept with an
      // attribution that follows.
      if (open_of_[std::size_t(Kind::quote)] > 0 && marks_.size() == para_marks_ && para_low_ >= para_marks_) {
        quote_para_start_ = wrapper_start_;
        quote_para_end_ = out_.size();
      }
      out_ += "\n\n";
    }
    opening_wrapper_ = header_line_ = header_capitalize_ = wrapper_ = para_open_ = false;
  }

  // A scene header still open (its division never closed) is closed.
  void close_pending_header() {
    if (para_open_ || !header_open_) return;
    out_ += "]\n";
    header_open_ = false;
  }

  void scene_break() {
    close_pending_header();
    out_ += "\n#scene-break()\n\n";
    // A text whose first scene had no paragraph with text has no chapter opening.
    first_para_ = false;
    if (opening_) scene_opening_ = true;
  }

  void ornament(std::string_view text, bool block) {
    auto id = parse_tag_attributes(text, "data-ornament-id");
    if (!id || id->find('"') != std::string::npos || id->find('\\') != std::string::npos) return;
    double size = 1;
    if (auto s = parse_tag_attributes(text, "data-ornament-size"))
      if (auto v = parse_decimal(*s)) size = *v;
    if (block) {
      out_ += fmt::format("\n#align(center)[#__content_ornament(\"{}\", {})]\n\n", *id, shortest(size));
    } else {
      out_ += fmt::format("#__content_ornament(\"{}\", {})", *id, shortest(size));
      code_end_ = out_.size();
    }
  }

  // A picture: a marker the book's file step turns into the image or leaves out with a warning.
  void picture(std::string_view text) {
    auto src = parse_tag_attributes(text, "src");
    if (!src || trim_white(*src).empty()) return;
    auto alt = parse_tag_attributes(text, "alt");
    std::string marker =
        content_image_marker(attribute_text(*src), alt ? std::optional<std::string>(attribute_text(*alt)) : std::nullopt);
    // The opening paragraph sets its words around its initial: its pictures follow it.
    if (opening_wrapper_) return after_opening_.push_back(std::move(marker));
    close_lead_in();
    out_ += marker;
    code_end_ = out_.size();
  }

  // An attribute value with its character references decoded.
  static std::string attribute_text(std::string_view value) {
    std::u32string chars;
    for (std::size_t i = 0; i < value.size();) {
      if (value[i] == '&')
        i = decode_reference(value, i + 1, chars);
      else
        chars.push_back(next_char(value, i));
    }
    std::string out;
    for (char32_t c : chars) append_utf8(out, c);
    return out;
  }

  // Everything the converter opened is closed at the end of the text.
  void finish() {
    if (para_open_) paragraph_close();
    close_pending_header();
    while (!marks_.empty()) close_mark();
  }

  std::string_view in_;
  const OpeningPlan& plan_;
  bool opening_;
  std::string out_;
  bool first_para_;
  bool scene_opening_ = false, header_open_ = false, heading_open_ = false;
  bool opening_wrapper_ = false, header_line_ = false, wrapper_ = false, para_open_ = false;
  bool header_capitalize_ = false;  // the open header line is set in "capitalize"
  WordStarts header_words_;
  std::size_t content_start_ = 0, wrapper_start_ = 0;
  std::vector<Mark> marks_;
  // Marks written, marks of each kind open and written, and the font spans written.
  std::size_t written_ = 0;
  std::array<std::size_t, 6> open_of_{}, written_of_{};
  std::vector<std::size_t> fonts_;
  // The marks written, by their place in `marks_`.
  std::vector<std::size_t> shown_;
  // Marks open when the paragraph opened, and the fewest open since.
  std::size_t para_marks_ = 0, para_low_ = 0;
  // The quotation's paragraph last closed, while nothing has been written after it.
  std::size_t quote_para_start_ = std::string::npos, quote_para_end_ = 0;
  // Where the last embedded call that ends with a parenthesis ends.
  std::size_t code_end_ = std::string::npos;
  // The opening paragraph: characters of the initial still to leave out, characters of the
  // lead-in still to wrap.
  std::size_t skip_ = 0, lead_left_ = 0;
  bool lead_open_ = false, words_ = false, word_has_text_ = false;
  // The initial's word as far as read, and where the rest of it starts in the output.
  std::size_t at_ = 0;                    // the input after the character being written
  std::optional<char32_t> last_char_;     // the open paragraph's last character so far
  std::optional<std::string> first_word_;
  std::optional<std::size_t> first_word_at_;
  bool first_word_text_ = false, first_word_spaced_ = false;
  // An initial of its own word, written to read as nothing, while the next word is to carry
  // it: where its expression stands, and its plain form.
  struct CarriedInitial {
    std::size_t at;
    std::string plain;
  };
  std::optional<CarriedInitial> carried_initial_;
  std::vector<std::string> after_opening_;
  // Where the words of the drop cap's paragraphs end while another may join them (the call's
  // closing parenthesis and blank line follow), and how many have joined.
  std::optional<std::size_t> drop_cap_end_;
  std::uint32_t beside_ = 0;
  bool cap_alone_ = false;
};

}  // namespace

std::size_t lead_in_length(std::u32string_view text, std::string_view scope, std::uint32_t word_count) {
  auto white = [](char32_t c) { return is_white_space(c); };
  if (scope == "firstWord") {
    std::size_t n = 0;
    while (n < text.size() && !white(text[n])) ++n;
    return n;
  }
  if (scope == "firstNWords") {
    // A count of 0 counts as the default three.
    if (word_count == 0) word_count = 3;
    std::uint32_t words = 0;
    std::size_t i = 0;
    while (i < text.size()) {
      bool blank = white(text[i]);
      std::size_t j = i;
      while (j < text.size() && white(text[j]) == blank) ++j;
      if (!blank && ++words == word_count) return j;
      i = j;
    }
    // Fewer words: the whole text, without the white space after the last word.
    while (i > 0 && white(text[i - 1])) --i;
    return i;
  }
  // Any other scope is the first phrase.
  std::size_t split = text.size();
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == U',' || text[i] == U';' || text[i] == U':' || text[i] == U'\u2014') {
      split = i;
      break;
    }
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((text[i] == U'.' || text[i] == U'!' || text[i] == U'?') && (i + 1 == text.size() || white(text[i + 1]))) {
      split = std::min(split, i + 1);
      break;
    }
  return split;
}

Initial paragraph_initial(std::u32string_view text) {
  Initial r;
  std::size_t i = 0;
  while (i < text.size() && is_white_space(text[i])) ++i;
  std::size_t start = i;
  while (i < text.size() && is_opening_punctuation(text[i])) ++i;
  if (i < text.size() && !is_white_space(text[i]))
    for (++i; i < text.size() && is_mark(text[i]);) ++i;
  if (i == start && i < text.size()) ++i;
  r.text = std::u32string(text.substr(start, i - start));
  r.skip = i;
  return r;
}

std::string convert_rich_text(std::string_view html, const OpeningPlan& plan) { return Converter(html, plan).run(); }

std::string convert_rich_text(std::string_view html, bool opening) {
  OpeningPlan plan;
  plan.on = opening;
  return Converter(html, plan).run();
}

}  // namespace proselane::pdf
