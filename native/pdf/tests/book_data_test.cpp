/*
 * Pins which JSON the book reader accepts, what it puts in the fields, and the exact wording it
 * refuses with. JSON text goes through small helpers that parse it, run the reader and reduce the
 * result to one string, "ok" or the error, so that tables can hold faults and accepted input
 * alike. The other tests read a whole book or chapter and look at the fields. A record may come as
 * an object or as an array of its fields in order, and the two forms differ in what may be left
 * out. The last test covers a chapter's own ornaments, where a bad value is dropped instead of
 * failing the read.
 */
#include <gtest/gtest.h>

#include "pdf/book_data.h"

namespace proselane::pdf {
namespace {

Json J(const char* text) { return Json::parse(text); }

// Gives the reader's message without any prefix, or "ok" when the book reads. error() is asked for
// only on a failed result.
std::string book_error(const char* text) {
  auto r = read_book_data(J(text));
  return r ? std::string("ok") : r.error();
}

// A valid minimal style: the four required groups.
constexpr const char* kStyle = R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{}})";

// Puts the style into a book that is otherwise valid, as its only style, so a message that comes
// back can only be about the style. The argument is JSON text and is spliced in unquoted.
std::string style_error(const std::string& style) {
  std::string book = R"({"title":"T","chapters":[],"parts":[],"styles":{"paragraph":)" + style + "}}";
  auto r = read_book_data(Json::parse(book));
  return r ? std::string("ok") : r.error();
}

struct Case {
  const char* json;
  // The whole message, compared for equality, so a change of wording in the reader fails the row.
  const char* expected;
};

// When an object has several wrong values, the first in sorted key order is reported, not the
// first in the text: with title 1 and author 2, author comes before title and the message names
// `2`. A missing field is named in the record's own order, so {} reports title before chapters and
// parts. Key names are case-sensitive: "Title" does not count as title.
TEST(BookRecord, BookFaults) {
  // In the array rows the reported length is the position of the first element that cannot be left
  // out, which need not be the array's own length. ["T",null,null] has three elements but reports
  // 4: the boolean at index 3 may be absent, the chapters at index 4 may not. A chapter of two
  // elements reports 8 in the same way. Past the last field the real length is given, 11 for a
  // book of ten.
  const Case cases[] = {
      {R"({})", "missing field `title`"},
      {R"({"title":"T"})", "missing field `chapters`"},
      {R"({"title":"T","chapters":[]})", "missing field `parts`"},
      {R"({"Title":"T","chapters":[],"parts":[]})", "missing field `title`"},
      {R"({"title":"T","chapters":[],"parts":[],"facingPages":null})", "invalid type: null, expected a boolean"},
      {R"({"title":"T","chapters":[],"parts":[],"frontMatter":null})", "invalid type: null, expected a sequence"},
      {R"({"title":"T","chapters":[],"parts":[],"author":7})", "invalid type: integer `7`, expected a string"},
      {R"({"title":1,"author":2,"chapters":[],"parts":[]})", "invalid type: integer `2`, expected a string"},
      {R"("a \"b\"")", "invalid type: string \"a \\\"b\\\"\", expected struct BookData"},
      {R"(null)", "invalid type: null, expected struct BookData"},
      {R"({"title":"T","chapters":{},"parts":[]})", "invalid type: map, expected a sequence"},
      {R"({"title":"T","chapters":["x"],"parts":[]})", "invalid type: string \"x\", expected struct ChapterData"},
      {R"({"title":"T","chapters":[{"id":"c","title":"C"}],"parts":[]})", "missing field `content`"},
      {R"({"title":"T","chapters":[],"parts":[],"ornamentLibrary":{"o":{"type":"unicode","value":"x","previewText":"","defaultSize":"2"}}})",
       "invalid type: string \"2\", expected f64"},
      {R"({"title":"T","chapters":[],"parts":[],"styles":{"a":5}})", "invalid type: integer `5`, expected struct ResolvedStyle"},
      {R"({"title":"T","chapters":[],"parts":[],"author":1.5})", "invalid type: floating point `1.5`, expected a string"},
      {R"({"title":"T","chapters":[],"parts":[],"author":2.0})", "invalid type: floating point `2.0`, expected a string"},
      {R"({"title":"T","chapters":[],"parts":[],"author":-3})", "invalid type: integer `-3`, expected a string"},
      {R"({"title":"T","chapters":[],"parts":[],"author":[true]})", "invalid type: sequence, expected a string"},
      {R"({"title":"T","chapters":[],"parts":[],"facingPages":true,"trimSize":false})",
       "invalid type: boolean `false`, expected a string"},
      // Array forms.
      {R"(["T",null,null,false])", "invalid length 4, expected struct BookData with 10 elements"},
      {R"(["T",null,null])", "invalid length 4, expected struct BookData with 10 elements"},
      {R"(["T"])", "invalid length 1, expected struct BookData with 10 elements"},
      {R"([])", "invalid length 0, expected struct BookData with 10 elements"},
      {R"(["T",null,null,false,[]])", "invalid length 5, expected struct BookData with 10 elements"},
      {R"(["T",null,null,false,[],[],[],[],{},{},1])", "invalid length 11, expected fewer elements in array"},
      {R"({"title":"T","chapters":[["a","b"]],"parts":[]})", "invalid length 8, expected struct ChapterData with 10 elements"},
      {R"({"title":"T","chapters":[],"parts":[],"ornamentLibrary":{"o":["unicode","x","",null,null]}})",
       "invalid length 5, expected struct OrnamentData with 6 elements"},
      {R"({"title":"T","chapters":[],"parts":[],"frontMatter":[["a","b"]]})",
       "invalid length 2, expected struct SectionData with 3 elements"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the streamed JSON tells which row it
  // was.
  for (const auto& c : cases) EXPECT_EQ(book_error(c.json), c.expected) << c.json;
}

// Absent and null are not the same for every field: a null author reads as unset, while a null
// facingPages or frontMatter is a fault in the table above. A key the record does not have, here
// subtitle, is skipped whatever its value.
TEST(BookRecord, MinimalBookTakesTheDefaults) {
  auto a = read_book_data(J(R"({"title":"","chapters":[],"parts":[],"author":null,"subtitle":{"x":1}})"));
  // The streamed error() is evaluated only if the assertion fails, that is, when there is an error
  // to show. ASSERT also leaves the test before the result is dereferenced.
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->title, "");
  EXPECT_FALSE(a->author);
  EXPECT_FALSE(a->trimSize);
  EXPECT_FALSE(a->facingPages);
  EXPECT_TRUE(a->frontMatter.empty() && a->backMatter.empty() && a->styles.empty() && a->ornamentLibrary.empty());
  // The shortest array form that reads: six elements, up to and including parts. One fewer gives
  // "invalid length 5".
  auto b = read_book_data(J(R"(["T",null,null,false,[],[]])"));
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->title, "T");
}

// Mixes the forms in one book: the part is an array, the chapter and the ornament are objects. The
// 7 for ornamentOverrides must not fail the chapter, unlike a wrong type in its other fields.
TEST(BookRecord, NestedRecordsRead) {
  auto b = read_book_data(J(R"({"title":"T","parts":[["p","Part"]],
    "chapters":[{"id":"c","title":"One","content":"<p>x</p>","partId":"p","ornamentOverrides":7,"headingLayout":"stacked"}],
    "ornamentLibrary":{"d":{"type":"unicode","value":"◆","previewText":"◆","defaultSize":2,"imageData":null}}})"));
  ASSERT_TRUE(b) << b.error();
  ASSERT_EQ(b->chapters.size(), 1u);
  EXPECT_EQ(b->chapters[0].partId, "p");
  EXPECT_EQ(b->chapters[0].headingLayout, "stacked");
  ASSERT_EQ(b->parts.size(), 1u);
  // The part's array stops after two elements, so the label is left unset and is no fault.
  EXPECT_FALSE(b->parts[0].headingLabel);
  // The integer 2 in the JSON is taken where a floating number is wanted; the string "2" is
  // refused in the fault table.
  EXPECT_EQ(b->ornamentLibrary.at("d").defaultSize, 2.0);
}

// A wrong type is reported before a missing group: {"typography":3} lacks three groups, yet the
// message is about the 3. Sorted key order holds here too, so alignment 2 is named before spacing
// 1. An optional group may be absent but not null. As an object a group may be empty, while
// typography as an array needs all 7 elements, so [null] fails with length 1.
TEST(BookRecord, StyleFaults) {
  // The dropCapLines rows mark the edges of an unsigned 32-bit field: 4294967295 reads, 4294967296
  // and -1 are invalid values, and 3.0 is an invalid type although it is whole. The last row shows
  // fields that take any JSON, such as an array for widows.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `typography`"},
      {kStyle, "ok"},
      {R"({"typography":3})", "invalid type: integer `3`, expected struct ResolvedTypography"},
      {R"({"typography":{},"spacing":1,"alignment":2,"ornamentation":{}})",
       "invalid type: integer `2`, expected struct ResolvedAlignment"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"openingScene":null})",
       "invalid type: null, expected struct ResolvedOpeningScene"},
      {R"({"typography":{"fontSize":11},"spacing":{},"alignment":{},"ornamentation":{}})",
       "invalid type: integer `11`, expected a string"},
      {R"({"typography":[null],"spacing":{},"alignment":{},"ornamentation":{}})",
       "invalid length 1, expected struct ResolvedTypography with 7 elements"},
      {R"({"typography":[null,null,null,null,null,null,null,null],"spacing":{},"alignment":{},"ornamentation":{}})",
       "invalid length 8, expected fewer elements in array"},
      {R"([{},{},{},{}])", "ok"},
      {R"([{},{},{}])", "invalid length 3, expected struct ResolvedStyle with 10 elements"},
      {R"([{},{},{},{},{},{},{},{},{},{},{}])", "invalid length 11, expected fewer elements in array"},
      // Ornamentation and opening scene.
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{"ornamentSize":"2"}})",
       "invalid type: string \"2\", expected f64"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{"ornamentSize":"x","cornerOrnament":1}})",
       "invalid type: integer `1`, expected a string"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":[]})",
       "invalid length 0, expected struct ResolvedOrnamentation with 28 elements"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":[null,5]})",
       "invalid type: integer `5`, expected a string"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{"ornamentFlipH":1}})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"openingScene":{"dropCapLines":3.0}})",
       "invalid type: floating point `3.0`, expected u32"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"openingScene":{"dropCapLines":-1}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"openingScene":{"dropCapLines":4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"openingScene":{"dropCapLines":4294967295}})", "ok"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"openingScene":{"dropCapEnabled":"true"}})",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"openingScene":[null,null,null,null,null,null,null,null,null,null,null]})",
       "invalid length 11, expected struct ResolvedOpeningScene with 12 elements"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"openingScene":[null,null,null,null,null,null,null,null,null,null,null,null,null]})",
       "invalid length 13, expected fewer elements in array"},
      // Heading, attribution, running content, print typography.
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"chapterHeading":{"stackedGap":6}})",
       "invalid type: integer `6`, expected a string"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"chapterHeading":[null]})",
       "invalid length 1, expected struct ResolvedChapterHeading with 2 elements"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"printTypography":[null,null,null,null]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"blockquoteAttribution":["a","b","c"]})",
       "invalid length 3, expected struct ResolvedBlockquoteAttribution with 4 elements"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"runningContent":["a","b","yes"]})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"typography":{},"spacing":{},"alignment":{},"ornamentation":{},"printTypography":{"widows":[3]},"chapterHeading":{"stackedTitleScale":{"a":1},"layout":"stacked"}})",
       "ok"},
  };
  for (const auto& [style, expected] : cases) EXPECT_EQ(style_error(style), expected) << style;
}

// "OrnamentSize" with a capital is a different key, so its string does no harm beside the real
// ornamentSize, and the number under sectionBody does not stop the read either.
TEST(BookRecord, StyleGroupsKeepWhatWasSent) {
  auto b = read_book_data(Json::parse(
      R"({"title":"T","chapters":[],"parts":[],"styles":{"coda":{"typography":["Georgia",null,"700",null,null,null,null],
      "spacing":{},"alignment":{},"ornamentation":{"OrnamentSize":"x","ornamentSize":2},"sectionBody":5,
      "chapterHeading":{"stackedTitleScale":"0.75"},"printTypography":{"hyphenation":true}}}})"));
  ASSERT_TRUE(b) << b.error();
  const auto& s = b->styles.at("coda");
  // Typography came as an array, so the values are matched by position: the first is the family,
  // the third the weight. Comparing an optional with a plain value also fails when it is unset.
  EXPECT_EQ(s.typography.fontFamily, "Georgia");
  EXPECT_EQ(s.typography.fontWeight, "700");
  EXPECT_FALSE(s.typography.fontSize);
  EXPECT_EQ(s.ornamentation.ornamentSize, 2.0);
  // Kept as the JSON that was sent: the string "0.75" stays a string and is not turned into a
  // number.
  EXPECT_EQ(*s.chapterHeading.stackedTitleScale, Json("0.75"));
  EXPECT_EQ(*s.printTypography.hyphenation, Json(true));
  // The style has no openingScene, yet the group is there to be read, with its fields unset.
  EXPECT_FALSE(s.openingScene.dropCapEnabled);
}

// The argument reader puts the command's prefix before the same message that read_book_data gives.
// The message does not say which style is at fault: "x" appears nowhere in it.
TEST(BookRecord, ArgumentErrorForm) {
  EXPECT_EQ(read_book_argument(J("{}")).error(), "invalid args `book` for command `generate_pdf`: missing field `title`");
  EXPECT_EQ(style_error("{}"), "missing field `typography`");
  auto r = read_book_argument(J(R"({"title":"T","chapters":[],"parts":[],"styles":{"x":{}}})"));
  EXPECT_EQ(r.error(), "invalid args `book` for command `generate_pdf`: missing field `typography`");
}

}  // namespace
// A chapter's own ornaments are read from its ornamentOverrides: ids, sizes and flips of
// their forms; anything else there leaves the chapter as it reads without them.
TEST(BookData, ChapterOrnamentsOfItsOwn) {
  // Only the overrides vary; the three other fields are valid, so the chapter itself always has
  // what it needs.
  auto chapter = [](const std::string& overrides) {
    return read_chapter_data(Json::parse(R"({"id": "c", "title": "T", "content": "", "ornamentOverrides": )" + overrides + "}"));
  };
  auto c = chapter(R"({"chapter_title": {"ornamentAbove": "a", "ornamentSizeAbove": 1.5, "ornamentAboveFlipH": true,
    "ornamentBelow": 3, "ornamentSizeLeft": "2", "other": [1]}, "scene_break": {"ornament": "b", "ornamentSize": 2}})");
  ASSERT_TRUE(c) << c.error();
  ASSERT_TRUE(c->titleOrnaments);
  EXPECT_EQ(c->titleOrnaments->ornamentAbove, "a");
  EXPECT_EQ(c->titleOrnaments->ornamentSizeAbove, 1.5);
  EXPECT_EQ(c->titleOrnaments->ornamentAboveFlipH, true);
  // A number where an id belongs, and below it a string where a size belongs, leave just that
  // field unset. The good fields beside them are kept, whereas the same mistakes in a style's
  // ornamentation fail the whole book.
  EXPECT_FALSE(c->titleOrnaments->ornamentBelow);
  EXPECT_FALSE(c->titleOrnaments->ornamentSizeLeft);
  ASSERT_TRUE(c->sceneBreakOrnaments);
  EXPECT_EQ(c->sceneBreakOrnaments->ornament, "b");
  EXPECT_EQ(c->sceneBreakOrnaments->ornamentSize, 2.0);
  // With nothing usable the groups stay unset instead of being present but empty. This holds for
  // values that are not objects, for empty forms and for a form whose only field is null.
  for (const char* none : {"null", "7", R"("x")", "[]", "{}", R"({"chapter_title": {}, "scene_break": null})",
                           R"({"chapter_title": {"ornamentAbove": null}})"}) {
    // Adds the input to the failure messages of this pass, which would otherwise look alike for
    // all seven values.
    SCOPED_TRACE(none);
    auto n = chapter(none);
    ASSERT_TRUE(n) << n.error();
    EXPECT_FALSE(n->titleOrnaments);
    EXPECT_FALSE(n->sceneBreakOrnaments);
  }
  // Laid over the book's group, the chapter's fields win and the others stay.
  ResolvedOrnamentation book;
  book.ornamentAbove = "book-above";
  book.ornamentBelow = "book-below";
  book.ornamentSize = 1.2;
  // Merges field by field, where an unset chapter field lets the book's value through. The
  // chapter's ornamentBelow was the dropped 3, so "book-below" stays, and the general size 1.2
  // stands beside the chapter's own 1.5 for the ornament above.
  ResolvedOrnamentation laid = lay_over(book, *c->titleOrnaments);
  EXPECT_EQ(laid.ornamentAbove, "a");
  EXPECT_EQ(laid.ornamentBelow, "book-below");
  EXPECT_EQ(laid.ornamentSize, 1.2);
  EXPECT_EQ(laid.ornamentSizeAbove, 1.5);
}

}  // namespace proselane::pdf
