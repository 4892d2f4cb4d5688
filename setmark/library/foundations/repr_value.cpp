/*
 * Writes any value as code while bounding how deep and how long the text gets. repr_at switches on
 * the kind, and the container helpers call it back with a greater depth; kinds it does not handle
 * go to repr_value. Content and other hooks may start again at depth zero, so a per-thread level
 * count backs up the depth argument. The public functions enter at depth 0, or at 1 for the fields
 * of an element.
 */
#include "library/foundations/repr_value.hpp"

#include <fmt/format.h>

#include "library/foundations/args.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/repr_def.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/pico.hpp"

namespace setmark {

namespace {

// Works on bytes, not decoded characters: any byte from 0x80 up is accepted, so non-ASCII letters
// pass. A hyphen or digit may follow but not lead: a-b is bare, while -a and 1a are quoted. The
// unsigned casts matter because isalpha and isalnum are undefined for negative values.
bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  unsigned char c0 = static_cast<unsigned char>(s[0]);
  if (!(std::isalpha(c0) || c0 == '_' || c0 >= 0x80)) return false;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!(std::isalnum(c) || c == '_' || c == '-' || c >= 0x80)) return false;
  }
  return true;
}

std::string repr_at(const ScriptValue& v, std::size_t depth);

std::string repr_array(const Array& a, std::size_t depth) {
  std::vector<std::string> parts;
  std::size_t n = std::min(a.size(), kReprMaxItems);
  // One extra slot is for the note on omitted items: 45 items give 40 parts and ".. (5 items
  // omitted)".
  parts.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) parts.push_back(repr_at(a[i], depth + 1));
  if (a.size() > kReprMaxItems) parts.push_back(fmt::format(".. ({} items omitted)", a.size() - kReprMaxItems));
  return format_paren_list(parts, a.size() == 1);
}

std::string repr_dict(const Dictionary& d, std::size_t depth) {
  if (d.empty()) return "(:)";
  std::vector<std::string> parts;
  std::size_t i = 0;
  for (const auto& e : d) {
    // Stops on reaching the 41st pair, before it is formatted, so omitted values cost no
    // recursion.
    if (i++ == kReprMaxItems) break;
    std::string key = is_identifier(e.key.view()) ? e.key.str() : repr_str(e.key.view());
    parts.push_back(key + ": " + repr_at(e.value, depth + 1));
  }
  if (d.size() > kReprMaxItems) parts.push_back(fmt::format(".. ({} pairs omitted)", d.size() - kReprMaxItems));
  return format_paren_list(parts, false);
}

// Unlike arrays and dictionaries, arguments are written without an item limit; names are written
// as they are, without quoting.
std::string repr_args(const Arguments& args, std::size_t depth) {
  std::vector<std::string> parts;
  for (const auto& a : args.items) {
    std::string v = repr_at(a.value, depth + 1);
    parts.push_back(a.name ? a.name->str() + ": " + v : v);
  }
  return "arguments" + format_paren_list(parts, false);
}

std::string repr_func(const Function& f) {
  if (auto name = function_name(f)) return std::string(*name);
  return "(..) => ..";
}

// Levels entered on this thread, counting reprs that content and other hooks start
// again from the top, so nested content is bounded too.
thread_local std::size_t t_repr_levels = 0;

std::string repr_at(const ScriptValue& v, std::size_t depth) {
  // Must be declared before the check, since it counts this call too. From a fresh start, depth 0
  // is level 1, so a value at depth 256 is level 257 and is cut to two dots.
  ReprLevel level;
  if (depth > kReprMaxDepth || level.too_deep()) return "..";
  switch (v.kind()) {
    case ValueKind::Bytes: return fmt::format("bytes({})", v.as<Bytes>().size());
    case ValueKind::Symbol: return repr_symbol(v.as<Symbol>());
    case ValueKind::Content: return content_repr(v.as<Content>());
    case ValueKind::Styles: return "..";
    case ValueKind::Array: return repr_array(v.as<Array>(), depth);
    case ValueKind::Dictionary: return repr_dict(v.as<Dictionary>(), depth);
    case ValueKind::Function: return repr_func(v.as<Function>());
    case ValueKind::Arguments: return repr_args(v.as<Arguments>(), depth);
    case ValueKind::Label: return "<" + std::string(pico_str_resolve(v.as<Label>().name).view()) + ">";
    case ValueKind::Type: {
      const TypeRecord* t = v.as<TypeRef>().record;
      // Types are told apart by the address of their record. These two get a type(...) form
      // because the bare words are the reprs of the values none and auto.
      if (t == &kind_type_record(ValueKind::None)) return "type(none)";
      if (t == &kind_type_record(ValueKind::Auto)) return "type(auto)";
      return std::string(t->name);
    }
    case ValueKind::Module: {
      const Module& m = v.as<Module>();
      if (m.name) return fmt::format("<module {}>", m.name->view());
      return "<module>";
    }
    // Arrays and dictionaries must keep their own cases above: repr_value would recurse into them
    // by itself, without the depth and item limits.
    default: return repr_value(v);
  }
}

}  // namespace

ReprLevel::ReprLevel() { ++t_repr_levels; }
// Lowering the count in the destructor covers every return path and exceptions, so the thread's
// count returns to its former value.
ReprLevel::~ReprLevel() { --t_repr_levels; }
bool ReprLevel::too_deep() const { return t_repr_levels > kReprMaxDepth; }

std::string repr_script_value_text(const ScriptValue& v) { return repr_at(v, 0); }
Str repr_script_value(const ScriptValue& v) { return Str(repr_at(v, 0)); }

// Keys are written bare without an identifier test, and no field is omitted. Values start at depth
// 1, as they sit inside the element's parentheses.
std::string repr_named_fields(std::string_view name, const Dictionary& fields) {
  std::vector<std::string> parts;
  for (const DictEntry& e : fields) parts.push_back(std::string(e.key.view()) + ": " + repr_at(e.value, 1));
  return std::string(name) + format_paren_list(parts, false);
}

}  // namespace setmark
