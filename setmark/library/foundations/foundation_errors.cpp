/*
 * Builds the wording of errors for failed string, byte, argument and variable lookups, together
 * with hints on how to mend the script. The functions keep no state and do not decide whether
 * something failed: the caller has found that out and passes in the facts to be named. Plain
 * strings are returned where the message stands alone, and a HintedMessage where advice goes with
 * it. The type comparison warning is the exception, since it tests its input and writes to a sink.
 */
#include "library/foundations/foundation_errors.hpp"

#include <fmt/format.h>

#include "library/foundations/ops.hpp"
#include "library/foundations/str.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// The hints keep the order in which they are listed, and an empty list gives a message without
// hints.
HintedMessage hinted(std::string message, std::initializer_list<std::string> hints) {
  HintedMessage m{CowString(message), {}};
  for (const auto& h : hints) m.hints.push_back(CowString(h));
  return m;
}

}  // namespace

void string_type_comparison_warning(DeprecationSink& sink, std::string_view text) {
  // Most strings do not name a type, so an ordinary comparison leaves the sink untouched.
  if (!is_deprecated_type_comparison_text(text)) return;
  static constexpr std::string_view kHints[] = {
      "compare with the literal type instead",
      "this comparison will always return `false` in future Setmark releases"};
  sink.emit("comparing strings with types is deprecated", kHints);
}

std::string str_index_out_of_bounds_error(std::int64_t index, std::size_t len) {
  return fmt::format("string index out of bounds (index: {}, len: {})", index, len);
}
std::string str_index_error(std::int64_t index) {
  return fmt::format("string index {} is not a character boundary", index);
}
// Puts the missing default first, whereas bytes_index_no_default_error puts it last, so the two
// texts cannot share one format string.
std::string str_index_no_default_error(std::int64_t index, std::size_t len) {
  return fmt::format(
      "no default value was specified and string index out of bounds (index: {}, len: {})",
      index, len);
}
HintedMessage decimal_float_mix_error() {
  return hinted("cannot apply this operation to a decimal and a float",
                {"if loss of precision is acceptable, explicitly cast the decimal to a float "
                 "with `float(value)`"});
}
std::string bytes_index_error(std::int64_t index, std::size_t len) {
  return fmt::format("byte index out of bounds (index: {}, len: {})", index, len);
}
std::string bytes_index_no_default_error(std::int64_t index, std::size_t len) {
  return fmt::format(
      "byte index out of bounds (index: {}, len: {}) and no default value was specified", index,
      len);
}

// A name may contain hyphens, so a subtraction written without spaces is read as one name. The
// hint shows it respaced: "a-b-c" is offered as "a - b - c".
HintedMessage unknown_variable_error(std::string_view name) {
  HintedMessage m{CowString(fmt::format("unknown variable: {}", name)), {}};
  std::size_t dashes = 0;
  std::string spaced;
  // Going byte by byte is fine for UTF-8 names, as a '-' byte cannot occur inside a multi-byte
  // character.
  for (char c : name) {
    if (c == '-') {
      ++dashes;
      spaced += " - ";
    } else {
      spaced += c;
    }
  }
  // The count decides both whether there is a hint at all and whether it says "sign" or "signs".
  if (dashes > 0)
    m.hints.push_back(CowString(fmt::format(
        "if you meant to use subtraction, try adding spaces around the minus sign{}: `{}`",
        dashes >= 2 ? "s" : "", spaced)));
  return m;
}

// Chooses one kind of advice by the order of the tests: a literal keyword, then a name known in
// the global scope, then a run of letters. Only the last case gives two hints.
HintedMessage unknown_math_variable_error(std::string_view name, bool in_global_scope) {
  std::string message = fmt::format("unknown variable: {}", name);
  // Tested before the global scope, so these words are called literals whatever in_global_scope
  // says.
  if (name == "none" || name == "auto" || name == "true" || name == "false")
    return hinted(message,
                  {fmt::format("if you meant to use a literal, try adding a hash before it: `#{}`",
                               name)});
  if (in_global_scope)
    return hinted(message,
                  {fmt::format("`{}` is not available directly in math, try adding a hash "
                               "before it: `#{}`",
                               name, name)});
  std::string letters;
  for (std::size_t i = 0; i < name.size();) {
    // Steps by code point so that a multi-byte letter is not split by a space: "abc" becomes "a b
    // c", and accented or Greek letters stay whole.
    std::size_t len = utf8::decode(name, i).len;
    if (!letters.empty()) letters += ' ';
    letters.append(name.substr(i, len));
    i += len;
  }
  return hinted(message,
                {fmt::format("if you meant to display multiple letters as is, try adding "
                             "spaces between each letter: `{}`",
                             letters),
                 fmt::format("or if you meant to display this as text, try placing it in "
                             "quotes: `\"{}\"`",
                             name)});
}

HintedMessage constant_mutation_error(std::string_view name) {
  return hinted(fmt::format("cannot mutate a constant: {}", name), {});
}
HintedMessage citation_isolation_error() {
  return hinted("cannot format citation in isolation",
                {"check whether this citation is measured without being inserted into the "
                 "document"});
}
std::string args_missing_key_error(const std::variant<std::int64_t, Str>& key) {
  // A position is printed as a bare number, while a name goes through repr_str, so the message
  // shows which kind of key was asked for.
  std::string k = std::holds_alternative<std::int64_t>(key)
                      ? std::to_string(std::get<std::int64_t>(key))
                      : repr_str(std::get<Str>(key).view());
  return fmt::format("arguments do not contain key {} and no default value was specified", k);
}

}  // namespace setmark
