/*
 * Compares, hashes and prints strokes whose parts are all settled. Paints are turned into script
 * values first, so equality, hash and the short text follow the code for values. Equality and
 * hashing cover the same parts, so a part added to the struct has to be added to both.
 */
#include "library/layout/fixed_stroke.hpp"

#include <bit>

#include "library/foundations/debug_text.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

namespace {

void write_scalar(Hasher128& h, Scalar s) { h.write_u64(std::bit_cast<std::uint64_t>(s.v)); }

}  // namespace

ScriptValue paint_to_value(const Paint& p) {
  return std::visit([](const auto& x) { return ScriptValue(x); }, p);
}

bool paint_eq(const Paint& a, const Paint& b) {
  // The index is compared first, so two paints of different kinds are unequal whatever their
  // values say.
  return a.index() == b.index() && stored_values_equal(paint_to_value(a), paint_to_value(b));
}

void hash_paint(const Paint& p, Hasher128& h) {
  h.write_kind(std::int64_t(p.index()));
  hash_script_value(paint_to_value(p), h);
}

bool fixed_stroke_eq(const FixedStroke& a, const FixedStroke& b) {
  if (!paint_eq(a.paint, b.paint) || a.thickness.v != b.thickness.v || a.cap != b.cap ||
      a.join != b.join || a.miter_limit != b.miter_limit || a.dash.has_value() != b.dash.has_value())
    return false;
  // Both strokes agree on having a dash by now, so one missing dash means two, and b.dash can be
  // read below.
  if (!a.dash) return true;
  if (a.dash->phase.v != b.dash->phase.v || a.dash->array.size() != b.dash->array.size()) return false;
  for (std::size_t i = 0; i < a.dash->array.size(); ++i)
    if (a.dash->array[i].v != b.dash->array[i].v) return false;
  return true;
}

void hash_fixed_stroke(const FixedStroke& s, Hasher128& h) {
  hash_paint(s.paint, h);
  write_scalar(h, s.thickness);
  h.write_kind(std::int64_t(s.cap));
  h.write_kind(std::int64_t(s.join));
  // The presence mark and the length prefix keep the dash numbers from running into the fields
  // around them, so a stroke without a dash and one with an empty array feed different input.
  h.write_presence(s.dash.has_value());
  if (s.dash) {
    h.write_length_prefix(s.dash->array.size());
    for (AbsLength d : s.dash->array) write_scalar(h, d);
    write_scalar(h, s.dash->phase);
  }
  h.write_f64(s.miter_limit);
}

std::string fixed_stroke_debug(const FixedStroke& s) {
  std::string out = fmt_abs_pt(s.thickness) + " + " + repr_value(paint_to_value(s.paint));
  // Indexed by the enum's number, so the order of the names has to follow the enumerators, here
  // and in the struct form.
  static constexpr const char* kCaps[] = {"butt", "round", "square"};
  static constexpr const char* kJoins[] = {"miter", "round", "bevel"};
  if (s.cap != LineCap::Butt) out += std::string(" cap ") + kCaps[int(s.cap)];
  if (s.join != LineJoin::Miter) out += std::string(" join ") + kJoins[int(s.join)];
  if (s.dash) {
    out += " dash (";
    for (std::size_t i = 0; i < s.dash->array.size(); ++i)
      out += (i ? ", " : "") + fmt_abs_pt(s.dash->array[i]);
    out += ") phase " + fmt_abs_pt(s.dash->phase);
  }
  // 4.0 is the struct's default and has to change together with it, or default strokes would start
  // to print a limit.
  if (s.miter_limit != 4.0) out += " miter-limit " + repr_float(s.miter_limit, 2, false, "");
  return out;
}

std::string fixed_stroke_struct_debug(const FixedStroke& s) {
  static constexpr std::string_view kCaps[] = {"Butt", "Round", "Square"};
  static constexpr std::string_view kJoins[] = {"Miter", "Round", "Bevel"};
  // Goes through a Length with a zero em part so that the number is written as script lengths are.
  auto length = [](AbsLength l) { return debug_format_script_value(ScriptValue(Length{l, Scalar(0.0)})); };
  std::string out = "FixedStroke { paint: " + debug_paint(s.paint) + ", thickness: " + length(s.thickness);
  out += ", cap: " + std::string(kCaps[int(s.cap)]) + ", join: " + std::string(kJoins[int(s.join)]) + ", dash: ";
  if (s.dash) {
    out += "Some(DashPattern { array: [";
    for (std::size_t i = 0; i < s.dash->array.size(); ++i) out += (i ? ", " : "") + length(s.dash->array[i]);
    out += "], phase: " + length(s.dash->phase) + " })";
  } else {
    out += "None";
  }
  return out + ", miter_limit: " + debug_float(s.miter_limit) + " }";
}

}  // namespace setmark
