/*
 * Checks the CSV reader at two levels, each as a table of cases run through a parameterised test.
 * The first splits raw text into records of string fields; the second decodes text to rows and
 * compares compact JSON, or the error text, with the expected string. Either way a failing case
 * prints its input.
 */
#include "library/loading/csv_read.hpp"

#include <gtest/gtest.h>

#include <string>

#include "library/loading/data_write.hpp"

namespace setmark {
namespace {

struct RecordCase {
  const char* text;
  char delimiter;
  std::vector<CsvRecord> records;
};

class CsvRecordsTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(CsvRecordsTest, SplitsFieldsAndRecords) {
  EXPECT_EQ(read_csv_records(GetParam().text, GetParam().delimiter), GetParam().records) << GetParam().text;
}

// Blank lines yield no record, yet a line holding just "" yields one empty field. A quote inside
// an unquoted field is plain text. The byte order mark is a separate literal because \xBF directly
// followed by a would read as one longer hex escape.
const RecordCase kRecords[] = {
    {"a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
    {"a,b\r\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
    {"a,b\r1,2\r", ',', {{"a", "b"}, {"1", "2"}}},
    {"a;b,c\n", ';', {{"a", "b,c"}}},
    {"a,,\n", ',', {{"a", "", ""}}},
    {"\"x, y\",\"say \"\"hi\"\"\"\n", ',', {{"x, y", "say \"hi\""}}},
    {"\"two\nlines\",b\nc,d\n", ',', {{"two\nlines", "b"}, {"c", "d"}}},
    {"\xEF\xBB\xBF" "a,b\n", ',', {{"a", "b"}}},
    {"a\n\n\nb\n", ',', {{"a"}, {"b"}}},
    {"\"\"\n", ',', {{""}}},
    {"a\"b,c\n", ',', {{"a\"b", "c"}}},
    {"", ',', {}},
};

INSTANTIATE_TEST_SUITE_P(Reader, CsvRecordsTest, ::testing::ValuesIn(kRecords));

struct DecodeCase {
  const char* text;
  bool dictionaries;
  const char* expected;  // compact JSON of the rows, or "error: " and the message
};

class CsvDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CsvDecodeTest, GivesRowsOrTheMessage) {
  auto r = decode_csv_text(GetParam().text, ',', GetParam().dictionaries);
  std::string got = r ? serialize_script_value_json(ScriptValue(*r)) : "error: " + r.error().str();
  EXPECT_EQ(got, GetParam().expected) << GetParam().text;
}

// Rows must match the first record's width, with or without dictionaries. A repeated header key
// keeps the later field, so k,k over 1,2 gives k as 2.
const DecodeCase kDecode[] = {
    {"a,b\n1,2\n", false, R"([["a","b"],["1","2"]])"},
    {"a,b\n1,2\n", true, R"([{"a":"1","b":"2"}])"},
    {"a,b\n", true, "[]"},
    {"a,b\n1,2\n1,2,3\n", false, "error: failed to parse CSV (found 3 instead of 2 fields in line 3)"},
    {"a,b\n1,2\n1,2,3\n", true, "error: failed to parse CSV (found 3 instead of 2 fields in line 3)"},
    {"a,b\n1\n", true, "error: failed to parse CSV (found 1 instead of 2 fields in line 2)"},
    // A quoted line break keeps the record on one line for the count.
    {"a,b\n\"1\n2\",3\nx\n", false, "error: failed to parse CSV (found 1 instead of 2 fields in line 3)"},
    {"k,k\n1,2\n", true, R"([{"k":"2"}])"},
    {"a,b\n\xff,2\n", false, "error: file is not valid utf-8"},
    {"\xff,b\n1,2\n", true, "error: file is not valid utf-8"},
    {" 1 , x\n", false, R"([[" 1 "," x"]])"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CsvDecodeTest, ::testing::ValuesIn(kDecode));

}  // namespace
}  // namespace setmark
