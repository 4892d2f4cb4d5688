// Reading the named arguments of one command: by key, without coercion, and with
// one error text per fault that names the argument and the type it should have.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit.h"

namespace hostkit {

template <class T>
using ArgResult = std::expected<T, std::string>;

// How a JSON value shows in an error text: "boolean `true`", "string \"x\"", "map", …
std::string describe_json_value(const Json& v);

// A required reader fails on an absent key ("missing required key") and on a value of
// another type, null included. An optional reader takes an absent key or null as none.
// Objects and arrays are handed out by pointer into the arguments, which must outlive it.
class CommandArgs {
 public:
  // `command` names the command in error texts. A bytes payload has no named arguments:
  // every reader fails with the text that says so.
  CommandArgs(const Json& args, std::string command, bool bytes_payload = false);

  ArgResult<std::string> string(std::string_view key) const;
  ArgResult<std::optional<std::string>> optional_string(std::string_view key) const;
  ArgResult<bool> boolean(std::string_view key) const;
  ArgResult<std::optional<bool>> optional_boolean(std::string_view key) const;
  ArgResult<std::int64_t> integer(std::string_view key) const;
  ArgResult<std::optional<std::int64_t>> optional_integer(std::string_view key) const;
  ArgResult<const Json*> object(std::string_view key, std::string_view expected = "a map") const;
  ArgResult<const Json*> optional_object(std::string_view key) const;  // nullptr for none
  ArgResult<const Json*> array(std::string_view key) const;
  ArgResult<std::vector<std::string>> string_list(std::string_view key) const;
  // Any JSON value, null included; only an absent key fails.
  ArgResult<const Json*> value(std::string_view key) const;
  bool has(std::string_view key) const;

  // "invalid args `key` for command `command`: cause"
  std::string error(std::string_view key, std::string_view cause) const;
  std::string missing(std::string_view key) const;
  std::string wrong_type(std::string_view key, const Json& v, std::string_view expected) const;
  const std::string& command() const { return command_; }

 private:
  ArgResult<const Json*> present(std::string_view key) const;
  const Json* find(std::string_view key) const;
  const Json& args_;
  std::string command_;
  bool bytes_;
};

}  // namespace hostkit
