/*
 * Turns delimited text into rows in two stages. read_csv_records splits the bytes into records and
 * accepts any input; decode_csv_text then checks encoding and field counts and builds the arrays
 * or dictionaries. The first record sets the field count for the rest, and the first bad record
 * ends the conversion without partial rows.
 */
#include "library/loading/csv_read.hpp"

#include <fmt/format.h>

#include "library/foundations/dict.hpp"
#include "utils/utf8.hpp"

namespace setmark {

std::vector<CsvRecord> read_csv_records(std::string_view data, char delimiter) {
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  std::vector<CsvRecord> records;
  CsvRecord record;
  std::string field;
  // Tells an empty line, which gives no record, from a line holding just two quotes, which gives a
  // record with one empty field.
  bool in_record = false;  // something of the current record has been read
  std::size_t i = 0, n = data.size();
  auto end_field = [&] {
    record.push_back(std::move(field));
    field.clear();
  };
  auto end_record = [&] {
    end_field();
    records.push_back(std::move(record));
    record.clear();
    in_record = false;
  };
  while (i < n) {
    char c = data[i];
    // A quote opens a quoted part just while the field is empty: a"b keeps its quote as text, and
    // "a"b reads as ab. Without a closing quote the part runs to the end of the data.
    if (c == '"' && field.empty()) {
      // A quoted part: up to the closing quote; a doubled quote is one quote.
      in_record = true;
      ++i;
      while (i < n) {
        if (data[i] == '"') {
          if (i + 1 < n && data[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += data[i++];
      }
      continue;
    }
    if (c == delimiter) {
      in_record = true;
      end_field();
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      if (c == '\r' && i < n && data[i] == '\n') ++i;
      if (in_record) end_record();
      continue;
    }
    in_record = true;
    field += c;
    ++i;
  }
  // The last record may lack a line break.
  if (in_record) end_record();
  return records;
}

std::expected<Array, Str> decode_csv_text(std::string_view data, char delimiter, bool dictionary_rows) {
  std::vector<CsvRecord> records = read_csv_records(data, delimiter);
  Array rows;
  if (records.empty()) return rows;
  std::size_t expected = records.front().size();
  auto check = [&](const CsvRecord& r, std::size_t line) -> std::expected<void, Str> {
    for (const std::string& f : r)
      if (!utf8::is_valid(f)) return std::unexpected(Str("file is not valid utf-8"));
    if (r.size() != expected)
      return std::unexpected(Str(fmt::format("failed to parse CSV (found {} instead of {} fields in line {})",
                                             r.size(), expected, line)));
    return {};
  };
  // offset is the number reported for the first data record: with a header, k = 1 gives 1 - 1 + 2
  // = 2. Records are counted here, so skipped empty lines do not add to it.
  std::size_t offset = 1, first = 0;
  const CsvRecord* header = nullptr;
  if (dictionary_rows) {
    if (auto ok = check(records.front(), 1); !ok) return std::unexpected(std::move(ok.error()));
    header = &records.front();
    first = 1;
    offset = 2;
  }
  for (std::size_t k = first; k < records.size(); ++k) {
    const CsvRecord& r = records[k];
    if (auto ok = check(r, k - first + offset); !ok) return std::unexpected(std::move(ok.error()));
    if (header) {
      Dictionary d;
      for (std::size_t j = 0; j < header->size() && j < r.size(); ++j) dict_insert(d, Str((*header)[j]), ScriptValue(Str(r[j])));
      rows.push_back(ScriptValue(std::move(d)));
    } else {
      Array row;
      for (const std::string& f : r) row.push_back(ScriptValue(Str(f)));
      rows.push_back(ScriptValue(std::move(row)));
    }
  }
  return rows;
}

}  // namespace setmark
