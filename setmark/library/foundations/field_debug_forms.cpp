#include "library/foundations/field_debug_forms.hpp"

namespace setmark {

void debug_index_list(const ScriptValue& v, std::string& out) {
  const Array* items = v.get_if<Array>();
  if (!items) {
    out += debug_format_script_value(v);
    return;
  }
  out += '[';
  bool first = true;
  for (const ScriptValue& item : *items) {
    if (!first) out += ", ";
    first = false;
    out += item.is<std::int64_t>() ? std::to_string(item.as<std::int64_t>()) : debug_format_script_value(item);
  }
  out += ']';
}

void hash_index_list(const ScriptValue& v, Hasher128& h) {
  const Array* items = v.get_if<Array>();
  if (!items) return hash_script_value(v, h);
  h.write_length_prefix(items->size());
  for (const ScriptValue& item : *items) {
    if (item.is<std::int64_t>())
      h.write_u64(std::uint64_t(item.as<std::int64_t>()));
    else
      hash_script_value(item, h);
  }
}

}  // namespace setmark
