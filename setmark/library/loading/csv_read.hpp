// Reading delimited text (CSV) into rows of strings.
#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/value.hpp"

namespace setmark {

// One record's fields, as bytes (unquoted, doubled quotes collapsed).
using CsvRecord = std::vector<std::string>;

// Splits `data` into records: fields separated by `delimiter`, records ended by a line
// feed, a carriage return or both; a field in double quotes may hold the delimiter,
// line breaks and doubled quotes. A byte-order mark at the start and empty lines are
// skipped. The reader itself never fails.
std::vector<CsvRecord> read_csv_records(std::string_view data, char delimiter);

// The rows of a CSV text: arrays of strings, or (with `dictionary_rows`) dictionaries
// keyed by the header record. Every record must have as many fields as the first one;
// the error texts are the messages of the `csv` function.
std::expected<Array, Str> decode_csv_text(std::string_view data, char delimiter, bool dictionary_rows);

}  // namespace setmark
