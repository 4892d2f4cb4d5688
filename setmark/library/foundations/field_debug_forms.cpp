#include "library/foundations/field_debug_forms.hpp"

namespace setmark {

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
