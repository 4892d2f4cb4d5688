/*
 * Implements a dynamic value that stores raw text line by line with source spans but reads as a
 * string to scripts. Values are made by raw_lines_value, recognised by raw_lines_of through their
 * type identity, and flattened by raw_text_value.
 */
#include "library/foundations/raw_lines.hpp"

#include <fmt/format.h>

#include <memory>

#include "library/foundations/debug_text.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

std::string RawLines::joined() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += '\n';
    out += lines_[i].text.view();
  }
  return out;
}

std::string RawLines::debug_text() const {
  std::string out = "Lines([";
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += ", ";
    out += fmt::format("({}, Span({:#x}))", debug_str(lines_[i].text.view()), lines_[i].span.raw());
  }
  return out + "])";
}

std::string RawLines::repr() const { return repr_str(joined()); }

// The cast is unchecked, so the caller must have made sure that both payloads have the same type
// identity.
bool RawLines::equals(const DynamicPayload& other) const {
  return lines_ == static_cast<const RawLines&>(other).lines_;
}

// Reports the record of the string type, so scripts see this value as a string.
const TypeRecord& RawLines::type() const { return value_kind_type_record(ScriptValue(Str())); }

void RawLines::hash(HasherOps& h) const {
  // The low half of the identity is just 1; the high half is the distinctive one.
  h.write_u64(std::uint64_t(kRawLinesTypeIdentity >> 64));
  h.write_length_prefix(lines_.size());
  for (const RawLine& line : lines_) {
    h.write_str(line.text.view());
    h.write_u64(line.span.raw());
  }
}

ScriptValue raw_lines_value(std::vector<RawLine> lines) {
  return ScriptValue(DynamicValue{std::make_shared<const RawLines>(std::move(lines))});
}

// Comparing the identity first is what makes the static_cast below valid. The pointer borrows from
// the value and lasts only as long as its payload.
const RawLines* raw_lines_of(const ScriptValue& v) {
  const DynamicValue* d = v.get_if<DynamicValue>();
  if (!d || !d->payload || d->payload->type_identity() != kRawLinesTypeIdentity) return nullptr;
  return static_cast<const RawLines*>(d->payload.get());
}

ScriptValue raw_text_value(ScriptValue stored) {
  if (const RawLines* lines = raw_lines_of(stored)) return ScriptValue(Str(lines->joined()));
  return stored;
}

}  // namespace setmark
