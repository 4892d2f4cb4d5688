/*
 * Hashes two kinds of stored field value, numberings and index lists, and writes the lists as
 * debug text; these are the routines field_debug_forms.hpp binds into its value forms.
 */
#include "library/foundations/field_debug_forms.hpp"

#include "library/foundations/numbering.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

void hash_none_or_numbering(const ScriptValue& v, Hasher128& h) {
  if (v.is<NoneValue>()) return h.write_kind(0);
  h.write_kind(1);
  if (const Str* text = v.get_if<Str>()) {
    // Hashing the parsed parts makes two texts that parse to the same pattern hash alike. Text
    // that does not parse falls through and is hashed as an ordinary value after the leading 1.
    if (auto pattern = parse_numbering_pattern(text->view())) {
      h.write_kind(0);
      h.write_length_prefix(pattern->pieces->size());
      for (const auto& [prefix, kind] : *pattern->pieces) {
        h.write_str(prefix);
        h.write_kind(std::int64_t(kind));
      }
      h.write_str(pattern->suffix);
      h.write_u8(pattern->trimmed ? 1 : 0);
      return;
    }
  }
  if (v.is<Function>()) h.write_kind(1);
  hash_script_value(v, h);
}

void debug_index_list(const ScriptValue& v, std::string& out) {
  debug_list_with(v, out, [](const ScriptValue& item, std::string& o) {
    o += item.is<std::int64_t>() ? std::to_string(item.as<std::int64_t>()) : debug_format_script_value(item);
  });
}

void hash_index_list(const ScriptValue& v, Hasher128& h) {
  hash_list_with(v, h, [](const ScriptValue& item, Hasher128& hh) {
    if (item.is<std::int64_t>())
      hh.write_u64(std::uint64_t(item.as<std::int64_t>()));
    else
      hash_script_value(item, hh);
  });
}

}  // namespace setmark
