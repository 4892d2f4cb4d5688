/*
 * Builds decimals and floats from script values by switching on the value's kind. Text has its
 * minus signs turned into hyphens before it is parsed, while error messages quote it as it was
 * given. The decimal side can also add a warning for a float literal in the source; the float side
 * returns plain messages without a span.
 */
#include "library/foundations/construct.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"
#include "syntax/source.hpp"

namespace setmark {

namespace {

// Copies byte by byte and swaps each kMinusSign for a hyphen. Near the end substr yields a shorter
// piece, which cannot match, so nothing is read past the text.
std::string minus_to_hyphen(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kMinusSign.size()) == kMinusSign) {
      out += '-';
      // The loop's own ++i moves over the last byte of the sign.
      i += kMinusSign.size() - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Describes the accepted kinds as one union and keeps just the message text of the resulting
// error.
std::string cast_error(std::initializer_list<ValueKind> accepted, const ScriptValue& found) {
  AcceptedInput all;
  all.kind = AcceptedInput::Kind::Union;
  for (auto k : accepted) all.items.push_back(AcceptedInput::of_kind(k));
  return cast_mismatch_error(all, found).message.str();
}

}  // namespace

std::optional<double> parse_float_text(std::string_view t) {
  std::string_view body = t;
  // from_chars takes no leading plus, so it is removed here. The check for a minus keeps "+-1"
  // from passing as -1 once the plus is gone.
  if (!body.empty() && body[0] == '+') {
    body.remove_prefix(1);
    if (!body.empty() && body[0] == '-') return std::nullopt;
  }
  // from_chars would otherwise accept the "nan(...)" form.
  if (body.empty() || body.find('(') != std::string_view::npos) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  // The whole text has to be consumed: "1.5x" stops at the x and is refused.
  if (r.ptr != body.data() + body.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow reads as an infinity and underflow as zero, as ordinary float syntax does.
    bool neg = body[0] == '-';
    // from_chars leaves v untouched when the result is out of range, so strtod supplies it, and
    // that needs a terminated copy. "1e999" becomes infinity and "-1e-999" ends as -0.0.
    std::string copy(body);
    v = std::strtod(copy.c_str(), nullptr);
    if (neg && v == 0) v = -0.0;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  return v;
}

Result<Decimal> decimal_construct(const ScriptValue& value, Span span, const Source* source,
                                  DiagnosticList& warnings) {
  switch (value.kind()) {
    case ValueKind::Decimal: return value.as<Decimal>();
    case ValueKind::Int: return Decimal::from_int(value.as<std::int64_t>());
    case ValueKind::Bool: return Decimal::from_int(value.as<bool>() ? 1 : 0);
    case ValueKind::Str: {
      std::string_view text = value.as<Str>().view();
      if (auto d = Decimal::parse(minus_to_hyphen(text))) return *d;
      return std::unexpected(attach_root_hints(span, fmt::format("invalid decimal: {}", text)));
    }
    case ValueKind::Float: {
      double x = value.as<double>();
      // Without a source, or when the node at the span is no float literal (a variable, say),
      // nothing is warned about. The warning is pushed before the conversion, so it remains even
      // if that fails.
      if (source) {
        if (auto node = node_cursor_find(*source, span); node && node->kind() == SyntaxKind::Float) {
          auto literal = node->node().text();
          SourceDiagnostic w =
              SourceDiagnostic::warning(span, "creating a decimal using imprecise float literal");
          w.with_hint(fmt::format(
              "use a string in the decimal constructor to avoid loss of precision: `decimal({})`",
              repr_str(literal)));
          warnings.push_back(std::move(w));
        }
      }
      if (auto d = Decimal::from_double(x)) return *d;
      return std::unexpected(attach_root_hints(
          span, fmt::format("float is not a valid decimal: {}", repr_float(x, std::nullopt, true, ""))));
    }
    default:
      return std::unexpected(attach_root_hints(
          span, cast_error({ValueKind::Decimal, ValueKind::Int, ValueKind::Bool, ValueKind::Float,
                            ValueKind::Str},
                           value)));
  }
}

std::expected<double, HintedMessage> float_construct(const ScriptValue& value) {
  auto fail_msg = [](std::string m) { return std::unexpected(HintedMessage{CowString(m), {}}); };
  switch (value.kind()) {
    case ValueKind::Float: return value.as<double>();
    case ValueKind::Bool: return value.as<bool>() ? 1.0 : 0.0;
    // Beyond 2^53 an integer may be rounded: 9007199254740993 becomes 9007199254740992.
    case ValueKind::Int: return double(value.as<std::int64_t>());
    case ValueKind::Ratio: return value.as<Ratio>().v.v;
    case ValueKind::Decimal: {
      const Decimal& d = value.as<Decimal>();
      if (auto f = d.to_double()) return *f;
      return fail_msg(fmt::format("invalid float: {}", decimal_display(d)));
    }
    case ValueKind::Str:
    case ValueKind::Symbol: {
      std::string text;
      if (auto s = value.get_if<Str>()) {
        text = s->str();
      } else {
        Str c;
        c.push_char(symbol_char(value.as<Symbol>()));
        text = c.str();
      }
      if (auto f = parse_float_text(minus_to_hyphen(text))) return *f;
      return fail_msg(fmt::format("invalid float: {}", text));
    }
    default:
      return fail_msg(cast_error({ValueKind::Float, ValueKind::Bool, ValueKind::Int,
                                  ValueKind::Decimal, ValueKind::Ratio, ValueKind::Str},
                                 value));
  }
}

}  // namespace setmark
