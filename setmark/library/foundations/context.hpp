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
#include "utils/scalar.hpp"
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

// What the layout routines take and give; defined by the layout library and the layout
// folders (a routine's type only names them).
struct RegionSequence;
struct LayoutRegion;
struct LayoutFragment;
class Frame;
struct InlineItem;
struct RealizeTarget;
struct RealizeArenas;
struct RealizedPair;

// A routine that lays an element out over a region sequence (several frames) or into one
// region (one frame).
using FragmentRoutine = Result<LayoutFragment> (*)(const Content& element, EngineContext& engine,
                                                   Locator locator, const StyleCascade& styles,
                                                   const RegionSequence& regions);
using FrameRoutine = Result<Frame> (*)(const Content& element, EngineContext& engine, Locator locator,
                                       const StyleCascade& styles, const LayoutRegion& region);

// The one table of routines by which the library reaches evaluation, realization and
// layout, in its fixed order. The evaluator fills the first two; the compile entry holds the
// complete table (realization and the layout folders), the only one a compilation uses.
struct EngineRoutines {
  // 1. Evaluates text in a mode with `scope` on top of the library.
  Result<ScriptValue> (*eval_string)(EngineContext& engine, std::string_view text, Span span,
                                     EvalMode mode, const Scope& scope) = nullptr;
  // 2. Calls a closure: binds the parameters, evaluates the body, checks the call depth.
  Result<ScriptValue> (*call_closure)(EngineContext& engine, const Function& func,
                                      const Closure& closure, const CallContext& context,
                                      Arguments args) = nullptr;
  // 3. Applies show rules and groups content into the pieces layout consumes.
  Result<std::vector<RealizedPair>> (*realize)(RealizeTarget& target, EngineContext& engine,
                                               Locator& locator, RealizeArenas& arenas,
                                               const Content& content, const StyleCascade& styles) = nullptr;
  // 4, 5. Lays content out over regions, or into exactly one frame.
  Result<LayoutFragment> (*layout_fragment)(EngineContext& engine, const Content& content, Locator locator,
                                            const StyleCascade& styles, const RegionSequence& regions) = nullptr;
  Result<Frame> (*layout_frame)(EngineContext& engine, const Content& content, Locator locator,
                                const StyleCascade& styles, const LayoutRegion& region) = nullptr;
  // 6 to 11: the elements that may span several regions.
  FragmentRoutine layout_list = nullptr;
  FragmentRoutine layout_enum = nullptr;
  FragmentRoutine layout_grid = nullptr;
  FragmentRoutine layout_table = nullptr;
  FragmentRoutine layout_stack = nullptr;
  FragmentRoutine layout_columns = nullptr;
  // 12 to 16: transforms and repetition, one frame each.
  FrameRoutine layout_move = nullptr;
  FrameRoutine layout_rotate = nullptr;
  FrameRoutine layout_scale = nullptr;
  FrameRoutine layout_skew = nullptr;
  FrameRoutine layout_repeat = nullptr;
  // 17. Padding, over several regions.
  FragmentRoutine layout_pad = nullptr;
  // 18 to 26: shapes and images, one frame each.
  FrameRoutine layout_line = nullptr;
  FrameRoutine layout_curve = nullptr;
  FrameRoutine layout_path = nullptr;
  FrameRoutine layout_polygon = nullptr;
  FrameRoutine layout_rect = nullptr;
  FrameRoutine layout_square = nullptr;
  FrameRoutine layout_ellipse = nullptr;
  FrameRoutine layout_circle = nullptr;
  FrameRoutine layout_image = nullptr;
  // 27. An inline equation as inline items, given the size of the region at hand.
  Result<std::vector<InlineItem>> (*layout_equation_inline)(const Content& element, EngineContext& engine,
                                                            Locator locator, const StyleCascade& styles,
                                                            Scalar width, Scalar height) = nullptr;
  // 28. An equation set as a block.
  FragmentRoutine layout_equation_block = nullptr;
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
  // `LocationKnown`: whether the context knows a location, not which one.
  enum class Kind : std::uint8_t { Location = 0, Styles = 1, Known = 2, LocationKnown = 3 };
  Kind kind;
  u128 answer_hash;  // 0 for styles not hashed yet (`styles`)
  // The styles a successful styles access answered, hashed only when the answer is compared
  // or kept (`context_access_hash`); they outlive every call that records the access.
  const StyleCascade* styles = nullptr;
};
class ContextRecorder {
 public:
  // An access asked before with the same answer is kept once.
  void record(const ContextAccess& access) {
    for (const ContextAccess& c : calls_)
      if (c.kind == access.kind && c.answer_hash == access.answer_hash && c.styles == access.styles) return;
    calls_.push_back(access);
  }
  void record(ContextAccess::Kind kind, u128 answer_hash) { record(ContextAccess{kind, answer_hash}); }
  // The first access recorded of `kind`, if it was asked.
  const ContextAccess* first(ContextAccess::Kind kind) const {
    for (const ContextAccess& c : calls_)
      if (c.kind == kind) return &c;
    return nullptr;
  }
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
// Whether the context knows its location, recorded without the location itself: for a caller
// whose result depends on the location only sometimes, which asks `context_location` then.
bool context_location_known(const CallContext& ctx);
// The answer hash of one check asked of `ctx` (`ContextAccess::Kind`), as its recorder keeps it.
u128 context_answer_hash(const CallContext& ctx, ContextAccess::Kind kind);
// The answer hash of a recorded access (its styles hashed now if they were not).
u128 context_access_hash(const ContextAccess& access);

// A warning at the engine's traced span, handed to its sink.
void emit_warning(EngineContext& engine, std::string_view message);

}  // namespace setmark
