/*
 * Turns a JSON value into the typed records of a book, or into one error text for the first thing
 * found wrong. Each reader builds a table of fields whose closures write into a local record, lets
 * read_record walk the JSON against that table, and passes the outcome through record_or_error.
 * Readers nest: read_book_data reaches chapters, parts, sections, styles and ornaments through
 * list, map and group. A chapter's own ornaments take a separate, lenient way that skips unfit
 * values instead of failing, and lay_over puts such values over a book's.
 */
#include "pdf/book_data.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include <fmt/format.h>

namespace proselane::pdf {
namespace {

using Err = std::expected<void, std::string>;

// The value found is worded by describe_json_value, so a 5 where text is due reads "invalid type:
// integer `5`, expected a string".
std::unexpected<std::string> invalid_type(const Json& v, std::string_view expected) {
  return std::unexpected(fmt::format("invalid type: {}, expected {}", describe_json_value(v), expected));
}

// Shortest text that reads back as the same double, with ".0" for a whole value.
std::string float_text(double d) {
  // Handled first, because the check for a point or exponent below would make "nan.0" and "inf.0"
  // of them.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string s = fmt::format("{}", d);
  // An exponent already marks the text as floating point, so 1e+30 stays as it is, while 3.0 is
  // formatted as "3" and becomes "3.0".
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

std::string debug_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += char(c);
    }
  }
  return out + "\"";
}

// One declared field of a record.
struct Field {
  // Matched exactly, letter case included. It plays no part in the array form, where the place in
  // the table decides. It is a view, so the text must outlive the table; the readers here use
  // literals.
  std::string_view key;
  bool required = false;          // object form: absent is "missing field"
  bool cutoff_default = false;    // array form: a short array leaves the default
  // Stores the value through a reference to a member of the record being filled, so the record
  // must stay where it is until reading has ended.
  std::function<Err(const Json&)> read;
};

// Members of an object in ascending byte order of their keys.
std::vector<std::pair<std::string_view, const Json*>> sorted_members(const Json& obj) {
  std::vector<std::pair<std::string_view, const Json*>> m;
  m.reserve(obj.size());
  for (auto it = obj.begin(); it != obj.end(); ++it) m.emplace_back(it.key(), &it.value());
  // This order decides which error is reported when several members are wrong: {"title": 1,
  // "author": 2} as a book fails on the author, whatever order the input had. The keys and
  // pointers refer into `obj` and hold only while it lives unchanged.
  std::stable_sort(m.begin(), m.end(), [](auto& a, auto& b) { return a.first < b.first; });
  return m;
}

// Reads a record from an object by key, or from an array by position, so reordering a table
// changes what an array means. It stops at the first error, with the members read before it
// already written; that is why callers drop the record on failure.
Err read_record(const Json& v, std::string_view name, std::string_view array_name, const std::vector<Field>& fields) {
  if (v.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (auto [key, value] : sorted_members(v)) {
      // A key that matches no field runs through this loop without effect, so unknown members are
      // ignored. read_chapter_data relies on this for `ornamentOverrides`, which is not in its
      // table.
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != key) continue;
        if (seen[i]) return std::unexpected(fmt::format("duplicate field `{}`", key));
        seen[i] = true;
        if (auto r = fields[i].read(*value); !r) return r;
        break;
      }
    }
    // Comes after the reading, so a wrong type is reported before a missing field, and missing
    // fields are reported in table order, not by key. An absent field that is not required keeps
    // the value the record was built with.
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].required && !seen[i]) return std::unexpected(fmt::format("missing field `{}`", fields[i].key));
    return {};
  }
  if (v.is_array()) {
    // `required` has no say here; a short array passes only if each field past its end has
    // cutoff_default. The chapter ["c1", "One"] gets past places 2 to 7 and stops at `content`
    // with "invalid length 8, expected struct ChapterData with 10 elements": the number is the
    // first place that could not be filled, not the array's size.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < v.size()) {
        if (auto r = fields[i].read(v[i]); !r) return r;
      } else if (!fields[i].cutoff_default) {
        return std::unexpected(fmt::format("invalid length {}, expected {}", i, array_name));
      }
    }
    // Checked last, so an error in a declared element wins over surplus elements.
    if (v.size() > fields.size())
      return std::unexpected(fmt::format("invalid length {}, expected fewer elements in array", v.size()));
    return {};
  }
  return invalid_type(v, fmt::format("struct {}", name));
}

// Field kinds.
std::function<Err(const Json&)> required_text(std::string& out) {
  // Null is an error here, unlike in opt_text; an empty string passes.
  return [&out](const Json& v) -> Err {
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.get<std::string>();
    return {};
  };
}
std::function<Err(const Json&)> opt_text(OptText& out) {
  return [&out](const Json& v) -> Err {
    // Null means "no value" and empties the target instead of counting as a wrong type. The comma
    // expression does the reset and returns success in one statement; the other optional kinds do
    // the same.
    if (v.is_null()) return out.reset(), Err{};
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.get<std::string>();
    return {};
  };
}
std::function<Err(const Json&)> boolean(bool& out) {
  // A plain bool has no empty state, so null is refused, as are 0, 1 and the text "true".
  return [&out](const Json& v) -> Err {
    if (!v.is_boolean()) return invalid_type(v, "a boolean");
    out = v.get<bool>();
    return {};
  };
}
std::function<Err(const Json&)> opt_flag(std::optional<bool>& out) {
  return [&out](const Json& v) -> Err {
    if (v.is_null()) return out.reset(), Err{};
    if (!v.is_boolean()) return invalid_type(v, "a boolean");
    out = v.get<bool>();
    return {};
  };
}
std::function<Err(const Json&)> opt_number(std::optional<double>& out) {
  return [&out](const Json& v) -> Err {
    if (v.is_null()) return out.reset(), Err{};
    // Unsigned comes first because is_number_integer is true for unsigned values too, and reading
    // 18446744073709551615 as a signed integer would change it. Whole numbers are accepted as
    // doubles; past 2^53 they may be rounded to the nearest one.
    if (v.is_number_unsigned()) return out = double(v.get<std::uint64_t>()), Err{};
    if (v.is_number_integer()) return out = double(v.get<std::int64_t>()), Err{};
    if (v.is_number_float()) return out = v.get<double>(), Err{};
    return invalid_type(v, "f64");
  };
}
std::function<Err(const Json&)> opt_count(std::optional<std::uint32_t>& out) {
  return [&out](const Json& v) -> Err {
    if (v.is_null()) return out.reset(), Err{};
    if (v.is_number_unsigned()) {
      auto n = v.get<std::uint64_t>();
      // 4294967295 still fits and 4294967296 is refused, so the cast below can't wrap.
      if (n > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(fmt::format("invalid value: integer `{}`, expected u32", n));
      return out = std::uint32_t(n), Err{};
    }
    // Unsigned values have returned above, so parsed text arrives here only when negative: -1
    // gives "invalid value: integer `-1`, expected u32". A 2.0 is a wrong type instead, though its
    // value is whole.
    if (v.is_number_integer())
      return std::unexpected(fmt::format("invalid value: integer `{}`, expected u32", v.get<std::int64_t>()));
    return invalid_type(v, "u32");
  };
}
std::function<Err(const Json&)> opt_value(std::optional<Json>& out) {
  // Keeps a copy of the JSON whatever its type, so this reader reports no error and the code that
  // uses the value must deal with each type it may have.
  return [&out](const Json& v) -> Err {
    if (v.is_null()) return out.reset(), Err{};
    out = v;
    return {};
  };
}
template <class R>
std::function<Err(const Json&)> list(std::vector<R>& out, std::expected<R, std::string> (*reader)(const Json&)) {
  // An element's error is passed up without its index: a chapter whose title is 7 gives "invalid
  // type: integer `7`, expected a string", with no hint of which chapter. Null is refused; an
  // empty array is fine.
  return [&out, reader](const Json& v) -> Err {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    out.clear();
    out.reserve(v.size());
    for (const auto& e : v) {
      auto r = reader(e);
      if (!r) return std::unexpected(r.error());
      out.push_back(std::move(*r));
    }
    return {};
  };
}
template <class R>
std::function<Err(const Json&)> map(std::unordered_map<std::string, R>& out,
                                    std::expected<R, std::string> (*reader)(const Json&)) {
  // Values are read in key order, so of two bad entries the one with the smaller key is reported,
  // though its key is not in the text. The keys themselves are not checked.
  return [&out, reader](const Json& v) -> Err {
    if (!v.is_object()) return invalid_type(v, "a map");
    out.clear();
    for (auto [key, value] : sorted_members(v)) {
      auto r = reader(*value);
      if (!r) return std::unexpected(r.error());
      // Unlike in a record, a repeated key would be no error here: the later value replaces the
      // earlier.
      out.insert_or_assign(std::string(key), std::move(*r));
    }
    return {};
  };
}
template <class G>
std::function<Err(const Json&)> group(G& out, std::expected<G, std::string> (*reader)(const Json&)) {
  // Assigns only once the nested record has been read in full, so an error leaves `out` as it was.
  // Null goes on to the nested reader and is refused there: a group may be left out where its
  // flags allow it, but not be null.
  return [&out, reader](const Json& v) -> Err {
    auto r = reader(v);
    if (!r) return std::unexpected(r.error());
    out = std::move(*r);
    return {};
  };
}

// Ends each strict reader by choosing between the filled record and the first error. read_record
// must have finished in a statement before this call, since its closures write into the record
// that is moved out here.
template <class R>
std::expected<R, std::string> record_or_error(R&& rec, Err r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(rec);
}

// The pattern for the groups of a style: neither flag is set, so an object may leave out any
// field, but an array must fill each place, if only with null. {} is therefore accepted, while []
// fails with "invalid length 0, expected struct ResolvedTypography with 7 elements". The count in
// that text is written by hand and has to follow the table.
std::expected<ResolvedTypography, std::string> read_typography(const Json& v) {
  ResolvedTypography g;
  std::vector<Field> f{{"fontFamily", false, false, opt_text(g.fontFamily)},
                       {"fontSize", false, false, opt_text(g.fontSize)},
                       {"fontWeight", false, false, opt_text(g.fontWeight)},
                       {"fontStyle", false, false, opt_text(g.fontStyle)},
                       {"letterSpacing", false, false, opt_text(g.letterSpacing)},
                       {"lineHeight", false, false, opt_text(g.lineHeight)},
                       {"textTransform", false, false, opt_text(g.textTransform)}};
  auto r = read_record(v, "ResolvedTypography", "struct ResolvedTypography with 7 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

std::expected<ResolvedSpacing, std::string> read_spacing(const Json& v) {
  ResolvedSpacing g;
  std::vector<Field> f{{"marginTop", false, false, opt_text(g.marginTop)},
                       {"marginBottom", false, false, opt_text(g.marginBottom)},
                       {"paddingTop", false, false, opt_text(g.paddingTop)},
                       {"paddingBottom", false, false, opt_text(g.paddingBottom)},
                       {"firstLineIndent", false, false, opt_text(g.firstLineIndent)},
                       {"paragraphSpacing", false, false, opt_text(g.paragraphSpacing)}};
  auto r = read_record(v, "ResolvedSpacing", "struct ResolvedSpacing with 6 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

std::expected<ResolvedAlignment, std::string> read_alignment(const Json& v) {
  ResolvedAlignment g;
  std::vector<Field> f{{"textAlign", false, false, opt_text(g.textAlign)},
                       {"verticalAlign", false, false, opt_text(g.verticalAlign)}};
  auto r = read_record(v, "ResolvedAlignment", "struct ResolvedAlignment with 2 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

std::expected<ResolvedOrnamentation, std::string> read_ornamentation(const Json& v) {
  ResolvedOrnamentation g;
  // The strict reading covers 28 members; a chapter's own ornaments go through kOrnamentFields,
  // which holds 20 of them. A new member that chapters may set has to be entered in both.
  std::vector<Field> f{
      {"ornament", false, false, opt_text(g.ornament)},
      {"ornamentAbove", false, false, opt_text(g.ornamentAbove)},
      {"ornamentBelow", false, false, opt_text(g.ornamentBelow)},
      {"ornamentLeft", false, false, opt_text(g.ornamentLeft)},
      {"ornamentRight", false, false, opt_text(g.ornamentRight)},
      {"ornamentSize", false, false, opt_number(g.ornamentSize)},
      {"ornamentSizeAbove", false, false, opt_number(g.ornamentSizeAbove)},
      {"ornamentSizeBelow", false, false, opt_number(g.ornamentSizeBelow)},
      {"ornamentSizeLeft", false, false, opt_number(g.ornamentSizeLeft)},
      {"ornamentSizeRight", false, false, opt_number(g.ornamentSizeRight)},
      {"ornamentSpacingAbove", false, false, opt_text(g.ornamentSpacingAbove)},
      {"ornamentSpacingBelow", false, false, opt_text(g.ornamentSpacingBelow)},
      {"ornamentSpacingLeft", false, false, opt_text(g.ornamentSpacingLeft)},
      {"ornamentSpacingRight", false, false, opt_text(g.ornamentSpacingRight)},
      {"ornamentHorizontalAlignment", false, false, opt_text(g.ornamentHorizontalAlignment)},
      {"ornamentVerticalAlignment", false, false, opt_text(g.ornamentVerticalAlignment)},
      {"ornamentAboveFlipH", false, false, opt_flag(g.ornamentAboveFlipH)},
      {"ornamentAboveFlipV", false, false, opt_flag(g.ornamentAboveFlipV)},
      {"ornamentBelowFlipH", false, false, opt_flag(g.ornamentBelowFlipH)},
      {"ornamentBelowFlipV", false, false, opt_flag(g.ornamentBelowFlipV)},
      {"ornamentLeftFlipH", false, false, opt_flag(g.ornamentLeftFlipH)},
      {"ornamentLeftFlipV", false, false, opt_flag(g.ornamentLeftFlipV)},
      {"ornamentRightFlipH", false, false, opt_flag(g.ornamentRightFlipH)},
      {"ornamentRightFlipV", false, false, opt_flag(g.ornamentRightFlipV)},
      {"ornamentFlipH", false, false, opt_flag(g.ornamentFlipH)},
      {"ornamentFlipV", false, false, opt_flag(g.ornamentFlipV)},
      {"cornerOrnament", false, false, opt_text(g.cornerOrnament)},
      {"cornerOrnamentSize", false, false, opt_number(g.cornerOrnamentSize)}};
  auto r = read_record(v, "ResolvedOrnamentation", "struct ResolvedOrnamentation with 28 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

std::expected<ResolvedOpeningScene, std::string> read_opening_scene(const Json& v) {
  ResolvedOpeningScene g;
  // The two counts take whole numbers only, while the scale may be a fraction: a dropCapLines of
  // 2.5 fails with "invalid type: floating point `2.5`, expected u32".
  std::vector<Field> f{{"dropCapEnabled", false, false, opt_flag(g.dropCapEnabled)},
                       {"dropCapLines", false, false, opt_count(g.dropCapLines)},
                       {"dropCapFont", false, false, opt_text(g.dropCapFont)},
                       {"dropCapSpacing", false, false, opt_text(g.dropCapSpacing)},
                       {"raisedInitialEnabled", false, false, opt_flag(g.raisedInitialEnabled)},
                       {"raisedInitialScale", false, false, opt_number(g.raisedInitialScale)},
                       {"raisedInitialSpacing", false, false, opt_text(g.raisedInitialSpacing)},
                       {"textTransformType", false, false, opt_text(g.textTransformType)},
                       {"textTransformScope", false, false, opt_text(g.textTransformScope)},
                       {"textTransformWordCount", false, false, opt_count(g.textTransformWordCount)},
                       {"indentSuppression", false, false, opt_flag(g.indentSuppression)},
                       {"openingLineTracking", false, false, opt_text(g.openingLineTracking)}};
  auto r = read_record(v, "ResolvedOpeningScene", "struct ResolvedOpeningScene with 12 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

std::expected<ResolvedChapterHeading, std::string> read_chapter_heading(const Json& v) {
  ResolvedChapterHeading g;
  // The gap must be text, but the scale is kept as raw JSON, so a number and a string both get
  // through.
  std::vector<Field> f{{"stackedGap", false, false, opt_text(g.stackedGap)},
                       {"stackedTitleScale", false, false, opt_value(g.stackedTitleScale)}};
  auto r = read_record(v, "ResolvedChapterHeading", "struct ResolvedChapterHeading with 2 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

std::expected<ResolvedBlockquoteAttribution, std::string> read_attribution(const Json& v) {
  ResolvedBlockquoteAttribution g;
  std::vector<Field> f{{"attributionFontSize", false, false, opt_text(g.attributionFontSize)},
                       {"attributionFontStyle", false, false, opt_text(g.attributionFontStyle)},
                       {"attributionTextAlign", false, false, opt_text(g.attributionTextAlign)},
                       {"attributionMarginTop", false, false, opt_text(g.attributionMarginTop)}};
  auto r =
      read_record(v, "ResolvedBlockquoteAttribution", "struct ResolvedBlockquoteAttribution with 4 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

std::expected<ResolvedRunningContent, std::string> read_running_content(const Json& v) {
  ResolvedRunningContent g;
  std::vector<Field> f{{"leftPage", false, false, opt_text(g.leftPage)},
                       {"rightPage", false, false, opt_text(g.rightPage)},
                       {"suppressFirstPage", false, false, opt_flag(g.suppressFirstPage)}};
  auto r = read_record(v, "ResolvedRunningContent", "struct ResolvedRunningContent with 3 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

std::expected<ResolvedPrintTypography, std::string> read_print_typography(const Json& v) {
  ResolvedPrintTypography g;
  // Raw JSON again: false, 2 and "auto" are all accepted for each of the three, and only null is
  // turned into an empty value.
  std::vector<Field> f{{"widows", false, false, opt_value(g.widows)},
                       {"orphans", false, false, opt_value(g.orphans)},
                       {"hyphenation", false, false, opt_value(g.hyphenation)}};
  auto r = read_record(v, "ResolvedPrintTypography", "struct ResolvedPrintTypography with 3 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

std::expected<ResolvedTitlePageElements, std::string> read_title_page_elements(const Json& v) {
  ResolvedTitlePageElements g;
  std::vector<Field> f{{"subtitleFontSize", false, false, opt_text(g.subtitleFontSize)},
                       {"subtitleMarginTop", false, false, opt_text(g.subtitleMarginTop)},
                       {"bylineFontSize", false, false, opt_text(g.bylineFontSize)},
                       {"bylineFontStyle", false, false, opt_text(g.bylineFontStyle)},
                       {"bylineMarginTop", false, false, opt_text(g.bylineMarginTop)},
                       {"authorFontSize", false, false, opt_text(g.authorFontSize)},
                       {"authorFontWeight", false, false, opt_text(g.authorFontWeight)},
                       {"authorMarginTop", false, false, opt_text(g.authorMarginTop)}};
  auto r = read_record(v, "ResolvedTitlePageElements", "struct ResolvedTitlePageElements with 8 elements", f);
  return record_or_error(std::move(g), std::move(r));
}

}  // namespace

// Gives scalars with their value, such as "integer `-3`" or "floating point `1.0`", but arrays and
// objects by kind alone, so a large structure does not flood the message.
std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", float_text(v.get<double>()));
    case Json::value_t::string: return "string " + debug_string(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    // Left for binary and discarded values, which successfully parsed JSON text does not yield.
    default: return "bytes";
  }
}

std::expected<ResolvedStyle, std::string> read_resolved_style(const Json& v) {
  ResolvedStyle s;
  // The first flag makes a group necessary in an object, the second lets an array end before it.
  // Four groups thus make a complete array, and three fail with "invalid length 3, expected struct
  // ResolvedStyle with 10 elements".
  std::vector<Field> f{{"typography", true, false, group(s.typography, read_typography)},
                       {"spacing", true, false, group(s.spacing, read_spacing)},
                       {"alignment", true, false, group(s.alignment, read_alignment)},
                       {"ornamentation", true, false, group(s.ornamentation, read_ornamentation)},
                       {"openingScene", false, true, group(s.openingScene, read_opening_scene)},
                       {"chapterHeading", false, true, group(s.chapterHeading, read_chapter_heading)},
                       {"blockquoteAttribution", false, true, group(s.blockquoteAttribution, read_attribution)},
                       {"runningContent", false, true, group(s.runningContent, read_running_content)},
                       {"printTypography", false, true, group(s.printTypography, read_print_typography)},
                       {"titlePageElements", false, true, group(s.titlePageElements, read_title_page_elements)}};
  auto r = read_record(v, "ResolvedStyle", "struct ResolvedStyle with 10 elements", f);
  return record_or_error(std::move(s), std::move(r));
}

std::expected<ChapterData, std::string> read_chapter_data(const Json& v) {
  ChapterData c;
  // `partId` may be missing from an object, but an array has to reach it, if only with null: nine
  // elements fail with "invalid length 9".
  std::vector<Field> f{{"id", true, false, required_text(c.id)},
                       {"title", true, false, required_text(c.title)},
                       {"headingLabel", false, true, opt_text(c.headingLabel)},
                       {"headingTitle", false, true, opt_text(c.headingTitle)},
                       {"headingLayout", false, true, opt_text(c.headingLayout)},
                       {"headingSeparator", false, true, opt_text(c.headingSeparator)},
                       {"headingTitlePage", false, true, opt_text(c.headingTitlePage)},
                       {"subtitle", false, true, opt_text(c.subtitle)},
                       {"content", true, false, required_text(c.content)},
                       {"partId", false, false, opt_text(c.partId)}};
  auto r = read_record(v, "ChapterData", "struct ChapterData with 10 elements", f);
  // The chapter's own ornaments are read leniently: whatever else the member holds, the
  // chapter reads as it did without it.
  if (r && v.is_object())
    if (auto it = v.find("ornamentOverrides"); it != v.end() && it->is_object()) {
      // The two entries are independent: one that is missing or holds nothing usable does not
      // affect the other. Only a chapter in object form can carry them.
      if (auto t = it->find("chapter_title"); t != it->end()) c.titleOrnaments = read_chapter_ornaments(*t);
      if (auto b = it->find("scene_break"); b != it->end()) c.sceneBreakOrnaments = read_chapter_ornaments(*b);
    }
  return record_or_error(std::move(c), std::move(r));
}

namespace {

// Pairs each JSON key with a pointer to the member it fills, in one array per value type, since
// pointers to members of different types can't share one. read_chapter_ornaments and lay_over walk
// the same arrays, so a pair added here is both read and laid over. Members not listed, such as
// `ornamentSpacingAbove` and `cornerOrnament`, can't be set by a chapter.
struct OrnamentFields {
  std::pair<std::string_view, OptText ResolvedOrnamentation::*> ids[5] = {
      {"ornament", &ResolvedOrnamentation::ornament},           {"ornamentAbove", &ResolvedOrnamentation::ornamentAbove},
      {"ornamentBelow", &ResolvedOrnamentation::ornamentBelow}, {"ornamentLeft", &ResolvedOrnamentation::ornamentLeft},
      {"ornamentRight", &ResolvedOrnamentation::ornamentRight}};
  std::pair<std::string_view, std::optional<double> ResolvedOrnamentation::*> sizes[5] = {
      {"ornamentSize", &ResolvedOrnamentation::ornamentSize},
      {"ornamentSizeAbove", &ResolvedOrnamentation::ornamentSizeAbove},
      {"ornamentSizeBelow", &ResolvedOrnamentation::ornamentSizeBelow},
      {"ornamentSizeLeft", &ResolvedOrnamentation::ornamentSizeLeft},
      {"ornamentSizeRight", &ResolvedOrnamentation::ornamentSizeRight}};
  // The length must match the list: a larger one would compile and leave pairs with an empty key
  // and a null member pointer, which must not be followed.
  std::pair<std::string_view, std::optional<bool> ResolvedOrnamentation::*> flips[10] = {
      {"ornamentAboveFlipH", &ResolvedOrnamentation::ornamentAboveFlipH},
      {"ornamentAboveFlipV", &ResolvedOrnamentation::ornamentAboveFlipV},
      {"ornamentBelowFlipH", &ResolvedOrnamentation::ornamentBelowFlipH},
      {"ornamentBelowFlipV", &ResolvedOrnamentation::ornamentBelowFlipV},
      {"ornamentLeftFlipH", &ResolvedOrnamentation::ornamentLeftFlipH},
      {"ornamentLeftFlipV", &ResolvedOrnamentation::ornamentLeftFlipV},
      {"ornamentRightFlipH", &ResolvedOrnamentation::ornamentRightFlipH},
      {"ornamentRightFlipV", &ResolvedOrnamentation::ornamentRightFlipV},
      {"ornamentFlipH", &ResolvedOrnamentation::ornamentFlipH},
      {"ornamentFlipV", &ResolvedOrnamentation::ornamentFlipV}};
};

// Const without an initialiser compiles because each member of the struct has one of its own.
const OrnamentFields kOrnamentFields;

}  // namespace

std::optional<ResolvedOrnamentation> read_chapter_ornaments(const Json& entry) {
  // Reports no errors. Each value of the wrong type is skipped by itself, so {"ornament": 5,
  // "ornamentSize": 12} gives a record with only the size set, and an entry that is no object
  // gives nothing.
  if (!entry.is_object()) return std::nullopt;
  ResolvedOrnamentation o;
  bool any = false;
  for (auto [key, field] : kOrnamentFields.ids)
    if (auto it = entry.find(std::string(key)); it != entry.end() && it->is_string()) {
      o.*field = it->get<std::string>();
      any = true;
    }
  for (auto [key, field] : kOrnamentFields.sizes)
    if (auto it = entry.find(std::string(key)); it != entry.end() && it->is_number()) {
      o.*field = it->get<double>();
      any = true;
    }
  for (auto [key, field] : kOrnamentFields.flips)
    if (auto it = entry.find(std::string(key)); it != entry.end() && it->is_boolean()) {
      o.*field = it->get<bool>();
      any = true;
    }
  // An entry with nothing usable counts as no entry. `any` follows presence, not value, so a lone
  // false or an empty string still yields a record.
  if (!any) return std::nullopt;
  return o;
}

// `book` is taken by value and becomes the result, leaving the caller's record unchanged unless it
// was moved in. Members outside kOrnamentFields keep the book's value even where `own` has one.
ResolvedOrnamentation lay_over(ResolvedOrnamentation book, const ResolvedOrnamentation& own) {
  for (auto [key, field] : kOrnamentFields.ids)
    if (own.*field) book.*field = own.*field;
  for (auto [key, field] : kOrnamentFields.sizes)
    if (own.*field) book.*field = own.*field;
  // The test asks whether the optional holds something, not what it holds: an own false replaces
  // the book's true, just as an own size of 0 replaces 24.
  for (auto [key, field] : kOrnamentFields.flips)
    if (own.*field) book.*field = own.*field;
  return book;
}

std::expected<PartData, std::string> read_part_data(const Json& v) {
  PartData p;
  // An array may end after the two required texts: ["p1", "One"] is a complete part.
  std::vector<Field> f{{"id", true, false, required_text(p.id)},
                       {"title", true, false, required_text(p.title)},
                       {"headingLabel", false, true, opt_text(p.headingLabel)},
                       {"headingTitle", false, true, opt_text(p.headingTitle)},
                       {"headingLayout", false, true, opt_text(p.headingLayout)},
                       {"headingSeparator", false, true, opt_text(p.headingSeparator)}};
  auto r = read_record(v, "PartData", "struct PartData with 6 elements", f);
  return record_or_error(std::move(p), std::move(r));
}

std::expected<SectionData, std::string> read_section_data(const Json& v) {
  SectionData s;
  // `sectionType` is taken as any text; it is not compared with a list of known types.
  std::vector<Field> f{{"label", true, false, required_text(s.label)},
                       {"content", true, false, required_text(s.content)},
                       {"sectionType", true, false, required_text(s.sectionType)}};
  auto r = read_record(v, "SectionData", "struct SectionData with 3 elements", f);
  return record_or_error(std::move(s), std::move(r));
}

std::expected<OrnamentData, std::string> read_ornament_data(const Json& v) {
  OrnamentData o;
  // The last three may be missing from an object, but an array needs all six places, with null
  // where there is no value.
  std::vector<Field> f{{"type", true, false, required_text(o.type)},
                       {"value", true, false, required_text(o.value)},
                       {"previewText", true, false, required_text(o.previewText)},
                       {"defaultSize", false, false, opt_number(o.defaultSize)},
                       {"imageData", false, false, opt_text(o.imageData)},
                       {"imageExt", false, false, opt_text(o.imageExt)}};
  auto r = read_record(v, "OrnamentData", "struct OrnamentData with 6 elements", f);
  return record_or_error(std::move(o), std::move(r));
}

std::expected<BookData, std::string> read_book_data(const Json& v) {
  BookData b;
  // `chapters` and `parts` must be present but may be empty. An array must reach `parts` at place
  // 5 and may end there. The lists, the maps and `facingPages` refuse null, while `author` and
  // `trimSize` take it.
  std::vector<Field> f{{"title", true, false, required_text(b.title)},
                       {"author", false, false, opt_text(b.author)},
                       {"trimSize", false, true, opt_text(b.trimSize)},
                       {"facingPages", false, true, boolean(b.facingPages)},
                       {"chapters", true, false, list(b.chapters, read_chapter_data)},
                       {"parts", true, false, list(b.parts, read_part_data)},
                       {"frontMatter", false, true, list(b.frontMatter, read_section_data)},
                       {"backMatter", false, true, list(b.backMatter, read_section_data)},
                       {"styles", false, true, map(b.styles, read_resolved_style)},
                       {"ornamentLibrary", false, true, map(b.ornamentLibrary, read_ornament_data)}};
  auto r = read_record(v, "BookData", "struct BookData with 10 elements", f);
  return record_or_error(std::move(b), std::move(r));
}

std::expected<BookData, std::string> read_book_argument(const Json& book) {
  auto r = read_book_data(book);
  // Only this outermost step names the argument and command: {"title": "X"} ends in "invalid args
  // `book` for command `generate_pdf`: missing field `chapters`".
  if (!r) return std::unexpected(fmt::format("invalid args `book` for command `generate_pdf`: {}", r.error()));
  return r;
}

}  // namespace proselane::pdf
