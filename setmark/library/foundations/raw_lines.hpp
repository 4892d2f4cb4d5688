// The text of a raw element written in markup: its lines, each with the span of that line
// in the source. A read of the text gives the lines joined with "\n"; equality and the
// hash take the spans too, so raw text written at two places differs.
#pragma once
#include <string>
#include <vector>

#include "library/foundations/value.hpp"

namespace setmark {

inline constexpr u128 kRawLinesTypeIdentity = (u128(0x7261772d6c696e65ull) << 64) | 0x0000000000000001ull;

struct RawLine {
  Str text;
  Span span;
  friend bool operator==(const RawLine& a, const RawLine& b) { return a.text == b.text && a.span == b.span; }
};

class RawLines final : public DynamicPayload {
 public:
  explicit RawLines(std::vector<RawLine> lines) : lines_(std::move(lines)) {}
  const std::vector<RawLine>& lines() const { return lines_; }
  // The lines joined with "\n" (one line as itself, none as the empty text).
  std::string joined() const;

  std::string debug_text() const override;
  std::string repr() const override;
  u128 type_identity() const override { return kRawLinesTypeIdentity; }
  bool equals(const DynamicPayload& other) const override;
  const TypeRecord& type() const override;
  void hash(HasherOps& h) const override;

 private:
  std::vector<RawLine> lines_;
};

ScriptValue raw_lines_value(std::vector<RawLine> lines);
// The lines a value holds, or null.
const RawLines* raw_lines_of(const ScriptValue& v);
// A raw element's stored text as it reads: a string as it is, lines joined.
ScriptValue raw_text_value(ScriptValue stored);

}  // namespace setmark
