/*
 * Turns a seed and a set of generator settings into a random book record as JSON, with metadata,
 * styles, parts, chapters and front and back matter. One random generator feeds every choice, so
 * the order of the draws is part of the result: a draw added or removed shifts what follows for
 * the same seed. The design is drawn first and leaves flags behind, and the text built afterwards
 * reads them to keep out of combinations the settings ask to avoid. Text is assembled as plain
 * words and turned into HTML at the last step, while titles, labels and author names go into the
 * record as plain text.
 */
#include "pdf/fuzz/book_gen.h"

#include <algorithm>
#include <array>

namespace proselane::pdf::fuzz {
namespace {

// splitmix64: the same books from the same seed on every machine.
class Rng {
 public:
  // The seed is mixed first: neighbouring seeds start far apart in the sequence.
  explicit Rng(std::uint64_t seed) : s_(seed) { s_ = next() ^ 0x632BE59BD9B4E019ULL; }
  // The state only moves by a fixed step; the shifts and multiplications scramble a copy of it.
  // The whole generator is therefore one 64-bit number, and unsigned overflow wraps by definition.
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // From lo to hi, both included.
  int range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
  // 0 can't succeed and 100 can't fail, but a draw is used either way. Where a call stands behind
  // && or in one branch of a choice, it draws only when reached.
  bool chance(int percent) { return range(1, 100) <= percent; }
  // Returns a reference into the table, so a table made on the spot must be used within the same
  // expression. N must not be zero, as it is the divisor.
  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& a) {
    return a[next() % N];
  }
  template <class T>
  const T& pick(const std::vector<T>& a) {
    return a[next() % a.size()];
  }

 private:
  std::uint64_t s_;
};

using Words = std::array<std::string_view, 64>;
// No entry may be empty, because plain_word() reads the first byte unchecked. The array size is
// fixed at 64: with fewer words listed, the rest would silently become empty views.
constexpr Words kWords = {
    "the",      "salt",       "road",       "night",     "office",      "fluffy",     "affine",    "first",
    "flow",     "waffle",     "shuffle",    "difficult", "river",       "lantern",    "harbour",   "quiet",
    "whole",    "dusk",       "morning",    "window",    "letter",      "garden",     "winter",    "bridge",
    "café",     "Straße",     "naïve",      "señor",     "über",        "Ærø",        "façade",    "Zoë",
    "don't",    "O'Brien",    "it’s",       "we’d",      "1984",        "3.14",       "42",        "and",
    "was",      "she",        "he",         "to",        "of",          "in",         "a",         "under",
    "extraordinarily", "unquestionably", "characteristically", "incomprehensibilities", "notwithstanding",
    "responsibility", "overwhelmingly", "well-known", "twenty-one", "self-evident", "Mary",     "London",
    "Élise",    "Øresund",    "Ōsaka",     "İstanbul"};

// Tokens of ASCII punctuation and the common Unicode signs, standing as words.
constexpr std::array<std::string_view, 44> kSigns = {
    "#hashtag", "$5",    "50%",  "a_b",   "*not bold*", "~tilde", "`code`", "<tag>", "a\\b",  "x^2",  "a|b",
    "1+1=2",    "@name", "[x]",  "{y}",   "(z)",        "--",     "---",    "...",   "&",     "\"q\"", "'s",
    "“quoted”", "‘single’", "—",  "–",     "…",          "«guillemets»", "¡hola!", "¿qué?", "é",  "ß",
    "½",        "§3",    "†",    "©",     "™",          "°C",     "€10",    "and/or", "e.g.", "i.e.", "+",
    "="};

// Signs glued to the end of a word or a closing mark with no space between. The entry with a
// semicolon is the one after_ok() in inline_run() may refuse.
constexpr std::array<std::string_view, 16> kAfter = {",", ".", ";", ":", "!", "?", "…", "—", "’s", ")", "\"",
                                                     "’", "?!", ".”", ",’", "..."};

// What a paragraph may start with: the markup language's own signs.
constexpr std::array<std::string_view, 18> kStarts = {"= ", "- ", "+ ", "/ ", "1. ", "//", "/*", "~", "`", "<x>", "@",
                                                      "#", "$", "\\", "...", "* ", "_", "> "};

// Raw link targets; encode_attr() must run over them before they go into an href, since some hold
// & or a double quote.
constexpr std::array<std::string_view, 6> kLinks = {"https://example.org/a?b=1&c=2", "http://example.com",
                                                    "mailto:someone@example.org", "https://example.org/path_(x)",
                                                    "HTTPS://EXAMPLE.ORG", "https://example.org/\"q\""};

constexpr std::array<std::string_view, 8> kNames = {"Anne O'Neil", "J. R. Smith", "Zoë Brontë", "Sam “Ink” Writer",
                                                    "María-José Núñez", "Ø. Ødegaard", "D'Arcy & Co.", "A"};

// Plain text, not HTML, and stored that way in the record. Where quotes are to be kept out of
// headings, heading_title() strips them from the drawn title instead of drawing again.
constexpr std::array<std::string_view, 12> kTitles = {
    "The Salt-Maker's Daughter", "Dusk; and After", "What?", "#1: Origins", "A & B", "“Home”",
    "Fifty% of Nothing", "The [Lost] Road", "Ōsaka — Again", "It’s Late", "Wait... What", "O'Brien's *Star*"};

constexpr std::array<std::string_view, 6> kLabels = {"Chapter 1", "Chapter Two", "Prologue", "Epilogue", "Interlude",
                                                     "Chapter 10"};

// What design() decided and the text must respect. It has to be complete before the first heading
// or paragraph is made, because those read it while drawing.
struct Design {
  bool drop_cap = false, raised = false;
  std::string transform = "none";  // smallCaps, allCaps, none
  bool lead_in = false;            // a transform that takes opening words
  bool chapter_in_header = false;  // a running head shows the chapter title
};

// One instance makes one book. The flags set on the way are not reset, so a second book() call
// would inherit, for example, a drop cap or a chapter title in the running head from the first.
class Gen {
 public:
  Gen(std::uint64_t seed, const GenSettings& s) : r_(seed), s_(s) {}

  Json book() {
    Json b = Json::object();
    b["title"] = title_text();
    b["subtitle"] = r_.chance(50) ? Json(std::string(words(2, 5))) : Json(nullptr);
    // Three cases are wanted: a name in 80% of books, an empty string in 6% (30% of the remaining
    // 20%) and null in 14%.
    if (r_.chance(80)) b["author"] = std::string(r_.pick(kNames));
    else if (r_.chance(30)) b["author"] = "";
    else b["author"] = nullptr;
    // "5.5x8.5" stands twice in the table, so it is picked in a third of the books.
    static constexpr std::array<std::string_view, 6> kTrims = {"5.5x8.5", "5x8", "6x9", "a5", "us-letter", "5.5x8.5"};
    b["trimSize"] = std::string(r_.pick(kTrims));
    b["facingPages"] = r_.chance(40);

    // Must come before part() and chapter(): design() sets the flags that heading_title(),
    // inline_run(), paragraph() and scene() look at. The book's own title is drawn earlier and
    // doesn't depend on them.
    Json styles = Json::object();
    design(styles);

    // A bounded book has no parts or two. Otherwise the table gives none in 40% of cases and one,
    // two or three in 20% each.
    int parts = s_.bounded ? (r_.chance(25) ? 2 : 0) : r_.pick(std::array<int, 5>{0, 0, 1, 2, 3});
    Json part_list = Json::array();
    for (int p = 0; p < parts; ++p) part_list.push_back(part(p));
    if (d_.chapter_in_header && s_.avoids("running-head-next-chapter")) headless_front_ = true;
    int chapters = s_.bounded ? r_.range(1, 2) : r_.range(1, 6);
    // With at least as many chapters as parts, the division below reaches every part number. A
    // first chapter set outside the parts can still leave part 0 without one.
    chapters = std::max(chapters, parts);
    // The title of the next chapter shows on the page before it: one chapter, after pages
    // without running heads only (no blank left-hand page either).
    const bool one_chapter = d_.chapter_in_header && s_.avoids("running-head-next-chapter");
    // The parts were already drawn and are thrown away here; partId then falls to null for the
    // single chapter. facingPages is overwritten for the same reason as the rest.
    if (one_chapter) chapters = 1, parts = 0, part_list = Json::array(), b["facingPages"] = false;
    Json chapter_list = Json::array();
    // Integer division deals the chapters out in runs, in order: 5 chapters over 2 parts get part
    // numbers 0, 0, 0, 1, 1. The min() caps the result at the last part.
    for (int c = 0; c < chapters; ++c) {
      Json ch = chapter(c);
      // A prologue before the first part belongs to none.
      if (parts >= 2 && c == 0 && !s_.avoids("chapter-outside-parts") && r_.chance(25)) ch["partId"] = nullptr;
      else if (parts >= 2) ch["partId"] = "part-" + std::to_string(std::min(c * parts / chapters, parts - 1));
      else if (parts == 1) ch["partId"] = "part-0";
      else ch["partId"] = nullptr;
      chapter_list.push_back(std::move(ch));
    }
    b["chapters"] = std::move(chapter_list);
    b["parts"] = std::move(part_list);
    // headless_front_ has to be settled by now, since matter() uses it to leave out sections.
    b["frontMatter"] = matter(true, b);
    b["backMatter"] = matter(false, b);
    b["styles"] = std::move(styles);
    b["ornamentLibrary"] = Json::object();
    return b;
  }

 private:
  // All four groups are present even when nothing is drawn for them, so an entry may hold just
  // empty objects.
  static Json style() {
    return Json{{"typography", Json::object()},
                {"spacing", Json::object()},
                {"alignment", Json::object()},
                {"ornamentation", Json::object()}};
  }

  void design(Json& styles) {
    Json fp = style();
    Json os = Json::object();
    // One draw decides both initials, which keeps them exclusive: 0 to 3 gives a drop cap, 4 and 5
    // a raised initial, 6 to 9 neither.
    int initial = r_.range(0, 9);
    if (initial < 4) {
      d_.drop_cap = true;
      os["dropCapEnabled"] = true;
      if (r_.chance(40)) os["dropCapLines"] = r_.range(2, 4);
    } else if (initial < 6) {
      d_.raised = true;
      os["raisedInitialEnabled"] = true;
    }
    static constexpr std::array<std::string_view, 3> kTypes = {"smallCaps", "allCaps", "none"};
    d_.transform = std::string(r_.pick(kTypes));
    // Raises the share of plain openings from a third to about 43%: 1/3 plus 15% of the other 2/3.
    if (r_.chance(15)) d_.transform = "none";
    os["textTransformType"] = d_.transform;
    static constexpr std::array<std::string_view, 3> kScopes = {"firstWord", "firstNWords", "firstPhrase"};
    os["textTransformScope"] = std::string(r_.pick(kScopes));
    // Written whatever the scope is, and 0 is a possible count.
    os["textTransformWordCount"] = r_.range(0, 5);
    d_.lead_in = d_.transform != "none";
    if (r_.chance(40)) os["indentSuppression"] = true;
    if (r_.chance(25)) os["openingLineTracking"] = "0.05em";
    fp["openingScene"] = os;
    styles["first_paragraph"] = fp;

    for (std::string_view where : {"running_header", "running_footer"}) {
      if (!r_.chance(where == "running_header" ? 75 : 40)) continue;
      Json st = style();
      Json rc = Json::object();
      rc["leftPage"] = running_template();
      // In 30% of cases both sides share one template. Otherwise a second one is drawn, and that
      // too can set chapter_in_header.
      rc["rightPage"] = r_.chance(30) ? rc["leftPage"] : Json(running_template());
      // Leaves the key out in 60% of the entries and writes true or false in 20% each, so absent
      // and false both occur.
      if (r_.chance(40)) rc["suppressFirstPage"] = r_.chance(50);
      st["runningContent"] = rc;
      if (r_.chance(30)) st["typography"]["fontStyle"] = "italic";
      if (r_.chance(30)) st["typography"]["letterSpacing"] = "0.05em";
      styles[std::string(where)] = st;
    }

    static constexpr std::array<std::string_view, 4> kCase = {"uppercase", "lowercase", "none", "capitalize"};
    for (std::string_view target : {"chapter_title", "part_title", "chapter_subtitle", "foreword", "about_author",
                                    "scene_header", "scene_header_title"}) {
      if (!r_.chance(40)) continue;
      Json st = style();
      st["typography"]["textTransform"] = std::string(r_.pick(kCase));
      styles[std::string(target)] = st;
    }
    Json para = style();
    // Gives the value as a boolean in 70% of cases and as the string "true" in the rest, so a
    // reader of the record meets both forms.
    if (r_.chance(50)) para["printTypography"] = Json{{"hyphenation", r_.chance(70) ? Json(true) : Json("true")}};
    if (r_.chance(30)) para["alignment"]["textAlign"] = "left";
    styles["paragraph"] = para;
    numbers_ = r_.chance(50);
  }

  // Joins one to three pieces with spaces. Drawing the chapter title sets the flag that later
  // restricts headings and, under one setting, the whole shape of the book, so templates must be
  // made before either.
  std::string running_template() {
    static constexpr std::array<std::string_view, 10> kPieces = {
        "%title%", "%chapter_title%", "%author%", "%page_number%", "%chapter_title%", "·", "|", "Page", "Author's Cut",
        "—"};
    int n = r_.range(1, 3);
    std::string t;
    bool literal = false;
    for (int i = 0; i < n; ++i) {
      std::string_view p = r_.pick(kPieces);
      if (p == "%chapter_title%") d_.chapter_in_header = true;
      if (!p.starts_with("%")) literal = true;
      if (i) t += " ";
      t += p;
    }
    // Underscores go round the whole template, and only when it holds a literal piece: "%title%
    // Page" can become "_%title% Page_", while "%title%" alone stays bare.
    if (literal && r_.chance(20)) t = "_" + t + "_";
    return t;
  }

  // One character of text as HTML, as an editor writes it: &, < and > always as references,
  // a few others now and then.
  std::string encode(std::string_view text) {
    // Takes plain text and must run once over it: a second pass would turn "&amp;" into
    // "&amp;amp;".
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // The lead byte tells the length of a UTF-8 character: "é" starts with 0xC3 and takes 2
      // bytes, "—" starts with 0xE2 and takes 3. The text must be valid UTF-8 and start on a
      // character boundary, or characters would be cut.
      std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      std::string_view ch = text.substr(i, n);
      i += n;
      if (ch == "&") out += r_.chance(10) ? "&#38;" : "&amp;";
      else if (ch == "<") out += r_.chance(10) ? "&#x3C;" : "&lt;";
      else if (ch == ">") out += "&gt;";
      else if (ch == "\u00A0") out += "&nbsp;";
      else if (!r_.chance(8)) out += ch;
      else if (ch == "’") out += "&rsquo;";
      else if (ch == "“") out += "&ldquo;";
      else if (ch == "”") out += "&rdquo;";
      else if (ch == "—") out += "&mdash;";
      else if (ch == "–") out += "&ndash;";
      else if (ch == "…") out += "&hellip;";
      else if (ch == "@") out += "&#64;";
      else if (ch == "\"") out += "&quot;";
      else if (ch == "'") out += r_.chance(50) ? "&apos;" : "&#39;";
      else if (ch == "é") out += r_.chance(50) ? "&#233;" : "&#xE9;";
      else out += ch;
    }
    return out;
  }

  // Returns raw text, and a sign may hold <, & or even a space ("*not bold*"), so the caller has
  // to encode it.
  std::string word() {
    if (r_.chance(12)) {
      std::string_view s = r_.pick(kSigns);
      return std::string(s);
    }
    return std::string(r_.pick(kWords));
  }
  // Redraws until the first byte is an ASCII letter. "café" passes because only its start is
  // tested; "1984" and "Élise" don't. The loop ends because the table holds plenty of words that
  // qualify.
  std::string plain_word() {
    for (;;) {
      std::string_view w = r_.pick(kWords);
      unsigned char c = static_cast<unsigned char>(w[0]);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return std::string(w);
    }
  }
  std::string words(int lo, int hi) {
    std::string t;
    int n = r_.range(lo, hi);
    for (int i = 0; i < n; ++i) t += (i ? " " : "") + plain_word();
    return t;
  }
  // Raises ASCII letters at the start and after a space only: "well-known road" becomes
  // "Well-known Road". Bytes of longer UTF-8 characters fall outside a to z and stay intact.
  std::string title_case(std::string t) {
    bool start = true;
    for (char& c : t) {
      if (start && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      start = c == ' ';
    }
    return t;
  }
  std::string title_text() {
    if (r_.chance(60)) return std::string(r_.pick(kTitles));
    return title_case(words(1, 4));
  }
  // Heading text: quotes only where a running head cannot meet them.
  std::string heading_title() {
    // Walks by whole characters, as the curly quotes take three bytes each. "O'Brien's *Star*"
    // becomes "OBriens *Star*" and "“Home”" becomes "Home"; no title in the table is made of
    // quotes alone, so none ends up empty.
    std::string t = title_text();
    if (s_.avoids("running-head-apostrophe") && d_.chapter_in_header) {
      std::string out;
      for (std::size_t i = 0; i < t.size();) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string_view ch = std::string_view(t).substr(i, n);
        i += n;
        if (ch == "'" || ch == "\"" || ch == "’" || ch == "‘" || ch == "“" || ch == "”") continue;
        out += ch;
      }
      t = out;
    }
    return t;
  }

  // Where a paragraph stands, as far as the text rules need it. The defaults suit text that opens
  // nothing: quotes, list items and front or back matter.
  struct ParaRules {
    bool opening = false;  // may be the opening paragraph of a chapter or scene
    bool chapter_opening = false;
    bool short_text = false;
  };

  // The text of a paragraph as HTML: words with marks, signs and references.
  std::string inline_run(int n, int depth, bool& at_start, const ParaRules& rules) {
    // at_start goes in and out: true on entry means no space before the first item, and it is
    // false once an item is written. The count n is of items, and a mark with up to four items
    // inside counts as one.
    std::string out;
    bool no_semicolon = rules.opening && d_.lead_in && s_.avoids("lead-in-semicolon");
    // A refused sign is dropped, not replaced. In a lead-in paragraph ";" is refused everywhere;
    // otherwise it may be refused only right after a closing mark.
    auto after_ok = [&](std::string_view a, bool after_mark) {
      if (a.find(';') == std::string_view::npos) return true;
      if (no_semicolon) return false;
      return !(after_mark && s_.avoids("semicolon-after-mark"));
    };
    // The drop cap's words are split at plain spaces only.
    const bool plain_spaces = rules.chapter_opening && d_.drop_cap && s_.avoids("one-word-drop-cap");
    for (int i = 0; i < n; ++i) {
      if (i || !at_start) out += !plain_spaces && r_.chance(3) ? "&nbsp;" : " ";
      bool first = at_start;
      at_start = false;
      // The depth limit ends the recursion: marks open at depths 0, 1 and 2, so at most three of
      // them nest and the innermost run holds words only.
      if (depth < 3 && r_.chance(14)) {
        // Marks the editor keeps, and ones the converter drops with their text kept.
        static constexpr std::array<std::string_view, 10> kMarks = {"em", "strong", "a", "em",   "strong",
                                                                    "a",  "s",      "u", "code", "span"};
        std::string_view m = r_.pick(kMarks);
        std::string open = m == "a"      ? "<a href=\"" + encode_attr(r_.pick(kLinks)) + "\">"
                           : m == "span" ? "<span data-font-family=\"Courier Prime\">"
                                         : "<" + std::string(m) + ">";
        // Passes on whether the mark opens the text. If it does, no space is written inside it
        // either; if not, the inner run starts with a space of its own.
        bool inner_start = first;
        out += open + inline_run(r_.range(1, 4), depth + 1, inner_start, rules) + "</" + std::string(m) + ">";
        if (r_.chance(45)) {
          std::string_view a = r_.pick(kAfter);
          if (after_ok(a, true)) out += encode(a);
        }
        continue;
      }
      std::string w = word();
      // Has to come before encode(), whose references end in semicolons that must stay.
      if (no_semicolon) std::erase(w, ';');
      // The opening and closing quotes are drawn separately, so a curly one can pair with a
      // straight one.
      if (r_.chance(8)) w = (r_.chance(50) ? "“" : "\"") + w + (r_.chance(50) ? "”" : "\"");
      out += encode(w);
      if (r_.chance(22)) {
        std::string_view a = r_.pick(kAfter);
        if (after_ok(a, false)) out += encode(a);
      }
    }
    return out;
  }


  // Enough for a value between double quotes: "a?b=1&c=2" becomes "a?b=1&amp;c=2". It makes no
  // draws, unlike encode().
  static std::string encode_attr(std::string_view v) {
    std::string o;
    for (char c : v) {
      if (c == '&') o += "&amp;";
      else if (c == '"') o += "&quot;";
      else o += c;
    }
    return o;
  }

  std::string paragraph(const ParaRules& rules) {
    int n = s_.bounded || rules.short_text ? r_.range(1, 14) : r_.range(1, 40);
    // The drop cap takes the first letter: with a one-letter first word, two more words.
    if (rules.chapter_opening && d_.drop_cap && s_.avoids("one-word-drop-cap")) n = std::max(n, 2);
    // The second draw happens only if the first fails, so about 6% are centred and just under 3%
    // set right.
    std::string open = r_.chance(6) ? "<p style=\"text-align: center\">" : r_.chance(3) ? "<p style=\"text-align: right\">" : "<p>";
    std::string body;
    bool at_start = true;
    // at_start ends up true so that inline_run() adds no space: "#" gives "#dusk", or "# dusk"
    // when the 50% draw adds one. Entries that end in a space are always set apart.
    if (r_.chance(20)) {
      body += encode(r_.pick(kStarts));
      at_start = false;
      if (r_.chance(50)) body += " ";
      at_start = true;
    }
    // Wraps one to three words in 20 to 100 alternating marks. The closing loop runs backwards so
    // the tags match: a depth of 3 closes as em, strong, em. Clearing at_start puts a space before
    // the text that follows.
    if (!s_.avoids("deep-nesting") && !s_.bounded && r_.chance(2)) {
      int depth = r_.range(20, 100);
      for (int k = 0; k < depth; ++k) body += k % 2 ? "<strong>" : "<em>";
      body += encode(words(1, 3));
      for (int k = depth - 1; k >= 0; --k) body += k % 2 ? "</strong>" : "</em>";
      at_start = false;
    }
    body += inline_run(n, 0, at_start, rules);
    if (r_.chance(10)) {
      // The second line is a run of its own, starting without a space, under the same rules as the
      // first.
      body += "<br>";
      bool line_start = true;
      body += inline_run(r_.range(1, 6), 0, line_start, rules);
    }
    return open + body + "</p>";
  }

  std::string blockquote() {
    std::string q = "<blockquote>";
    // A quote is set in one piece: a short one fits any page.
    const bool short_quote = s_.avoids("long-quote-overflow");
    int n = short_quote ? 1 : r_.range(1, 3);
    ParaRules plain;
    plain.short_text = short_quote;
    for (int i = 0; i < n; ++i) q += paragraph(plain);
    // An attribution line as the quote's last paragraph, in 60% of quotes; dash and name are
    // encoded together.
    if (r_.chance(60)) q += "<p>" + encode(std::string(r_.chance(70) ? "— " : "– ") + std::string(r_.pick(kNames))) + "</p>";
    return q + "</blockquote>";
  }

  // The fields are built first because an empty result decides the outcome: with no field and no
  // number, nothing is returned instead of an empty box. Numbers appear only in chapters with more
  // than one scene, and index counts from 0, so the first is "Scene 1".
  std::string scene_header(int index, int scenes) {
    static constexpr std::array<std::string_view, 4> kFields = {"title", "location", "date", "timeline"};
    std::string h;
    for (std::string_view f : kFields) {
      if (!r_.chance(50)) continue;
      std::string value = f == "date" ? "May 1, 1984" : f == "location" ? "Salt & Pepper Inn" : title_case(words(1, 3));
      h += "<p class=\"scene-header-" + std::string(f) + "\">" + encode(value) + "</p>";
    }
    bool numbered = numbers_ && scenes > 1;
    if (h.empty() && !numbered) return "";
    std::string out = "<div class=\"scene-header\">";
    if (numbered) out += "<p class=\"scene-header-number\">Scene " + std::to_string(index + 1) + "</p>";
    return out + h + "</div>";
  }

  std::string scene(bool chapter_first) {
    std::string html;
    int n = s_.bounded ? r_.range(1, 4) : r_.range(1, 12);
    // Empty paragraphs and one-word ones at the openings.
    if (r_.chance(20)) html += r_.chance(50) ? "<p></p>" : "<p><br></p>";
    // Stays false until a paragraph with text is written, so an empty paragraph in front doesn't
    // take the opening rules away. Quotes, lists and headings wait for it too, which makes the
    // first item of each scene a paragraph.
    bool opened = false;
    for (int i = 0; i < n; ++i) {
      ParaRules rules;
      rules.opening = !opened;
      rules.chapter_opening = chapter_first && !opened;
      if (opened && r_.chance(8)) {
        html += blockquote();
        continue;
      }
      if (opened && r_.chance(5)) {
        html += "<p></p>";
        continue;
      }
      if (opened && r_.chance(3)) {
        std::string_view list = r_.chance(50) ? "ul" : "ol";
        html += "<" + std::string(list) + ">";
        for (int k = r_.range(1, 3); k > 0; --k) html += "<li>" + paragraph(ParaRules{}) + "</li>";
        html += "</" + std::string(list) + ">";
        continue;
      }
      if (opened && r_.chance(3)) {
        std::string_view h = r_.chance(50) ? "h2" : "h3";
        html += "<" + std::string(h) + ">" + encode(title_case(words(1, 4))) + "</" + std::string(h) + ">";
        continue;
      }
      // A single item, though it can be a mark holding several words. It is ruled out where a drop
      // cap needs at least two items, the minimum paragraph() keeps.
      if (!opened && r_.chance(15) && !(rules.chapter_opening && d_.drop_cap && s_.avoids("one-word-drop-cap"))) {
        bool start = true;
        html += "<p>" + inline_run(1, 0, start, rules) + "</p>";
      } else {
        html += paragraph(rules);
      }
      opened = true;
    }
    return html;
  }

  Json chapter(int index) {
    Json c = Json::object();
    c["id"] = "ch-" + std::to_string(index);
    std::string label = r_.chance(70) ? "Chapter " + std::to_string(index + 1) : std::string(r_.pick(kLabels));
    std::string title = r_.chance(75) ? heading_title() : "";
    std::string layout = r_.chance(40) ? "stacked" : "inline";
    static constexpr std::array<std::string_view, 4> kSeps = {":", " —", "", "."};
    std::string sep = std::string(r_.pick(kSeps));
    // The one-line form of the heading. "Chapter 2" and "What?" give "Chapter 2: What?", "Chapter
    // 2 — What?" or, with no separator, "Chapter 2 What?". Without a title the label stands alone,
    // though the drawn separator is still stored below.
    std::string one_line = title.empty() ? label : sep.empty() ? label + " " + title : label + sep + " " + title;
    c["title"] = one_line;
    c["headingLabel"] = label;
    c["headingTitle"] = title;
    c["headingLayout"] = layout;
    c["headingSeparator"] = sep.empty() ? Json("") : Json(sep);
    static constexpr std::array<std::string_view, 4> kPages = {"off", "off", "verso", "recto"};
    c["headingTitlePage"] = std::string(r_.pick(kPages));
    c["subtitle"] = r_.chance(25) ? title_case(words(1, 4)) : "";
    int scenes = s_.bounded ? r_.range(1, 2) : r_.range(1, 4);
    std::string content;
    for (int s = 0; s < scenes; ++s) {
      // The break stands between scenes, before the next one's header, and not before the first.
      // Only scene 0 is told that it opens the chapter.
      if (s) content += "<hr class=\"scene-break\">";
      content += scene_header(s, scenes);
      content += scene(s == 0);
    }
    c["content"] = content;
    c["ornamentOverrides"] = nullptr;
    return c;
  }

  Json part(int index) {
    Json p = Json::object();
    static constexpr std::array<std::string_view, 4> kNumbers = {"One", "Two", "Three", "Four"};
    std::string label = "Part " + std::string(kNumbers[std::size_t(index) % 4]);
    std::string title = r_.chance(60) ? heading_title() : "";
    // Must have the same form as the partId values written in book(), which tie chapters to parts.
    p["id"] = "part-" + std::to_string(index);
    p["title"] = title.empty() ? label : label + ": " + title;
    p["headingLabel"] = label;
    p["headingTitle"] = title;
    p["headingLayout"] = r_.chance(60) ? "stacked" : "inline";
    p["headingSeparator"] = r_.chance(50) ? ":" : "";
    return p;
  }

  Json section(std::string_view type, std::string_view label) {
    Json s = Json::object();
    s["label"] = std::string(label);
    std::string content;
    if (type == "title-page") {
      if (r_.chance(70)) content = "<p>" + encode(r_.chance(50) ? std::string("A Novel") : words(2, 5)) + "</p>";
    } else {
      // Zero is possible, so a section can be listed with empty content.
      int n = r_.range(0, s_.bounded ? 2 : 4);
      ParaRules plain;
      for (int i = 0; i < n; ++i) content += r_.chance(10) ? blockquote() : paragraph(plain);
    }
    s["content"] = content;
    s["sectionType"] = std::string(type);
    return s;
  }

  Json matter(bool front, const Json&) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kFront = {{
        {"title-page", "Title Page"},
        {"copyright", "Copyright"},
        {"dedication", "Dedication"},
        {"epigraph", "Epigraph"},
        {"preface", "Preface"},
        {"foreword", "Foreword"},
        {"acknowledgments", "Acknowledgments"},
        {"table-of-contents", "Table of Contents"},
        {"half-title-page", "Half Title"},
    }};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kBack = {{
        {"afterword", "Afterword"},
        {"about-author", "About the Author"},
        {"notes", "Notes"},
        {"bibliography", "Bibliography"},
        {"appendices", "Appendices"},
        {"authors-note", "Author's Note"},
        {"acknowledgments", "Acknowledgments"},
    }};
    Json list = Json::array();
    int chance = s_.bounded ? 12 : 30;
    if (front) {
      for (auto [t, l] : kFront) {
        bool headed = t != "title-page" && t != "half-title-page" && t != "dedication" && t != "epigraph" &&
                      t != "copyright";
        // The draw comes first, so it is used up even when the section is then refused. Those kept
        // follow the table's order.
        if (r_.chance(chance) && !(headed && headless_front_)) list.push_back(section(t, l));
      }
    } else {
      for (auto [t, l] : kBack)
        if (r_.chance(chance)) list.push_back(section(t, l));
    }
    return list;
  }

  Rng r_;
  // Held by reference: the settings must outlive the Gen.
  const GenSettings& s_;
  Design d_;
  bool numbers_ = false;
  bool headless_front_ = false;  // front matter only of pages without running heads
};

}  // namespace

bool is_known_fault(std::string_view name) {
  return std::any_of(kKnownFaults.begin(), kKnownFaults.end(), [&](const KnownFault& f) { return f.name == name; });
}

// A set, so the names come out sorted and a repeated one would count once.
std::set<std::string> all_known_faults() {
  std::set<std::string> out;
  for (const KnownFault& f : kKnownFaults) out.emplace(f.name);
  return out;
}

// The temporary Gen lives until the record is returned, so its reference to settings stays valid
// throughout.
Json generate_book(std::uint64_t seed, const GenSettings& settings) { return Gen(seed, settings).book(); }

}  // namespace proselane::pdf::fuzz
