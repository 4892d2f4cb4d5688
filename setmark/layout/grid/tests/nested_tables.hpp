// Documents of tables nested in tables' cells, for tests and benchmarks: every table has a
// header and two columns, and at each level two of its cells hold a table of the next.
#pragma once
#include <string>

namespace setmark::grid_test {

inline std::string nested_words(int count, int& next) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? " " : "") + std::string("w") + std::to_string(next++);
  return out;
}

inline std::string nested_table(int depth, int& next) {
  std::string out = "table(columns: 2, table.header[" + nested_words(1, next) + "], [" + nested_words(3, next) + "], ";
  if (depth > 0) {
    out += "[#" + nested_table(depth - 1, next) + "], [" + nested_words(2, next) + "], [#" +
           nested_table(depth - 1, next) + "]";
  } else {
    out += "[" + nested_words(4, next) + "], [" + nested_words(2, next) + "], [" + nested_words(5, next) + "]";
  }
  return out + ")";
}

// `tables` tables `depth` levels deep on small pages, a paragraph before each; the words are
// "w0", "w1", … in source order.
inline std::string nested_document(int depth, int tables) {
  int next = 0;
  std::string out = "#set page(height: 300pt, width: 320pt)\n";
  for (int t = 0; t < tables; ++t) {
    out += nested_words(6, next) + "\n\n#";
    out += nested_table(depth, next) + "\n\n";
  }
  return out;
}

}  // namespace setmark::grid_test
