// Turning a failure message into a diagnostic, with the project-root hints when a file
// access was denied, and attaching hints to failed results.
#pragma once
#include <expected>
#include <string_view>

#include "utils/diag.hpp"

namespace setmark {

inline bool contains_access_denied(std::string_view text) {
  return text.find("(access denied)") != std::string_view::npos;
}

// One error at the span; "(access denied)" in the message adds the two root hints.
DiagnosticList attach_root_hints(Span span, std::string_view message);

// A failed result (its error a message text) becomes the one-entry diagnostic list.
template <class T, class E>
Result<T> file_error_at_span(std::expected<T, E> r, Span span) {
  if (r) return std::move(*r);
  if constexpr (std::is_same_v<E, HintedMessage>)
    return std::unexpected(attach_root_hints(span, r.error().message.view()));
  else
    return std::unexpected(attach_root_hints(span, std::string_view(r.error())));
}

// A failure gains one hint after its message; a success passes through.
template <class T>
std::expected<T, HintedMessage> with_hint_result(std::expected<T, std::string_view> r,
                                                 std::string_view hint) {
  if (r) return std::move(*r);
  HintedMessage m{CowString(r.error()), {}};
  m.hints.push_back(CowString(hint));
  return std::unexpected(std::move(m));
}

// The failure of the context checks, with both of its hints.
HintedMessage context_required_error();

}  // namespace setmark
