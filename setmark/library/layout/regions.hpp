// The regions layout fills: the current one, the heights of those that follow, and an
// optional height that repeats after them.
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "library/layout/length.hpp"

namespace setmark {

struct RegionSequence {
  Size size;                      // what is left of the current region
  AbsLength full;                 // the current region's height before anything was placed
  std::vector<AbsLength> backlog;  // heights of the regions that follow, in order
  std::optional<AbsLength> last;   // repeats for every region after the backlog
  Axes<bool> expand;               // whether the frames must fill the region per axis
};

// One region for a layout that gives exactly one frame: its size (an infinite component is
// unbounded) and whether the frame must fill it per axis.
struct LayoutRegion {
  Size size;
  Axes<bool> expand;
};

// One region of the given size, full height its height, no backlog.
RegionSequence region_single(Size size, Axes<bool> expand);

bool regions_can_advance(const RegionSequence& r);
bool regions_current_full(const RegionSequence& r);

// The sizes of the regions in order: the current size, then the backlog heights at the
// current width, then the last height without end (the walk ends after the backlog when
// there is no last height).
class RegionSizes {
 public:
  explicit RegionSizes(const RegionSequence& r) : r_(&r) {}
  std::optional<Size> next();

 private:
  const RegionSequence* r_;
  std::size_t at_ = 0;
};
inline RegionSizes region_sizes_iter(const RegionSequence& r) { return RegionSizes(r); }

}  // namespace setmark
