/*
 * Compares and merges descriptions of accepted input, and words the error for a value that fits
 * none of them. Joining builds flat unions and uses the equality test to keep repeated items out.
 * For an error, the description is walked into an ExpectedParts record, whose texts form the
 * "expected" list and whose flag decides whether the found type is named. Hints are then chosen by
 * looking for type names in that same list.
 */
#include "library/foundations/accepted_input.hpp"

#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/str.hpp"
#include "syntax/chars.hpp"
#include "utils/utf8.hpp"

#include <fmt/format.h>

namespace setmark {

// Unions compare item by item in order, so the same items in another order are not equal. Types
// compare by the address of their record, and values must agree in their docs too.
bool accepted_input_eq(const AcceptedInput& a, const AcceptedInput& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case AcceptedInput::Kind::Any: return true;
    case AcceptedInput::Kind::Value: {
      SilentSink sink;
      return a.docs == b.docs && values_equal(a.value, b.value, sink);
    }
    case AcceptedInput::Kind::Type: return a.type == b.type;
    case AcceptedInput::Kind::Union:
      if (a.items.size() != b.items.size()) return false;
      for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!accepted_input_eq(a.items[i], b.items[i])) return false;
      return true;
  }
  return false;
}

namespace {
void append_unique(std::vector<AcceptedInput>& list, AcceptedInput item) {
  for (const auto& x : list)
    if (accepted_input_eq(x, item)) return;
  list.push_back(std::move(item));
}
}  // namespace

AcceptedInput join_accepted_inputs(AcceptedInput left, AcceptedInput right) {
  using K = AcceptedInput::Kind;
  AcceptedInput out;
  out.kind = K::Union;
  if (left.kind == K::Union) {
    out.items = std::move(left.items);
    if (right.kind == K::Union) {
      for (auto& item : right.items) append_unique(out.items, std::move(item));
    } else {
      append_unique(out.items, std::move(right));
    }
    return out;
  }
  if (right.kind == K::Union) {
    out.items = std::move(right.items);
    // The left input goes to the front to keep the reading order, unless the union already has it:
    // A joined to (B, C) gives A, B, C, but A joined to (B, A) stays B, A.
    for (const auto& x : out.items)
      if (accepted_input_eq(x, left)) return out;
    out.items.insert(out.items.begin(), std::move(left));
    return out;
  }
  out.items.push_back(std::move(left));
  out.items.push_back(std::move(right));
  return out;
}

// No parts give an empty union, which an error words as "nothing"; a single part comes back as it
// is, not wrapped in a union.
AcceptedInput accepted_union(std::initializer_list<AcceptedInput> parts) {
  if (parts.size() == 0) {
    AcceptedInput empty;
    empty.kind = AcceptedInput::Kind::Union;
    return empty;
  }
  auto it = parts.begin();
  AcceptedInput acc = *it++;
  if (it == parts.end()) return acc;
  for (; it != parts.end(); ++it) acc = join_accepted_inputs(std::move(acc), *it);
  return acc;
}

void collect_expected_parts(const AcceptedInput& accepted, ExpectedParts& out) {
  switch (accepted.kind) {
    case AcceptedInput::Kind::Union:
      for (const auto& item : accepted.items) collect_expected_parts(item, out);
      return;
    case AcceptedInput::Kind::Any: out.parts.emplace_back("anything"); return;
    case AcceptedInput::Kind::Value:
      out.parts.push_back(repr_value(accepted.value));
      // Kinds are compared through the addresses of their type records. A match means the type was
      // right and only the value was wrong.
      if (out.found && &value_kind_type_record(accepted.value) == &value_kind_type_record(*out.found))
        out.matching = true;
      return;
    case AcceptedInput::Kind::Type: out.parts.emplace_back(accepted.type->long_name); return;
  }
}

namespace {

// Tells whether the text can be written between angle brackets as a label; empty text cannot.
bool is_label_literal_text(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size();) {
    auto d = utf8::decode(s, i);
    // A replacement character decoded from one high byte marks broken UTF-8. A genuine U+FFFD
    // takes three bytes and goes on to the character test.
    if (d.len == 1 && d.ch == utf8::kReplacement && static_cast<unsigned char>(s[i]) >= 0x80) return false;
    if (!is_label_char(d.ch)) return false;
    i += d.len;
  }
  return true;
}

}  // namespace

HintedMessage cast_mismatch_error(const AcceptedInput& accepted, const ScriptValue& found) {
  ExpectedParts walk;
  walk.found = &found;
  collect_expected_parts(accepted, walk);
  std::string msg = "expected ";
  msg += walk.parts.empty() ? std::string("nothing") : join_str_list(walk.parts, "or");
  // With a string found where certain strings are listed, adding its type would explain nothing,
  // so the message ends after the list.
  if (walk.matching) return HintedMessage{CowString(msg), {}};
  msg += ", found ";
  msg += value_type_long_name(found);
  HintedMessage m{CowString(msg), {}};
  // Hints depend on the printed long names, so renaming a type there would silently turn its hint
  // off.
  auto listed = [&](std::string_view part) {
    for (const auto& p : walk.parts)
      if (p == part) return true;
    return false;
  };
  if (found.is<Decimal>() && listed("float")) {
    m.hints.push_back(CowString("if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`"));
  } else if (found.is<Str>() && listed("label")) {
    std::string_view text = found.as<Str>().view();
    std::string repr = repr_str(text);
    if (is_label_literal_text(text))
      m.hints.push_back(CowString(fmt::format("use `<{}>` or `label({})` to create a label", text, repr)));
    else
      m.hints.push_back(CowString(fmt::format("use `label({})` to create a label", repr)));
  } else if (found.is<std::int64_t>() && listed("length")) {
    // For the integer 12 the hint suggests 12pt.
    m.hints.push_back(CowString(fmt::format("a length needs a unit - did you mean {}pt?", found.as<std::int64_t>())));
  }
  return m;
}

}  // namespace setmark
