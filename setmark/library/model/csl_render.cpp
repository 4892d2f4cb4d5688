/*
 * Renders citations and reference lists by walking the element tree of a CSL style. csl_render
 * orders and numbers the cited works, tells lookalike citations apart, renders each request with
 * its position in the document, and builds the reference list last. Renderer does the walking:
 * each element returns runs, passes them through finish for case, quotes, formatting and affixes,
 * and reports whether its variables held anything. ItemState carries a work's inputs into a
 * rendering and brings names and captured parts back out, so callers copy it before rendering the
 * same work again. Finished runs go through tidy, which settles punctuation where pieces meet.
 */
#include "library/model/csl_render.hpp"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

#include "utils/utf8.hpp"

namespace setmark {

namespace {

using Runs = std::vector<CslChild>;

// What one rendering element produced, and whether it called variables (a group whose
// variables are all empty is suppressed).
struct Out {
  Runs runs;
  // Both flags are summed up by render_children. render_group drops its output when variables were
  // called and none had text, which is how a fixed "p. " vanishes with an empty page.
  bool var_called = false;
  bool var_nonempty = false;
  bool empty() const { return runs.empty(); }
};

CslChild text_run(std::string text, CslFormatting f = {}) {
  CslChild c;
  c.kind = CslChild::Kind::Text;
  c.text = std::move(text);
  c.format = f;
  return c;
}

// Looks deeper than an empty vector: empty texts, and elements holding nothing else, count as
// nothing. Links, markup and locator placeholders always count as content, because their text is
// not decisive here.
bool runs_empty(const Runs& r) {
  for (const CslChild& c : r) {
    if (c.kind == CslChild::Kind::Element) {
      if (!runs_empty(c.children)) return false;
    } else if (c.kind != CslChild::Kind::Text || !c.text.empty()) {
      return false;
    }
  }
  return true;
}

void append(Runs& to, Runs from) {
  for (CslChild& c : from) to.push_back(std::move(c));
}

// Applies `f` to every text of the runs, in order (links included).
template <class F>
void each_text(Runs& runs, F&& f) {
  // Elements are entered in place, so a flag kept by `f`, such as "first text seen", spans nested
  // runs too. Markup and locator placeholders are skipped.
  for (CslChild& c : runs) {
    if (c.kind == CslChild::Kind::Element) each_text(c.children, f);
    else if (c.kind == CslChild::Kind::Text || c.kind == CslChild::Kind::Link) f(c);
  }
}

template <class F>
void each_format(Runs& runs, F&& f) {
  // Elements have their formatting set on the runs inside them; every other kind of run carries
  // its own.
  for (CslChild& c : runs) {
    if (c.kind == CslChild::Kind::Element) each_format(c.children, f);
    else f(c.format);
  }
}

// Maps by Unicode rules, so the length in bytes can change: "ß" in upper case is "SS".
std::string map_case(std::string_view s, bool upper) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), std::int32_t(s.size())));
  if (upper) u.toUpper();
  else u.toLower();
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Skips ahead to the first letter, so "(hello" becomes "(Hello". A first letter that is not
// lowercase leaves the text unchanged. Digits are skipped as well, which would turn "3rd" into
// "3Rd"; title_case keeps such words away from here.
std::string capitalize_first_letter(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    utf8::Decoded d = utf8::decode(s, i);
    if (u_isalpha(UChar32(d.ch))) {
      if (!u_islower(UChar32(d.ch))) return std::string(s);
      return std::string(s.substr(0, i)) + map_case(s.substr(i, d.len), true) + std::string(s.substr(i + d.len));
    }
    i += d.len;
  }
  return std::string(s);
}

// Compares exactly, so only lowercase forms match.
bool is_stop_word(std::string_view w) {
  static const std::set<std::string_view> kStop = {"a", "an", "and", "as", "at", "but", "by", "down", "for", "from",
                                                    "in", "into", "nor", "of", "on", "onto", "or", "over", "so",
                                                    "the", "till", "to", "up", "via", "with", "yet"};
  return kStop.count(w) != 0;
}

// Splits at single spaces and puts them back, so repeated spaces survive. With `first_word` set,
// "the art of war" becomes "The Art of War"; without it the leading "the" would stay lowercase.
std::string title_case(std::string_view s, bool first_word) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    std::string_view word = s.substr(i, j - i);
    bool digit = !word.empty() && std::isdigit(static_cast<unsigned char>(word.front()));
    out += (digit || (!first_word && is_stop_word(word))) ? std::string(word) : capitalize_first_letter(word);
    // A leading space yields an empty word, which must not use up the first-word rule.
    if (!word.empty()) first_word = false;
    if (j < s.size()) out += ' ';
    i = j + 1;
  }
  return out;
}

// Works across all texts of an element. `first` is true until a text with content has passed, so
// only the start of the whole output is treated as a beginning, not the start of each run.
void apply_text_case(Runs& runs, std::string_view text_case) {
  if (text_case.empty()) return;
  bool first = true;
  each_text(runs, [&](CslChild& c) {
    if (text_case == "lowercase") c.text = map_case(c.text, false);
    else if (text_case == "uppercase") c.text = map_case(c.text, true);
    else if (text_case == "capitalize-all") c.text = title_case(c.text, true);
    else if (text_case == "title") c.text = title_case(c.text, first);
    else if ((text_case == "capitalize-first" || text_case == "sentence") && first) c.text = capitalize_first_letter(c.text);
    if (!c.text.empty()) first = false;
  });
}

// Sets just those properties whose attributes are present; the rest keep what inner elements gave
// them.
void apply_formatting(Runs& runs, const CslNode& node) {
  auto style = node.attr_or("font-style", "");
  auto variant = node.attr_or("font-variant", "");
  auto weight = node.attr_or("font-weight", "");
  auto deco = node.attr_or("text-decoration", "");
  auto valign = node.attr_or("vertical-align", "");
  if (style.empty() && variant.empty() && weight.empty() && deco.empty() && valign.empty()) return;
  each_format(runs, [&](CslFormatting& f) {
    if (style == "italic" || style == "oblique") f.italic = true;
    else if (style == "normal") f.italic = false;
    if (variant == "small-caps") f.small_caps = true;
    else if (variant == "normal") f.small_caps = false;
    if (weight == "bold") f.weight = CslFormatting::Weight::Bold;
    else if (weight == "light") f.weight = CslFormatting::Weight::Light;
    else if (weight == "normal") f.weight = CslFormatting::Weight::Normal;
    if (deco == "underline") f.underline = true;
    else if (deco == "none") f.underline = false;
    if (valign == "sup") f.valign = CslFormatting::VAlign::Superscript;
    else if (valign == "sub") f.valign = CslFormatting::VAlign::Subscript;
    else if (valign == "baseline") f.valign = CslFormatting::VAlign::Baseline;
  });
}

CslDisplay display_of(std::string_view d) {
  if (d == "block") return CslDisplay::Block;
  if (d == "left-margin") return CslDisplay::LeftMargin;
  if (d == "right-inline") return CslDisplay::RightInline;
  if (d == "indent") return CslDisplay::Indent;
  return CslDisplay::None;
}

// The words are views into `s`, so `s` has to outlive the result.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// "12a", "2-4" and "A12" are numeric; "abc" is not, since a leading letter needs a digit right
// after it. A separator resets `digit`, so "12-" fails for want of a number after the dash.
bool is_numeric_text(std::string_view s) {
  if (s.empty()) return false;
  bool digit = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isdigit(c)) digit = true;
    else if (c == '-' || c == ',' || c == '&' || c == ' ') digit = false;
    else if (!std::isalpha(c)) return false;
    else if (!digit && (i + 1 >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i + 1]))) && i == 0)
      return false;
  }
  return digit || std::isdigit(static_cast<unsigned char>(s.back()));
}

// Takes the largest value that fits, over and over. The table descends and holds the subtractive
// pairs, so 14 takes "x" and then "iv". Zero gives an empty string.
std::string roman(int n) {
  static const std::pair<int, const char*> kTable[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                      {90, "xc"},   {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                      {5, "v"},     {4, "iv"},   {1, "i"}};
  std::string out;
  for (auto [v, s] : kTable)
    while (n >= v) {
      out += s;
      n -= v;
    }
  return out;
}

// An entry's sortable text of a variable (names by family name, dates as digits).
std::string sort_value(const BibEntry& e, std::string_view var) {
  // Looks among names first, then dates, then plain variables. Given names follow the family name,
  // so works by people of one family name sort by given name next.
  if (auto it = e.names.find(var); it != e.names.end()) {
    std::string out;
    for (const BibName& n : it->second) {
      if (!out.empty()) out += "  ";
      out += n.literal.empty() ? n.family + " " + n.given : n.literal;
    }
    return out;
  }
  if (auto it = e.dates.find(var); it != e.dates.end()) {
    // The offset keeps years positive and equally wide, so text order equals time order: year -50
    // gives "09999950" and 2020 gives "10002020". A missing month or day is 00 and sorts before
    // any given one.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08d%02d%02d", it->second.year + 10000000, it->second.month, it->second.day);
    return it->second.literal.empty() ? buf : it->second.literal;
  }
  if (const std::string* v = e.var(var)) return *v;
  return {};
}

// The second number of a page range as the format writes it: "expanded" in full,
// "minimal" only the digits that change, "minimal-two" at least two of them, "chicago"
// by the Chicago Manual's rules; any other format keeps it as written.
std::string page_range_end(std::string_view first, std::string_view last, std::string_view format) {
  // Fewer than ten digits are accepted. Anything else, such as "xii" or "12a", leaves the end as
  // written.
  auto all_digits = [](std::string_view t) {
    return !t.empty() && t.size() < 10 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!all_digits(first) || !all_digits(last)) return std::string(last);
  // The end written in full: "321-28" means 321-328.
  std::string full(last);
  // Takes the missing leading digits from the start: "321" and "28" give "3" + "28".
  if (last.size() < first.size()) full = std::string(first.substr(0, first.size() - last.size())) + std::string(last);
  // Drops the leading digits both numbers share but keeps at least the given count. For 321 and
  // 328 two digits are shared, so a minimum of one gives "8" and a minimum of two gives "28".
  auto changed = [&](std::size_t keep_at_least) {
    // Numbers of different length, such as 99 and 103, are not shortened.
    if (full.size() != first.size()) return full;
    std::size_t common = 0;
    while (common < full.size() && full[common] == first[common]) ++common;
    std::size_t keep = std::max(full.size() - common, std::min(keep_at_least, full.size()));
    return full.substr(full.size() - keep);
  };
  if (format == "expanded") return full;
  if (format == "minimal") return changed(1);
  if (format == "minimal-two") return changed(2);
  if (format == "chicago") {
    // Worked through: 100 to 104 stays "104", 101 to 108 gives "8", 321 to 328 gives "28", and
    // 1496 to 1504 changes three of four digits and stays "1504".
    long a = std::stol(std::string(first));
    if (a < 100 || a % 100 == 0) return full;
    if (a % 100 < 10) return changed(1);
    std::string two = changed(2);
    // Four digits of which three change are written in full.
    if (first.size() == 4 && two.size() >= 3) return full;
    return two;
  }
  return std::string(last);
}

// Page ranges with the locale's delimiter between their numbers, the end by the style's format.
std::string format_page_ranges(std::string_view value, std::string_view format, std::string_view delimiter) {
  // Copies the text between ranges and rewrites each range. "12--15, 20" gives "12", the delimiter
  // and "15", and then ", 20" unchanged.
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    std::size_t dash = value.find_first_of("-", i);
    std::size_t en = value.find("\u2013", i);
    std::size_t at = std::min(dash, en);
    if (at == std::string_view::npos) {
      out += value.substr(i);
      break;
    }
    // An en dash takes three bytes in UTF-8, a hyphen one.
    std::size_t width = at == en ? 3 : 1;
    // The numbers on either side of this dash.
    std::size_t start = at;
    while (start > i && std::isalnum(static_cast<unsigned char>(value[start - 1]))) --start;
    std::size_t end = at + width;
    while (end < value.size() && value[end] == '-') ++end;
    std::size_t stop = end;
    while (stop < value.size() && std::isalnum(static_cast<unsigned char>(value[stop]))) ++stop;
    // Whatever lies between the last range and this one, such as ", ", is passed on as it is.
    out += value.substr(i, start - i);
    std::string_view a = value.substr(start, at - start), b = value.substr(end, stop - end);
    out += a;
    out += delimiter;
    out += page_range_end(a, b, format);
    // Always past the dash just handled, so the loop moves forward even when no number follows it.
    i = stop;
  }
  return out;
}

// Declared ahead because members of Renderer call it, while its body needs the complete class.
std::string ordinal_suffix(const class Renderer& r, int n);

// How a name is written: as its name element says, or expanded to tell it from another
// person's (the short form with initials, or with the whole given name).
enum class NameStep : std::uint8_t { Base, Initials, Full };

// One name of a citation with its text in every form disambiguation may give it.
struct ShownName {
  std::string person;              // who it is: every part of the name
  std::size_t position = 0;        // among the names the citation shows
  // Never empty. Index 0 is the base form, and index k is the form after k steps as counted in
  // ItemState::name_steps.
  std::vector<std::string> forms;  // the base form, then one per expansion step
};

// The separators keep parts from running together, so "ab" + "c" and "a" + "bc" remain two people.
std::string person_of(const BibName& n) {
  return n.literal + '\x1f' + n.family + '\x1f' + n.given + '\x1f' + n.particle + '\x1f' + n.suffix;
}

// One citation request's or the reference list's rendering.
class Renderer {
 public:
  // Keeps references and pointers to its arguments, which have to outlive the renderer. The
  // style's own locale blocks apply when they name no language or one that begins the locale's
  // code: a block for "en" applies to "en-US".
  Renderer(const CslStyle& style, const CslLocale& locale, std::span<const BibEntry> entries)
      : style_(style), locale_(locale), entries_(entries) {
    for (const CslLocale& l : style.locales)
      if (l.lang.empty() || locale.lang.starts_with(l.lang)) own_locales_.push_back(&l);
  }

  // One cite or reference entry as it passes through a rendering. csl_render fills in the
  // position, number and disambiguation; the rendering writes the recorded names and the captured
  // runs and may clear suppress_author. A state that has been rendered is therefore no longer a
  // clean start for the next rendering.
  struct ItemState {
    std::size_t entry = 0;
    std::size_t cite_index = 0;
    // Tells only that there is a locator. Its text is unknown here and is put in later through
    // cite_index.
    bool locator = false;
    int position = 0;  // 0 first, 1 subsequent, 2 ibid, 3 ibid with locator
    int citation_number = 0;
    std::string year_suffix;
    bool disambiguate = false;
    bool in_bibliography = false;
    bool suppress_author = false;
    bool capture_names = false;
    bool capture_date = false;
    bool near_note = false;  // cited in one of the last notes (note styles)
    // Disambiguation: names shown beyond the et-al limit, and the expansion steps taken
    // by each shown name (by its position among them).
    std::size_t extra_names = 0;
    // Indexed by ShownName::position. A missing entry or a 0 means the base form.
    std::vector<int> name_steps;
    bool record_names = false;
    std::vector<ShownName> shown_names;
    // The text of the first names element and of each of its names; what replaces the
    // whole element, or each of its first `substitute_count` names.
    std::optional<std::string> names_text;
    std::vector<std::string> names_list;
    std::optional<std::string> substitute_names;
    std::size_t substitute_count = 0;  // 0: the whole element
    // Holds the first names or the first date, depending on which capture flag is set. Later ones
    // do not replace it.
    std::optional<Runs> captured;
  };

  // Starts afresh: names count from zero and no variable is taken as substituted. It renders the
  // children alone; the layout's own affixes are added by layout_affixes, since in a citation they
  // go around all cites together.
  Out render_layout(const CslNode& layout, ItemState& item) {
    item_ = &item;
    opts_ = item.in_bibliography ? style_.bibliography : style_.citation;
    depth_ = 0;
    name_pos_ = 0;
    substituted_.clear();
    Out o = render_children(layout, "");
    item_ = nullptr;
    return o;
  }

  // One node; substitutions made for the same entry before stay in force when `keep`.
  Out render_node(const CslNode& n, ItemState& item, bool keep = false) {
    // The reference list renders its layout child by child with `keep`, so an editor standing in
    // for the author in one child is not repeated by the next.
    if (!keep) {
      substituted_.clear();
      name_pos_ = 0;
    }
    item_ = &item;
    opts_ = item.in_bibliography ? style_.bibliography : style_.citation;
    Out o = render(n);
    item_ = nullptr;
    return o;
  }

  // For each form the style's own blocks are searched before the shared locale, and only then is a
  // more general form tried.
  std::optional<std::string> term(std::string_view name, std::string_view form = "long", bool plural = false) const {
    auto look = [&](std::string_view f) -> std::optional<std::string> {
      std::pair<std::string, std::string> key{std::string(name), std::string(f)};
      for (const CslLocale* l : own_locales_)
        if (auto it = l->terms.find(key); it != l->terms.end()) return plural ? it->second.multiple : it->second.single;
      if (auto it = locale_.terms.find(key); it != locale_.terms.end())
        return plural ? it->second.multiple : it->second.single;
      return std::nullopt;
    };
    for (std::string_view f = form;;) {
      if (auto t = look(f)) return t;
      // "symbol" falls back to "short" and then "long", and "verb-short" to "verb" and then
      // "long". When "long" is missing too there is no term.
      if (f == "symbol") f = "short";
      else if (f == "verb-short") f = "verb";
      else if (f != "long") f = "long";
      else return std::nullopt;
    }
  }

  // The text of a sort key's macro: names family first, within the key's name limits.
  Out render_sort_key(const CslNode& text, const CslNode& key, ItemState& item) {
    // Set for the length of this rendering only; format_name_list reads it to apply the key's
    // limits and to invert every name.
    sort_key_ = &key;
    Out o = render_node(text, item);
    sort_key_ = nullptr;
    return o;
  }

  const CslLocale& locale() const { return locale_; }
  bool punctuation_in_quote() const {
    for (const CslLocale* l : own_locales_)
      if (l->punctuation_in_quote) return true;
    return locale_.punctuation_in_quote;
  }

 private:
  const CslStyle& style_;
  const CslLocale& locale_;
  std::span<const BibEntry> entries_;
  std::vector<const CslLocale*> own_locales_;
  ItemState* item_ = nullptr;
  const CslNode* opts_ = nullptr;
  // Nesting of render calls, capped in render so that circular macros end.
  int depth_ = 0;
  // Is 1 in the outermost names element and higher in those under its substitute.
  int names_depth_ = 0;
  std::size_t name_pos_ = 0;  // names shown so far in this rendering
  const CslNode* sort_key_ = nullptr;  // the sort key being rendered
  // Variables already used as substitutes. variable_text and the names elements treat them as
  // empty from then on.
  std::set<std::string> substituted_;

  const BibEntry& entry() const { return entries_[item_->entry]; }

  // An inheritable option: the node's own, else the citation's or bibliography's, else the
  // style's, where some go by another name ("name-form" for a name's "form").
  std::string_view option(const CslNode* own, std::string_view key, std::string_view fallback,
                          std::string_view inherited = {}) const {
    if (own)
      if (const std::string* v = own->attr(key)) return *v;
    if (inherited.empty()) inherited = key;
    if (opts_)
      if (const std::string* v = opts_->attr(inherited)) return *v;
    if (const std::string* v = style_.root.attr(inherited)) return *v;
    return fallback;
  }

  // Delimiters go only between children that gave something, so an empty middle child leaves no
  // doubled delimiter.
  Out render_children(const CslNode& n, std::string_view delimiter) {
    Out out;
    bool first = true;
    for (const CslNode& c : n.children) {
      Out o = render(c);
      // The flags are taken before an empty child is skipped; otherwise a group could not tell
      // that its variables were called and empty.
      out.var_called |= o.var_called;
      out.var_nonempty |= o.var_nonempty;
      if (runs_empty(o.runs)) continue;
      if (!first && !delimiter.empty()) out.runs.push_back(text_run(std::string(delimiter)));
      first = false;
      append(out.runs, std::move(o.runs));
    }
    return out;
  }

  // A work without a language, or in English ("en-GB", "english", "british" ...).
  bool english_work() const {
    // "language" comes before "langid"; with neither the work counts as English.
    const std::string* lang = entry().var("language");
    if (!lang) lang = entry().var("langid");
    if (!lang || lang->empty()) return true;
    std::string l = *lang;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr std::string_view kEnglish[] = {"american", "british", "australian", "canadian", "newzealand"};
    // "en" must stand alone or be followed by "-" or "_", so that longer codes beginning with
    // these letters do not match.
    return l == "en" || l.starts_with("en-") || l.starts_with("en_") || l.find("english") != std::string::npos ||
           std::find(std::begin(kEnglish), std::end(kEnglish), l) != std::end(kEnglish);
  }

  // Quotes, text case, formatting, affixes and display, in that order.
  Out finish(const CslNode& n, Out o, bool quotes_ok = true) {
    // Empty output gets no affixes, while its variable flags stay for the enclosing group.
    if (runs_empty(o.runs)) {
      o.runs.clear();
      return o;
    }
    // Comes before the affixes, so a "." in the suffix survives.
    if (n.attr_or("strip-periods", "") == "true")
      each_text(o.runs, [](CslChild& c) { std::erase(c.text, '.'); });
    std::string_view text_case = n.attr_or("text-case", "");
    if (text_case == "title" && !english_work()) text_case = {};  // title case is for English works only
    // Also comes before quotes and affixes, whose own letters keep their case.
    apply_text_case(o.runs, text_case);
    if (quotes_ok && n.attr_or("quotes", "") == "true") {
      // The quotes go in before the formatting and so take part in it. Prefix and suffix come
      // after it and stay plain.
      o.runs.insert(o.runs.begin(), text_run(term("open-quote").value_or("\u201C")));
      o.runs.push_back(text_run(term("close-quote").value_or("\u201D")));
    }
    apply_formatting(o.runs, n);
    if (const std::string* p = n.attr("prefix")) o.runs.insert(o.runs.begin(), text_run(*p));
    if (const std::string* s = n.attr("suffix")) o.runs.push_back(text_run(*s));
    CslDisplay d = display_of(n.attr_or("display", ""));
    // Done last, so that the affixes are inside the displayed block or column.
    if (d != CslDisplay::None) {
      CslChild e;
      e.kind = CslChild::Kind::Element;
      e.display = d;
      e.children = std::move(o.runs);
      o.runs.clear();
      o.runs.push_back(std::move(e));
    }
    return o;
  }

  Out render(const CslNode& n) {
    // Deeper than 64 levels an element renders nothing. The counter is lowered on both ways out,
    // because later siblings rely on it.
    if (++depth_ > 64) {  // macros calling each other
      --depth_;
      return {};
    }
    Out o;
    // An element of an unlisted name gives empty output without touching the variable flags.
    if (n.name == "text") o = render_text(n);
    else if (n.name == "group") o = render_group(n);
    else if (n.name == "choose") o = render_choose(n);
    else if (n.name == "names") o = render_names(n);
    else if (n.name == "date") o = render_date(n);
    else if (n.name == "number") o = render_number(n);
    else if (n.name == "label") o = render_label(n);
    --depth_;
    return o;
  }

  // Marks the variable as called before anything else, so an absent or substituted one counts as
  // empty for the enclosing group.
  Out variable_text(std::string_view var, std::string_view form) {
    Out o;
    o.var_called = true;
    if (substituted_.count(std::string(var))) return o;
    const BibEntry& e = entry();
    std::string value;
    if (var == "citation-number") {
      value = item_->citation_number ? std::to_string(item_->citation_number) : std::string();
    } else if (var == "year-suffix") {
      value = item_->year_suffix;
    } else if (var == "citation-label") {
      value = citation_label();
    } else if (var == "locator") {
      // Emits a placeholder instead of text. It counts as content, so labels and punctuation
      // grouped with it stay.
      if (item_->locator) {
        CslChild t;
        t.kind = CslChild::Kind::Transparent;
        t.cite_index = item_->cite_index;
        o.runs.push_back(std::move(t));
        o.var_nonempty = true;
      }
      return o;
    } else if (var == "URL" || var == "DOI") {
      const std::string* v = e.var(var);
      if (!v) return o;
      CslChild link;
      link.kind = CslChild::Kind::Link;
      link.text = *v;
      // The link target differs from the text shown: a bare DOI gets the resolver's address in
      // front, while a value starting with "http" is used as it is.
      link.url = var == "DOI" && !v->starts_with("http") ? "https://doi.org/" + *v : *v;
      o.runs.push_back(std::move(link));
      o.var_nonempty = true;
      return o;
    } else {
      const std::string* v = nullptr;
      // A missing short form falls back to the full variable.
      if (form == "short") v = e.var(std::string(var) + "-short");
      if (!v) v = e.var(var);
      if (v) value = *v;
      if (var == "page" || var == "page-first") {
        // Cuts at the first dash or comma, so "12-15, 20" leaves "12".
        if (var == "page-first") value = value.substr(0, value.find_first_of("-\u2013,"));
        value = format_page_ranges(value, style_.root.attr_or("page-range-format", ""),
                                   term("page-range-delimiter").value_or("\u2013"));
      }
    }
    if (!value.empty()) {
      o.runs.push_back(text_run(std::move(value)));
      o.var_nonempty = true;
    }
    return o;
  }

  // Builds labels such as "Smi99" for one author Smith in 1999, or "ABC+04" for Adams, Brown,
  // Clark and a fourth author in 2004. Editors are used when there is no author entry, and the
  // start of the title when there are no names.
  std::string citation_label() const {
    const BibEntry& e = entry();
    std::string label;
    auto it = e.names.find("author");
    if (it == e.names.end()) it = e.names.find("editor");
    if (it != e.names.end() && !it->second.empty()) {
      const auto& list = it->second;
      auto part = [](const BibName& n, std::size_t count) {
        std::string s = n.literal.empty() ? n.family : n.literal;
        std::string out;
        for (std::size_t i = 0, taken = 0; i < s.size() && taken < count;) {
          // Counts decoded characters and not bytes, so an accented letter is never cut in half.
          utf8::Decoded d = utf8::decode(s, i);
          out.append(s.substr(i, d.len));
          i += d.len;
          ++taken;
        }
        return out;
      };
      if (list.size() == 1) label = part(list[0], 3);
      else
        for (std::size_t i = 0; i < list.size() && i < 3; ++i) label += part(list[i], 1);
      if (list.size() > 3) label += "+";
    } else if (const std::string* t = e.var("title")) {
      label = t->substr(0, 3);
    }
    // A year of 0 means that no year is known.
    if (auto d = e.dates.find("issued"); d != e.dates.end() && d->second.year) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%02d", d->second.year % 100);
      label += buf;
    }
    return label + item_->year_suffix;
  }

  // The first attribute present decides, in the order variable, macro, term, value. A macro passes
  // on the flags of its content, so a group around it still sees empty variables. An unknown macro
  // gives nothing.
  Out render_text(const CslNode& n) {
    Out o;
    if (const std::string* var = n.attr("variable")) {
      o = variable_text(*var, n.attr_or("form", "long"));
    } else if (const std::string* macro = n.attr("macro")) {
      auto it = style_.macros.find(*macro);
      if (it != style_.macros.end()) o = render_children(*it->second, "");
    } else if (const std::string* t = n.attr("term")) {
      if (auto v = term(*t, n.attr_or("form", "long"), n.attr_or("plural", "false") == "true"))
        o.runs.push_back(text_run(*v));
    } else if (const std::string* v = n.attr("value")) {
      o.runs.push_back(text_run(*v));
    }
    return finish(n, std::move(o));
  }

  Out render_group(const CslNode& n) {
    Out o = render_children(n, n.attr_or("delimiter", ""));
    // A group without any variable, holding terms or fixed text only, is kept. The flags stay set
    // after clearing, so an outer group with nothing else to show disappears as well.
    if (o.var_called && !o.var_nonempty) o.runs.clear();
    return finish(n, std::move(o));
  }

  // Tests a single word of an attribute. Attributes that are not listed here never match.
  bool test_condition(std::string_view attr, std::string_view value) {
    const BibEntry& e = entry();
    if (attr == "type") return e.type == value;
    if (attr == "variable") {
      if (value == "locator") return item_->locator;
      if (value == "citation-number") return item_->citation_number != 0;
      if (value == "year-suffix") return !item_->year_suffix.empty();
      // Names and dates are kept apart from plain variables, so all three are searched.
      return e.var(value) || e.names.count(value) || e.dates.count(value);
    }
    if (attr == "is-numeric") {
      const std::string* v = e.var(value);
      return v && is_numeric_text(*v);
    }
    if (attr == "is-uncertain-date") {
      auto d = e.dates.find(value);
      return d != e.dates.end() && d->second.uncertain;
    }
    if (attr == "locator") return false;  // locators are opaque
    if (attr == "disambiguate") return item_->disambiguate == (value == "true");
    if (attr == "position") {
      // Entries of the reference list count as first citations. The position values are ordered,
      // so the tests nest: ibid is also subsequent, and ibid with locator is also ibid.
      int p = item_->in_bibliography ? 0 : item_->position;
      if (value == "first") return p == 0;
      if (value == "subsequent") return p >= 1;
      if (value == "near-note") return p >= 1 && item_->near_note;
      if (value == "ibid") return p >= 2;
      if (value == "ibid-with-locator") return p == 3;
    }
    return false;
  }

  bool branch_matches(const CslNode& b) {
    // Splits each attribute except "match" into words and tests them one by one. With match "any",
    // type "book thesis" accepts either type.
    std::string_view match = b.attr_or("match", "all");
    bool any = false, all = true, seen = false;
    for (const auto& [k, v] : b.attrs) {
      if (k == "match") continue;
      for (std::string_view word : split_words(v)) {
        bool r = test_condition(k, word);
        seen = true;
        any |= r;
        all &= r;
      }
    }
    // A branch without conditions does not match; otherwise `all` would still be true.
    if (!seen) return false;
    if (match == "any") return any;
    if (match == "none") return !any;
    return all;
  }

  Out render_choose(const CslNode& n) {
    for (const CslNode& b : n.children) {
      // Takes the first branch that matches, so the order of branches matters. If none does, the
      // flags stay unset and an enclosing group is not suppressed on this account.
      if (b.name == "else" || branch_matches(b)) return render_children(b, "");
    }
    return {};
  }

  // The expansion steps a name of this element may take to tell it from another
  // person's, as the style's given-name rule allows: a short name gains initials (when
  // the element initializes) and then its whole given name; an initialized long name its
  // whole given name. The rules "…-with-initials" stop at initials.
  std::vector<NameStep> name_expansions(const CslNode* name_node) const {
    std::vector<NameStep> steps;
    if (!style_.citation || style_.citation->attr_or("disambiguate-add-givenname", "false") != "true") return steps;
    // "\x01" stands for "option not set", because an empty "initialize-with" is a valid choice
    // that writes initials with nothing after them.
    bool initials = option(name_node, "initialize-with", "\x01") != "\x01" &&
                    option(name_node, "initialize", "true") != "false";
    bool is_short = option(name_node, "form", "long", "name-form") == "short";
    // Step k of a name is steps[k - 1]. There are never more than two steps, a bound that the
    // by-cite rounds in csl_render count on.
    if (is_short && initials) steps = {NameStep::Initials, NameStep::Full};
    else if (is_short || initials) steps = {NameStep::Full};
    if (style_.citation->attr_or("givenname-disambiguation-rule", "by-cite").ends_with("-with-initials"))
      std::erase(steps, NameStep::Full);
    return steps;
  }

  // One name in its form: long (given first, or family first when inverted), short;
  // an expansion step writes it long, with initials or with the whole given name.
  Runs format_name(const BibName& name, const CslNode* name_node, bool inverted, bool short_form,
                   NameStep step = NameStep::Base) {
    Runs out;
    // A literal name is written as it is, without inversion, initials or name-part formatting.
    if (!name.literal.empty()) {
      out.push_back(text_run(name.literal));
      return out;
    }
    // An expansion step needs the given name, so it overrides the short form.
    if (step != NameStep::Base) short_form = false;
    std::string given = name.given;
    std::string_view init_with = option(name_node, "initialize-with", "\x01");
    bool initialize = option(name_node, "initialize", "true") != "false";
    if (step == NameStep::Initials) initialize = true;
    if (step == NameStep::Full) initialize = false;
    // With ". " as the mark, "Jean-Paul" becomes "J.-P.": "J. " loses its space before the hyphen,
    // "P. " is added, and the final space is trimmed.
    if (init_with != "\x01" && initialize) {
      std::string initials;
      std::string_view g = given;
      bool start = true;
      for (std::size_t i = 0; i < g.size();) {
        utf8::Decoded d = utf8::decode(g, i);
        if (d.ch == ' ' || d.ch == '-' || d.ch == '.') {
          if (d.ch == '-' && !initials.empty()) {
            while (!initials.empty() && initials.back() == ' ') initials.pop_back();
            initials += "-";
          }
          start = true;
        } else if (start) {
          initials.append(g.substr(i, d.len));
          initials += init_with;
          start = false;
        }
        i += d.len;
      }
      while (!initials.empty() && initials.back() == ' ') initials.pop_back();
      given = initials;
    }
    const CslNode* family_part = nullptr;
    const CslNode* given_part = nullptr;
    // A name-part that is not for the family is taken as the one for the given name.
    if (name_node)
      for (const CslNode& p : name_node->children)
        if (p.name == "name-part") (p.attr_or("name", "") == "family" ? family_part : given_part) = &p;
    auto part = [&](std::string text, const CslNode* fmt) {
      Out o;
      // An empty part returns before finish and leaves no affixes behind.
      if (text.empty()) return Runs{};
      o.runs.push_back(text_run(std::move(text)));
      if (fmt) o = finish(*fmt, std::move(o));
      return std::move(o.runs);
    };
    // The particle stays in front of the family name in the short and inverted forms too.
    std::string family = name.particle.empty() ? name.family : name.particle + " " + name.family;
    // The short form leaves out given name and suffix.
    if (short_form) return part(family, family_part);
    // Gives "Smith, Jane, Jr." with the default separator, where the normal order gives "Jane
    // Smith, Jr.".
    if (inverted) {
      std::string_view sep = option(name_node, "sort-separator", ", ");
      append(out, part(family, family_part));
      if (!given.empty()) {
        out.push_back(text_run(std::string(sep)));
        append(out, part(given, given_part));
      }
      if (!name.suffix.empty()) out.push_back(text_run(std::string(sep) + name.suffix));
      return out;
    }
    if (!given.empty()) {
      append(out, part(given, given_part));
      out.push_back(text_run(" "));
    }
    append(out, part(family, family_part));
    if (!name.suffix.empty()) out.push_back(text_run(", " + name.suffix));
    return out;
  }

  // First settles how many names to show, from the et-al options, a sort key's limits and the
  // extra names of disambiguation. Then it writes them with their separators, and closes with "et
  // al." or the last name if some are left out.
  Runs format_name_list(const std::vector<BibName>& names, const CslNode* name_node, const CslNode* et_al_node) {
    std::size_t n = names.size();
    // An absent or unreadable number gives the fallback instead of an error.
    auto num = [&](std::string_view key, std::size_t fallback) {
      std::string_view v = option(name_node, key, "");
      if (v.empty()) return fallback;
      try {
        return std::size_t(std::stoul(std::string(v)));
      } catch (...) {
        return fallback;
      }
    };
    std::size_t et_al_min = num("et-al-min", 0), use_first = num("et-al-use-first", 0);
    // Later citations may have tighter limits. Where these are not set, the limits of the first
    // citation go on applying.
    if (!item_->in_bibliography && item_->position >= 1) {
      et_al_min = num("et-al-subsequent-min", et_al_min);
      use_first = num("et-al-subsequent-use-first", use_first);
    }
    std::string_view use_last_option = option(name_node, "et-al-use-last", "false");
    std::string_view sort_order = option(name_node, "name-as-sort-order", "");
    if (sort_key_) {
      // A sort key's own limits, and every name family first.
      auto key_num = [&](std::string_view key, std::size_t fallback) {
        std::string_view v = sort_key_->attr_or(key, "");
        return !v.empty() && v.size() < 9 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })
                   ? std::size_t(std::stoul(std::string(v)))
                   : fallback;
      };
      // A limit the sort key does not give keeps the value found above.
      et_al_min = key_num("names-min", et_al_min);
      use_first = key_num("names-use-first", use_first);
      use_last_option = sort_key_->attr_or("names-use-last", use_last_option);
      sort_order = "all";
    }
    // Both options have to be set. With a minimum of 4 and one name to use, five names show one
    // and three names show all three.
    std::size_t shown = (et_al_min && use_first && n >= et_al_min) ? std::min(use_first, n) : n;
    // Names added to tell works apart count on top of the limit, at most up to the full list.
    if (!item_->in_bibliography) shown = std::min(n, shown + item_->extra_names);
    // At least two names must be hidden, so that the ellipsis stands for a name besides the last
    // one shown.
    bool use_last = use_last_option == "true" && shown + 2 <= n;
    std::string_view form = option(name_node, "form", "long", "name-form");
    std::string delimiter(option(name_node, "delimiter", ", ", "name-delimiter"));
    std::string_view and_mode = option(name_node, "and", "");
    std::string and_text;
    if (and_mode == "text") and_text = term("and").value_or("and");
    else if (and_mode == "symbol") and_text = "&";
    Runs out;
    std::vector<NameStep> steps;
    // Expansion applies to citations. In the reference list `steps` stays empty and names keep
    // their base form.
    if (!item_->in_bibliography) steps = name_expansions(name_node);
    // The first names element of an entry keeps the text of each name, and may have its
    // first names replaced by the reference list's substitute.
    bool first_element = !item_->names_text;
    for (std::size_t i = 0; i < shown; ++i) {
      bool inverted = form != "short" && (sort_order == "all" || (sort_order == "first" && i == 0));
      if (i > 0) {
        // "and" belongs before the real last name, so a list cut short by "et al." does without
        // it.
        bool last = i + 1 == shown && shown == n && !and_text.empty();
        std::string sep;
        if (last) {
          std::string_view dpl = option(name_node, "delimiter-precedes-last", "contextual");
          bool prev_inverted = sort_order == "all" || (sort_order == "first" && i == 1);
          // "contextual" needs three names: "A, B, and C", but "A and B".
          bool with_delim = dpl == "always" || (dpl == "contextual" && shown >= 3) ||
                            (dpl == "after-inverted-name" && prev_inverted);
          sep = (with_delim ? delimiter : std::string(" ")) + and_text + " ";
        } else {
          sep = delimiter;
        }
        out.push_back(text_run(sep));
      }
      // Counts over all names elements of the rendering, as name_steps and ShownName::position do.
      // It has to advance for names that are not expanded too.
      std::size_t pos = name_pos_++;
      NameStep step = NameStep::Base;
      // A step beyond those on offer takes the last one.
      if (pos < item_->name_steps.size() && item_->name_steps[pos] > 0 && !steps.empty())
        step = steps[std::min(std::size_t(item_->name_steps[pos]), steps.size()) - 1];
      Runs one = format_name(names[i], name_node, inverted, form == "short", step);
      if (item_->record_names) {
        // The forms are written from the base up, whatever step is in force, so disambiguation
        // sees the same list at each rendering.
        ShownName rec{person_of(names[i]), pos, {csl_plain_text(format_name(names[i], name_node, inverted, form == "short"))}};
        for (NameStep st : steps) rec.forms.push_back(csl_plain_text(format_name(names[i], name_node, inverted, false, st)));
        item_->shown_names.push_back(std::move(rec));
      }
      if (first_element) {
        // Keeps the text before any substitution, since the next reference is compared with the
        // real names.
        item_->names_list.push_back(csl_plain_text(one));
        // The size already includes the current name, so exactly the first substitute_count names
        // are replaced.
        if (item_->substitute_names && item_->names_list.size() <= item_->substitute_count) {
          one.clear();
          if (!item_->substitute_names->empty()) one.push_back(text_run(*item_->substitute_names));
        }
      }
      append(out, std::move(one));
    }
    if (shown < n) {
      if (use_last) {
        // Gives "A, B, … Z" when two names are shown and the list ends with Z.
        out.push_back(text_run(delimiter + "\u2026 "));
        append(out, format_name(names.back(), name_node, sort_order == "all", form == "short"));
        if (first_element) item_->names_list.push_back(csl_plain_text(format_name(names.back(), name_node, sort_order == "all", form == "short")));
      } else {
        std::string_view dpe = option(name_node, "delimiter-precedes-et-al", "contextual");
        // "contextual" writes "A et al." after one name and "A, B, et al." after two.
        bool with_delim = dpe == "always" || (dpe == "contextual" && shown >= 2);
        std::string et_al = term(et_al_node ? et_al_node->attr_or("term", "et-al") : "et-al").value_or("et al.");
        Out e;
        e.runs.push_back(text_run(et_al));
        if (et_al_node) e = finish(*et_al_node, std::move(e));
        out.push_back(text_run(with_delim ? delimiter : std::string(" ")));
        append(out, std::move(e.runs));
      }
    }
    return out;
  }

  // The outermost names element (after its substitutions) is what the author-only
  // and suppress-author forms take.
  Out render_names(const CslNode& n, const CslNode* inherited_name = nullptr, const CslNode* inherited_et_al = nullptr,
                   const CslNode* inherited_label = nullptr) {
    // Substitutes nest names elements. Only when the outermost is complete does capture_names see
    // the result, including whatever replaced the names.
    ++names_depth_;
    Out o = render_names_inner(n, inherited_name, inherited_et_al, inherited_label);
    if (--names_depth_ == 0) o = capture_names(std::move(o));
    return o;
  }

  Out render_names_inner(const CslNode& n, const CslNode* inherited_name, const CslNode* inherited_et_al,
                         const CslNode* inherited_label) {
    Out o;
    o.var_called = true;
    const BibEntry& e = entry();
    const CslNode* name_node = n.child("name");
    // A names element under a substitute takes over the name, et-al and label settings of its
    // parent where it has none of its own.
    if (!name_node) name_node = inherited_name;
    const CslNode* et_al_node = n.child("et-al");
    if (!et_al_node) et_al_node = inherited_et_al;
    const CslNode* label_node = n.child("label");
    if (!label_node) label_node = inherited_label;
    bool label_first = false;
    for (const CslNode& c : n.children) {
      // A label placed before the name element is written before the names, otherwise after them.
      if (c.name == "label") {
        label_first = true;
        break;
      }
      if (c.name == "name") break;
    }
    std::vector<std::string_view> vars = split_words(n.attr_or("variable", ""));
    std::string_view delimiter = option(&n, "delimiter", "", "names-delimiter");
    std::size_t total = 0;
    bool any = false;
    for (std::string_view var : vars) {
      auto it = e.names.find(var);
      if (it == e.names.end() || it->second.empty() || substituted_.count(std::string(var))) continue;
      // The count form adds up the names of all variables and writes a single number below. The
      // et-al limits play no part in it.
      if (name_node && name_node->attr_or("form", "") == "count") {
        total += it->second.size();
        any = true;
        continue;
      }
      Runs list = format_name_list(it->second, name_node, et_al_node);
      if (label_node) {
        std::string_view form = label_node->attr_or("form", "long");
        // The variable's own name is the term, in the plural when it holds more than one person.
        if (auto t = term(var, form, it->second.size() > 1)) {
          Out l;
          l.runs.push_back(text_run(*t));
          l = finish(*label_node, std::move(l));
          if (label_first) {
            append(l.runs, std::move(list));
            list = std::move(l.runs);
          } else {
            append(list, std::move(l.runs));
          }
        }
      }
      // `any` is still false at the first list, so the delimiter stands between the lists of
      // different variables only.
      if (any && !delimiter.empty()) o.runs.push_back(text_run(std::string(delimiter)));
      append(o.runs, std::move(list));
      any = true;
    }
    // Substitutes are tried in order and the first with content wins. Its variables are marked
    // only after it has rendered, for marking them sooner would leave it empty.
    if (!any) {
      if (const CslNode* sub = n.child("substitute")) {
        for (const CslNode& c : sub->children) {
          Out s = c.name == "names" ? render_names(c, name_node, et_al_node, label_node) : render(c);
          if (!runs_empty(s.runs)) {
            // A substituted variable is not rendered again in this entry.
            if (const std::string* v = c.attr("variable"))
              for (std::string_view w : split_words(*v)) substituted_.insert(std::string(w));
            s.var_called = true;
            // Set even for a substitute made of a term alone, so that the enclosing group keeps
            // it.
            s.var_nonempty = true;
            return finish(n, author_substitute(std::move(s)));
          }
        }
      }
      return o;
    }
    if (name_node && name_node->attr_or("form", "") == "count") {
      if (total == 0) return o;
      o.runs.push_back(text_run(std::to_string(total)));
    }
    o.var_nonempty = true;
    if (name_node) {
      // The name element's own affixes and formatting wrap the list.
      Out wrapped;
      wrapped.runs = std::move(o.runs);
      // A made-up node carries only the affixes and formatting of the name element, because finish
      // would act on other attributes as well.
      CslNode fmt;
      for (const auto& [k, v] : name_node->attrs)
        if (k == "prefix" || k == "suffix" || k.starts_with("font-") || k == "text-decoration" ||
            k == "vertical-align")
          fmt.attrs.emplace_back(k, v);
      wrapped = finish(fmt, std::move(wrapped));
      o.runs = std::move(wrapped.runs);
    }
    return finish(n, author_substitute(std::move(o)));
  }

  // The first names of an entry: their text is kept, and the substitute of a reference
  // list that repeats them takes their place inside the names' affixes.
  Out author_substitute(Out o) {
    // Acts once per entry, in the outermost names element. format_name_list takes an unset
    // names_text as the sign of the first element, so the text may be stored only after the list
    // is written.
    if (names_depth_ != 1 || item_->names_text) return o;
    item_->names_text = csl_plain_text(o.runs);
    // A count of 0 replaces the whole list here. Otherwise the names were already replaced one by
    // one in format_name_list.
    if (item_->substitute_names && item_->substitute_count == 0 && !o.runs.empty()) {
      o.runs.clear();
      if (!item_->substitute_names->empty()) o.runs.push_back(text_run(*item_->substitute_names));
    }
    return o;
  }

  // The author-only and suppress-author forms take the first names of a citation.
  Out capture_names(Out o) {
    // The first names are moved out of the running text into `captured`. The flags of the output
    // stay as they were, so a group around the names still shows its other parts.
    if (item_->capture_names && !item_->captured) {
      item_->captured = o.runs;
      o.runs.clear();
    } else if (item_->suppress_author) {
      // Switched off after the first names, so that later ones, such as the editors of a book,
      // still appear.
      item_->suppress_author = false;
      o.runs.clear();
    }
    return o;
  }

  // Returns an empty string for a part the date lacks; a 0 stands for a missing year, month or
  // day.
  std::string date_part_text(const CslNode& part, const BibDate& d, bool& suffix_done) {
    std::string_view name = part.attr_or("name", "");
    std::string_view form = part.attr_or("form", "");
    char buf[32];
    if (name == "year") {
      if (!d.year) return {};
      // The short form of 1984 is "84". The sign is dropped in both forms, and negative years get
      // the era term after them.
      std::string y = form == "short" ? (std::snprintf(buf, sizeof buf, "%02d", std::abs(d.year) % 100), std::string(buf))
                                      : std::to_string(std::abs(d.year));
      if (d.year < 0) y += term("bc").value_or("BC");
      // Attaches the suffix to the first year written, giving "2000a", unless the style prints the
      // year-suffix variable itself and would show it twice.
      if (!suffix_done && !style_uses_year_suffix()) {
        y += item_->year_suffix;
        suffix_done = true;
      }
      return y;
    }
    if (name == "month") {
      if (!d.month) return {};
      if (form == "numeric") return std::to_string(d.month);
      if (form == "numeric-leading-zeros") return (std::snprintf(buf, sizeof buf, "%02d", d.month), std::string(buf));
      // Month names are terms such as "month-03"; a locale without the term gives the plain
      // number.
      std::snprintf(buf, sizeof buf, "month-%02d", d.month);
      return term(buf, form == "short" ? "short" : "long").value_or(std::to_string(d.month));
    }
    if (name == "day") {
      if (!d.day) return {};
      if (form == "numeric-leading-zeros") return (std::snprintf(buf, sizeof buf, "%02d", d.day), std::string(buf));
      if (form == "ordinal") {
        // In locales that limit ordinals to the first day, 1 gets its suffix and 2 stays "2".
        if (d.day != 1 && locale_.limit_ordinals_to_day_1) return std::to_string(d.day);
        return std::to_string(d.day) + ordinal_suffix(*this, d.day);
      }
      return std::to_string(d.day);
    }
    return {};
  }

  bool style_uses_year_suffix() const {
    static std::mutex m;
    static std::map<u128, bool> known;  // by the style's identity, never its address
    // The table is shared by all renderers, so the lock covers both the lookup and the search that
    // fills it.
    std::lock_guard lock(m);
    auto it = known.find(style_.hash);
    if (it != known.end()) return it->second;
    bool found = false;
    // Walks the whole style tree with an explicit stack and stops at the first element that uses
    // the variable.
    std::vector<const CslNode*> stack{&style_.root};
    while (!stack.empty() && !found) {
      const CslNode* n = stack.back();
      stack.pop_back();
      if (n->attr_or("variable", "") == "year-suffix") found = true;
      for (const CslNode& c : n->children) stack.push_back(&c);
    }
    known[style_.hash] = found;
    return found;
  }

  Out render_date(const CslNode& n) {
    Out o;
    o.var_called = true;
    std::string_view var = n.attr_or("variable", "");
    auto it = entry().dates.find(var);
    if (it == entry().dates.end()) return o;
    const BibDate& d = it->second;
    // A literal date is shown whole; its parts, range and year suffix do not come into play.
    if (!d.literal.empty()) {
      o.runs.push_back(text_run(d.literal));
      o.var_nonempty = true;
      return finish(n, std::move(o));
    }
    std::vector<const CslNode*> parts;
    std::string_view delimiter = n.attr_or("delimiter", "");
    std::vector<CslNode> merged;
    // With a "form" the parts come from a localized date, the style's own locale blocks counting
    // before the shared locale. The date-part children of the node here only override attributes
    // of parts that exist there.
    if (const std::string* form = n.attr("form")) {
      const CslNode* localized = nullptr;
      for (const CslLocale* l : own_locales_)
        if (auto f = l->dates.find(*form); f != l->dates.end()) localized = &f->second;
      if (!localized)
        if (auto f = locale_.dates.find(*form); f != locale_.dates.end()) localized = &f->second;
      if (!localized) return o;
      delimiter = localized->attr_or("delimiter", "");
      std::string_view which = n.attr_or("date-parts", "year-month-day");
      for (const CslNode& p : localized->children) {
        std::string_view pn = p.attr_or("name", "");
        // "year-month" drops the day, and "year" drops day and month.
        if (pn == "day" && which != "year-month-day") continue;
        if (pn == "month" && which == "year") continue;
        // Copied, because the overrides must not reach the locale, which other renderings use.
        CslNode m = p;
        for (const CslNode& own : n.children)
          if (own.attr_or("name", "") == pn)
            for (const auto& [k, v] : own.attrs) {
              auto at = std::find_if(m.attrs.begin(), m.attrs.end(), [&](auto& a) { return a.first == k; });
              if (at != m.attrs.end()) at->second = v;
              else m.attrs.emplace_back(k, v);
            }
        merged.push_back(std::move(m));
      }
      // Pointers are taken only once `merged` is complete, since adding to the vector can move its
      // elements.
      for (const CslNode& m : merged) parts.push_back(&m);
    } else {
      for (const CslNode& p : n.children)
        if (p.name == "date-part") parts.push_back(&p);
    }
    // A range shows both dates in full, the year suffix after the second.
    auto show = [&](const BibDate& date, bool suffix_done, Runs& into) {
      bool first = true;
      for (const CslNode* p : parts) {
        // An empty part is skipped together with its affixes and delimiter, so a date without a
        // day leaves no stray comma.
        std::string text = date_part_text(*p, date, suffix_done);
        if (text.empty()) continue;
        Out part;
        part.runs.push_back(text_run(std::move(text)));
        part = finish(*p, std::move(part));
        if (!first && !delimiter.empty()) into.push_back(text_run(std::string(delimiter)));
        first = false;
        append(into, std::move(part.runs));
      }
    };
    // For a range the suffix counts as done already, which keeps it off the first date: 1999 to
    // 2001 with suffix "a" reads "1999–2001a".
    show(d, d.end_year != 0, o.runs);
    if (d.end_year && !o.runs.empty()) {
      std::string range = "\u2013";
      for (const CslNode* p : parts)
        if (p->attr_or("name", "") == "year") range = std::string(p->attr_or("range-delimiter", "\u2013"));
      BibDate end;
      end.year = d.end_year;
      end.month = d.end_month;
      end.day = d.end_day;
      Runs start_again, end_runs;
      // The start is rendered again, now with the suffix, so the two sides can be compared on
      // equal terms. March to May 2000 in a style that shows years alone gives "2000a" twice and
      // is written once.
      show(d, false, start_again);
      show(end, false, end_runs);
      if (csl_plain_text(start_again) == csl_plain_text(end_runs)) {
        o.runs = std::move(start_again);  // the shown parts do not differ: one date
      } else {
        o.runs.push_back(text_run(std::move(range)));
        append(o.runs, std::move(end_runs));
      }
    }
    if (o.runs.empty()) return o;
    o.var_nonempty = true;
    Out done = finish(n, std::move(o));
    // The date is copied and stays in the output, unlike captured names, which are taken out.
    if (item_->capture_date && !item_->captured) {
      item_->captured = done.runs;
    }
    return done;
  }

  Out render_number(const CslNode& n) {
    std::string_view var = n.attr_or("variable", "");
    Out o = variable_text(var, "long");
    // Works on a lone plain text. A locator placeholder or any text that is not all digits is left
    // as it stands.
    if (o.runs.size() == 1 && o.runs[0].kind == CslChild::Kind::Text) {
      std::string& t = o.runs[0].text;
      std::string_view form = n.attr_or("form", "numeric");
      bool digits = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
      // Fewer than nine digits always fit an int.
      if (digits && t.size() < 9) {
        int v = std::stoi(t);
        if (form == "ordinal" || form == "long-ordinal") t += ordinal_suffix(*this, v);
        else if (form == "roman") t = roman(v);
      }
    }
    return finish(n, std::move(o));
  }

  Out render_label(const CslNode& n) {
    std::string_view var = n.attr_or("variable", "");
    Out o;
    if (var == "locator") return o;  // locators are opaque
    const std::string* v = entry().var(var);
    // No label for a variable the work does not have.
    if (!v) return o;
    std::string_view plural = n.attr_or("plural", "contextual");
    // "12-15" counts as several and gets the plural term, "12" the singular.
    bool many = plural == "always" ||
                (plural == "contextual" && v->find_first_of("-,&") != std::string::npos) ||
                (plural == "contextual" && v->find("\u2013") != std::string::npos);
    std::string_view name = var == "number-of-pages" ? "page" : var;
    if (auto t = term(name, n.attr_or("form", "long"), many)) o.runs.push_back(text_run(*t));
    return finish(n, std::move(o));
  }
};

std::string ordinal_suffix(const Renderer& r, int n) {
  char buf[16];
  // 11 to 13 have terms of their own: 12 and 112 look up "ordinal-12", while 21 looks up
  // "ordinal-01". When that term is missing the general "ordinal" serves, then "th".
  int tens = n % 100;
  std::snprintf(buf, sizeof buf, "ordinal-%02d", tens);
  if (tens >= 11 && tens <= 13)
    if (auto t = r.term(buf)) return *t;
  std::snprintf(buf, sizeof buf, "ordinal-%02d", n % 10);
  if (tens < 11 || tens > 13)
    if (auto t = r.term(buf)) return *t;
  return r.term("ordinal").value_or("th");
}

// The last text of a child (into elements), or nothing.
std::string* last_text(CslChild& c) {
  // A link, markup or placeholder at the end yields nothing, so no punctuation is merged into it.
  if (c.kind == CslChild::Kind::Text) return &c.text;
  if (c.kind == CslChild::Kind::Element && !c.children.empty()) return last_text(c.children.back());
  return nullptr;
}

// Turns $…$ into markup children, merges adjacent texts of one formatting, drops a
// doubled period where two texts meet, and moves punctuation into closing quotes.
void tidy(Runs& runs, bool punct_in_quote, std::string_view close_quote) {
  // Elements are tidied from the inside out, then neighbours are joined, and math is split off
  // last. The joining has to come before the split, as an expression may be spread over texts that
  // only become one run here.
  Runs out;
  for (CslChild& c : runs) {
    if (c.kind == CslChild::Kind::Element) tidy(c.children, punct_in_quote, close_quote);
    if (c.kind == CslChild::Kind::Text && c.text.empty()) continue;
    if (c.kind == CslChild::Kind::Text && !out.empty() && out.back().kind == CslChild::Kind::Element) {
      std::string* a = last_text(out.back());
      std::string& b = c.text;
      if (a && !a->empty()) {
        // "et al." followed by ". In" keeps one period and goes on with " In".
        if ((a->back() == '.' || a->back() == '!' || a->back() == '?') && b.front() == '.') b.erase(0, 1);
        // With `Title”` before and `, 2020` after, the comma moves inside: `Title,”` and ` 2020`.
        if (punct_in_quote && !b.empty() && (b.front() == '.' || b.front() == ',') && a->ends_with(close_quote)) {
          a->insert(a->size() - close_quote.size(), 1, b.front());
          b.erase(0, 1);
        }
      }
      if (b.empty()) continue;
    }
    // The same rules between two neighbouring texts, and doubled commas and spaces are dropped
    // too.
    if (c.kind == CslChild::Kind::Text && !out.empty() && out.back().kind == CslChild::Kind::Text) {
      CslChild& prev = out.back();
      std::string& a = prev.text;
      std::string& b = c.text;
      if (!a.empty() && !b.empty()) {
        char last = a.back();
        if ((last == '.' || last == '!' || last == '?') && b.front() == '.') b.erase(0, 1);
        else if (last == ',' && b.front() == ',') b.erase(0, 1);
        else if (last == ' ' && b.front() == ' ') b.erase(0, 1);
      }
      if (punct_in_quote && !b.empty() && (b.front() == '.' || b.front() == ',') && a.ends_with(close_quote)) {
        a.insert(a.size() - close_quote.size(), 1, b.front());
        b.erase(0, 1);
      }
      // The text may have consisted only of the character that was dropped or moved.
      if (b.empty()) continue;
      if (prev.format == c.format) {
        a += b;
        continue;
      }
    }
    out.push_back(std::move(c));
  }
  // Math between dollars becomes markup.
  Runs split;
  for (CslChild& c : out) {
    std::size_t open = c.kind == CslChild::Kind::Text ? c.text.find('$') : std::string::npos;
    std::size_t close = open == std::string::npos ? open : c.text.find('$', open + 1);
    // A text needs two dollars to contain math, so a single "$5" stays text.
    if (close == std::string::npos) {
      split.push_back(std::move(c));
      continue;
    }
    std::string rest = c.text;
    // "a $x$ b $5" splits into the text "a ", the markup "$x$" and the text " b $5". The markup
    // keeps its dollars, which evaluate_markup removes.
    while (!rest.empty()) {
      std::size_t o = rest.find('$');
      std::size_t e = o == std::string::npos ? o : rest.find('$', o + 1);
      if (e == std::string::npos) {
        split.push_back(text_run(rest, c.format));
        break;
      }
      if (o > 0) split.push_back(text_run(rest.substr(0, o), c.format));
      CslChild m;
      m.kind = CslChild::Kind::Markup;
      m.text = rest.substr(o, e - o + 1);
      m.format = c.format;
      split.push_back(std::move(m));
      rest = rest.substr(e + 1);
    }
  }
  runs = std::move(split);
}

// A collator of the locale (ICU), shared per locale code.
const icu::Collator* collator_for(const std::string& lang) {
  static std::mutex m;
  static std::map<std::string, std::unique_ptr<icu::Collator>> cache;
  std::lock_guard lock(m);
  // Entries are never removed and the map does not move them, so a returned pointer stays valid.
  auto& c = cache[lang];
  if (!c) {
    UErrorCode status = U_ZERO_ERROR;
    c.reset(icu::Collator::createInstance(icu::Locale::createFromName(lang.c_str()), status));
    // A failed creation gives a null pointer, for which compare_sort_text falls back to comparing
    // bytes.
    if (U_FAILURE(status)) c.reset();
  }
  return c.get();
}

int compare_sort_text(const icu::Collator* coll, const std::string& a, const std::string& b) {
  if (!coll) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = coll->compareUTF8(icu::StringPiece(a), icu::StringPiece(b), status);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace

// Used to compare citations and names and to build sort text, not for display. A locator reads as
// "<0>", "<1>" and so on, and a link as its text without the target.
std::string csl_plain_text(std::span<const CslChild> children) {
  std::string out;
  for (const CslChild& c : children) {
    switch (c.kind) {
      case CslChild::Kind::Element:
        out += csl_plain_text(c.children);
        break;
      case CslChild::Kind::Transparent:
        out += "<" + std::to_string(c.cite_index) + ">";
        break;
      default:
        out += c.text;
    }
  }
  return out;
}

std::string citation_locale_code(std::string_view lang, std::optional<std::string_view> region) {
  std::string out(lang);
  if (region) out += "-" + std::string(*region);
  return out;
}

namespace {

// The locale a request renders in: its own code, else the style's default locale.
const CslLocale& request_locale(const CslStyle& style, std::string_view code) {
  // A request without a language takes the style's default, and plain "en" takes a more exact
  // English default such as "en-GB" if the style names one. With nothing to go by, "en-US" is
  // used.
  if (code.empty() && !style.default_locale.empty()) return csl_archive_locale(style.default_locale);
  if (code == "en" && style.default_locale.starts_with("en")) return csl_archive_locale(style.default_locale);
  return csl_archive_locale(code.empty() ? "en-US" : code);
}

struct SortKey {
  // One value per key element in the style's order; sort_by pairs them by index with the sort
  // directions.
  std::vector<std::string> values;
};

// The sort keys of one entry under a <sort> element.
SortKey sort_key_of(Renderer& r, const CslStyle& style, const CslNode& sort, Renderer::ItemState item,
                    std::span<const BibEntry> entries) {
  SortKey key;
  for (const CslNode& k : sort.children) {
    if (k.name != "key") continue;
    if (const std::string* var = k.attr("variable")) {
      if (*var == "citation-number") {
        char buf[16];
        // Padded with zeros because values are compared as text: "00000002" comes before
        // "00000010".
        std::snprintf(buf, sizeof buf, "%08d", item.citation_number);
        key.values.emplace_back(buf);
      } else {
        key.values.push_back(sort_value(entries[item.entry], *var));
      }
    } else if (const std::string* macro = k.attr("macro")) {
      auto it = style.macros.find(*macro);
      if (it == style.macros.end()) {
        // An unknown macro still takes its place, so the keys after it keep their index.
        key.values.emplace_back();
        continue;
      }
      // Wraps the macro in a text element so that it renders like any other use of it.
      CslNode text;
      text.name = "text";
      text.attrs.emplace_back("macro", *macro);
      // A copy for each macro, since rendering changes the state. Without the year suffix, letters
      // given out according to the order cannot influence that order.
      Renderer::ItemState s = item;
      s.year_suffix.clear();
      Out o = r.render_sort_key(text, k, s);
      key.values.push_back(csl_plain_text(o.runs));
    }
  }
  return key;
}

void sort_by(std::vector<std::size_t>& order, const CslNode& sort, const std::vector<SortKey>& keys,
             const icu::Collator* coll) {
  std::vector<bool> descending;
  for (const CslNode& k : sort.children)
    if (k.name == "key") descending.push_back(k.attr_or("sort", "ascending") == "descending");
  // `order` holds indices into `keys`, and the keys themselves stay put. The sort is stable, so
  // ties keep the order they came in.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const SortKey& ka = keys[a];
    const SortKey& kb = keys[b];
    for (std::size_t i = 0; i < ka.values.size() && i < kb.values.size(); ++i) {
      const std::string& x = ka.values[i];
      const std::string& y = kb.values[i];
      // Decided before the direction is looked at, so works without a value come last in
      // descending order too.
      if (x.empty() != y.empty()) return y.empty();  // empty values last
      int c = compare_sort_text(coll, x, y);
      if (c != 0) return descending[i] ? c > 0 : c < 0;
    }
    return false;
  });
}

// The authors' family names, for the forms that need them from a style whose
// citations show none (numeric styles).
const CslNode& short_author_names() {
  static const CslNode node = [] {
    CslNode names{"names", {{"variable", "author"}}, {}, {}};
    // Two authors read "A and B", three or more "A et al.". The substitute below uses the editors
    // in the same form.
    names.children.push_back(CslNode{"name", {{"form", "short"}, {"and", "text"}, {"et-al-min", "3"}, {"et-al-use-first", "1"}}, {}, {}});
    CslNode sub{"substitute", {}, {}, {}};
    sub.children.push_back(CslNode{"names", {{"variable", "editor"}}, {}, {}});
    names.children.push_back(std::move(sub));
    return names;
  }();
  return node;
}

// Records which work the runs belong to, so that the display step can link the cite to its
// reference.
CslChild wrap_entry(Runs runs, std::size_t entry) {
  CslChild e;
  e.kind = CslChild::Kind::Element;
  e.entry = entry;
  e.children = std::move(runs);
  return e;
}

// Adds a layout's formatting and then its affixes, which therefore stay unformatted. Empty content
// gives nothing, so no bare brackets appear.
Runs layout_affixes(const CslNode& layout, Runs inner) {
  Out o;
  o.runs = std::move(inner);
  if (runs_empty(o.runs)) return {};
  CslNode fmt = layout;
  fmt.children.clear();
  std::erase_if(fmt.attrs, [](auto& a) { return a.first == "delimiter"; });
  apply_formatting(o.runs, fmt);
  if (const std::string* p = fmt.attr("prefix")) o.runs.insert(o.runs.begin(), text_run(*p));
  if (const std::string* s = fmt.attr("suffix")) o.runs.push_back(text_run(*s));
  return std::move(o.runs);
}

}  // namespace

// Runs in fixed stages: collect the cited works, sort and number them, disambiguate, render the
// citations, then render the reference list. Each stage uses the results of the ones before. The
// citations come back one per request in the order given, hidden requests included, which callers
// rely on to match them up.
CslRendered csl_render(std::span<const BibEntry> entries, std::span<const CslRequest> requests,
                       const CslStyle& bib_style, std::string_view bib_locale) {
  CslRendered result;
  const CslLocale& blocale = request_locale(bib_style, bib_locale);
  Renderer bib_renderer(bib_style, blocale, entries);

  // The works of the reference list, in order of first citation.
  std::vector<std::size_t> cited;
  // Hidden items count here, which is how works that nobody cites visibly still get into the list.
  // Entry indices out of range are ignored.
  std::vector<int> seen(entries.size(), -1);
  for (const CslRequest& r : requests)
    for (const CslItem& it : r.items)
      if (it.entry < entries.size() && seen[it.entry] < 0) {
        seen[it.entry] = int(cited.size());
        cited.push_back(it.entry);
      }

  // Reference-list order: the bibliography's sort, else first citation. Numbers follow it.
  std::vector<std::size_t> order(cited.size());
  // `order` indexes `cited`, whereas `number` is indexed by entry, starts at 1 and is 0 for works
  // outside the list.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<int> number(entries.size(), 0);
  // Provisional numbers by first citation, needed because the sort below may itself use the
  // citation number.
  for (std::size_t i = 0; i < cited.size(); ++i) number[cited[i]] = int(i + 1);
  const icu::Collator* coll = collator_for(blocale.lang);
  if (bib_style.bibliography)
    if (const CslNode* sort = bib_style.bibliography->child("sort")) {
      std::vector<SortKey> keys;
      for (std::size_t i = 0; i < cited.size(); ++i) {
        Renderer::ItemState s;
        s.entry = cited[i];
        s.in_bibliography = true;
        s.citation_number = number[cited[i]];
        keys.push_back(sort_key_of(bib_renderer, bib_style, *sort, s, entries));
      }
      sort_by(order, *sort, keys, coll);
      // Numbers now follow the sorted list. If the work cited second sorts first, it becomes
      // number 1.
      for (std::size_t i = 0; i < order.size(); ++i) number[cited[order[i]]] = int(i + 1);
    }

  // Disambiguation: names that two people share are expanded as the given-name rule
  // says; works whose first citations still read alike show more names (then, by cite,
  // given names); those still alike get year suffixes in reference-list order, or the
  // disambiguate condition when the style adds none.
  std::vector<std::string> suffix(entries.size());
  // The place within a group of lookalikes, or -1. Ranged collapsing uses it to see whether two
  // suffixes follow each other.
  std::vector<int> suffix_index(entries.size(), -1);
  std::vector<bool> ambiguous(entries.size(), false);
  std::vector<std::size_t> extra_names(entries.size(), 0);
  std::vector<std::vector<int>> name_steps(entries.size());
  if (bib_style.citation) {
    const CslNode* layout = bib_style.citation->child("layout");
    // Renders a work as a first citation without locator or suffix, using the current extra_names
    // and name_steps. Calling it again after changing those shows what the change achieved.
    auto first_render = [&](std::size_t e) {
      Renderer::ItemState s;
      s.entry = e;
      s.citation_number = number[e];
      s.extra_names = extra_names[e];
      s.name_steps = name_steps[e];
      s.record_names = true;
      Out o = bib_renderer.render_layout(*layout, s);
      return std::pair(csl_plain_text(o.runs), std::move(s.shown_names));
    };
    auto first_text = [&](std::size_t e) { return first_render(e).first; };
    // The groups of works whose citations read alike, in reference-list order.
    auto alike = [&](const std::vector<std::size_t>& works) {
      // Works with empty text are left out. Within a group the works keep the order they were
      // passed in, and the suffix letters depend on that.
      std::map<std::string, std::vector<std::size_t>> by_text;
      for (std::size_t e : works)
        if (std::string text = first_text(e); !text.empty()) by_text[text].push_back(e);
      std::vector<std::vector<std::size_t>> groups;
      for (auto& [text, list] : by_text)
        if (list.size() >= 2) groups.push_back(std::move(list));
      return groups;
    };
    auto set_step = [&](std::size_t e, std::size_t pos, int step) {
      // Positions skipped over are filled with 0, the base form.
      if (name_steps[e].size() <= pos) name_steps[e].resize(pos + 1, 0);
      name_steps[e][pos] = step;
    };
    std::vector<std::size_t> in_order;
    for (std::size_t i : order) in_order.push_back(cited[i]);
    auto flag = [&](std::string_view name) { return bib_style.citation->attr_or(name, "false") == "true"; };
    std::string_view given_rule = bib_style.citation->attr_or("givenname-disambiguation-rule", "by-cite");
    bool add_given = flag("disambiguate-add-givenname");
    // These rules look at names across all works and not at whole citations, so they come before
    // lookalikes are searched for.
    if (add_given && given_rule != "by-cite") {
      // Every shown name (or only the first of each citation) that reads as another
      // person's takes the first step after which it reads as nobody else's.
      bool primary = given_rule.starts_with("primary-name");
      std::vector<std::vector<ShownName>> shown(entries.size());
      std::map<std::string, std::vector<std::string>> forms_of;  // person → forms
      for (std::size_t e : in_order) {
        shown[e] = first_render(e).second;
        // A person seen again keeps the forms recorded first.
        for (const ShownName& n : shown[e]) forms_of.emplace(n.person, n.forms);
      }
      auto form_at = [](const std::vector<std::string>& forms, std::size_t step) -> const std::string& {
        return forms[std::min(step, forms.size() - 1)];
      };
      // How many people read alike at each step (those with fewer steps in their last form).
      std::size_t steps = 0;
      for (const auto& [person, forms] : forms_of) steps = std::max(steps, forms.size());
      // readers[step][text] counts the people who read as `text` after `step` steps. The views
      // point into forms_of, which must not change while this table is in use.
      std::vector<std::map<std::string_view, int>> readers(steps);
      for (std::size_t step = 0; step < steps; ++step)
        for (const auto& [person, forms] : forms_of) ++readers[step][form_at(forms, step)];
      std::map<std::string, int> step_of;
      for (const auto& [person, forms] : forms_of) {
        // Two people shown as "Smith" both count under that text at step 0, and one step later "A.
        // Smith" and "J. Smith" stand alone, so both take step 1. If no form is unique, the last
        // one is used.
        std::size_t step = 0;
        while (step < forms.size() && readers[step][forms[step]] > 1) ++step;
        step_of[person] = int(std::min(step, forms.size() - 1));
      }
      for (std::size_t e : in_order)
        for (const ShownName& n : shown[e])
          if (!primary || n.position == 0) set_step(e, n.position, step_of[n.person]);
    }
    // Grouped only now, so citations already told apart by given names take no further part.
    std::vector<std::vector<std::size_t>> groups = alike(in_order);
    if (flag("disambiguate-add-names")) {
      std::vector<std::vector<std::size_t>> left;
      for (const auto& group : groups) {
        // The longest name list of any role in the group bounds how many extra names can make a
        // difference.
        std::size_t most = 0;
        for (std::size_t e : group)
          for (const auto& [role, list] : entries[e].names) most = std::max(most, list.size());
        std::vector<std::vector<std::size_t>> still{group};
        for (std::size_t k = 1; k <= most && !still.empty(); ++k) {
          // The whole group is raised together, so its citations always show equally many extra
          // names while they are compared.
          for (std::size_t e : group) extra_names[e] = k;
          still = alike(group);
        }
        if (!still.empty())
          for (std::size_t e : group) extra_names[e] = 0;  // more names did not help
        for (auto& g : still) left.push_back(std::move(g));
      }
      groups = std::move(left);
    }
    if (add_given && given_rule == "by-cite") {
      // Name by name, the names of alike citations that belong to different people with
      // the same written form take one more step, until the citations differ.
      std::vector<std::vector<std::size_t>> left;
      for (const auto& group : groups) {
        std::vector<std::vector<std::size_t>> still{group};
        std::size_t most = 0;
        for (std::size_t e : group) most = std::max(most, first_render(e).second.size());
        for (std::size_t pos = 0; pos < most && !still.empty(); ++pos) {
          // Two rounds are enough, as a name has at most two expansion steps.
          for (int round = 0; round < 2 && !still.empty(); ++round) {
            // The name at this position of each work, and its step before this round.
            std::vector<std::optional<ShownName>> at(group.size());
            // Names and steps are noted before anything changes. All works in a round are judged
            // by the same state, whatever their order in the group.
            std::vector<int> was(group.size(), 0);
            for (std::size_t g = 0; g < group.size(); ++g) {
              for (ShownName& n : first_render(group[g]).second)
                if (n.position == pos) at[g] = std::move(n);
              if (pos < name_steps[group[g]].size()) was[g] = name_steps[group[g]][pos];
            }
            bool changed = false;
            for (std::size_t g = 0; g < group.size(); ++g) {
              // Skips works without a name at this position and names already in their last form.
              if (!at[g] || std::size_t(was[g]) + 1 >= at[g]->forms.size()) continue;
              for (std::size_t h = 0; h < group.size(); ++h) {
                // The same person in both works cannot tell them apart, so such a name is not
                // expanded on that account.
                if (h == g || !at[h] || at[h]->person == at[g]->person) continue;
                if (at[h]->forms[std::min(std::size_t(was[h]), at[h]->forms.size() - 1)] == at[g]->forms[std::size_t(was[g])]) {
                  set_step(group[g], pos, was[g] + 1);
                  changed = true;
                  break;
                }
              }
            }
            // Nothing left to gain at this position, so go on to the next name.
            if (!changed) break;
            still = alike(group);
          }
        }
        for (auto& g : still) left.push_back(std::move(g));
      }
      groups = std::move(left);
    }
    bool add_suffix = flag("disambiguate-add-year-suffix");
    for (const auto& list : groups) {
      for (std::size_t k = 0; k < list.size(); ++k) {
        if (add_suffix) {
          std::string s;
          std::size_t v = k;
          // Letters run like spreadsheet columns: 0 is "a", 25 is "z", 26 is "aa" and 27 is "ab".
          do {
            s.insert(s.begin(), char('a' + v % 26));
            v = v / 26;
          } while (v-- > 0);
          suffix[list[k]] = s;
          suffix_index[list[k]] = int(k);
        } else {
          // Without suffixes the works are only flagged, and the style's "disambiguate" condition
          // then chooses what to add.
          ambiguous[list[k]] = true;
        }
      }
    }
  }

  // Citations, with positions across the document; each request stands in a note of its
  // own in a note style.
  std::vector<bool> cited_before(entries.size(), false);
  // The index of the request that cited the work last; read only for works cited before.
  std::vector<std::size_t> last_note(entries.size(), 0);
  // The work cited last (within the request, else alone in the note before) and whether
  // that citation had a locator.
  std::optional<std::pair<std::size_t, bool>> last_single;
  for (std::size_t note = 0; note < requests.size(); ++note) {
    const CslRequest& req = requests[note];
    // A group may have a style of its own, but numbers, suffixes and name steps come from the
    // bibliography's style.
    const CslStyle& style = req.style ? *req.style : bib_style;
    Renderer r(style, request_locale(style, req.locale), entries);
    const CslNode* layout = style.citation->child("layout");
    std::vector<Renderer::ItemState> states;
    std::vector<CslPurpose> purposes;
    std::optional<std::pair<std::size_t, bool>> prev_in_request;
    for (std::size_t i = 0; i < req.items.size(); ++i) {
      const CslItem& it = req.items[i];
      if (it.entry >= entries.size()) continue;
      Renderer::ItemState s;
      s.entry = it.entry;
      // The index counts all items of the request, hidden ones too, and so agrees with the list of
      // supplements the caller keeps.
      s.cite_index = i;
      s.locator = it.locator;
      s.citation_number = number[it.entry];
      s.year_suffix = suffix[it.entry];
      s.disambiguate = ambiguous[it.entry];
      s.extra_names = extra_names[it.entry];
      s.name_steps = name_steps[it.entry];
      // Ibid: the same work as just before; a citation without a locator after one with
      // a locator is only subsequent.
      auto prev = prev_in_request ? prev_in_request : last_single;
      // After a citation with a page, the same work without one is only subsequent (1), and
      // repeated once more it is ibid (2). With a locator of its own it is 3.
      if (prev && prev->first == it.entry) s.position = it.locator ? 3 : prev->second ? 1 : 2;
      else s.position = cited_before[it.entry] ? 1 : 0;
      if (cited_before[it.entry] && style.note) {
        std::string_view distance = style.citation->attr_or("near-note-distance", "5");
        // A distance that is not a plain number counts as 5.
        std::size_t limit = std::all_of(distance.begin(), distance.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                                    !distance.empty() && distance.size() < 9
                                ? std::size_t(std::stoul(std::string(distance)))
                                : 5;
        s.near_note = note - last_note[it.entry] <= limit;
      }
      // Updated only after the distance to the previous note has been taken.
      last_note[it.entry] = note;
      // A hidden item is not rendered, yet it counts as cited for whatever follows.
      if (!it.hidden) {
        states.push_back(s);
        purposes.push_back(it.purpose);
      }
      cited_before[it.entry] = true;
      prev_in_request = std::pair(it.entry, it.locator);
    }
    std::size_t visible = 0;
    for (const CslItem& it : req.items) visible += it.hidden ? 0 : 1;
    // Ibid reaches across requests only after a citation of a single visible work. After several
    // works it would be unclear which one is meant.
    last_single = req.items.size() == 1 && visible == 1 ? std::optional(std::pair(req.items[0].entry, req.items[0].locator))
                                                        : std::nullopt;

    // Items of a citation follow the citation's sort.
    std::vector<std::size_t> item_order(states.size());
    for (std::size_t i = 0; i < item_order.size(); ++i) item_order[i] = i;
    // With a single state there is nothing to sort, and without a sort element the items keep the
    // order given.
    if (const CslNode* sort = style.citation->child("sort"); sort && states.size() > 1) {
      std::vector<SortKey> keys;
      for (const auto& s : states) keys.push_back(sort_key_of(r, style, *sort, s, entries));
      sort_by(item_order, *sort, keys, collator_for(r.locale().lang));
    }

    // Only when all shown cites are normal do grouping, collapsing and the shared brackets apply.
    // One other form gives each cite its own.
    bool all_normal = std::all_of(purposes.begin(), purposes.end(), [](CslPurpose p) { return p == CslPurpose::None; });
    std::string delimiter(layout->attr_or("delimiter", ""));
    Runs cites;
    bool first = true;
    struct ShownCite {
      CslChild runs;
      int number;
      bool locator;
      // Kept so that a cite can be rendered again without its names when a group collapses.
      Renderer::ItemState state;
      std::optional<std::string> names;  // the text of its first names
    };
    std::vector<ShownCite> shown;
    for (std::size_t oi : item_order) {
      Renderer::ItemState s = states[oi];
      Runs item;
      switch (purposes[oi]) {
        case CslPurpose::None: {
          // Beside other forms, a normal cite keeps its own brackets.
          item = r.render_layout(*layout, s).runs;
          if (!all_normal) item = layout_affixes(*layout, std::move(item));
          break;
        }
        case CslPurpose::Prose: {
          if (style.note) {  // a note's text reads in a sentence as it stands
            item = layout_affixes(*layout, r.render_layout(*layout, s).runs);
            break;
          }
          // Renders twice: once to take the names out, and once without them for the rest, which
          // gets the brackets. The result is "Smith (2020)".
          Renderer::ItemState a = s;
          a.capture_names = true;
          r.render_layout(*layout, a);
          bool from_layout = a.captured && !runs_empty(*a.captured);
          // A numeric style shows no names in its layout, so they are rendered separately and the
          // rest is left whole: "Smith [3]".
          Runs names = from_layout ? *a.captured : r.render_node(short_author_names(), s).runs;
          Renderer::ItemState rest = s;
          rest.suppress_author = from_layout;
          Runs body = layout_affixes(*layout, r.render_layout(*layout, rest).runs);
          item = std::move(names);
          if (!item.empty() && !body.empty()) item.push_back(text_run(" "));
          append(item, std::move(body));
          break;
        }
        case CslPurpose::AuthorOnly: {
          s.capture_names = true;
          r.render_layout(*layout, s);
          if (s.captured && !runs_empty(*s.captured)) {
            item = *s.captured;
          } else {
            // Starts again from the untouched state, as `s` has already been through a rendering.
            Renderer::ItemState plain = states[oi];
            item = r.render_node(short_author_names(), plain).runs;
          }
          break;
        }
        case CslPurpose::YearOnly: {
          s.capture_date = true;
          r.render_layout(*layout, s);
          if (s.captured) item = *s.captured;
          // When the layout shows no date, as in numeric styles, the year of issue with its suffix
          // is used.
          if (item.empty())
            if (auto d = entries[s.entry].dates.find("issued"); d != entries[s.entry].dates.end() && d->second.year)
              item.push_back(text_run(std::to_string(d->second.year) + s.year_suffix));
          break;
        }
        case CslPurpose::Full: {
          // A style without a bibliography uses its citation layout instead.
          if (style.bibliography) {
            Renderer::ItemState b = s;
            b.in_bibliography = true;
            const CslNode& bib_layout = *style.bibliography->child("layout");
            if (style.bibliography->attr("second-field-align")) {
              // Inline, the margin column (the number or label) is left out.
              CslNode rest = bib_layout;
              for (std::size_t c = 0; c < rest.children.size(); ++c)
                if (!runs_empty(r.render_node(rest.children[c], b).runs)) {
                  rest.children.erase(rest.children.begin() + std::ptrdiff_t(c));
                  break;
                }
              item = layout_affixes(bib_layout, r.render_layout(rest, b).runs);
            } else {
              item = layout_affixes(bib_layout, r.render_layout(bib_layout, b).runs);
            }
          } else {
            item = r.render_layout(*layout, s).runs;
          }
          break;
        }
      }
      // Skipped before joining, so an empty cite leaves no delimiter.
      if (runs_empty(item)) continue;
      // Takes the state from before the rendering, because `s` has been changed, but the names
      // from `s`, where the rendering put them.
      shown.push_back(ShownCite{wrap_entry(std::move(item), s.entry), s.citation_number, s.locator, states[oi], s.names_text});
    }
    // Cite grouping: cites whose names read alike move up to the first of them. With
    // year collapsing the later ones of a group drop the names; with year-suffix
    // collapsing those of the same year show only their suffix ("2000a, b"), and ranged
    // collapsing joins three or more suffixes in a row ("2000a–c").
    std::string_view collapse = all_normal ? style.citation->attr_or("collapse", "") : "";
    bool collapse_years = collapse == "year" || collapse == "year-suffix" || collapse == "year-suffix-ranged";
    bool collapse_suffixes = collapse == "year-suffix" || collapse == "year-suffix-ranged";
    bool grouping = all_normal && (collapse_years || style.citation->attr("cite-group-delimiter"));
    if (grouping) {
      std::vector<ShownCite> grouped;
      std::vector<bool> taken(shown.size(), false);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        if (taken[i]) continue;
        // Copied, because the first pass of the inner loop moves shown[i] away while the names are
        // still needed.
        const std::optional<std::string> names = shown[i].names;
        // Collects later cites of the same names behind the first and leaves the rest in order: A
        // 2000, B 1999, A 2001 becomes A 2000, A 2001, B 1999.
        for (std::size_t j = i; j < shown.size(); ++j)
          if (!taken[j] && (j == i || (names && !names->empty() && shown[j].names == names))) {
            taken[j] = true;
            grouped.push_back(std::move(shown[j]));
          }
      }
      shown = std::move(grouped);
    }
    enum class Join : std::uint8_t { None, Group, Suffix };
    std::vector<Join> joined(shown.size(), Join::None);
    // Works without a date give the same empty text and count as of one year.
    auto issued = [&](const Renderer::ItemState& s) {
      auto d = entries[s.entry].dates.find("issued");
      return d == entries[s.entry].dates.end() ? std::string() : d->second.literal + std::to_string(d->second.year);
    };
    for (std::size_t i = 1; grouping && i < shown.size(); ++i) {
      const auto& names = shown[i].names;
      // Grouping made equal names adjacent, so comparing with the cite before is enough.
      if (!names || names->empty() || names != shown[i - 1].names) continue;
      joined[i] = Join::Group;
      if (!collapse_years) continue;
      const Renderer::ItemState& prev = shown[i - 1].state;
      const Renderer::ItemState& cur = shown[i].state;
      // Only the letter is left when both cites have suffixes, share the date and carry no
      // locator, which would otherwise be lost.
      if (collapse_suffixes && !cur.year_suffix.empty() && !prev.year_suffix.empty() && !cur.locator && !prev.locator &&
          issued(cur) == issued(prev)) {
        shown[i].runs = wrap_entry(Runs{text_run(cur.year_suffix)}, cur.entry);
        joined[i] = Join::Suffix;
        continue;
      }
      // Otherwise the cite is rendered again without names, so that "Smith 2000" and "Smith 2001"
      // read "Smith 2000, 2001".
      Renderer::ItemState rest = cur;
      rest.suppress_author = true;
      Runs runs = r.render_layout(*layout, rest).runs;
      // If nothing is left without the names, the full text stays.
      if (!runs_empty(runs)) shown[i].runs = wrap_entry(std::move(runs), rest.entry);
    }
    std::string group_delimiter(style.citation->attr_or("cite-group-delimiter", ", "));
    std::string after_collapse(style.citation->attr_or("after-collapse-delimiter", delimiter));
    std::string suffix_delimiter(style.citation->attr_or("year-suffix-delimiter", delimiter));
    std::string range_delimiter = r.term("citation-range-delimiter").value_or("\u2013");
    // Runs of three or more consecutive numbers without locators read first–last.
    bool collapse_numbers = collapse == "citation-number";
    bool after_collapsed = false;  // the last cite closed a collapsed group or range
    for (std::size_t i = 0; i < shown.size();) {
      std::size_t j = i + 1;
      // Numbers 1, 2, 3, 5 give a run up to index 2 and then 5 on its own. A locator ends a run,
      // because a range could not show it.
      if (collapse_numbers && !shown[i].locator)
        while (j < shown.size() && !shown[j].locator && shown[j].number == shown[j - 1].number + 1) ++j;
      if (collapse == "year-suffix-ranged")
        while (j < shown.size() && joined[j] == Join::Suffix &&
               suffix_index[shown[j].state.entry] == suffix_index[shown[j - 1].state.entry] + 1)
          ++j;
      if (!first) {
        // Cites of mixed forms always get "; ". Otherwise the narrowest link to the cite before
        // decides, and the delimiter after a collapsed group applies to a cite that starts anew.
        std::string_view d = !all_normal                 ? std::string_view("; ")
                             : joined[i] == Join::Suffix ? std::string_view(suffix_delimiter)
                             : joined[i] == Join::Group  ? std::string_view(group_delimiter)
                             : after_collapsed           ? std::string_view(after_collapse)
                                                         : std::string_view(delimiter);
        cites.push_back(text_run(std::string(d)));
      }
      first = false;
      // A run of two is not worth a range: `last` stays at i, and the second cite is written in
      // the next pass.
      std::size_t last = j - i >= 3 ? j - 1 : i;
      cites.push_back(std::move(shown[i].runs));
      if (last != i) {
        cites.push_back(text_run(range_delimiter));
        cites.push_back(std::move(shown[last].runs));
      }
      // Looks at the last cite written, so a group or range that has just ended changes the next
      // delimiter.
      after_collapsed = collapse_years ? joined[last] != Join::None : last != i;
      i = last + 1;
    }
    Runs citation = all_normal ? layout_affixes(*layout, std::move(cites)) : std::move(cites);
    // Tidied once the affixes are on, so punctuation meeting at the brackets and between cites is
    // settled too.
    tidy(citation, r.punctuation_in_quote(), r.term("close-quote").value_or("\u201D"));
    // Pushed even when empty, to keep the index equal to that of the request.
    result.citations.push_back(std::move(citation));
  }

  // The reference list.
  if (bib_style.bibliography) {
    const CslNode* layout = bib_style.bibliography->child("layout");
    if (layout) {
      CslBibliographyOutput out;
      out.hanging_indent = bib_style.bibliography->attr_or("hanging-indent", "false") == "true";
      // Any value of the attribute turns the margin column on.
      bool first_field = bib_style.bibliography->attr("second-field-align") != nullptr;
      // An entry whose names read as the previous entry's has them replaced: the whole
      // list or each name when all match ("complete-all", "complete-each"), each name
      // up to the first that differs ("partial-each") or only the first ("partial-first").
      const std::string* substitute = bib_style.bibliography->attr("subsequent-author-substitute");
      std::string_view substitute_rule = bib_style.bibliography->attr_or("subsequent-author-substitute-rule", "complete-all");
      std::optional<std::string> previous_names;
      std::vector<std::string> previous_list;
      for (std::size_t oi : order) {
        std::size_t e = cited[oi];
        Renderer::ItemState s;
        s.entry = e;
        s.in_bibliography = true;
        s.citation_number = number[e];
        s.year_suffix = suffix[e];
        s.disambiguate = ambiguous[e];
        CslBibItem item;
        item.key = entries[e].key;
        if (substitute) {
          // A trial rendering finds the names this entry would show without substitution. It uses
          // its own state and renderer so that the real rendering below starts fresh.
          Renderer::ItemState probe = s;
          Renderer(bib_style, blocale, entries).render_layout(*layout, probe);
          bool complete = probe.names_text && !probe.names_text->empty() && probe.names_text == previous_names;
          std::size_t common = 0;
          while (common < probe.names_list.size() && common < previous_list.size() &&
                 probe.names_list[common] == previous_list[common])
            ++common;
          // With A, B, C before and A, B, D now, "partial-each" replaces two names,
          // "partial-first" one and "complete-each" none.
          if (substitute_rule == "complete-each" && complete) s.substitute_count = probe.names_list.size();
          else if (substitute_rule == "partial-each") s.substitute_count = common;
          else if (substitute_rule == "partial-first") s.substitute_count = std::min<std::size_t>(common, 1);
          bool per_name = substitute_rule == "complete-each" || substitute_rule.starts_with("partial-");
          // The whole list is replaced under "complete-all", and also under the other rules when
          // the names are equal but none was recorded singly, as when a title stands in for them.
          if ((per_name && s.substitute_count > 0) || (complete && (!per_name || probe.names_list.empty())))
            s.substitute_names = *substitute;
          // Taken from the trial and not from the final text, so a third entry by the same people
          // still matches after the second was replaced.
          previous_names = probe.names_text;
          previous_list = probe.names_list;
        }
        // A new renderer for each entry: the child-by-child rendering below keeps its substituted
        // variables, which must not reach the next entry.
        Renderer fresh(bib_style, blocale, entries);
        if (first_field) {
          // The first rendered child of the layout stands in the margin column.
          Runs rest;
          bool taken = false;
          for (const CslNode& c : layout->children) {
            Out o = fresh.render_node(c, s, true);
            // A child without output does not claim the margin column, so the first visible one
            // gets it.
            if (runs_empty(o.runs)) continue;
            if (!taken) {
              CslChild f;
              f.kind = CslChild::Kind::Element;
              f.children = std::move(o.runs);
              // Tidied apart from the content, as the two are displayed apart and their
              // punctuation never meets.
              tidy(f.children, fresh.punctuation_in_quote(), fresh.term("close-quote").value_or("\u201D"));
              item.first_field = std::move(f);
              taken = true;
            } else {
              append(rest, std::move(o.runs));
            }
          }
          if (const std::string* suf = layout->attr("suffix"); suf && !rest.empty()) rest.push_back(text_run(*suf));
          item.content = std::move(rest);
        } else {
          item.content = layout_affixes(*layout, fresh.render_layout(*layout, s).runs);
        }
        tidy(item.content, fresh.punctuation_in_quote(), fresh.term("close-quote").value_or("\u201D"));
        out.items.push_back(std::move(item));
      }
      result.bibliography = std::move(out);
    }
  }
  return result;
}

}  // namespace setmark
