/*
 * Turns script values into strokes and back: casts, the value wrapper, equality, hashing, repr,
 * folding and the `stroke` constructor. A dictionary and the constructor's named arguments go
 * through the same part casts, so auto leaves a part unset on both routes. stroke_to_value wraps a
 * finished Stroke in an immutable StrokePayload, and value_as_stroke reads it back out. A dash has
 * three states that the code keeps apart: unset, set to none, and set to a pattern.
 * install_stroke_bindings registers the constructor, the hook that joins a paint and a length, and
 * the field access.
 */
#include "library/visualize/stroke.hpp"

#include <cmath>
#include <mutex>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/cast_families.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/dynamic_payload.hpp"
#include "library/foundations/foundations_funcs.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

namespace {

// Whichever alternative the Paint variant holds becomes a plain ScriptValue, so equality, hashing
// and repr can reuse the generic value functions.
ScriptValue paint_value(const Paint& p) {
  return std::visit([](const auto& x) { return ScriptValue(x); }, p);
}

// The index check comes first, so paints of different kinds are unequal without their contents
// being compared.
bool paints_equal(const Paint& a, const Paint& b) {
  if (a.index() != b.index()) return false;
  return stored_values_equal(paint_value(a), paint_value(b));
}

// Compares both components exactly and resolves nothing: a length given in em never equals one
// given in absolute units, unless both of their components match.
bool length_eq(const Length& a, const Length& b) { return a.abs.v == b.abs.v && a.em.v == b.em.v; }

// Builds an absolute length with no em part. One point is 127 internal units, so pt(3) stores 381.
Length pt(double n) { return Length{Scalar(n * 127.0), Scalar(0.0)}; }
// The length stays at its default and carries no meaning here: while line_width is true, readers
// must ignore it.
DashEntry dot() { return DashEntry{true, {}}; }
DashEntry len(double n) { return DashEntry{false, pt(n)}; }

struct NamedDash {
  std::string_view name;
  std::vector<DashEntry> array;
};
// Built on first use and kept for the rest of the run, so find_named_dash may hand out pointers
// into it. The table order is also the order in which describe_dash_input lists the names. "solid"
// is a set pattern with no entries, which is a different state from a dash of none. Entries
// alternate dash and gap: "dash-dotted" is a 3pt dash, a 2pt gap, a dot and a 2pt gap.
const std::vector<NamedDash>& named_dashes() {
  static const std::vector<NamedDash> table = {
      {"solid", {}},
      {"dotted", {dot(), len(2)}},
      {"densely-dotted", {dot(), len(1)}},
      {"loosely-dotted", {dot(), len(4)}},
      {"dashed", {len(3), len(3)}},
      {"densely-dashed", {len(3), len(2)}},
      {"loosely-dashed", {len(3), len(6)}},
      {"dash-dotted", {len(3), len(2), dot(), len(2)}},
      {"densely-dash-dotted", {len(3), len(1), dot(), len(1)}},
      {"loosely-dash-dotted", {len(3), len(4), dot(), len(4)}},
  };
  return table;
}

// Null means either that the value is no string or that the string names no pattern; callers can't
// tell the two apart. A hit points into the static table and stays valid.
const NamedDash* find_named_dash(const ScriptValue& v) {
  const Str* s = v.get_if<Str>();
  if (!s) return nullptr;
  for (const auto& d : named_dashes())
    if (d.name == s->view()) return &d;
  return nullptr;
}

// "Some(inner)" for a set part, "None" for an unset one.
template <class T, class F>
std::string debug_part(const std::optional<T>& part, F&& inner) {
  return part ? "Some(" + inner(*part) + ")" : std::string("None");
}

std::string debug_length(const Length& l) { return debug_format_script_value(ScriptValue(l)); }

std::string debug_dash(const DashPattern& d) {
  std::string out = "DashPattern { array: [";
  for (std::size_t i = 0; i < d.array.size(); ++i) {
    if (i) out += ", ";
    out += d.array[i].line_width ? std::string("LineWidth") : "Length(" + debug_length(d.array[i].length) + ")";
  }
  return out + "], phase: " + debug_length(d.phase) + " }";
}

// The struct form: every part in order, set or not.
std::string debug_stroke(const Stroke& s) {
  // Both tables are indexed by the enum's number, so their order must follow LineCap and LineJoin.
  // A new enumerator needs an entry here as well.
  static constexpr std::string_view kCaps[] = {"Butt", "Round", "Square"};
  static constexpr std::string_view kJoins[] = {"Miter", "Round", "Bevel"};
  std::string out = "Stroke { paint: " + debug_part(s.paint, debug_paint);
  out += ", thickness: " + debug_part(s.thickness, debug_length);
  out += ", cap: " + debug_part(s.cap, [](LineCap c) { return std::string(kCaps[int(c)]); });
  out += ", join: " + debug_part(s.join, [](LineJoin j) { return std::string(kJoins[int(j)]); });
  // Two nested optionals give three texts: "None" for unset, "Some(None)" for a dash set to none,
  // and "Some(Some(DashPattern ...))" for a pattern.
  out += ", dash: " + debug_part(s.dash, [](const std::optional<DashPattern>& d) { return debug_part(d, debug_dash); });
  out += ", miter_limit: " + debug_part(s.miter_limit, debug_float);
  return out + " }";
}

// Holds a Stroke inside a dynamic script value. It offers no way to change the stroke, so the
// pointer returned by value_as_stroke sees a constant object for as long as the payload lives.
class StrokePayload final : public DynamicPayload {
 public:
  explicit StrokePayload(Stroke s) : s_(std::move(s)) {}
  std::string debug_text() const override { return debug_stroke(s_); }
  std::string repr() const override { return repr_stroke(s_); }
  u128 type_identity() const override { return kStrokeTypeIdentity; }
  bool equals(const DynamicPayload& other) const override {
    // The cast is unchecked, so the caller must already know that the other payload is a stroke,
    // for instance by comparing type_identity.
    return stroke_eq(s_, static_cast<const StrokePayload&>(other).s_);
  }
  const TypeRecord& type() const override { return library_type_record(LibraryType::Stroke); }
  // Each part is preceded by a tag that tells whether it is set, so an unset part can't be
  // mistaken for the data of its neighbour. With only a thickness set, the parts write 0 for
  // paint, 1 and two numbers for thickness, then 0 for each of the remaining four. Any new part of
  // Stroke must be added here and in stroke_eq together.
  void hash(HasherOps& h) const override {
    h.write_u64(std::uint64_t(kStrokeTypeIdentity >> 64));
    h.write_kind(s_.paint.has_value());
    if (s_.paint) hash_script_value_dyn(paint_value(*s_.paint), h);
    h.write_kind(s_.thickness.has_value());
    if (s_.thickness) {
      h.write_u64(std::bit_cast<std::uint64_t>(s_.thickness->abs.v));
      h.write_u64(std::bit_cast<std::uint64_t>(s_.thickness->em.v));
    }
    // Shifting by one frees 0 for unset: Butt, whose number is 0, writes 1, and Square writes 3.
    h.write_kind(s_.cap ? 1 + int(*s_.cap) : 0);
    h.write_kind(s_.join ? 1 + int(*s_.join) : 0);
    // 0 is unset, 1 is none and 2 is a pattern; only 2 is followed by entries and a phase.
    h.write_kind(!s_.dash ? 0 : !*s_.dash ? 1 : 2);
    if (s_.dash && *s_.dash) {
      const DashPattern& d = **s_.dash;
      h.write_length_prefix(d.array.size());
      for (const auto& e : d.array) {
        // A "dot" entry writes its tag alone. Its length is skipped just as dash_pattern_eq skips
        // it, so a leftover length can't separate the hashes of equal patterns.
        h.write_kind(e.line_width);
        if (!e.line_width) {
          h.write_u64(std::bit_cast<std::uint64_t>(e.length.abs.v));
          h.write_u64(std::bit_cast<std::uint64_t>(e.length.em.v));
        }
      }
      h.write_u64(std::bit_cast<std::uint64_t>(d.phase.abs.v));
      h.write_u64(std::bit_cast<std::uint64_t>(d.phase.em.v));
    }
    h.write_kind(s_.miter_limit.has_value());
    if (s_.miter_limit) h.write_u64(std::bit_cast<std::uint64_t>(*s_.miter_limit));
  }
  const Stroke& get() const { return s_; }

 private:
  Stroke s_;
};

// The parts as the dictionary and the constructor read them: auto leaves a part unset.
// A smart cast's auto as an unset part.
template <auto Smart>
auto unset_if_auto(ScriptValue v) -> CastResult<decltype(Smart(std::move(v))->value)> {
  // The smart cast yields an optional that is empty for auto, and handing that optional on is the
  // whole conversion. For a dash the payload is itself optional, so none arrives as a set outer
  // optional around an empty inner one.
  auto r = Smart(std::move(v));
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(r->value);
}
constexpr auto part_paint = &unset_if_auto<&cast_smart_paint>;
constexpr auto part_thickness = &unset_if_auto<&cast_smart_length>;
CastResult<std::optional<LineCap>> part_cap(ScriptValue v) {
  auto r = cast_smart_line_cap(std::move(v));
  if (!r) return std::unexpected(std::move(r.error()));
  if (r->is_auto()) return std::optional<LineCap>();
  // The smart cast yields a number rather than the enum. The conversion relies on that number
  // following the order of LineCap; part_join does the same for LineJoin.
  return std::optional<LineCap>(LineCap(*r->value));
}
CastResult<std::optional<LineJoin>> part_join(ScriptValue v) {
  auto r = cast_smart_line_join(std::move(v));
  if (!r) return std::unexpected(std::move(r.error()));
  if (r->is_auto()) return std::optional<LineJoin>();
  return std::optional<LineJoin>(LineJoin(*r->value));
}
constexpr auto part_dash = &unset_if_auto<&cast_smart_dash>;
CastResult<std::optional<double>> part_miter(ScriptValue v) {
  auto r = cast_smart_float(std::move(v));
  if (!r) return std::unexpected(std::move(r.error()));
  if (r->is_auto()) return std::optional<double>();
  double m = *r->value;
  // NaN is stored as 0.0. NaN is unequal to itself, so a stroke holding one would not even equal
  // its own copy in stroke_eq.
  return std::optional<double>(std::isnan(m) ? 0.0 : m);
}

// The allowed keys for the leftover check in stroke_from_dict. They must match the keys read there
// and the names that stroke_field answers to.
const std::vector<std::string_view>& stroke_keys() {
  static const std::vector<std::string_view> keys = {"paint", "thickness", "cap", "join", "dash", "miter-limit"};
  return keys;
}

// One part out of a stroke dictionary: absent and auto leave it unset.
template <class T>
bool dict_part(Dictionary& d, std::string_view key, CastResult<std::optional<T>> (*cast)(ScriptValue),
               std::optional<T>& slot, HintedMessage& error) {
  // The key is taken out of the dictionary, not just read, so that whatever remains at the end is
  // a key nobody asked for.
  auto v = dict_remove(d, key);
  if (!v) return true;
  auto r = cast(std::move(*v));
  if (!r) {
    error = std::move(r.error());
    return false;
  }
  // Assigns the whole optional, so an explicit auto gives the same unset slot as a missing key.
  // False is returned only after the error has been filled in.
  slot = std::move(*r);
  return true;
}

// Takes its own dictionary because reading the parts empties it. The first part that fails to cast
// ends the chain, and its error is the one reported.
CastResult<Stroke> stroke_from_dict(Dictionary d) {
  Stroke s;
  HintedMessage error;
  if (!dict_part(d, "paint", part_paint, s.paint, error) ||
      !dict_part(d, "thickness", part_thickness, s.thickness, error) ||
      !dict_part(d, "cap", &part_cap, s.cap, error) || !dict_part(d, "join", &part_join, s.join, error) ||
      !dict_part(d, "dash", part_dash, s.dash, error) ||
      !dict_part(d, "miter-limit", &part_miter, s.miter_limit, error))
    return std::unexpected(std::move(error));
  // Has to run after all six parts have been removed; any earlier, and valid keys would be
  // rejected as leftovers.
  auto rest = dict_reject_leftover_keys(d, &stroke_keys());
  if (!rest) return std::unexpected(std::move(rest.error()));
  return s;
}

// Accepts a length or exactly the string "dot". Names such as "dashed" belong to whole patterns
// and are refused as entries.
CastResult<DashEntry> dash_item(const ScriptValue& v) {
  if (const Length* l = v.get_if<Length>()) return DashEntry{false, *l};
  if (const Str* s = v.get_if<Str>(); s && s->view() == "dot") return dot();
  return std::unexpected(cast_mismatch_error(
      accepted_union({AcceptedInput::of_value(ScriptValue("dot"), ""), accepted_kind(ValueKind::Length)}), v));
}

// Stops at the first bad item. An empty array is accepted and gives a pattern without entries, the
// same entries as "solid".
CastResult<std::vector<DashEntry>> dash_array(const Array& a) {
  std::vector<DashEntry> out;
  for (const auto& item : a) {
    auto e = dash_item(item);
    if (!e) return std::unexpected(std::move(e.error()));
    out.push_back(*e);
  }
  return out;
}

std::string repr_length_value(const Length& l) { return repr_length(l); }

// --- The constructor ------------------------------------------------------------------

template <auto Cast, class T>
bool take_part(Arguments& args, std::string_view name, std::optional<T>& slot, DiagnosticList& errors) {
  // The result nests three layers: the outer one holds errors, the next tells whether the argument
  // was given, and the innermost is empty for auto.
  auto r = take_named<Cast>(args, name);
  if (!r) {
    errors = std::move(r.error());
    return false;
  }
  // A missing argument and auto both leave the slot alone. For a dash, the value moved out is
  // itself an optional, so `dash: none` sets the slot to an empty inner optional instead of
  // leaving it unset.
  if (*r && **r) slot = std::move(***r);
  return true;
}

// Works in one of two modes. With a positional argument, that value is cast as a whole stroke, and
// the named parts are not read. With named arguments only, each part is read by itself; with no
// arguments at all the result is a stroke with every part unset.
Result<ScriptValue> stroke_construct(EngineContext&, const CallContext&, Arguments& args) {
  for (const auto& a : args.items) {
    // Skips named arguments while looking for a positional one. The first hit returns from the
    // function, so the loop never converts more than one value.
    if (a.name) continue;
    auto s = require_positional<&cast_stroke>(args, "value");
    if (!s) return std::unexpected(std::move(s.error()));
    return stroke_to_value(std::move(*s));
  }
  Stroke s;
  DiagnosticList errors;
  // Parts are read in a fixed order and the chain stops at the first failure, so the errors
  // returned come from a single part.
  if (!take_part<part_paint>(args, "paint", s.paint, errors) ||
      !take_part<part_thickness>(args, "thickness", s.thickness, errors) ||
      !take_part<&part_cap>(args, "cap", s.cap, errors) || !take_part<&part_join>(args, "join", s.join, errors) ||
      !take_part<part_dash>(args, "dash", s.dash, errors) ||
      !take_part<&part_miter>(args, "miter-limit", s.miter_limit, errors))
    return std::unexpected(std::move(errors));
  return stroke_to_value(std::move(s));
}

ScriptValue d_auto() { return ScriptValue(AutoValue{}); }

// Describes the named arguments for the signature and documentation. Names and accepted kinds are
// written out separately from the take_part calls in stroke_construct, so a change to one side
// needs the same change on the other.
ParameterList stroke_params() {
  auto named = [](std::string_view name, AcceptedInput input, std::string_view docs) {
    ParameterRecord p;
    p.input = std::move(input);
    p.name = name;
    p.docs = docs;
    p.named = true;
    // Every part defaults to auto, which matches the constructor: leaving an argument out and
    // passing auto both give an unset part.
    p.default_value = &d_auto;
    return p;
  };
  return {
      named("paint",
            accepted_union({accepted_kind(ValueKind::Color), accepted_kind(ValueKind::Gradient),
                            accepted_kind(ValueKind::Tiling), accepted_kind(ValueKind::Auto)}),
            "The color or gradient to use for the stroke. If set to `auto`, the value is inherited, defaulting to "
            "`black`."),
      named("thickness", accepted_union({accepted_kind(ValueKind::Length), accepted_kind(ValueKind::Auto)}),
            "The stroke's thickness. If set to `auto`, the value is inherited, defaulting to `{1pt}`."),
      named("cap", accepted_union({names_input(line_cap_names()), accepted_kind(ValueKind::Auto)}),
            "How the ends of the stroke are rendered. If set to `auto`, the value is inherited, defaulting to "
            "`{\"butt\"}`."),
      named("join", accepted_union({names_input(line_join_names()), accepted_kind(ValueKind::Auto)}),
            "How sharp turns are rendered. If set to `auto`, the value is inherited, defaulting to `{\"miter\"}`."),
      named("dash",
            accepted_union({describe_dash_input(), accepted_kind(ValueKind::None), accepted_kind(ValueKind::Auto)}),
            "The dash pattern to use. This can be:\n\n"
            "- One of the predefined patterns:\n"
            "  - `{\"solid\"}` or `{none}`\n"
            "  - `{\"dotted\"}`\n"
            "  - `{\"densely-dotted\"}`\n"
            "  - `{\"loosely-dotted\"}`\n"
            "  - `{\"dashed\"}`\n"
            "  - `{\"densely-dashed\"}`\n"
            "  - `{\"loosely-dashed\"}`\n"
            "  - `{\"dash-dotted\"}`\n"
            "  - `{\"densely-dash-dotted\"}`\n"
            "  - `{\"loosely-dash-dotted\"}`\n"
            "- An [array] with alternating lengths for dashes and gaps. You can\n"
            "  also use the string `{\"dot\"}` for a length equal to the line\n"
            "  thickness.\n"
            "- A [dictionary] with the keys `array` (same as the array above),\n"
            "  and `phase` (of type [length]), which defines where in the pattern\n"
            "  to start drawing.\n\n"
            "If set to `{auto}`, the value is inherited, defaulting to `{none}`.\n\n"
            "```example\n"
            "#set line(length: 100%, stroke: 2pt)\n"
            "#stack(\n"
            "  spacing: 1em,\n"
            "  line(stroke: (dash: \"dashed\")),\n"
            "  line(stroke: (dash: (10pt, 5pt, \"dot\", 5pt))),\n"
            "  line(stroke: (dash: (array: (10pt, 5pt, \"dot\", 5pt), phase: 10pt))),\n"
            ")\n"
            "```"),
      named("miter-limit", accepted_union({accepted_kind(ValueKind::Float), accepted_kind(ValueKind::Auto)}),
            "Number at which protruding sharp bends are rendered with a bevel\n"
            "instead of a miter. The higher the number, the sharper an angle can be\n"
            "before it is bevelled. Only applicable if `join` is `{\"miter\"}`.\n\n"
            "Specifically, the miter limit is the maximum ratio between the\n"
            "corner's protrusion length and the stroke's thickness.\n\n"
            "If set to `{auto}`, the value is inherited, defaulting to `{4.0}`."),
  };
}

// install_stroke_bindings hands out the address of this record, so it must keep static storage.
// The parameter list is given as a function and is built when asked for.
const NativeFunctionRecord kStrokeConstructor{.call = &stroke_construct,
                                              .name = "stroke",
                                              .title = "Construct",
                                              .docs = "Converts a value to a stroke or constructs a stroke with the given\n"
                                                      "parameters.\n\n"
                                                      "Note that in most cases you do not need to convert values to strokes\n"
                                                      "in order to use them, as they will be converted automatically.\n"
                                                      "However, this constructor can be useful to ensure a value has all the\n"
                                                      "fields of a stroke.\n\n"
                                                      "```example\n"
                                                      "#let my-func(x) = {\n"
                                                      "  x = stroke(x) // Convert to a stroke\n"
                                                      "  [Stroke has thickness #x.thickness.]\n"
                                                      "}\n"
                                                      "#my-func(3pt) \\\n"
                                                      "#my-func(red) \\\n"
                                                      "#my-func(stroke(cap: \"round\", thickness: 1pt))\n"
                                                      "```",
                                              .params = &stroke_params};

// Serves the hook for adding a length and a paint. The return type has no room for an error, so a
// value that is no paint leaves the paint unset and the stroke keeps its thickness.
ScriptValue stroke_of_paint_and_length(ScriptValue paint, Length thickness) {
  Stroke s;
  if (auto p = cast_paint(paint)) s.paint = std::move(*p);
  s.thickness = thickness;
  return stroke_to_value(std::move(s));
}

}  // namespace

// Compares strokes as written, without filling in defaults: an unset thickness differs from an
// explicit 1pt, and a dash of none differs from both an unset one and "solid". Each part is
// checked for presence first, which is what makes the dereferences that follow valid.
bool stroke_eq(const Stroke& a, const Stroke& b) {
  if (a.paint.has_value() != b.paint.has_value()) return false;
  if (a.paint && !paints_equal(*a.paint, *b.paint)) return false;
  if (a.thickness.has_value() != b.thickness.has_value() || (a.thickness && !length_eq(*a.thickness, *b.thickness)))
    return false;
  if (a.dash.has_value() != b.dash.has_value()) return false;
  if (a.dash && (a.dash->has_value() != b.dash->has_value() || (*a.dash && !dash_pattern_eq(**a.dash, **b.dash))))
    return false;
  return a.cap == b.cap && a.join == b.join && a.miter_limit == b.miter_limit;
}

// Comparing the sizes first keeps the index into b in range. For two "dot" entries the length is
// ignored. Names play no part, so "dashed" equals an array of two 3pt lengths with a zero phase.
bool dash_pattern_eq(const DashPattern& a, const DashPattern& b) {
  if (a.array.size() != b.array.size() || !length_eq(a.phase, b.phase)) return false;
  for (std::size_t i = 0; i < a.array.size(); ++i) {
    const DashEntry &x = a.array[i], &y = b.array[i];
    if (x.line_width != y.line_width || (!x.line_width && !length_eq(x.length, y.length))) return false;
  }
  return true;
}

// The payload is created const and shared by pointer. To alter a stroke held by a value, copy the
// Stroke, change the copy and wrap it again.
ScriptValue stroke_to_value(Stroke s) {
  return ScriptValue(DynamicValue{std::make_shared<const StrokePayload>(std::move(s))});
}

// The pointer is borrowed from the payload and must not outlive the value that keeps it. A length
// or a color gives null here even though cast_stroke would accept it.
const Stroke* value_as_stroke(const ScriptValue& v) {
  auto p = dynamic_payload_of<StrokePayload>(v, kStrokeTypeIdentity);
  return p ? &p->get() : nullptr;
}

std::string repr_stroke(const Stroke& s) {
  // The short form is possible only while cap, join, dash and miter limit are all unset, since the
  // sum of a length and a paint can't express them. With nothing set at all, the text is "1pt +
  // black".
  if (!s.cap && !s.join && !s.dash && !s.miter_limit) {
    if (s.thickness && s.paint)
      return repr_length_value(*s.thickness) + " + " + repr_script_value_text(paint_value(*s.paint));
    if (s.paint) return repr_script_value_text(paint_value(*s.paint));
    if (s.thickness) return repr_length_value(*s.thickness);
    return "1pt + black";
  }
  std::string out = "(";
  auto sep = [&] {
    // The opening bracket makes the size 1, so anything longer means that a part has already been
    // written and a comma is due.
    if (out.size() > 1) out += ", ";
  };
  if (s.paint) {
    sep();
    out += "paint: " + repr_script_value_text(paint_value(*s.paint));
  }
  if (s.thickness) {
    sep();
    out += "thickness: " + repr_length_value(*s.thickness);
  }
  if (s.cap) {
    sep();
    // The number of the enum indexes the name list, so that list must keep the order of LineCap;
    // the join below relies on LineJoin in the same way.
    out += "cap: " + repr_str(line_cap_names()[std::size_t(*s.cap)].name);
  }
  if (s.join) {
    sep();
    out += "join: " + repr_str(line_join_names()[std::size_t(*s.join)].name);
  }
  if (s.dash) {
    sep();
    // A stroke whose only set part is a dash of none prints as "(dash: none)", which keeps it
    // apart from an unset dash, which prints nothing.
    if (!*s.dash) {
      out += "dash: none";
    } else {
      out += "dash: (array: (";
      bool first = true;
      for (const auto& e : (*s.dash)->array) {
        if (!first) out += ", ";
        first = false;
        out += e.line_width ? std::string("\"dot\"") : repr_length_value(e.length);
      }
      out += "), phase: " + repr_length_value((*s.dash)->phase) + ")";
    }
  }
  if (s.miter_limit) {
    sep();
    out += "miter-limit: " + repr_value(ScriptValue(*s.miter_limit));
  }
  return out + ")";
}

// Tries the plain kinds first: a length sets only the thickness and a paint only the paint,
// leaving the other five parts open for fold_stroke.
CastResult<Stroke> cast_stroke(ScriptValue v) {
  if (const Length* l = v.get_if<Length>()) return Stroke{.thickness = *l};
  // The cast result is dereferenced without a check because the three kinds tested are exactly
  // those a paint can have. A new paint kind must be added to this test and to the accepted list
  // below.
  if (v.is<Color>() || v.is<Gradient>() || v.is<Tiling>()) return Stroke{.paint = *cast_paint(v)};
  if (const Stroke* s = value_as_stroke(v)) return *s;
  // Moves the dictionary out of the value; v is not used again on this path.
  if (v.is<Dictionary>()) return stroke_from_dict(std::move(v.as_mut<Dictionary>()));
  return std::unexpected(
      cast_mismatch_error(accepted_union({accepted_kind(ValueKind::Length), accepted_kind(ValueKind::Color),
                                          accepted_kind(ValueKind::Gradient), accepted_kind(ValueKind::Tiling),
                                          accepted_kind(ValueKind::Dictionary),
                                          AcceptedInput::of_type(library_type_record(LibraryType::Stroke))}),
                          v));
}

// Folding goes part by part and never looks inside one. An inner 2pt over an outer stroke of 1pt
// and red gives 2pt and red. A dash of none counts as set, so it hides the outer dash, and an
// inner pattern keeps its own phase, even a zero one.
Stroke fold_stroke(Stroke inner, const Stroke& outer) {
  if (!inner.paint) inner.paint = outer.paint;
  if (!inner.thickness) inner.thickness = outer.thickness;
  if (!inner.cap) inner.cap = outer.cap;
  if (!inner.join) inner.join = outer.join;
  if (!inner.dash) inner.dash = outer.dash;
  if (!inner.miter_limit) inner.miter_limit = outer.miter_limit;
  return inner;
}

CastResult<LineCap> cast_line_cap(const ScriptValue& v) {
  auto i = cast_name_index(v, line_cap_names());
  if (!i) return std::unexpected(std::move(i.error()));
  // The index found in the name list becomes the enum value directly, so both must share one
  // order.
  return LineCap(*i);
}

CastResult<LineJoin> cast_line_join(const ScriptValue& v) {
  auto i = cast_name_index(v, line_join_names());
  if (!i) return std::unexpected(std::move(i.error()));
  return LineJoin(*i);
}

// For arrays and dictionaries this looks at the kind only. Bad contents pass here and fail later
// in dash_pattern_from_value, whose error names the faulty item or key.
bool is_dash_pattern_name(const ScriptValue& v) {
  return v.is<Array>() || v.is<Dictionary>() || find_named_dash(v) != nullptr;
}

AcceptedInput describe_dash_input() {
  AcceptedInput out;
  out.kind = AcceptedInput::Kind::Union;
  // Starts from an empty union and joins the names one by one, so a pattern added to named_dashes
  // shows up in error messages and parameter lists without a change here.
  for (const auto& d : named_dashes()) out = join_accepted_inputs(std::move(out), AcceptedInput::of_value(ScriptValue(d.name), ""));
  return accepted_union({std::move(out), accepted_kind(ValueKind::Array), accepted_kind(ValueKind::Dictionary)});
}

// Accepts three spellings. A name copies its entries from the table, an array gives the entries
// directly, and both get a zero phase. Only a dictionary can set the phase: (array: (10pt, "dot"),
// phase: 5pt) yields a 10pt entry, a line-width entry and a phase of 5pt.
CastResult<DashPattern> dash_pattern_from_value(ScriptValue v) {
  if (const NamedDash* d = find_named_dash(v)) return DashPattern{d->array, {}};
  if (const Array* a = v.get_if<Array>()) {
    auto entries = dash_array(*a);
    if (!entries) return std::unexpected(std::move(entries.error()));
    return DashPattern{std::move(*entries), {}};
  }
  if (v.is<Dictionary>()) {
    Dictionary d = std::move(v.as_mut<Dictionary>());
    auto array = dict_remove(d, "array");
    // The array is required, and the error from the removal is passed on. A missing phase is no
    // error and leaves the default of zero.
    if (!array) return std::unexpected(std::move(array.error()));
    auto items = cast_array(std::move(*array));
    if (!items) return std::unexpected(std::move(items.error()));
    auto entries = dash_array(*items);
    if (!entries) return std::unexpected(std::move(entries.error()));
    DashPattern out{std::move(*entries), {}};
    if (auto phase = dict_remove(d, "phase")) {
      auto l = cast_length(std::move(*phase));
      if (!l) return std::unexpected(std::move(l.error()));
      out.phase = *l;
    }
    static const std::vector<std::string_view> valid = {"array", "phase"};
    // Both known keys are gone by now, so anything left, such as a misspelt "phase", is rejected
    // instead of being silently ignored.
    auto rest = dict_reject_leftover_keys(d, &valid);
    if (!rest) return std::unexpected(std::move(rest.error()));
    return out;
  }
  return std::unexpected(cast_mismatch_error(describe_dash_input(), v));
}

CastResult<std::optional<DashPattern>> cast_dash(ScriptValue v) {
  // Success with an empty optional means "no dash"; failure is carried separately by the
  // CastResult.
  if (v.is<NoneValue>()) return std::optional<DashPattern>();
  auto d = dash_pattern_from_value(std::move(v));
  if (!d) return std::unexpected(std::move(d.error()));
  return std::optional<DashPattern>(std::move(*d));
}

CastResult<AutoOrValue<std::optional<DashPattern>>> cast_smart_dash(ScriptValue v) {
  using R = AutoOrValue<std::optional<DashPattern>>;
  if (v.is<AutoValue>()) return R::automatic();
  // The test runs before the cast so that a wholly wrong kind gets the message below, which also
  // lists none and auto. The error from cast_dash would leave those two out.
  if (v.is<NoneValue>() || is_dash_pattern_name(v)) {
    auto d = cast_dash(std::move(v));
    if (!d) return std::unexpected(std::move(d.error()));
    return R::of(std::move(*d));
  }
  return std::unexpected(cast_mismatch_error(
      accepted_union({describe_dash_input(), accepted_kind(ValueKind::None), accepted_kind(ValueKind::Auto)}), v));
}

// Dictionary form that dash_pattern_from_value can read again. The phase is written even when
// zero, and a pattern's name is not kept: "dotted" comes back as an array of "dot" and a 2pt
// length.
Dictionary dash_pattern_to_dict(const DashPattern& d) {
  Array items;
  for (const auto& e : d.array) items.push_back(e.line_width ? ScriptValue("dot") : ScriptValue(e.length));
  Dictionary out;
  dict_insert(out, Str("array"), ScriptValue(std::move(items)));
  dict_insert(out, Str("phase"), ScriptValue(d.phase));
  return out;
}

std::optional<ScriptValue> stroke_field(const Stroke& s, std::string_view name) {
  // The value is built by a callback so that the optional is dereferenced only when it is set;
  // passing a finished value would read an empty optional.
  auto or_auto = [](bool set, auto make) { return set ? make() : ScriptValue(AutoValue{}); };
  if (name == "paint") return or_auto(s.paint.has_value(), [&] { return paint_value(*s.paint); });
  if (name == "thickness") return or_auto(s.thickness.has_value(), [&] { return ScriptValue(*s.thickness); });
  if (name == "cap")
    return or_auto(s.cap.has_value(), [&] { return ScriptValue(line_cap_names()[std::size_t(*s.cap)].name); });
  if (name == "join")
    return or_auto(s.join.has_value(), [&] { return ScriptValue(line_join_names()[std::size_t(*s.join)].name); });
  if (name == "dash")
    return or_auto(s.dash.has_value(), [&] {
      // A dash set to none yields a default ScriptValue, while an unset one has already become
      // auto.
      return *s.dash ? ScriptValue(dash_pattern_to_dict(**s.dash)) : ScriptValue();
    });
  if (name == "miter-limit") return or_auto(s.miter_limit.has_value(), [&] { return ScriptValue(*s.miter_limit); });
  return std::nullopt;
}

namespace {

// The six parts of a stroke as fields.
std::optional<std::expected<ScriptValue, Str>> stroke_dynamic_field(const DynamicValue& d, std::string_view field) {
  // This local value keeps the payload alive for as long as s points into it.
  ScriptValue v(d);
  const Stroke* s = value_as_stroke(v);
  // No result means that the value is not a stroke at all. A stroke without such a field gives an
  // error instead.
  if (!s) return std::nullopt;
  if (auto r = stroke_field(*s, field)) return std::move(*r);
  return std::unexpected(field_missing_error("stroke", field));
}

}  // namespace

void install_stroke_bindings() {
  static std::once_flag once;
  // Repeated calls have no effect, which keeps the field access from being registered twice.
  std::call_once(once, [] {
    set_library_type_parts(LibraryType::Stroke, nullptr, [] { return &kStrokeConstructor; });
    // A hook that is already set stays in place.
    if (!value_hooks().stroke_from) value_hooks().stroke_from = &stroke_of_paint_and_length;
    add_dynamic_field_access(&stroke_dynamic_field);
  });
}

}  // namespace setmark
