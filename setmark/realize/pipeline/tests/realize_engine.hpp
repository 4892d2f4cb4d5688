// An engine for realizing evaluated content without layout: an empty introspector that
// records nothing, a sink for warnings and delayed errors, and the routines given.
#pragma once
#include <memory>

#include "library/foundations/context.hpp"
#include "library/introspection/introspector.hpp"
#include "library/introspection/tracked.hpp"
#include "realize/environment.hpp"
#include "realize/sink.hpp"

namespace setmark {

struct RealizeEngine {
  std::shared_ptr<const Introspector> empty = IntrospectorBuilder().finish({});
  TrackedIntrospector introspector{*empty};
  DiagnosticSink sink;
  EngineContext engine;

  RealizeEngine(CompileEnvironment& world, const EngineRoutines& routines) {
    engine.routines = &routines;
    engine.world = &world;
    engine.introspector = &introspector;
    engine.sink = &sink;
    engine.diagnostics = &sink;
  }
  RealizeEngine(const RealizeEngine&) = delete;
  RealizeEngine& operator=(const RealizeEngine&) = delete;
};

}  // namespace setmark
