// What the app's command handlers share: the page's arguments of an invocation, and the
// answer of a command that either succeeds with nothing or fails with a message.
#pragma once
#include <expected>
#include <optional>
#include <string>

#include "core/command_args.h"

namespace proselane {

// The page's arguments of one invocation, read without coercion.
inline hostkit::CommandArgs args_of(const hostkit::Invocation& inv) {
  return hostkit::CommandArgs(inv.args(), inv.name(), inv.bytes_payload());
}

inline void answer(hostkit::Invocation& inv, const std::expected<void, std::string>& r) {
  if (r)
    inv.resolve(nullptr);
  else
    inv.reject(r.error());
}

// The same answer from work deferred off the main loop.
inline hostkit::Invocation::Outcome outcome_of(const std::optional<std::string>& failure) {
  if (failure) return {false, hostkit::Json(*failure)};
  return {true, nullptr};
}

inline void answer(hostkit::Invocation& inv, const std::optional<std::string>& failure) {
  if (failure)
    inv.reject(*failure);
  else
    inv.resolve(nullptr);
}

}  // namespace proselane
