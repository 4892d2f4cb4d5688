#include "layout/inline/breakpoints.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "layout/inline/hyphenation/hyphenator.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/text/text_style.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// ICU's iterators are not shared between threads: each thread clones the built ones.
icu::BreakIterator& line_iterator(bool cj) {
  static const std::unique_ptr<icu::BreakIterator> general = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), err));
    if (U_FAILURE(err)) throw FatalError("the line segmenter cannot be built");
    return it;
  }();
  static const std::unique_ptr<icu::BreakIterator> cjk = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale("ja"), err));
    if (U_FAILURE(err)) throw FatalError("the line segmenter cannot be built");
    return it;
  }();
  thread_local std::unique_ptr<icu::BreakIterator> mine[2];
  auto& slot = mine[cj ? 1 : 0];
  if (!slot) slot.reset((cj ? cjk : general)->clone());
  return *slot;
}

icu::BreakIterator& word_iterator() {
  thread_local std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> w(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), err));
    if (U_FAILURE(err)) throw FatalError("the word segmenter cannot be built");
    return w;
  }();
  return *it;
}

// The text as ICU reads it fastest: UTF-16, with the byte offset of each code unit (and of
// the end) to map its boundaries back. Text that is not well-formed UTF-8 is read as UTF-8,
// where ICU's replacement of ill-formed bytes decides the boundaries.
class SegmenterText {
 public:
  explicit SegmenterText(std::string_view s) {
    UErrorCode err = U_ZERO_ERROR;
    if (to_utf16(s)) {
      ut_ = utext_openUChars(nullptr, units().data(), std::int64_t(units().size()), &err);
    } else {
      units().clear();
      ut_ = utext_openUTF8(nullptr, s.data(), std::int64_t(s.size()), &err);
    }
    if (U_FAILURE(err)) ut_ = nullptr;
  }
  ~SegmenterText() { utext_close(ut_); }
  SegmenterText(const SegmenterText&) = delete;
  SegmenterText& operator=(const SegmenterText&) = delete;

  UText* get() const { return ut_; }
  // The byte offset of a boundary ICU reports.
  std::size_t byte(std::int32_t index) const { return utf16_ ? bytes()[std::size_t(index)] : std::size_t(index); }

 private:
  // Per-thread buffers, reused from paragraph to paragraph (one text is open per thread).
  static std::u16string& units() {
    thread_local std::u16string u;
    return u;
  }
  static std::vector<std::uint32_t>& bytes() {
    thread_local std::vector<std::uint32_t> b;
    return b;
  }

  // Decodes well-formed UTF-8 only (no overlong forms, surrogates or values past U+10FFFF).
  bool to_utf16(std::string_view s) {
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    if (n >= 0x7FFFFFFFu) return false;
    std::u16string& units16 = units();
    std::vector<std::uint32_t>& offsets = bytes();
    units16.resize(n);
    offsets.resize(n + 1);
    char16_t* u = units16.data();
    std::uint32_t* b = offsets.data();
    std::size_t k = 0;
    auto cont = [&](std::size_t i) { return i < n && (d[i] & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < n;) {
      const unsigned char c = d[i];
      if (c < 0x80) {
        u[k] = c;
        b[k++] = std::uint32_t(i++);
        continue;
      }
      char32_t cp;
      std::size_t len;
      if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
        cp = char32_t(c & 0x1F) << 6 | (d[i + 1] & 0x3F);
        len = 2;
      } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
        cp = char32_t(c & 0x0F) << 12 | char32_t(d[i + 1] & 0x3F) << 6 | (d[i + 2] & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        len = 3;
      } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        cp = char32_t(c & 0x07) << 18 | char32_t(d[i + 1] & 0x3F) << 12 | char32_t(d[i + 2] & 0x3F) << 6 |
             (d[i + 3] & 0x3F);
        if (cp < 0x10000 || cp > 0x10FFFF) return false;
        len = 4;
      } else {
        return false;
      }
      if (cp < 0x10000) {
        u[k] = char16_t(cp);
        b[k++] = std::uint32_t(i);
      } else {
        // A surrogate pair; no boundary falls between its halves.
        u[k] = char16_t(0xD7C0 + (cp >> 10));
        b[k++] = std::uint32_t(i);
        u[k] = char16_t(0xDC00 | (cp & 0x3FF));
        b[k++] = std::uint32_t(i);
      }
      i += len;
    }
    b[k] = std::uint32_t(n);
    units16.resize(k);
    offsets.resize(k + 1);
    utf16_ = true;
    return true;
  }

  UText* ut_ = nullptr;
  bool utf16_ = false;
};

// The boundaries the iterator finds in the text, as byte offsets from 0; false when ICU
// refuses the text.
bool boundaries(icu::BreakIterator& it, const SegmenterText& text, std::vector<std::size_t>& out) {
  if (!text.get()) return false;
  UErrorCode err = U_ZERO_ERROR;
  it.setText(text.get(), err);
  if (U_FAILURE(err)) return false;
  for (std::int32_t b = it.first(); b != icu::BreakIterator::DONE; b = it.next()) out.push_back(text.byte(b));
  return true;
}

// Text made only of Latin letters, spaces, . , : ; ! ? and straight or curly quotes, whose
// line and word boundaries follow from a character's neighbours alone. Their line classes
// are AL, SP, IS, EX and QU; their word classes ALetter, WSegSpace, MidNumLet, MidNum,
// Single_Quote, Double_Quote and Other (ICU's root rules leave the colon out of MidLetter).
class PlainText {
 public:
  // False when a character is not one of them.
  bool read(std::string_view s) {
    if (s.size() >= 0x7FFFFFFFu) return false;
    std::vector<Char>& cs = chars();
    if (cs.size() < s.size() + 1) cs.resize(s.size() + 1);
    Char* const out = cs.data();
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t k = 0;
    for (std::size_t i = 0; i < s.size();) {
      const unsigned char c = d[i];
      if (c < 0x80) {
        const Kind kind = kAscii[c];
        if (kind == Kind::None) return false;
        out[k++] = {std::uint32_t(i), kind};
        ++i;
      } else if (c == 0xE2 && i + 2 < s.size() && d[i + 1] == 0x80 &&
                 (d[i + 2] == 0x98 || d[i + 2] == 0x99 || d[i + 2] == 0x9C || d[i + 2] == 0x9D)) {
        // U+2018, U+2019 (MidNumLet) and U+201C, U+201D (Other), all QU.
        out[k++] = {std::uint32_t(i), d[i + 2] <= 0x99 ? Kind::CurlySingle : Kind::Quote};
        i += 3;
      } else {
        return false;
      }
    }
    out[k] = {std::uint32_t(s.size()), Kind::Space};
    count_ = k;
    return true;
  }

  // UAX #14 over these classes: a break after spaces before a letter or a quote (LB18; no
  // break before IS or EX, LB13) and after EX before a letter (LB31); none elsewhere (LB7,
  // LB13, LB19, LB28, LB29).
  void line(std::vector<std::size_t>& out) const {
    const Char* const cs = chars().data();
    out.push_back(0);
    for (std::size_t i = 1; i < count_; ++i) {
      const Kind a = cs[i - 1].kind, b = cs[i].kind;
      if (a == Kind::Space ? in(b, kOpens) : a == Kind::Bang && b == Kind::Letter) out.push_back(cs[i].byte);
    }
    if (count_ > 0) out.push_back(cs[count_].byte);
  }

  // UAX #29 over these classes: a boundary everywhere but between spaces (WB3d), between
  // letters (WB5) and on either side of MidNumLet or Single_Quote between letters (WB6, WB7).
  void words(std::vector<std::size_t>& out) const {
    const Char* const cs = chars().data();
    out.push_back(0);
    // The entry after the last is a space: no letter, no mid.
    for (std::size_t i = 1; i < count_; ++i) {
      const Kind a = cs[i - 1].kind, b = cs[i].kind;
      if (a == Kind::Letter) {
        if (b == Kind::Letter || (in(b, kMid) && cs[i + 1].kind == Kind::Letter)) continue;
      } else if (b == Kind::Letter) {
        if (in(a, kMid) && i >= 2 && cs[i - 2].kind == Kind::Letter) continue;
      } else if (a == Kind::Space && b == Kind::Space) {
        continue;
      }
      out.push_back(cs[i].byte);
    }
    if (count_ > 0) out.push_back(cs[count_].byte);
  }

 private:
  enum class Kind : std::uint8_t { Letter, Space, Stop, Comma, Colon, Bang, Apostrophe, CurlySingle, Quote, None };
  static constexpr bool in(Kind k, unsigned set) { return (set >> unsigned(k)) & 1u; }
  // What may follow a break after spaces, and the word classes MidNumLet and Single_Quote.
  static constexpr unsigned kOpens = 1u << unsigned(Kind::Letter) | 1u << unsigned(Kind::Apostrophe) |
                                     1u << unsigned(Kind::CurlySingle) | 1u << unsigned(Kind::Quote);
  static constexpr unsigned kMid =
      1u << unsigned(Kind::Stop) | 1u << unsigned(Kind::Apostrophe) | 1u << unsigned(Kind::CurlySingle);
  static constexpr std::array<Kind, 128> kAscii = [] {
    std::array<Kind, 128> t{};
    t.fill(Kind::None);
    for (char c = 'a'; c <= 'z'; ++c) t[std::size_t(c)] = t[std::size_t(c - 'a' + 'A')] = Kind::Letter;
    t[' '] = Kind::Space;
    t['.'] = Kind::Stop;
    t[','] = t[';'] = Kind::Comma;
    t[':'] = Kind::Colon;
    t['!'] = t['?'] = Kind::Bang;
    t['\''] = Kind::Apostrophe;
    t['"'] = Kind::Quote;
    return t;
  }();
  struct Char {
    std::uint32_t byte;
    Kind kind;
  };
  // Per thread, reused from text to text (one text is read per thread at a time); the entry
  // after the last character marks the end.
  static std::vector<Char>& chars() {
    thread_local std::vector<Char> c;
    return c;
  }
  std::size_t count_ = 0;
};

// A text for the segmenters: read as plain text when it is, else as ICU reads it, made
// when first asked for.
class SegmenterInput {
 public:
  explicit SegmenterInput(std::string_view s) : text_(s), plain_(plain_text_.read(s)) {}

  // Whether the text is plain: then no boundary follows a mandatory break or glue.
  bool plain() const { return plain_; }

  bool boundaries(Segmenter which, std::vector<std::size_t>& out) {
    if (plain_) {
      if (which == Segmenter::Word)
        plain_text_.words(out);
      else
        plain_text_.line(out);
      return true;
    }
    if (!icu_) icu_.emplace(text_);
    return setmark::boundaries(which == Segmenter::Word ? word_iterator() : line_iterator(which == Segmenter::LineCj),
                               *icu_, out);
  }

 private:
  std::string_view text_;
  PlainText plain_text_;
  bool plain_;
  std::optional<SegmenterText> icu_;
};

// `isalpha` of an ASCII character holds for its letters only (the C locale and glibc's
// others), which is what the Alphabetic property holds for below U+0080.
bool alpha(char32_t c) { return is_alphabetic(c); }

// The syllable breaks of a word, cached per thread.
const std::vector<std::size_t>& word_breaks(std::string_view lang, std::string_view word) {
  thread_local std::unordered_map<std::string, std::vector<std::size_t>> cache;
  // The key is written into a buffer kept with the cache, so a word found costs no allocation.
  thread_local std::string key;
  key.resize(lang.size() + 1 + word.size());
  std::copy(lang.begin(), lang.end(), key.begin());
  key[lang.size()] = ':';
  std::copy(word.begin(), word.end(), key.begin() + std::ptrdiff_t(lang.size() + 1));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (cache.size() > 200000) cache.clear();
  std::u32string w;
  for (std::size_t i = 0; i < word.size();) {
    std::size_t len = 0;
    w.push_back(utf8_at(word, i, &len));
    i += len;
  }
  return cache.emplace(key, hyphenate_word(lang, w)).first->second;
}

const ShapedRun* text_item_at(const PreparedParagraph& p, std::size_t offset) {
  const std::size_t i = offset < p.item_index.size() ? p.item_index[offset] : 0;
  if (i >= p.items.size()) return nullptr;
  return std::get_if<ShapedRun>(&p.items[i].item);
}

struct Walker {
  const PreparedParagraph& p;
  std::vector<Breakpoint> out;
  bool hyphenation = true;

  bool hyphen_allowed(std::size_t offset) const {
    const ParagraphConfig& cfg = *p.config;
    if (cfg.hyphenate != 2) return cfg.hyphenate == 1;
    const ShapedRun* run = text_item_at(p, offset);
    if (!run) return false;
    Tristate t = text_hyphenate(run->styles);
    return t == Tristate::Auto ? cfg.justify : t == Tristate::Yes;
  }

  // UAX #29 word boundaries of the whole text, found once per walk.
  std::vector<std::size_t> word_bounds;
  bool words_found = false;
  // The first of them past the start of the last range hyphenated (ranges come in text order).
  std::size_t word_next = 0;

  // The paragraph's text as the segmenters read it.
  SegmenterInput* seg_text = nullptr;

  void find_words() {
    words_found = true;
    word_bounds.reserve(p.text.size() / 2 + 2);
    seg_text->boundaries(Segmenter::Word, word_bounds);
  }

  void hyphenate(std::size_t from, std::size_t to) {
    const ParagraphConfig& cfg = *p.config;
    if (cfg.hyphenate == 0) return;
    if (!words_found) find_words();
    while (word_next > 0 && word_bounds[word_next - 1] > from) --word_next;
    while (word_next < word_bounds.size() && word_bounds[word_next] <= from) ++word_next;
    auto it = word_bounds.begin() + std::ptrdiff_t(word_next);
    std::size_t prev = from;
    for (;; ++it) {
      const std::size_t next = (it == word_bounds.end() || *it > to) ? to : *it;
      if (next <= prev) {
        if (next >= to) break;
        continue;
      }
      std::string_view seg = p.text.substr(prev, next - prev);
      const std::size_t seg_start = prev;
      prev = next;
      const bool last = next >= to;
      // ASCII letters a byte at a time, then any other characters decoded.
      std::size_t i = 0;
      while (i < seg.size() && unsigned((static_cast<unsigned char>(seg[i]) | 0x20) - 'a') < 26) ++i;
      bool all_alpha = true;
      std::size_t chars = i;
      while (i < seg.size() && all_alpha) {
        std::size_t len = 0;
        all_alpha = alpha(utf8_at(seg, i, &len));
        i += len;
        ++chars;
      }
      if (all_alpha) hyphenate_segment(seg, seg_start, chars);
      if (last) break;
    }
  }

  std::string known_lang;
  bool known_supported = false;
  std::size_t known_shortest = 0;

  void hyphenate_segment(std::string_view seg, std::size_t seg_start, std::size_t chars) {
    const ParagraphConfig& cfg = *p.config;
    {
      std::string_view lang;
      std::string lang_store;
      if (cfg.lang) {
        lang = lang_as_str(*cfg.lang);
      } else if (const ShapedRun* run = text_item_at(p, seg_start)) {
        lang_store = std::string(lang_as_str(run->lang));
        lang = lang_store;
      }
      if (lang.size() != 2) return;
      // The language's patterns and minima, asked once per language met.
      if (lang != known_lang) {
        known_lang.assign(lang);
        known_supported = hyphenation_supported(lang);
        known_shortest = hyphenation_shortest_word(lang);
      }
      if (!known_supported) return;
      // A word shorter than the language's minima together has no break point.
      if (chars < known_shortest) return;
      if (cfg.hyphenate == 2 && !hyphen_allowed(seg_start) && !hyphen_allowed(seg_start + seg.size() - 1)) return;
      const std::vector<std::size_t>& breaks = word_breaks(lang, seg);
      // Map character counts to byte offsets.
      std::size_t byte = 0, count = 0, bi = 0;
      while (bi < breaks.size() && byte < seg.size()) {
        std::size_t len = 0;
        char32_t c = utf8_at(seg, byte, &len);
        byte += len;
        ++count;
        if (count != breaks[bi]) continue;
        ++bi;
        const std::size_t offset = seg_start + byte;
        if (!hyphen_allowed(offset)) continue;
        const int cls = line_break_class(c);
        if (cls == U_LB_GLUE || cls == U_LB_WORD_JOINER || cls == U_LB_ZWJ) continue;
        BreakKind k{BreakKind::Hyphen, std::uint8_t(std::min<std::size_t>(count, 255)),
                    std::uint8_t(std::min<std::size_t>(chars - count, 255))};
        out.push_back({offset, k});
      }
    }
  }

  enum class LinkClass { Alpha, Digit, Open, Other };
  static LinkClass link_class(char32_t c) {
    if (alpha(c)) return LinkClass::Alpha;
    if ((c >= U'0' && c <= U'9') || is_numeric(c)) return LinkClass::Digit;
    if (c == U'(' || c == U'[') return LinkClass::Open;
    return LinkClass::Other;
  }

  void link(std::size_t h, std::string_view link) {
    LinkClass prev = LinkClass::Other;
    std::size_t piece = 0;
    for (std::size_t i = 0; i < link.size();) {
      std::size_t len = 0;
      LinkClass cls = link_class(utf8_at(link, i, &len));
      if (i > 0 && prev != LinkClass::Open &&
          ((cls == LinkClass::Other && prev == LinkClass::Other) || (cls != LinkClass::Other && cls != prev))) {
        if (i - piece < 16) {
          out.push_back({h + i, BreakKind{}});
        } else {
          for (std::size_t j = piece; j < i;) {
            std::size_t l2 = 0;
            utf8_at(link, j, &l2);
            j += l2;
            out.push_back({h + j, BreakKind{}});
          }
        }
        piece = i;
      }
      prev = cls;
      i += len;
    }
  }
};

}  // namespace

std::size_t link_prefix_length(std::string_view text) {
  std::vector<char> brackets;
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+,-./:;=?@_~").find(c) != std::string_view::npos) {
      end = i + 1;
    } else if (c == '(' || c == '[') {
      brackets.push_back(c);
      end = i + 1;
    } else if ((c == ')' || c == ']') && !brackets.empty() && brackets.back() == (c == ')' ? '(' : '[')) {
      brackets.pop_back();
      end = i + 1;
    } else {
      break;
    }
  }
  while (end > 0 && std::string_view("!',.:;?").find(text[end - 1]) != std::string_view::npos) --end;
  return end;
}

std::vector<std::size_t> segment_boundaries(std::string_view text, Segmenter which) {
  std::vector<std::size_t> out;
  SegmenterInput(text).boundaries(which, out);
  return out;
}

std::vector<Breakpoint> walk_breakpoints(const PreparedParagraph& p) {
  Walker w{p, {}, true, {}, false, 0, nullptr, {}, false, 0};
  const std::string_view text = p.text;
  if (text.empty()) {
    w.out.push_back({0, BreakKind{BreakKind::Mandatory}});
    return w.out;
  }
  w.hyphenation = p.config->hyphenate != 0;
  const bool cj = p.config->lang && (lang_as_str(*p.config->lang) == "zh" || lang_as_str(*p.config->lang) == "ja");
  SegmenterInput seg_text(text);
  w.seg_text = &seg_text;
  std::vector<std::size_t> lines;
  lines.reserve(text.size() / 4 + 2);
  if (!seg_text.boundaries(cj ? Segmenter::LineCj : Segmenter::Line, lines))
    throw FatalError("the line segmenter refused the text");
  std::size_t h = 0, next = 0;  // `lines[next]` is the boundary last reached
  for (;;) {
    if ((h > 0 && text.substr(0, h).ends_with("://")) || text.substr(h).starts_with("www.")) {
      const std::size_t len = link_prefix_length(text.substr(h));
      if (len > 0) {
        w.link(h, text.substr(h, len));
        h += len;
        while (next < lines.size() && lines[next] < h) ++next;
        if (next == lines.size()) break;
        goto have_pos;
      }
    }
    if (++next >= lines.size()) break;
  have_pos:
    {
      const std::size_t P = lines[next];
      if (P == 0) continue;
      BreakKind kind;
      if (P == text.size()) {
        kind.kind = BreakKind::Mandatory;
      } else if (!seg_text.plain()) {
        const int cls = line_break_class(utf8_before(text, P));
        if (cls == U_LB_MANDATORY_BREAK || cls == U_LB_CARRIAGE_RETURN || cls == U_LB_LINE_FEED ||
            cls == U_LB_NEXT_LINE)
          kind.kind = BreakKind::Mandatory;
        else if (cls == U_LB_GLUE || cls == U_LB_WORD_JOINER || cls == U_LB_ZWJ)
          continue;
      }
      if (w.hyphenation && h < P) w.hyphenate(h, P);
      w.out.push_back({P, kind});
      h = P;
    }
  }
  if (w.out.empty() || w.out.back().end != text.size()) w.out.push_back({text.size(), BreakKind{BreakKind::Mandatory}});
  return w.out;
}

}  // namespace setmark
