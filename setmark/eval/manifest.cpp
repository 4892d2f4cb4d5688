/*
 * Turns the text of a manifest into a ManifestInfo, or into one message for the first failure.
 * manifest_from_toml parses the text and passes the root dictionary to manifest_deserialize, which
 * walks it with read_table and one callback per kind of table. A callback converts a single key
 * and answers whether it knew it; read_table uses those answers to find required keys that are
 * missing. The root callback calls read_table again for the package and template sections, so an
 * error inside a section travels out through the root.
 */
#include "eval/manifest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "library/loading/data_read.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/time.hpp"

namespace setmark {

namespace {

using Fail = std::unexpected<std::string>;

// Names a value the way the "invalid type" messages show it. Scalars appear with their value,
// containers only by kind, and date-times fall under the default as maps.
std::string found(const ScriptValue& v) {
  switch (v.kind()) {
    case ValueKind::Str: return "string " + repr_str(v.as<Str>().view());
    case ValueKind::Int: return fmt::format("integer `{}`", v.as<std::int64_t>());
    case ValueKind::Float: return fmt::format("floating point `{}`", display_float(v.as<double>()));
    case ValueKind::Bool: return fmt::format("boolean `{}`", v.as<bool>() ? "true" : "false");
    case ValueKind::Array: return "sequence";
    default: return "map";
  }
}

std::string invalid(const ScriptValue& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found(v), expected);
}

// A date-time counts as a map because it stands for a table with its text as the one entry.
bool is_map(const ScriptValue& v) { return v.is<Dictionary>() || v.is<Datetime>(); }

// A date-time read as a table holds its text: "1979-05-27T07:32:00".
std::string datetime_text(const Datetime& d) {
  std::string date = fmt::format("{:04}-{:02}-{:02}", d.date.year, date_month(d.date), date_day(d.date));
  std::string time = fmt::format("{:02}:{:02}:{:02}", d.time.hour, d.time.minute, d.time.second);
  // A plain date or time returns only its own half; the two are joined with "T" for a full
  // date-time.
  switch (d.form) {
    case Datetime::Form::Date: return date;
    case Datetime::Form::Time: return time;
    case Datetime::Form::DateTime: break;
  }
  return date + "T" + time;
}

std::expected<Str, std::string> to_str(const ScriptValue& v) {
  if (!v.is<Str>()) return Fail(invalid(v, "a string"));
  return v.as<Str>();
}

// Only checks the elements and keeps none of them; the first one that is not a string gives the
// error.
std::expected<void, std::string> to_str_list(const ScriptValue& v) {
  if (!v.is<Array>()) return Fail(invalid(v, "a sequence"));
  for (const ScriptValue& item : v.as<Array>())
    if (auto s = to_str(item); !s) return Fail(s.error());
  return {};
}

// A section's keys: converts the named ones in file order, then checks the required ones.
template <class F>
std::expected<void, std::string> read_table(const ScriptValue& v, std::string_view strukt,
                                            std::initializer_list<std::string_view> required, F&& convert) {
  if (!is_map(v)) return Fail(invalid(v, strukt));
  std::vector<std::string_view> seen;
  // A date-time passes the map test but has no keys to convert, so its first required key is
  // reported: `package = 1979-05-27` ends in "missing field `name`".
  if (v.is<Dictionary>()) {
    for (const DictEntry& e : v.as<Dictionary>()) {
      auto r = convert(e.key.view(), e.value);
      // Returned at once, so a wrong value in any known key is reported ahead of a missing
      // required key.
      if (!r) return Fail(r.error());
      // An unknown key answers false and is passed over without an error. The views in seen point
      // into the keys of v, which outlives them.
      if (*r) seen.push_back(e.key.view());
    }
  }
  for (std::string_view key : required)
    if (std::find(seen.begin(), seen.end(), key) == seen.end()) return Fail(fmt::format("missing field `{}`", key));
  return {};
}

}  // namespace

std::expected<ManifestInfo, std::string> manifest_deserialize(const Dictionary& root) {
  ManifestInfo info;
  PackageManifest& m = info.package;
  // Fills info through the captured references, so nothing but success or failure has to come back
  // through read_table.
  auto package = [&](std::string_view key, const ScriptValue& v) -> std::expected<bool, std::string> {
    if (key == "name") {
      auto s = to_str(v);
      if (!s) return Fail(s.error());
      m.name = s->str();
      return true;
    }
    if (key == "version" || key == "compiler") {
      auto s = to_str(v);
      if (!s) return Fail(s.error());
      // Both keys hold strings that are parsed further; the parser's message is passed on
      // unchanged.
      if (key == "version") {
        auto ver = package_version_from_str(s->view());
        if (!ver) return Fail(ver.error());
        m.version = *ver;
      } else {
        auto b = version_bound_from_str(s->view());
        if (!b) return Fail(b.error());
        m.compiler = *b;
      }
      return true;
    }
    if (key == "entrypoint" || key == "license" || key == "description" || key == "homepage" || key == "repository") {
      auto s = to_str(v);
      if (!s) return Fail(s.error());
      if (key == "entrypoint") info.entrypoint = s->str();
      return true;
    }
    if (key == "authors" || key == "keywords" || key == "categories" || key == "disciplines" || key == "exclude") {
      if (auto r = to_str_list(v); !r) return Fail(r.error());
      return true;
    }
    return false;
  };
  // Checks types only and stores nothing. A thumbnail may be absent, since the required list given
  // below names just path and entrypoint.
  auto tmpl = [&](std::string_view key, const ScriptValue& v) -> std::expected<bool, std::string> {
    if (key == "path" || key == "entrypoint" || key == "thumbnail") {
      if (auto s = to_str(v); !s) return Fail(s.error());
      return true;
    }
    return false;
  };
  auto rootf = [&](std::string_view key, const ScriptValue& v) -> std::expected<bool, std::string> {
    if (key == "package") {
      if (auto r = read_table(v, "struct PackageInfo", {"name", "version", "entrypoint"}, package); !r) return Fail(r.error());
      return true;
    }
    if (key == "template") {
      if (auto r = read_table(v, "struct TemplateInfo", {"path", "entrypoint"}, tmpl); !r) return Fail(r.error());
      return true;
    }
    if (key == "tool") {
      // Seen as a table, a date-time has a string as its entry, and a string is not a tool's
      // table. `tool = 1979-05-27` is therefore reported as a string with that text where a map
      // was expected.
      if (v.is<Datetime>()) return Fail(invalid(ScriptValue(Str(datetime_text(v.as<Datetime>()))), "a map"));
      if (!is_map(v)) return Fail(invalid(v, "struct ToolInfo"));
      // The cast to a dictionary relies on the date-time case having returned above. Each tool's
      // entry must be a map, but its contents are not read.
      for (const DictEntry& e : v.as<Dictionary>())
        if (!is_map(e.value)) return Fail(invalid(e.value, "a map"));
      return true;
    }
    return false;
  };
  // The root goes through the same routine as its sections: unknown top-level keys are ignored,
  // and a document without a package section gives "missing field `package`".
  if (auto r = read_table(ScriptValue(root), "struct PackageManifest", {"package"}, rootf); !r) return Fail(r.error());
  return info;
}

std::expected<ManifestInfo, std::string> manifest_from_toml(std::string_view text) {
  // A date-time stays the one-entry table of its text, as the fields read it.
  auto doc = deserialize_toml_value(text, false);
  if (!doc) return Fail(doc.error());
  if (!doc->is<Dictionary>()) return Fail("expected a table");
  return manifest_deserialize(doc->as<Dictionary>());
}

}  // namespace setmark
