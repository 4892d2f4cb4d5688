/*
 * Writes values as debug text, compact or spread over indented lines. debug_format_script_value
 * picks the form by kind and recurses into containers and modules; Styles and the kinds without a
 * case go to the debug_foreign hook if one is set. debug_format_pretty makes the same compact text
 * with a per-thread flag on, under which append_debug_verbatim marks off unquoted text, and then
 * lets Alternate break and indent the result. The later functions serve single fields: they wrap a
 * value in variant names and mostly fall back to the plain form when its kind is not the expected
 * one.
 */
#include "library/foundations/debug_text.hpp"
#include "library/foundations/raw_lines.hpp"

#include <fmt/format.h>

#include <cmath>

#include "library/foundations/derived.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/numbering.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/utf8.hpp"

namespace setmark {

std::string debug_float(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return repr_float(x, std::nullopt, true, "");
}

namespace {

// Appends one character with the escapes of quoted debug texts; `quote` is escaped.
void escape_char(std::string& out, char32_t ch, char32_t quote, std::string_view raw) {
  switch (ch) {
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case 0: out += "\\0"; return;
    default: break;
  }
  // Only the surrounding quote is escaped: an apostrophe stays bare in a string but becomes \' in
  // a character, and a double quote the other way round.
  if (ch == quote) {
    out += '\\';
    out.append(raw);
  } else if (ch < 0x20 || ch == 0x7F) {
    out += fmt::format("\\u{{{:x}}}", std::uint32_t(ch));
  } else {
    out.append(raw);
  }
}

}  // namespace

std::string debug_str(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    auto d = utf8::decode(s, i);
    escape_char(out, d.ch, '"', s.substr(i, d.len));
    // Steps by the decoded length, so a multi-byte character is judged and copied whole.
    i += d.len;
  }
  return out + "\"";
}

std::string debug_char(char32_t c) {
  Str text;
  text.push_char(c);
  std::string out = "'";
  escape_char(out, c, '\'', text.view());
  return out + "'";
}

// Treats NaN and the infinities as debug_float does; only the digits of finite numbers come from
// another routine.
std::string debug_plain_float(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return plain_float_digits(x);
}

namespace {

// Each part in the float debug form (0.0pt, 2.0em, 1e-5pt).
std::string length_text(const Length& l) {
  std::string abs = debug_float(l.abs.v / kUnitsPerPt) + "pt";
  std::string em = debug_float(l.em.v) + "em";
  // A zero part is left out, and em is tested first, so a length of zero reads "0.0pt" rather than
  // "0.0em". With both parts set the text is like "5.0pt + 2.0em".
  if (l.em.v == 0.0) return abs;
  if (l.abs.v == 0.0) return em;
  return abs + " + " + em;
}

std::string ratio_text(const Ratio& r) { return debug_float(r.v.v * 100.0) + "%"; }

std::string date_text(const CalendarDate& d) {
  return fmt::format("{}-{:02}-{:02}", d.year, date_month(d), date_day(d));
}
std::string time_text(const TimeOfDay& t) {
  // The hour is not padded, and the number after the point is the plain nanosecond count:
  // 9:05:00.0.
  return fmt::format("{}:{:02}:{:02}.{}", t.hour, t.minute, t.second, t.nanosecond);
}

// The exact ", " between items matters: Alternate breaks lines at a comma followed by a space. No
// items give just the two brackets, which Alternate keeps together.
template <class Items, class F>
std::string list(char open, char close, const Items& items, F each) {
  std::string out(1, open);
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    out += each(item);
  }
  return out + close;
}

// Nesting deeper than this shows as "..". The count is per thread, so it also covers
// values reached through the content library's hooks.
constexpr int kDebugMaxDepth = 256;
thread_local int t_debug_depth = 0;

// Counting in constructor and destructor restores the depth on each of the many return paths of
// debug_format_script_value. Copying is forbidden because a copy would count down twice.
struct DepthGuard {
  DepthGuard() { ++t_debug_depth; }
  ~DepthGuard() { --t_debug_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// The function's name, ".." for one without: Func(heading), Func(..).
std::string function_text(const Function& f) {
  auto name = function_name(f);
  return "Func(" + std::string(name ? *name : "..") + ")";
}

// Module { name: Some("calc"), scope: Scope { .. }, content: .. }.
std::string module_text(const Module& m) {
  std::string name = m.name ? "Some(" + debug_str(m.name->view()) + ")" : "None";
  // A module without a record shows its name alone, as there is no scope or content to read.
  if (!m.record) return "Module { name: " + name + " }";
  return "Module { name: " + name + ", scope: " + debug_scope(m.record->scope) +
         ", content: " + debug_format_script_value(ScriptValue(m.record->content)) + " }";
}

}  // namespace

std::string debug_format_script_value(const ScriptValue& v) {
  DepthGuard guard;
  // The guard has already counted this value, so levels 1 to 256 are written and level 257 becomes
  // "..".
  if (t_debug_depth > kDebugMaxDepth) return "..";
  switch (v.kind()) {
    case ValueKind::None: return "None";
    case ValueKind::Auto: return "Auto";
    case ValueKind::Bool: return v.as<bool>() ? "true" : "false";
    case ValueKind::Int: return std::to_string(v.as<std::int64_t>());
    case ValueKind::Float: return debug_float(v.as<double>());
    case ValueKind::Length: return length_text(v.as<Length>());
    // The angle is held in radians, and the divisor is one degree in radians (pi / 180).
    case ValueKind::Angle: return debug_plain_float(v.as<Angle>().rad.v / 0.017453292519943295) + "deg";
    case ValueKind::Ratio: return ratio_text(v.as<Ratio>());
    case ValueKind::Relative: {
      const auto& r = v.as<Relative>();
      // As with lengths, a zero part is dropped; when both are zero the ratio wins and the text is
      // "0.0%".
      if (r.abs.is_zero()) return ratio_text(r.rel);
      if (r.rel.v.v == 0.0) return length_text(r.abs);
      return ratio_text(r.rel) + " + " + length_text(r.abs);
    }
    case ValueKind::Fraction: return debug_float(v.as<Fraction>().v.v) + "fr";
    case ValueKind::Symbol: {
      Str c;
      c.push_char(symbol_char(v.as<Symbol>()));
      return "Symbol(" + debug_str(c.view()) + ")";
    }
    case ValueKind::Version:
      return "Version(" +
             list('[', ']', v.as<Version>().parts, [](std::uint32_t p) { return std::to_string(p); }) +
             ")";
    case ValueKind::Str: return debug_str(v.as<Str>().view());
    case ValueKind::Bytes: return fmt::format("Bytes({})", v.as<Bytes>().size());
    case ValueKind::Label: return "Label(" + debug_str(pico_str_resolve(v.as<Label>().name).view()) + ")";
    case ValueKind::Datetime: {
      const auto& d = v.as<Datetime>();
      switch (d.form) {
        case Datetime::Form::Date: return "Date(" + date_text(d.date) + ")";
        case Datetime::Form::Time: return "Time(" + time_text(d.time) + ")";
        case Datetime::Form::DateTime:
          return "Datetime(" + date_text(d.date) + " " + time_text(d.time) + ")";
      }
      return "Datetime";
    }
    case ValueKind::Decimal: return "Decimal(" + v.as<Decimal>().to_string() + ")";
    case ValueKind::Duration:
      return fmt::format("Duration {{ seconds: {}, nanoseconds: {} }}", v.as<Duration>().seconds,
                         v.as<Duration>().nanoseconds);
    case ValueKind::Array:
      return list('[', ']', v.as<Array>(), [](const ScriptValue& x) { return debug_format_script_value(x); });
    case ValueKind::Dictionary:
      return list('{', '}', v.as<Dictionary>(), [](const DictEntry& e) {
        return debug_str(e.key.view()) + ": " + debug_format_script_value(e.value);
      });
    case ValueKind::Arguments:
      // Positional and named arguments share one list in call order, a named one with its quoted
      // name in front: [1, "fill": 2].
      return list('[', ']', v.as<Arguments>().items, [](const Argument& a) {
        std::string value = debug_format_script_value(a.value);
        return a.name ? debug_str(a.name->view()) + ": " + value : value;
      });
    case ValueKind::Color: case ValueKind::Gradient: return installed_kind_hooks(v.kind()).debug(v);
    case ValueKind::Type: return "Type(" + std::string(v.as<TypeRef>().record->long_name) + ")";
    case ValueKind::Function: return function_text(v.as<Function>());
    case ValueKind::Module: return module_text(v.as<Module>());
    case ValueKind::Dynamic: return v.as<DynamicValue>().payload->debug_text();
    case ValueKind::Styles:
      // Without the hook a fixed text stands in, so the type title at the end is not used for
      // styles. With the hook, the break leads to the shared call below.
      if (!value_hooks().debug_foreign) return "Styles []";
      break;
    default: break;
  }
  if (auto f = value_hooks().debug_foreign) return f(v);
  return std::string(kind_type_record(v.kind()).title);
}

// Runs in mutual recursion with debug_format_script_value through modules; the depth count there
// also bounds scopes that hold modules.
std::string debug_scope(const Scope& scope) {
  return "Scope " + list('{', '}', scope.slots(), [](const Scope::Slot& slot) {
           return debug_str(slot.name.view()) + ": " + debug_format_script_value(slot.entry.value);
         });
}

// ---------------------------------------------------------------- the alternate form

namespace {

// While the alternate form is made, a text written unquoted (a text element's) is marked
// off, so that laying the text out leaves it as it is.
thread_local bool t_mark_unquoted = false;
// These two bytes are only signals between append_debug_verbatim and Alternate, which drops them
// from the final text.
constexpr char kUnquotedOpen = '\x01';
constexpr char kUnquotedClose = '\x02';

// A single pass over the compact text: i is the read position, depth the number of open brackets,
// and each helper leaves i behind what it consumed. The input is only viewed, so it must outlive
// this object.
struct Alternate {
  std::string_view in;
  std::string out;
  std::size_t i = 0;
  int depth = 0;

  void line() {
    out += '\n';
    out.append(std::size_t(4 * depth), ' ');
  }
  // A text written as it stands; its line breaks are indented as the others.
  void unquoted() {
    // The first step skips the opening mark. Brackets, quotes and commas in between are copied
    // without being interpreted.
    for (++i; i < in.size() && in[i] != kUnquotedClose; ++i) {
      if (in[i] == '\n') line();
      else out += in[i];
    }
    ++i;
  }
  // A quoted text or character with its escapes, up to its closing quote.
  bool quoted(char quote) {
    // The search jumps over a backslash together with the character after it, so an escaped quote
    // does not end the text. When no closing quote is found, neither out nor i has changed and the
    // caller writes the quote as an ordinary character.
    std::size_t end = i + 1;
    while (end < in.size() && in[end] != quote) end += in[end] == '\\' ? 2 : 1;
    if (end >= in.size()) return false;
    // A single quote opens a character only: one character or one escape.
    if (quote == '\'' && in[i + 1] != '\\' && end - i - 1 > 4) return false;
    out.append(in.substr(i, end + 1 - i));
    i = end + 1;
    return true;
  }
  // A style entry of a styled element ("#" up to its line break) keeps its one line.
  void entry_line() {
    // Marks are dropped here, since the whole entry is copied literally anyway. The line break
    // itself is left for run to indent.
    while (i < in.size() && in[i] != '\n') {
      if (in[i] == kUnquotedOpen || in[i] == kUnquotedClose) {
        ++i;
        continue;
      }
      out += in[i++];
    }
  }
  void run() {
    while (i < in.size()) {
      char c = in[i];
      // Tested before quotes and brackets, so that those inside a style entry cause no breaks.
      if (c == '#') {
        entry_line();
        continue;
      }
      if (c == kUnquotedOpen) {
        unquoted();
        continue;
      }
      if ((c == '"' || c == '\'') && quoted(c)) continue;
      char close = c == '(' ? ')' : c == '[' ? ']' : c == '{' ? '}' : 0;
      if (close) {
        // An empty pair such as "[]" stays on one line and does not touch the depth.
        if (i + 1 < in.size() && in[i + 1] == close) {
          out += c;
          out += close;
          i += 2;
          continue;
        }
        out += c;
        ++depth;
        line();
        // The space after the brace in "Module { name" is skipped, because the line break takes
        // its place.
        i += c == '{' && i + 1 < in.size() && in[i + 1] == ' ' ? 2 : 1;
        continue;
      }
      if (c == ')' || c == ']' || c == '}') {
        // Drops the space before a closing " }", then ends the last item with a comma. The depth
        // goes down before the break so that the bracket lines up with the line that opened it:
        // "[1, 2]" becomes "[", "    1,", "    2,", "]" on four lines.
        if (!out.empty() && out.back() == ' ') out.pop_back();
        out += ',';
        --depth;
        line();
        out += c;
        ++i;
        continue;
      }
      if (c == ',' && i + 1 < in.size() && in[i + 1] == ' ') {
        out += ',';
        line();
        i += 2;
        continue;
      }
      if (c == '\n') {
        line();
        ++i;
        continue;
      }
      out += c;
      ++i;
    }
  }
};

}  // namespace

void append_debug_verbatim(std::string_view text, std::string& out) {
  // In the compact form the text goes out unchanged and unmarked.
  if (!t_mark_unquoted) return void(out.append(text));
  out += kUnquotedOpen;
  // Mark bytes occurring in the text itself are removed; otherwise one could end the unquoted
  // stretch too early.
  for (char c : text)
    if (c != kUnquotedOpen && c != kUnquotedClose) out += c;
  out += kUnquotedClose;
}

std::string debug_format_pretty(const ScriptValue& v) {
  // The earlier flag is remembered because this function can be entered again while an outer call
  // is still producing its compact text. The inner call then returns its text compact with the
  // marks in place, and the outermost one lays out everything once. Laying out at both levels
  // would indent the inner part twice.
  bool outer = t_mark_unquoted;
  t_mark_unquoted = true;
  std::string compact = debug_format_script_value(v);
  t_mark_unquoted = outer;
  if (outer) return compact;
  Alternate a{compact};
  a.run();
  return std::move(a.out);
}

// ---------------------------------------------------------------- field values

namespace {

std::string tuple(std::string_view name, const std::string& inner) {
  return std::string(name) + "(" + inner + ")";
}

const Str* str_of(const ScriptValue& v) { return v.get_if<Str>(); }

// "column" as Column, "rgb8" as Rgb8, "script-script" as ScriptScript.
std::string camel(std::string_view name) {
  std::string out;
  bool upper = true;
  for (char c : name) {
    if (c == '-' || c == '_') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    // Only the first character after a separator is raised, and the separators vanish: "x-height"
    // becomes "XHeight".
    upper = false;
  }
  return out;
}

std::string pair(const std::string& a, const std::string& b) { return "(" + a + ", " + b + ")"; }

}  // namespace

std::string debug_element_name(std::string_view element_name) { return camel(element_name) + "Elem"; }

void append_debug_field_name(std::string_view field_name, std::string& out) {
  for (char c : field_name) out += c == '-' ? '_' : c;
}

// A string that does not parse as a numbering pattern falls through to the plain quoted form.
std::string debug_numbering(const ScriptValue& v) {
  if (const Str* text = str_of(v))
    if (auto pattern = parse_numbering_pattern(text->view()))
      return tuple("Pattern", numbering_pattern_debug(*pattern));
  if (v.is<Function>()) return tuple("Func", debug_format_script_value(v));
  return debug_format_script_value(v);
}

std::string debug_footnote_body(const ScriptValue& v) {
  if (v.is<Label>()) return tuple("Reference", debug_format_script_value(v));
  if (v.is<Content>()) return tuple("Content", debug_format_script_value(v));
  return debug_format_script_value(v);
}

std::string debug_variant_name(const ScriptValue& v) {
  if (const Str* name = str_of(v)) return camel(name->view());
  return debug_format_script_value(v);
}

// Strings alone are wrapped, so "left" gives Custom(Left) while auto stays Auto.
std::string debug_auto_or_variant(const ScriptValue& v) {
  if (v.is<Str>()) return tuple("Custom", debug_variant_name(v));
  return debug_format_script_value(v);
}

std::string debug_image_format(const ScriptValue& v) {
  if (const Str* name = str_of(v)) {
    // "svg" is the one vector name; other strings are taken as raster exchange formats, so "png"
    // gives Custom(Raster(Exchange(Png))).
    if (name->view() == "svg") return tuple("Custom", tuple("Vector", "Svg"));
    return tuple("Custom", tuple("Raster", tuple("Exchange", camel(name->view()))));
  }
  if (const Dictionary* d = v.get_if<Dictionary>()) {
    auto part = [&](std::string_view key) -> std::string {
      const ScriptValue* p = d->get(key);
      if (!p) return "None";
      // The encoding is shown as a variant name without quotes, "rgb8" as Rgb8, while width and
      // height keep their plain form. An absent key shows as None.
      return key == "encoding" ? debug_variant_name(*p) : debug_format_script_value(*p);
    };
    std::string pixel = "PixelFormat { encoding: " + part("encoding") + ", width: " + part("width") +
                        ", height: " + part("height") + " }";
    return tuple("Custom", tuple("Raster", tuple("Pixel", pixel)));
  }
  return debug_format_script_value(v);
}

std::string debug_data_source(const ScriptValue& stored) {
  const ScriptValue& v = derived_source(stored);
  if (const Str* path = str_of(v)) return tuple("Path", debug_str(path->view()));
  return debug_format_script_value(v);
}

std::string debug_data_sources(const ScriptValue& v) {
  auto each = [](const ScriptValue& x) { return debug_data_source(x); };
  if (const Array* items = v.get_if<Array>()) return tuple("OneOrMultiple", list('[', ']', *items, each));
  // A single source gets list brackets as well, so one and several look alike:
  // OneOrMultiple([Path("a.csv")]).
  return tuple("OneOrMultiple", "[" + debug_data_source(v) + "]");
}

std::string debug_raw_content(const ScriptValue& v) {
  if (const Str* text = str_of(v)) return tuple("Text", debug_str(text->view()));
  if (const RawLines* lines = raw_lines_of(v)) return lines->debug_text();
  return debug_format_script_value(v);
}

std::string debug_math_accent(const ScriptValue& v) {
  if (const Symbol* sym = v.get_if<Symbol>()) return tuple("Accent", debug_char(symbol_char(*sym)));
  if (const Str* text = str_of(v); text && !text->view().empty()) {
    auto d = utf8::decode(text->view(), 0);
    // The string counts as a character only when its first one spans the whole text: "^" gives
    // Accent('^'), while "ab" and the empty string end up below as quoted strings.
    if (d.len == text->view().size()) return tuple("Accent", debug_char(d.ch));
  }
  return tuple("Accent", debug_format_script_value(v));
}

std::string debug_link_dest(const ScriptValue& v) {
  if (v.is<Label>()) return tuple("Label", debug_format_script_value(v));
  if (const Str* url = str_of(v)) return tuple("Dest", tuple("Url", debug_str(url->view())));
  // A dictionary is read as a position in the document, with x and y joined into one point: page 1
  // at the origin gives Dest(Position(Position { page: 1, point: (0.0pt, 0.0pt) })).
  if (const Dictionary* d = v.get_if<Dictionary>()) {
    auto part = [&](std::string_view key) {
      const ScriptValue* p = d->get(key);
      return p ? debug_format_script_value(*p) : std::string("None");
    };
    return tuple("Dest", tuple("Position", "Position { page: " + part("page") + ", point: " +
                                               pair(part("x"), part("y")) + " }"));
  }
  return tuple("Dest", debug_format_script_value(v));
}

std::string debug_counter_key(const ScriptValue& v) {
  if (const Str* key = str_of(v)) return tuple("Str", debug_str(key->view()));
  // Tested before the selector conversion, so the page element shows as Page whatever that
  // conversion would make of it.
  if (const Function* f = v.get_if<Function>(); f && f->element() && function_name(*f) == "page") return "Page";
  if (auto selector = selector_from_value(v)) return tuple("Selector", debug_selector(*selector));
  return debug_format_script_value(v);
}

std::string debug_figure_kind(const ScriptValue& v) {
  if (const Str* name = str_of(v)) return tuple("Name", debug_str(name->view()));
  // Only element functions are named this way, as in Elem(Element(table)); other functions keep
  // the plain Func form.
  if (const Function* f = v.get_if<Function>(); f && f->element())
    return tuple("Elem", tuple("Element", std::string(f->element()->name)));
  return debug_format_script_value(v);
}

std::string debug_auto_or_figure_kind(const ScriptValue& v) {
  if (v.is<AutoValue>()) return "Auto";
  return tuple("Custom", debug_figure_kind(v));
}

std::string debug_some_plain(const ScriptValue& v) { return tuple("Some", debug_format_script_value(v)); }

std::string debug_edge_value(const ScriptValue& v) {
  // Named edges become variants, "x-height" giving Metric(XHeight), and a length gives
  // Length(5.0pt).
  if (const Str* name = str_of(v)) return tuple("Metric", camel(name->view()));
  if (v.is<Length>()) return tuple("Length", debug_format_script_value(v));
  return debug_format_script_value(v);
}

std::string debug_state_update(const ScriptValue& v) {
  return tuple(v.is<Function>() ? "Func" : "Set", debug_format_script_value(v));
}

std::string debug_counter_update(const ScriptValue& v) {
  if (v.is<Function>()) return tuple("Func", debug_format_script_value(v));
  if (const Dictionary* d = v.get_if<Dictionary>())
    if (const ScriptValue* step = d->get("step")) return tuple("Step", debug_format_script_value(*step));
  // Whatever is neither a function nor a dictionary with "step" counts as a new state: 3 gives
  // Set(CounterState(3)).
  return tuple("Set", tuple("CounterState", debug_format_script_value(v)));
}

std::string debug_list_marker(const ScriptValue& v) {
  if (v.is<Function>()) return tuple("Func", debug_format_script_value(v));
  // An array already prints its own brackets; a single marker gets them added below, so both read
  // as a list.
  if (v.is<Array>()) return tuple("Content", debug_format_script_value(v));
  return tuple("Content", "[" + debug_format_script_value(v) + "]");
}

std::string debug_first_line_indent(const ScriptValue& v) {
  const Dictionary* d = v.get_if<Dictionary>();
  const ScriptValue* amount = d ? d->get("amount") : nullptr;
  const ScriptValue* all = d ? d->get("all") : nullptr;
  // Both keys are needed for the struct form; a bare length or a dictionary lacking one of them is
  // written plainly.
  if (!amount || !all) return debug_format_script_value(v);
  return "FirstLineIndent { amount: " + debug_format_script_value(*amount) + ", all: " +
         debug_format_script_value(*all) + " }";
}

}  // namespace setmark
