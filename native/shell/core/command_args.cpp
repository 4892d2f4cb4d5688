/*
 * Turns the named JSON arguments of a command into typed C++ values, or into an error text ready
 * for the page. The required readers go through present(), which settles a bytes payload and an
 * absent key, and the typed ones then check the JSON type before they convert. The optional
 * readers start from find() instead, so a bytes payload looks to them like an absent key. Because
 * the type test comes before get(), a wrong type ends in a returned error and not in an exception.
 * The arguments are held by reference and must outlive this object.
 */
#include "core/command_args.h"

#include <limits>

#include <fmt/format.h>

namespace hostkit {

std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.dump());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", v.dump());
    // With the replace handler, a string that is not valid UTF-8 is shown with replacement
    // characters; the default handler would throw while the error text is being built.
    case Json::value_t::string: return fmt::format("string {}", v.dump(-1, ' ', false, Json::error_handler_t::replace));
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

CommandArgs::CommandArgs(const Json& args, std::string command, bool bytes_payload)
    : args_(args), command_(std::move(command)), bytes_(bytes_payload) {}

std::string CommandArgs::error(std::string_view key, std::string_view cause) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, cause);
}

std::string CommandArgs::missing(std::string_view key) const {
  return error(key, fmt::format("command {} missing required key {}", command_, key));
}

std::string CommandArgs::wrong_type(std::string_view key, const Json& v, std::string_view expected) const {
  return error(key, fmt::format("invalid type: {}, expected {}", describe_json_value(v), expected));
}

// Arguments that are not an object hold no keys, so they give nullptr too. A key whose value is
// null still gives a pointer, which is why the optional readers test for null themselves.
const Json* CommandArgs::find(std::string_view key) const {
  if (bytes_ || !args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

bool CommandArgs::has(std::string_view key) const { return find(key) != nullptr; }

// The bytes case is tested before find(), which would otherwise turn it into a plain missing key.
ArgResult<const Json*> CommandArgs::present(std::string_view key) const {
  if (bytes_)
    return std::unexpected(error(
        key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command_, key)));
  const Json* v = find(key);
  if (!v) return std::unexpected(missing(key));
  return v;
}

ArgResult<std::string> CommandArgs::string(std::string_view key) const {
  auto v = present(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_string()) return std::unexpected(wrong_type(key, **v, "a string"));
  return (*v)->get<std::string>();
}

ArgResult<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return std::unexpected(wrong_type(key, *v, "a string"));
  return std::optional<std::string>{v->get<std::string>()};
}

ArgResult<bool> CommandArgs::boolean(std::string_view key) const {
  auto v = present(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_boolean()) return std::unexpected(wrong_type(key, **v, "a boolean"));
  return (*v)->get<bool>();
}

ArgResult<std::optional<bool>> CommandArgs::optional_boolean(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean()) return std::unexpected(wrong_type(key, *v, "a boolean"));
  return std::optional<bool>{v->get<bool>()};
}

namespace {
// An integer of the JSON text that fits 64 signed bits.
bool fits_int64(const Json& v) {
  // The JSON parser stores non-negative integers as unsigned, so the upper bound has to be tested
  // here: 9223372036854775807 passes and 9223372036854775808 fails. Negative ones are held as
  // signed 64-bit numbers already.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
  return v.is_number_integer();
}
}  // namespace

ArgResult<std::int64_t> CommandArgs::integer(std::string_view key) const {
  auto v = present(key);
  if (!v) return std::unexpected(v.error());
  // True for signed and unsigned integers but not for floats, so 2.0 is refused as a wrong type
  // and not rounded.
  if (!(*v)->is_number_integer()) return std::unexpected(wrong_type(key, **v, "an integer"));
  if (!fits_int64(**v)) return std::unexpected(error(key, fmt::format("invalid value: integer `{}`, expected i64", (*v)->dump())));
  return (*v)->get<std::int64_t>();
}

ArgResult<std::optional<std::int64_t>> CommandArgs::optional_integer(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<std::int64_t>{};
  // Looks the key up again, so that the type and range checks and their error texts are those of
  // integer().
  auto r = integer(key);
  if (!r) return std::unexpected(r.error());
  return std::optional<std::int64_t>{*r};
}

ArgResult<const Json*> CommandArgs::object(std::string_view key, std::string_view expected) const {
  auto v = present(key);
  if (!v) return v;
  if (!(*v)->is_object()) return std::unexpected(wrong_type(key, **v, expected));
  return v;
}

ArgResult<const Json*> CommandArgs::optional_object(std::string_view key) const {
  const Json* v = find(key);
  // This is a success that holds nullptr, so a caller tests the result first and then the pointer.
  if (!v || v->is_null()) return nullptr;
  if (!v->is_object()) return std::unexpected(wrong_type(key, *v, "a map"));
  return v;
}

ArgResult<const Json*> CommandArgs::array(std::string_view key) const {
  auto v = present(key);
  if (!v) return v;
  if (!(*v)->is_array()) return std::unexpected(wrong_type(key, **v, "a sequence"));
  return v;
}

ArgResult<std::vector<std::string>> CommandArgs::string_list(std::string_view key) const {
  auto v = present(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_array()) return std::unexpected(wrong_type(key, **v, "a sequence of strings"));
  std::vector<std::string> out;
  for (const auto& item : **v) {
    // One bad element fails the whole list. For ["a", 3] the text names the list's key and says
    // integer `3`, expected a string.
    if (!item.is_string()) return std::unexpected(wrong_type(key, item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

ArgResult<const Json*> CommandArgs::value(std::string_view key) const { return present(key); }

}  // namespace hostkit
