// The book record that the page sends with generate_pdf, and its resolved styles.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace proselane::pdf {

using Json = nlohmann::ordered_json;
using OptText = std::optional<std::string>;

struct ResolvedTypography {
  OptText fontFamily, fontSize, fontWeight, fontStyle, letterSpacing, lineHeight, textTransform;
};

struct ResolvedSpacing {
  OptText marginTop, marginBottom, paddingTop, paddingBottom, firstLineIndent, paragraphSpacing;
};

struct ResolvedAlignment {
  OptText textAlign, verticalAlign;
};

struct ResolvedOrnamentation {
  OptText ornament, ornamentAbove, ornamentBelow, ornamentLeft, ornamentRight;
  std::optional<double> ornamentSize, ornamentSizeAbove, ornamentSizeBelow, ornamentSizeLeft, ornamentSizeRight;
  OptText ornamentSpacingAbove, ornamentSpacingBelow, ornamentSpacingLeft, ornamentSpacingRight;
  OptText ornamentHorizontalAlignment, ornamentVerticalAlignment;
  std::optional<bool> ornamentAboveFlipH, ornamentAboveFlipV, ornamentBelowFlipH, ornamentBelowFlipV;
  std::optional<bool> ornamentLeftFlipH, ornamentLeftFlipV, ornamentRightFlipH, ornamentRightFlipV;
  std::optional<bool> ornamentFlipH, ornamentFlipV;
  OptText cornerOrnament;
  std::optional<double> cornerOrnamentSize;
};

struct ResolvedOpeningScene {
  std::optional<bool> dropCapEnabled;
  std::optional<std::uint32_t> dropCapLines;
  OptText dropCapFont, dropCapSpacing;
  std::optional<bool> raisedInitialEnabled;
  std::optional<double> raisedInitialScale;
  OptText raisedInitialSpacing, textTransformType, textTransformScope;
  std::optional<std::uint32_t> textTransformWordCount;
  std::optional<bool> indentSuppression;
  OptText openingLineTracking;
};

struct ResolvedChapterHeading {
  OptText stackedGap;
  std::optional<Json> stackedTitleScale;
};

struct ResolvedBlockquoteAttribution {
  OptText attributionFontSize, attributionFontStyle, attributionTextAlign, attributionMarginTop;
};

struct ResolvedRunningContent {
  OptText leftPage, rightPage;
  std::optional<bool> suppressFirstPage;
};

struct ResolvedPrintTypography {
  std::optional<Json> widows, orphans, hyphenation;
};

struct ResolvedTitlePageElements {
  OptText subtitleFontSize, subtitleMarginTop, bylineFontSize, bylineFontStyle, bylineMarginTop, authorFontSize,
      authorFontWeight, authorMarginTop;
};

struct ResolvedStyle {
  ResolvedTypography typography;
  ResolvedSpacing spacing;
  ResolvedAlignment alignment;
  ResolvedOrnamentation ornamentation;
  ResolvedOpeningScene openingScene;
  ResolvedChapterHeading chapterHeading;
  ResolvedBlockquoteAttribution blockquoteAttribution;
  ResolvedRunningContent runningContent;
  ResolvedPrintTypography printTypography;
  ResolvedTitlePageElements titlePageElements;
};

struct ChapterData {
  std::string id, title;
  OptText headingLabel, headingTitle, headingLayout, headingSeparator, headingTitlePage, subtitle;
  std::string content;
  OptText partId;
  // The chapter's own ornaments (its `ornamentOverrides`), each field set taking the place of
  // the book's for its title and its scene breaks; none when it sets no field there.
  std::optional<ResolvedOrnamentation> titleOrnaments, sceneBreakOrnaments;
};

struct PartData {
  std::string id, title;
  OptText headingLabel, headingTitle, headingLayout, headingSeparator;
};

struct SectionData {
  std::string label, content, sectionType;
};

struct OrnamentData {
  std::string type, value, previewText;
  std::optional<double> defaultSize;
  OptText imageData, imageExt;
};

using StyleMap = std::unordered_map<std::string, ResolvedStyle>;
using OrnamentLibrary = std::unordered_map<std::string, OrnamentData>;

struct BookData {
  std::string title;
  OptText author, trimSize;
  bool facingPages = false;
  std::vector<ChapterData> chapters;
  std::vector<PartData> parts;
  std::vector<SectionData> frontMatter, backMatter;
  StyleMap styles;
  OrnamentLibrary ornamentLibrary;
  // The open project's folder, where pictures placed in the text are read; given beside the
  // record (the command's projectPath), not part of it.
  OptText projectPath;
};

// Strict readers: an object by key, an array by position; the first fault ends the reading
// with one message ("missing field `title`", "invalid type: null, expected a boolean", ...).
std::expected<BookData, std::string> read_book_data(const Json& value);
std::expected<ChapterData, std::string> read_chapter_data(const Json& value);
// The ornament fields of one entry of a chapter's `ornamentOverrides` (ids as text, sizes as
// numbers, flips as booleans); anything else in it is passed over. None when no field is set.
std::optional<ResolvedOrnamentation> read_chapter_ornaments(const Json& entry);
// The book's ornamentation with the fields that `own` sets laid over it.
ResolvedOrnamentation lay_over(ResolvedOrnamentation book, const ResolvedOrnamentation& own);
std::expected<PartData, std::string> read_part_data(const Json& value);
std::expected<SectionData, std::string> read_section_data(const Json& value);
std::expected<OrnamentData, std::string> read_ornament_data(const Json& value);
std::expected<ResolvedStyle, std::string> read_resolved_style(const Json& value);

// The `book` argument of generate_pdf with the command's argument-error form:
// "invalid args `book` for command `generate_pdf`: {reader message}".
std::expected<BookData, std::string> read_book_argument(const Json& book);

// How a JSON value is named in an invalid-type message ("null", "integer `7`", "string \"x\"").
std::string describe_json_value(const Json& value);

}  // namespace proselane::pdf
