/*
 * Turns script values into typed lists, document content and text, and builds values from literals
 * and small groups of values. Content is made through hooks that must be installed before the
 * conversions that need them run. List casts stop at the first item that fails and pass on its
 * error, while the numeric helpers at the end replace NaN with zero.
 */
#include "library/foundations/cast.hpp"

#include <cmath>

#include "library/foundations/content_cast.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/repr_value.hpp"
#include "utils/fatal.hpp"
#include "utils/utf8.hpp"

namespace setmark {

CastHooks& cast_hooks() {
  static CastHooks hooks;
  return hooks;
}

CastResult<std::vector<std::int64_t>> cast_int_list(ScriptValue value) {
  // Only the integer kind is accepted: a float such as 2.0 is a mismatch, not a rounded value.
  return cast_list<std::int64_t>(std::move(value), [](ScriptValue v) -> CastResult<std::int64_t> {
    if (const auto* i = v.get_if<std::int64_t>()) return *i;
    return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Int), v));
  });
}

CastResult<std::vector<std::uint32_t>> cast_u32_list(ScriptValue value) {
  return cast_list<std::uint32_t>(std::move(value), [](ScriptValue v) -> CastResult<std::uint32_t> {
    const auto* i = v.get_if<std::int64_t>();
    if (!i) return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Int), v));
    // Both bounds are tested on the 64-bit value, before narrowing could wrap it: 4294967295
    // passes and 4294967296 is too large.
    if (*i < 0) return std::unexpected(HintedMessage{Str("number must be at least zero"), {}});
    if (*i > std::int64_t(UINT32_MAX)) return std::unexpected(HintedMessage{Str("number too large"), {}});
    return std::uint32_t(*i);
  });
}

CastResult<std::vector<Content>> cast_content_list(ScriptValue value) {
  return cast_list<Content>(std::move(value), [](ScriptValue v) { return cast_content(std::move(v)); });
}

namespace {

Content text_content(std::string text) {
  auto hook = value_hooks().content_from_text;
  invariant(hook != nullptr, "text content is not available");
  ScriptValue v = hook(Str(text));
  return v.as<Content>();
}

}  // namespace

Content display_value(ScriptValue value) {
  switch (value.kind()) {
    case ValueKind::None: return shared_empty_content();
    case ValueKind::Int: return text_content(format_int_in_base(value.as<std::int64_t>(), 10));
    case ValueKind::Float: return text_content(display_float(value.as<double>()));
    case ValueKind::Decimal: return text_content(decimal_display(value.as<Decimal>()));
    case ValueKind::Str: return text_content(value.as<Str>().str());
    case ValueKind::Version: {
      // Parts are joined by dots, so 1, 20, 3 shows as "1.20.3".
      std::string text;
      for (std::uint32_t part : value.as<Version>().parts) {
        if (!text.empty()) text += '.';
        text += std::to_string(part);
      }
      return text_content(std::move(text));
    }
    case ValueKind::Symbol: {
      char32_t c = symbol_char(value.as<Symbol>());
      // The symbol hook of the casts wins when set; otherwise the general value hook must be
      // there.
      if (auto hook = cast_hooks().content_from_symbol_char) return hook(c);
      auto hook = value_hooks().content_from_symbol;
      invariant(hook != nullptr, "symbol content is not available");
      return hook(c).as<Content>();
    }
    case ValueKind::Content: return std::move(value.as_mut<Content>());
    case ValueKind::Module: return module_into_content(std::move(value.as_mut<Module>()));
    default: {
      // Kinds without a case of their own, such as arrays, show as their source representation in
      // an inline raw element.
      auto hook = cast_hooks().content_from_raw;
      invariant(hook != nullptr, "raw content is not available");
      return hook(Str(repr_script_value_text(value)), Str("smkc"), false);
    }
  }
}

ScriptValue numeric_with_unit_to_value(double x, NumericUnit unit) {
  // Only NaN is replaced; an infinite number passes through.
  auto clean = [](double v) { return std::isnan(v) ? 0.0 : v; };
  switch (unit) {
    // Absolute lengths are stored at 127 units per point. The other factors agree with this: 1 in
    // is 72 pt, and 72 * 127 = 9144, which is also 2.54 cm at 3600 each. The second part of a
    // length counts ems and stays apart, since it depends on the font size.
    case NumericUnit::Pt: return Length{clean(x * 127.0), 0.0};
    case NumericUnit::Mm: return Length{clean(x * 360.0), 0.0};
    case NumericUnit::Cm: return Length{clean(x * 3600.0), 0.0};
    case NumericUnit::In: return Length{clean(x * 9144.0), 0.0};
    case NumericUnit::Rad: return Angle{clean(x)};
    // The factor is pi / 180, so 180deg becomes about 3.14159 radians.
    case NumericUnit::Deg: return Angle{clean(x * 0.017453292519943295)};
    case NumericUnit::Em: return Length{0.0, clean(x)};
    case NumericUnit::Fr: return Fraction{clean(x)};
    case NumericUnit::Percent: return Ratio{clean(x / 100.0)};
  }
  // Reached only when the enum holds a value outside its named units.
  fatal("numeric literal with an unknown unit");
}

void value_attach_span(ScriptValue& value, Span span) {
  // A span already present is kept, so the place attached first wins. Values of other kinds are
  // left as they are.
  if (value.is<Content>()) {
    auto& c = value.as_mut<Content>();
    if (c.span.is_detached()) c.span = span;
  } else if (value.is<Function>()) {
    auto& f = value.as_mut<Function>();
    if (f.span.is_detached()) f.span = span;
  }
}

ScriptValue value_spanned(ScriptValue value, Span span) {
  value_attach_span(value, span);
  return value;
}

Bytes bytes_from_string(std::string text) { return Bytes(std::move(text)); }
Bytes bytes_from_str(Str text) { return Bytes(text.str()); }

// The view borrows the storage of `b` and must not outlive it.
std::expected<std::string_view, Utf8Error> bytes_checked_text_view(const Bytes& b) {
  std::string_view s = b.view();
  for (std::size_t i = 0; i < s.size();) {
    auto d = utf8::decode(s, i);
    // A replacement character of length 1 marks a malformed byte, whereas a genuine U+FFFD in the
    // text takes three bytes and passes. For the bytes 61 62 FF the error offset is 2, the length
    // of the valid start.
    if (d.len == 1 && d.ch == utf8::kReplacement && static_cast<unsigned char>(s[i]) >= 0x80)
      return std::unexpected(Utf8Error{i});
    i += d.len;
  }
  return s;
}

std::expected<Str, Utf8Error> bytes_to_str(const Bytes& b) {
  auto v = bytes_checked_text_view(b);
  if (!v) return std::unexpected(v.error());
  return Str(*v);
}

ScriptValue value_array_from_pair(ScriptValue a, ScriptValue b) {
  Array arr;
  arr.reserve(2);
  arr.push_back(std::move(a));
  arr.push_back(std::move(b));
  return arr;
}
ScriptValue value_array_from_three(ScriptValue a, ScriptValue b, ScriptValue c) {
  Array arr;
  arr.reserve(3);
  arr.push_back(std::move(a));
  arr.push_back(std::move(b));
  arr.push_back(std::move(c));
  return arr;
}
ScriptValue value_array_from_four(ScriptValue a, ScriptValue b, ScriptValue c, ScriptValue d) {
  Array arr;
  arr.reserve(4);
  arr.push_back(std::move(a));
  arr.push_back(std::move(b));
  arr.push_back(std::move(c));
  arr.push_back(std::move(d));
  return arr;
}

namespace {
double nz(double v) { return std::isnan(v) ? 0.0 : v; }
}  // namespace

NanFreePoint scale_point_nan_zero(double factor, double x, double y) {
  // Cleaning the inputs is not enough, since infinity times zero gives a new NaN; the products are
  // therefore cleaned too.
  factor = nz(factor);
  return {nz(nz(x) * factor), nz(nz(y) * factor)};
}

NanFreePoint transform_point_nan_zero(double x, double y, const double (&t)[6]) {
  x = nz(x);
  y = nz(y);
  double sx = nz(t[0]), ky = nz(t[1]), kx = nz(t[2]), sy = nz(t[3]), tx = nz(t[4]), ty = nz(t[5]);
  // Each step is cleaned by itself, so a NaN in one sum does not wipe out the translation. If the
  // two products are infinity and minus infinity, their sum becomes 0 and the result is tx.
  double nx = nz(nz(nz(x * sx) + nz(y * kx)) + tx);
  double ny = nz(nz(nz(x * ky) + nz(y * sy)) + ty);
  return {nx, ny};
}

NanFreePoint point_max(NanFreePoint a, NanFreePoint b) {
  // Works on each axis separately, so the result may be neither input: (1, 5) and (3, 2) give (3,
  // 5).
  return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Only the result is cleaned: one NaN operand makes the whole length 0, even when the other is a
// number.
double hypot_nan_zero(double a, double b) { return nz(std::sqrt(a * a + b * b)); }

}  // namespace setmark
