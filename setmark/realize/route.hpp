// Questions to the route of an evaluation (cycles, call depth) that a memoised call
// records with their answers, and the route segments evaluation makes.
#pragma once
#include <expected>
#include <string>

#include "library/foundations/context.hpp"

namespace setmark {

class MemoRecord;

// A segment for the evaluation of a file: one level deeper, carrying the file.
inline Route route_for_file(const Route& caller, FileId id) {
  return Route{&caller, id, caller.len + 1};
}
// A segment of one more level, for a call.
inline Route route_push_segment(const Route& caller) { return caller.nested(1); }

// True when the route's file or any outer file is `id`.
bool route_contains(const Route& route, FileId id);
// True when the depth plus `increment` is at most `limit`.
bool route_depth_ok(const Route& route, std::size_t increment, std::size_t limit);
// Fails with "maximum function call depth exceeded" past 80 levels.
std::expected<void, std::string> check_call_depth(const Route& route);

// While alive, questions that reach `route` from inside are recorded in `record`
// (registered for the current thread; memoised calls run on their caller's thread).
class RouteBoundary {
 public:
  RouteBoundary(const Route* route, MemoRecord* record);
  ~RouteBoundary();
  RouteBoundary(const RouteBoundary&) = delete;
  RouteBoundary& operator=(const RouteBoundary&) = delete;
};

}  // namespace setmark
