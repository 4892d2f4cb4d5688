#include "library/foundations/diag_hints.hpp"

namespace setmark {

DiagnosticList attach_root_hints(Span span, std::string_view message) {
  SourceDiagnostic d = SourceDiagnostic::error(span, message);
  if (contains_access_denied(message)) {
    d.with_hint("cannot read file outside of project root");
    d.with_hint("you can adjust the project root with the --root argument");
  }
  DiagnosticList list;
  list.push_back(std::move(d));
  return list;
}

HintedMessage context_required_error() {
  HintedMessage m{CowString("can only be used when context is known"), {}};
  m.hints.push_back(CowString("try wrapping this in a `context` expression"));
  m.hints.push_back(CowString("the `context` expression should wrap everything that depends on this function"));
  return m;
}

}  // namespace setmark
