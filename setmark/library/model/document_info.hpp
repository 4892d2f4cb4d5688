// The document's metadata gathered from top-level `document` set rules, which the
// export writes into the file: plain texts of the title and description, authors,
// keywords and the date.
#pragma once
#include <optional>
#include <vector>

#include "library/foundations/styles.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

struct DocumentInfo {
  std::optional<Str> title;
  std::vector<Str> author;
  std::optional<Str> description;
  std::vector<Str> keywords;
  // Auto, none or a datetime.
  ScriptValue date = ScriptValue(AutoValue{});
};

// Merges the `document` properties of one style list into `info`: each field the list
// sets takes the list's last value (content as its plain text, none clears); fields the
// list does not set stay as they are.
void document_info_from_styles(DocumentInfo& info, const Styles& list);

}  // namespace setmark
