// The contexts handed to every call: the engine context (routine table, environment,
// introspector, diagnostics sink, route) and the call context (location and styles where
// known), with the three context checks.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "library/foundations/locator.hpp"
#include "library/foundations/value.hpp"
#include "utils/diag.hpp"

namespace setmark {

struct Scope;
struct Closure;
struct CallContext;
struct EngineContext;
struct StyleCascade;     // the style chain (content and styles library)
class CompileEnvironment;  // the host (compile loop)
class TrackedIntrospector;
class WarningSink;
struct DiagnosticSink;  // the compilation's sink (compile loop)

// The evaluation mode of a string.
enum class EvalMode : std::uint8_t { Markup = 0, Math = 1, Code = 2 };

// The routines by which the library reaches evaluation (filled by the evaluator; the
// compile loop adds realization and layout).
struct EngineRoutines {
  // Evaluates text in a mode with `scope` on top of the library.
  Result<ScriptValue> (*eval_string)(EngineContext& engine, std::string_view text, Span span,
                                     EvalMode mode, const Scope& scope) = nullptr;
  // Calls a closure: binds the parameters, evaluates the body, checks the call depth.
  Result<ScriptValue> (*call_closure)(EngineContext& engine, const Function& func,
                                      const Closure& closure, const CallContext& context,
                                      Arguments args) = nullptr;
};

// The chain of nested evaluations (calls, show rules, layout levels) and files.
struct Route {
  const Route* outer = nullptr;
  std::optional<FileId> file;  // the file being evaluated at this level
  std::size_t len = 0;         // depth of this level

  Route nested(std::size_t increment = 1) const { return Route{this, std::nullopt, len + increment}; }
  // Whether the depth plus `increment` stays under `limit`.
  bool within(std::size_t limit, std::size_t increment = 0) const { return len + increment < limit; }
  // Whether `id` is being evaluated here or further out.
  bool contains_file(FileId id) const {
    for (const Route* r = this; r; r = r->outer)
      if (r->file && *r->file == id) return true;
    return false;
  }
};
inline constexpr std::size_t kMaxCallDepth = 80;
inline constexpr std::size_t kMaxShowRuleDepth = 64;
inline constexpr std::size_t kMaxLayoutDepth = 72;

struct EngineContext {
  const EngineRoutines* routines = nullptr;
  CompileEnvironment* world = nullptr;
  TrackedIntrospector* introspector = nullptr;
  Span traced = Span::detached();
  WarningSink* sink = nullptr;        // where library warnings go
  DiagnosticSink* diagnostics = nullptr;
  Route route;
};

// Collects the accesses to a tracked call context with the hash of each answer.
struct ContextAccess {
  enum class Kind : std::uint8_t { Location = 0, Styles = 1, Known = 2 };
  Kind kind;
  u128 answer_hash;
};
class ContextRecorder {
 public:
  void record(ContextAccess::Kind kind, u128 answer_hash) { calls_.push_back({kind, answer_hash}); }
  const std::vector<ContextAccess>& calls() const noexcept { return calls_; }

 private:
  std::vector<ContextAccess> calls_;
};

struct CallContext {
  std::optional<Location> location;
  const StyleCascade* styles = nullptr;  // absent when unknown
  ContextRecorder* recorder = nullptr;   // present when the context is tracked
};

// The three context checks; failures carry the two context hints.
std::expected<Location, HintedMessage> context_location(const CallContext& ctx);
std::expected<const StyleCascade*, HintedMessage> context_styles(const CallContext& ctx);
std::expected<void, HintedMessage> context_require_known(const CallContext& ctx);

// Feeds a style chain into a hasher (installed by the styles library: per link from the
// innermost the entry count, each entry's hash, then whether an outer link follows).
using StyleChainHasher = void (*)(const StyleCascade* styles, Hasher128& h);
void set_style_chain_hasher(StyleChainHasher hasher);

// A warning at the engine's traced span, handed to its sink.
void emit_warning(EngineContext& engine, std::string_view message);

}  // namespace setmark
