/*
 * Turns bracket patterns into a tree of format items and writes a date-time by walking that tree.
 * Parsing is recursive descent: items collects literals and calls component at each opening
 * bracket, and component calls items again for the bracketed alternatives of "optional" and
 * "first". Names and modifiers are checked while parsing, so the writing half looks modifiers up
 * without validating them. Whether the value has the date or time a component needs is known only
 * when writing, so that error comes from write_component.
 */
#include "library/foundations/datetime_format.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "library/foundations/value_error.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

constexpr std::string_view kComponentNames[] = {"year",        "month",   "day",  "ordinal",
                                                "week_number", "weekday", "hour", "period",
                                                "minute",      "second"};

bool known_component(std::string_view name) {
  for (auto n : kComponentNames)
    if (n == name) return true;
  return false;
}

bool one_of(std::string_view v, std::initializer_list<std::string_view> options) {
  for (auto o : options)
    if (o == v) return true;
  return false;
}

// Whether a component takes a modifier with this value.
bool modifier_allowed(std::string_view c, std::string_view key, std::string_view value) {
  // The two components that normally print words take no padding, so "[weekday padding:none]" is
  // refused even beside repr:monday, which prints a digit.
  if (key == "padding")
    return c != "weekday" && c != "period" && one_of(value, {"zero", "space", "none"});
  // Values are compared exactly, case included: "repr:ISO" is accepted for week_number and
  // "repr:iso" is not. Components not listed here, such as day or minute, take no repr at all.
  if (key == "repr") {
    if (c == "year") return one_of(value, {"full", "last_two"});
    if (c == "month") return one_of(value, {"numerical", "long", "short"});
    if (c == "week_number") return one_of(value, {"ISO", "sunday", "monday"});
    if (c == "weekday") return one_of(value, {"long", "short", "sunday", "monday"});
    if (c == "hour") return one_of(value, {"24", "12"});
    return false;
  }
  if (key == "sign") return c == "year" && one_of(value, {"automatic", "mandatory"});
  if (key == "one_indexed") return c == "weekday" && one_of(value, {"true", "false"});
  if (key == "case") return c == "period" && one_of(value, {"lower", "upper"});
  return false;
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Recursive calls share one cursor over the whole pattern, so the indices in errors count bytes
// from the start of the full text, also inside nested descriptions. The parser keeps only a view,
// so the text must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  // Items up to the end (top level) or to the "]" closing a nested description that
  // was opened at `open`.
  std::expected<std::vector<FormatItem>, HintedMessage> items(std::optional<std::size_t> open) {
    std::vector<FormatItem> out;
    while (true) {
      if (i_ >= t_.size()) {
        // The index reported is that of the innermost bracket still open: "[optional [ab" names
        // index 10, not 0.
        if (open) return value_error(fmt::format("missing closing bracket for bracket at index {}", *open));
        return out;
      }
      char c = t_[i_];
      if (c == '\\') {
        // A backslash at the very end of the pattern fails here too, as it has nothing to escape.
        if (i_ + 1 >= t_.size() || (t_[i_ + 1] != '\\' && t_[i_ + 1] != '[' && t_[i_ + 1] != ']'))
          return value_error(fmt::format("expected valid escape sequence at index {}", i_));
        literal(out, t_[i_ + 1]);
        i_ += 2;
      } else if (c == '[') {
        auto item = component();
        if (!item) return std::unexpected(item.error());
        out.push_back(std::move(*item));
      } else if (c == ']' && open) {
        ++i_;
        return out;
      } else {
        // At top level a "]" also lands here and stands for itself, so "a]b" is one literal.
        literal(out, c);
        ++i_;
      }
    }
  }

 private:
  // Adjacent characters are merged into one item, escaped ones included, so "a\[b" becomes a
  // single literal "a[b". A new FormatItem is already of the literal kind.
  static void literal(std::vector<FormatItem>& out, char c) {
    if (out.empty() || out.back().kind != FormatItem::Kind::Literal) out.push_back(FormatItem{});
    out.back().text += c;
  }

  std::expected<FormatItem, HintedMessage> component() {
    // The bracket's index is kept for the error about a missing closing bracket. Whitespace after
    // it is skipped, so "[ year ]" parses like "[year]".
    std::size_t open = i_++;
    while (i_ < t_.size() && is_ws(t_[i_])) ++i_;
    std::size_t name_at = i_;
    while (i_ < t_.size() && !is_ws(t_[i_]) && t_[i_] != ']' && t_[i_] != '[') ++i_;
    std::string name(t_.substr(name_at, i_ - name_at));
    // A lone "[" reports the unclosed bracket at index 0, while "[]" reports a missing component
    // name at index 1.
    if (name.empty()) {
      if (i_ >= t_.size()) return value_error(fmt::format("missing closing bracket for bracket at index {}", open));
      return value_error(fmt::format("expected component name at index {}", name_at));
    }
    FormatItem item;
    if (name == "optional" || name == "first") {
      item.kind = name == "optional" ? FormatItem::Kind::Optional : FormatItem::Kind::First;
      // The end of the text counts as missing whitespace as well: "[optional" fails at index 9.
      if (i_ >= t_.size() || !is_ws(t_[i_]))
        return value_error(fmt::format("expected whitespace after `{}` at index {}", name, i_));
      // One nested description is read per turn. "first" goes on until its closing bracket, while
      // "optional" leaves after one and insists that the bracket follows.
      while (true) {
        while (i_ < t_.size() && is_ws(t_[i_])) ++i_;
        if (i_ >= t_.size()) return value_error(fmt::format("missing closing bracket for bracket at index {}", open));
        if (t_[i_] == ']') break;
        if (t_[i_] != '[') return value_error(fmt::format("expected opening bracket at index {}", i_));
        std::size_t nested_open = i_++;
        // On success this has consumed the nested closing bracket, so the cursor stands just
        // behind it.
        auto nested = items(nested_open);
        if (!nested) return std::unexpected(nested.error());
        item.nested.push_back(std::move(*nested));
        if (item.kind == FormatItem::Kind::Optional) {
          while (i_ < t_.size() && is_ws(t_[i_])) ++i_;
          if (i_ >= t_.size()) return value_error(fmt::format("missing closing bracket for bracket at index {}", open));
          if (t_[i_] != ']') return value_error(fmt::format("expected closing bracket at index {}", i_));
          break;
        }
      }
      // Refusing "[first ]" here is what lets write_items take the front of the nested list
      // without testing for an empty one.
      if (item.nested.empty()) return value_error(fmt::format("expected opening bracket at index {}", i_));
      ++i_;
      return item;
    }
    if (!known_component(name)) return value_error(fmt::format("invalid component name '{}' at index {}", name, name_at));
    item.kind = FormatItem::Kind::Component;
    item.text = name;
    while (true) {
      bool ws = false;
      while (i_ < t_.size() && is_ws(t_[i_])) {
        ++i_;
        ws = true;
      }
      if (i_ >= t_.size()) return value_error(fmt::format("missing closing bracket for bracket at index {}", open));
      if (t_[i_] == ']') {
        ++i_;
        return item;
      }
      // Only a "[" directly after the component name gets here, as in "[year[". Within a modifier
      // a "[" is part of the token and makes it invalid instead.
      if (!ws) return value_error(fmt::format("expected whitespace at index {}", i_));
      std::size_t mod_at = i_;
      while (i_ < t_.size() && !is_ws(t_[i_]) && t_[i_] != ']') ++i_;
      std::string_view token = t_.substr(mod_at, i_ - mod_at);
      auto colon = token.find(':');
      bool ok = false;
      // The token is split at its first colon; one without a colon stays not ok and is reported
      // whole as an invalid modifier.
      if (colon != std::string_view::npos) {
        std::string_view key = token.substr(0, colon), value = token.substr(colon + 1);
        ok = modifier_allowed(name, key, value);
        // Repeated keys are all kept, and the lookup in modifier returns the first, so "[year
        // repr:full repr:last_two]" writes the full year.
        if (ok) item.modifiers.emplace_back(std::string(key), std::string(value));
      }
      if (!ok) return value_error(fmt::format("invalid modifier '{}' at index {}", token, mod_at));
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
constexpr std::string_view kWeekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};

std::string_view modifier(const FormatItem& item, std::string_view key, std::string_view dflt) {
  for (const auto& [k, v] : item.modifiers)
    if (k == key) return v;
  return dflt;
}

// The width counts digits only, and longer numbers are never cut: 7 at width 2 gives "07", or " 7"
// with space padding, and 2024 stays whole. A minus sign goes in front of the padding.
std::string padded(std::int64_t v, int width, std::string_view padding) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (padding != "none" && int(digits.size()) < width)
    digits.insert(0, std::size_t(width) - digits.size(), padding == "space" ? ' ' : '0');
  return v < 0 ? "-" + digits : digits;
}

// ISO week number (1-53) and week numbers counted from the first Sunday or Monday.
std::int64_t week_number(const CalendarDate& d, std::string_view repr) {
  std::int64_t ordinal = d.ordinal;
  std::int64_t wd = date_weekday(d);  // 1 = Monday
  if (repr == "ISO") {
    // A result below 1 belongs to the last week of the previous year, and one above the year's
    // count to week 1 of the next. Friday 1 January 2021 gives (1 - 5 + 10) / 7 = 0, hence week 53
    // of 2020; Tuesday 31 December 2024 gives (366 - 2 + 10) / 7 = 53, above 52, hence 1.
    std::int64_t w = (ordinal - wd + 10) / 7;
    auto weeks_in = [](std::int32_t y) {
      auto jan1 = date_from_ymd(y, 1, 1);
      std::int64_t p = date_weekday(*jan1);
      bool leap = is_leap_year(y);
      // An ISO year has 53 weeks when it starts on a Thursday, or on a Wednesday in a leap year.
      return (p == 4 || (leap && p == 3)) ? 53 : 52;
    };
    // The previous year is looked up only from kMinYear on, because weeks_in dereferences the
    // constructed date unchecked.
    if (w < 1) return d.year - 1 >= kMinYear ? weeks_in(d.year - 1) : 52;
    if (w > weeks_in(d.year)) return 1;
    return w;
  }
  std::int64_t days_from = repr == "sunday" ? wd % 7 : wd - 1;  // 0 for the week's first day
  // Days before the year's first Sunday or Monday fall in week 0. Monday 1 January 2024 gives (0 -
  // 1 + 7) / 7 = 0 counted from Sunday and (0 - 0 + 7) / 7 = 1 counted from Monday.
  return (ordinal - 1 - days_from + 7) / 7;
}

std::expected<void, HintedMessage> write_items(const std::vector<FormatItem>& items,
                                               const Datetime& d, std::string& out);

std::expected<void, HintedMessage> write_component(const FormatItem& c, const Datetime& d,
                                                   std::string& out) {
  // The combined form has both parts, so it passes both tests.
  bool has_date = d.form != Datetime::Form::Time, has_time = d.form != Datetime::Form::Date;
  const std::string& n = c.text;
  bool date_part = n == "year" || n == "month" || n == "day" || n == "ordinal" ||
                   n == "week_number" || n == "weekday";
  if ((date_part && !has_date) || (!date_part && !has_time))
    return value_error("failed to format datetime (insufficient information)");
  std::string_view pad = modifier(c, "padding", "zero");
  if (n == "year") {
    std::int64_t y = d.date.year;
    bool mandatory = modifier(c, "sign", "automatic") == "mandatory";
    // The body is made from the absolute year and the sign is written separately, so "last_two"
    // keeps it: 2024 with a mandatory sign becomes "+24". Year 0 counts as positive.
    std::string body = modifier(c, "repr", "full") == "last_two"
                           ? padded((y < 0 ? -y : y) % 100, 2, pad)
                           : padded(y < 0 ? -y : y, 4, pad);
    if (y < 0) out += '-';
    else if (mandatory) out += '+';
    out += body;
  } else if (n == "month") {
    std::uint32_t m = date_month(d.date);
    std::string_view repr = modifier(c, "repr", "numerical");
    if (repr == "long") out += kMonths[m - 1];
    else if (repr == "short") out += kMonths[m - 1].substr(0, 3);
    else out += padded(m, 2, pad);
  } else if (n == "day") {
    out += padded(date_day(d.date), 2, pad);
  } else if (n == "ordinal") {
    out += padded(d.date.ordinal, 3, pad);
  } else if (n == "week_number") {
    out += padded(week_number(d.date, modifier(c, "repr", "ISO")), 2, pad);
  } else if (n == "weekday") {
    std::uint32_t wd = date_weekday(d.date);  // 1 = Monday
    std::string_view repr = modifier(c, "repr", "long");
    bool one = modifier(c, "one_indexed", "true") == "true";
    // Numbers start at 1 unless one_indexed is false. Wednesday (3) gives 3 or 2 with repr:monday,
    // and 4 or 3 with repr:sunday, where the remainder by 7 turns Sunday into 0.
    if (repr == "long") out += kWeekdays[wd - 1];
    else if (repr == "short") out += kWeekdays[wd - 1].substr(0, 3);
    else if (repr == "monday") out += std::to_string(wd - 1 + (one ? 1 : 0));
    else out += std::to_string(wd % 7 + (one ? 1 : 0));
  } else if (n == "hour") {
    std::int64_t h = d.time.hour;
    // Midnight and noon both show as 12: hour 0 gives 12, 12 gives 12 and 13 gives 1.
    if (modifier(c, "repr", "24") == "12") h = h % 12 == 0 ? 12 : h % 12;
    out += padded(h, 2, pad);
  } else if (n == "period") {
    bool pm = d.time.hour >= 12;
    bool lower = modifier(c, "case", "upper") == "lower";
    out += pm ? (lower ? "pm" : "PM") : (lower ? "am" : "AM");
  } else if (n == "minute") {
    out += padded(d.time.minute, 2, pad);
  } else if (n == "second") {
    out += padded(d.time.second, 2, pad);
  } else {
    // Patterns from the parser do not get this far, as component accepts only the names handled
    // above.
    return value_error(fmt::format("invalid component '{}'", n));
  }
  return {};
}

std::expected<void, HintedMessage> write_items(const std::vector<FormatItem>& items,
                                               const Datetime& d, std::string& out) {
  for (const auto& item : items) {
    switch (item.kind) {
      case FormatItem::Kind::Literal: out += item.text; break;
      case FormatItem::Kind::Component:
        if (auto r = write_component(item, d, out); !r) return r;
        break;
      // An optional item is always written, a first-of item writes its first alternative.
      case FormatItem::Kind::Optional:
      case FormatItem::Kind::First:
        if (auto r = write_items(item.nested.front(), d, out); !r) return r;
        break;
    }
  }
  return {};
}

}  // namespace

std::expected<DatetimePattern, HintedMessage> parse_datetime_format(std::string_view text) {
  Parser p(text);
  auto items = p.items(std::nullopt);
  if (!items) return std::unexpected(items.error());
  // The pattern owns copies of the text and of its items' strings, so it may outlive the view it
  // was parsed from.
  return DatetimePattern{std::string(text), std::move(*items)};
}

std::expected<std::string, HintedMessage> format_datetime(const Datetime& d,
                                                          const DatetimePattern* pattern) {
  // Declared outside the branch because pattern points into it until the writing is done.
  std::optional<DatetimePattern> fallback;
  if (!pattern) {
    // The default is chosen by form so that it asks only for parts the value has.
    std::string_view text = d.form == Datetime::Form::Date ? "[year]-[month]-[day]"
                            : d.form == Datetime::Form::Time
                                ? "[hour]:[minute]:[second]"
                                : "[year]-[month]-[day] [hour]:[minute]:[second]";
    auto parsed = parse_datetime_format(text);
    invariant(parsed.has_value(), "the default date-time formats parse");
    fallback = std::move(*parsed);
    pattern = &*fallback;
  }
  std::string out;
  // On failure the text written so far is dropped with out, so callers never see a partial result.
  if (auto r = write_items(pattern->items, d, out); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace setmark
