// The regions layout fills: the current one, the heights of those that follow, and an
// optional height that repeats after them.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "library/layout/length.hpp"

namespace setmark {

// A change of every height of a backlog: `apply(args, h)`. Two changes are the same where both
// apply the same function with the same arguments bit for bit.
struct HeightsChange {
  AbsLength (*apply)(const std::array<double, 4>& args, AbsLength h) = nullptr;
  std::array<double, 4> args{};
  bool same(const HeightsChange& other) const;
};
// Each height less a length: `h - args[0]`.
HeightsChange heights_less(AbsLength taken);

// Heights of regions in order: a view of a shared run of heights, so that a copy and dropping
// the first height cost the same however long it is, and two views of one run compare their
// shared part at once. Heights are added after a view in place while no other view added
// any there; any other change copies the view into a run of its own first, unless the view
// is the only holder of its run.
class RegionHeights {
 public:
  using value_type = AbsLength;
  using const_iterator = const AbsLength*;
  using iterator = const_iterator;

  RegionHeights() = default;
  RegionHeights(std::vector<AbsLength> heights);  // NOLINT: a vector of heights is one
  RegionHeights(std::initializer_list<AbsLength> heights) : RegionHeights(std::vector<AbsLength>(heights)) {}
  template <class It>
  RegionHeights(It first, It last) : RegionHeights(std::vector<AbsLength>(first, last)) {}

  std::size_t size() const { return to_ - from_; }
  bool empty() const { return from_ == to_; }
  const AbsLength* data() const { return run_ ? run_->heights.get() + from_ : nullptr; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  const AbsLength& operator[](std::size_t i) const { return run_->heights[from_ + i]; }
  const AbsLength& front() const { return (*this)[0]; }
  const AbsLength& back() const { return (*this)[size() - 1]; }

  // The heights from `i` on (none past the end), sharing this run.
  RegionHeights from(std::size_t i) const;
  void pop_front() { ++from_; }
  void pop_back() { --to_; }
  // Drops the height at `at`: the first one without copying.
  void erase(const_iterator at);
  void clear() { *this = RegionHeights(); }
  void push_back(AbsLength h);
  template <class It>
  void assign(It first, It last) { *this = RegionHeights(first, last); }
  // Appends at the end: `insert(end(), first, last)`.
  template <class It>
  void insert(const_iterator at, It first, It last) {
    (void)at;
    for (; first != last; ++first) push_back(*first);
  }
  // Each height replaced by `f` of it.
  template <class F>
  void update(F&& f) {
    if (empty()) return;
    AbsLength* own = own_run();
    for (std::size_t i = from_; i < to_; ++i) own[i] = f(own[i]);
    run_->find_unordered();
  }

  // The view's heights changed by `change`, as a view of a run kept with this one: the heights
  // one change made of one run are made once, those added to the run later when asked, and
  // views changed alike from one place compare alike at once.
  RegionHeights changed(const HeightsChange& change) const;

  // How many heights from the first on the two have alike (`x.v == y.v`), up to the shorter's
  // length: views from one place of one run are alike over their shared part at once.
  std::size_t alike_prefix(const RegionHeights& other) const;
  // Whether both hold the same heights bit for bit.
  bool same_bits(const RegionHeights& other) const;
  // Whether both are the same view of one run, or both empty.
  bool same_view(const RegionHeights& other) const {
    return empty() ? other.empty() : run_ == other.run_ && from_ == other.from_ && to_ == other.to_;
  }
  // Whether both are views of one run (for tests).
  bool shares_run(const RegionHeights& other) const { return run_ && run_ == other.run_; }
  // How many heights were compared one by one and copied so far (for tests).
  static std::size_t heights_compared();
  static std::size_t heights_copied();
  // How many heights `changed` worked out so far (for tests).
  static std::size_t heights_changed();
  // Whether `changed` keeps the runs it makes with the run they come from (on by default;
  // off, each change makes a run of its own, for tests); gives the setting before.
  static bool set_keep_changed(bool keep);

 private:
  struct Run {
    std::unique_ptr<AbsLength[]> heights;
    std::size_t capacity = 0;
    // The heights written: a view that ends here adds the next in place.
    std::atomic<std::size_t> length{0};
    std::mutex adding;  // held while a height is added in place
    // The first height not equal to itself (NaN), none where it is the largest value.
    std::atomic<std::size_t> first_unordered{static_cast<std::size_t>(-1)};
    // Made by a change of another run's heights from `start` on: only that change adds
    // heights to it.
    bool derived = false;
    std::size_t start = 0;
    // The runs changes made of this one (under `adding`), the latest last.
    struct Changed {
      HeightsChange change;
      std::shared_ptr<Run> run;
    };
    std::vector<Changed> changed;
    void find_unordered();
  };
  static std::shared_ptr<Run> new_run(const AbsLength* first, std::size_t count, std::size_t capacity);
  // The run, held by this view alone (copied into one of its own where it is shared).
  AbsLength* own_run();

  std::shared_ptr<Run> run_;
  std::size_t from_ = 0, to_ = 0;
};

struct RegionSequence {
  Size size;                      // what is left of the current region
  AbsLength full;                 // the current region's height before anything was placed
  RegionHeights backlog;          // heights of the regions that follow, in order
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
