/*
 * Implements the backlog of region heights as views, index ranges into shared runs, and the walk
 * over a region sequence. Copying or shortening a view only touches its range; adding writes in
 * place at the run's end where that disturbs no other view, and other edits go through a run of
 * the view's own. Each run also remembers a few changed versions of itself, so that equal changes
 * lead to the same run and can be compared by pointer. A run's lock guards in-place adding and its
 * list of changed runs, while its atomics can be read without it.
 */
#include "library/layout/regions.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

namespace setmark {

namespace {
// Process-wide tallies, updated with relaxed order because no other data depends on them.
std::atomic<std::size_t> g_heights_compared{0};
std::atomic<std::size_t> g_heights_copied{0};
std::atomic<std::size_t> g_heights_changed{0};
std::atomic<bool> g_keep_changed{true};
// The largest index, so "no NaN" compares as later than every real position.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// How many changed runs a run keeps.
constexpr std::size_t kKeptChanges = 4;

}  // namespace

// Compares bits, not values: equal NaN patterns are the same, while 0.0 and -0.0 are not. All four
// arguments count, including those `apply` ignores, so unused ones should keep their zero default.
bool HeightsChange::same(const HeightsChange& other) const {
  if (apply != other.apply) return false;
  for (std::size_t i = 0; i < args.size(); ++i)
    if (std::bit_cast<std::uint64_t>(args[i]) != std::bit_cast<std::uint64_t>(other.args[i])) return false;
  return true;
}

HeightsChange heights_less(AbsLength taken) {
  HeightsChange c;
  // The lambda captures nothing and so converts to a plain function pointer. Each call here yields
  // the same pointer, which lets two changes with the same `taken` be recognised as one.
  c.apply = [](const std::array<double, 4>& args, AbsLength h) { return scalar_sub(h, AbsLength(args[0])); };
  c.args[0] = taken.v;
  return c;
}

void RegionHeights::Run::find_unordered() {
  const std::size_t n = length.load(std::memory_order_relaxed);
  const AbsLength* at = std::find_if(heights.get(), heights.get() + n, [](const AbsLength& h) { return h.v != h.v; });
  first_unordered.store(at == heights.get() + n ? kNone : std::size_t(at - heights.get()), std::memory_order_relaxed);
}

std::shared_ptr<RegionHeights::Run> RegionHeights::new_run(const AbsLength* first, std::size_t count,
                                                           std::size_t capacity) {
  g_heights_copied.fetch_add(count, std::memory_order_relaxed);
  auto run = std::make_shared<Run>();
  run->capacity = std::max(capacity, count);
  run->heights.reset(new AbsLength[run->capacity]);
  std::copy(first, first + count, run->heights.get());
  run->length.store(count, std::memory_order_relaxed);
  run->find_unordered();
  return run;
}

// No heights means no run at all. Otherwise the vector's spare capacity carries over: 3 heights in
// a vector with room for 8 leave room for 5 more in place.
RegionHeights::RegionHeights(std::vector<AbsLength> heights) {
  if (heights.empty()) return;
  run_ = new_run(heights.data(), heights.size(), heights.capacity());
  to_ = heights.size();
}

RegionHeights RegionHeights::from(std::size_t i) const {
  RegionHeights out = *this;
  // Clamped to the end: on the view [2, 5), `from(2)` gives [4, 5) and `from(9)` gives [5, 5). An
  // empty result is then replaced by a default view, which lets go of the run.
  out.from_ = std::min(from_ + i, to_);
  if (out.empty()) out = RegionHeights();
  return out;
}

void RegionHeights::erase(const_iterator at) {
  if (at == begin()) {
    pop_front();
    return;
  }
  // The position is relative to this view, matching the copy made next. Other views of the old run
  // keep the erased height.
  const std::size_t i = std::size_t(at - begin());
  std::vector<AbsLength> rest(begin(), end());
  rest.erase(rest.begin() + std::ptrdiff_t(i));
  *this = RegionHeights(std::move(rest));
}

void RegionHeights::push_back(AbsLength h) {
  // In place where this view ends the run's heights and there is room, or where the height
  // another view added after it is this one: the heights a view holds are never written again.
  if (run_ && to_ < run_->capacity) {
    std::lock_guard lock(run_->adding);
    const std::size_t length = run_->length.load(std::memory_order_relaxed);
    // A length equal to `to_` means that nobody has added past this view. A derived run is never
    // extended here even then, because its slots must hold changed heights of its source.
    if (length == to_ && !run_->derived) {
      run_->heights[to_] = h;
      if (h.v != h.v && run_->first_unordered.load(std::memory_order_relaxed) > to_)
        run_->first_unordered.store(to_, std::memory_order_relaxed);
      run_->length.store(to_ + 1, std::memory_order_relaxed);
      ++to_;
      return;
    }
    if (length > to_ && abs_same_bits(run_->heights[to_], h)) {
      ++to_;
      return;
    }
  }
  // At least doubles the room, so repeated adding seldom copies: 3 heights get a capacity of 8, 10
  // heights get 22.
  auto run = new_run(data(), size(), std::max<std::size_t>(8, 2 * (size() + 1)));
  run->heights[size()] = h;
  run->length.store(size() + 1, std::memory_order_relaxed);
  // `new_run` looked for NaN before this height was added, so its answer is out of date if the
  // height is NaN.
  if (h.v != h.v) run->find_unordered();
  // `size()` reads both ends, so `to_` is set before `from_`: the view [2, 5) becomes [0, 4). The
  // other order would give 6.
  to_ = size() + 1;
  from_ = 0;
  run_ = std::move(run);
}

// Callers must read `from_` and `to_` after this call, since a copy moves the view to start at 0.
// A derived run is copied even with a single holder, so its heights stay those of its change.
AbsLength* RegionHeights::own_run() {
  if (!run_ || run_.use_count() != 1 || run_->derived) {
    run_ = new_run(data(), size(), size());
    to_ = size();
    from_ = 0;
  } else {
    run_->changed.clear();  // its heights are written again
  }
  return run_->heights.get();
}

RegionHeights RegionHeights::changed(const HeightsChange& change) const {
  if (empty()) return {};
  if (!g_keep_changed.load(std::memory_order_relaxed)) {
    g_heights_changed.fetch_add(size(), std::memory_order_relaxed);
    // `out` shares this view's run, so `update` copies before writing and this view keeps its
    // heights.
    RegionHeights out = *this;
    out.update([&](AbsLength h) { return change.apply(change.args, h); });
    return out;
  }
  std::shared_ptr<Run> made;
  {
    // The source run's lock also covers filling the kept runs, as new heights are written into
    // them only in this block.
    std::lock_guard lock(run_->adding);
    auto& kept = run_->changed;
    auto at = std::find_if(kept.begin(), kept.end(), [&](const Run::Changed& c) { return c.change.same(change); });
    // Views from before where a change's heights begin are made a run of their own.
    if (at != kept.end() && at->run->start > from_) {
      // Drops only the list's hold on the run; views already handed out keep it alive. The
      // replacement begins at the earlier `from_`.
      kept.erase(at);
      at = kept.end();
    }
    if (at == kept.end()) {
      // The front entry is the one least recently asked for, because each use moves an entry to
      // the back.
      if (kept.size() >= kKeptChanges) kept.erase(kept.begin());
      auto run = std::make_shared<Run>();
      run->capacity = run_->capacity;
      run->heights.reset(new AbsLength[run->capacity]);
      run->derived = true;
      run->start = from_;
      // Indices match the source run, so counting starts at `from_` and lower slots are never
      // filled. For the view [2, 5) the loop below makes heights 2, 3 and 4; the same change asked
      // later for [3, 7) makes only 5 and 6.
      run->length.store(from_, std::memory_order_relaxed);
      kept.push_back({change, std::move(run)});
      at = kept.end() - 1;
    } else if (at + 1 != kept.end()) {
      std::rotate(at, at + 1, kept.end());
      at = kept.end() - 1;
    }
    made = at->run;
    // The heights up to this view's end, those made before kept.
    const std::size_t length = made->length.load(std::memory_order_relaxed);
    if (length < to_) {
      g_heights_copied.fetch_add(to_ - length, std::memory_order_relaxed);
      g_heights_changed.fetch_add(to_ - length, std::memory_order_relaxed);
      std::size_t first = made->first_unordered.load(std::memory_order_relaxed);
      for (std::size_t i = length; i < to_; ++i) {
        const AbsLength h = change.apply(change.args, run_->heights[i]);
        made->heights[i] = h;
        if (h.v != h.v && first == kNone) first = i;
      }
      made->first_unordered.store(first, std::memory_order_relaxed);
      made->length.store(to_, std::memory_order_relaxed);
    }
  }
  RegionHeights out;
  out.run_ = std::move(made);
  out.from_ = from_;
  out.to_ = to_;
  return out;
}

std::size_t RegionHeights::alike_prefix(const RegionHeights& other) const {
  const std::size_t n = std::min(size(), other.size());
  if (n == 0) return 0;
  if (run_ == other.run_ && from_ == other.from_) {
    // The same heights: alike up to the first that is not equal to itself.
    const std::size_t first = run_->first_unordered.load(std::memory_order_relaxed);
    if (first == kNone || first >= from_ + n) return n;
    // A NaN equals nothing, itself included, so [10, NaN, 30] is alike with itself for one height.
    // If the first NaN lies before this view, a later one may exist unrecorded, and the heights
    // must be compared one by one.
    if (first >= from_) return first - from_;
  }
  g_heights_compared.fetch_add(n, std::memory_order_relaxed);
  auto differs = std::mismatch(begin(), begin() + n, other.begin(),
                               [](const AbsLength& x, const AbsLength& y) { return x.v == y.v; });
  return std::size_t(differs.first - begin());
}

bool RegionHeights::same_bits(const RegionHeights& other) const {
  if (size() != other.size()) return false;
  // The same view has the same bits even where it holds NaN, so unlike `alike_prefix` this
  // shortcut needs no look at `first_unordered`.
  if (empty() || (run_ == other.run_ && from_ == other.from_)) return true;
  g_heights_compared.fetch_add(size(), std::memory_order_relaxed);
  return std::equal(begin(), end(), other.begin(), abs_same_bits);
}

std::size_t RegionHeights::heights_compared() { return g_heights_compared.load(std::memory_order_relaxed); }
bool RegionHeights::set_keep_changed(bool keep) { return g_keep_changed.exchange(keep); }
std::size_t RegionHeights::heights_changed() { return g_heights_changed.load(std::memory_order_relaxed); }
std::size_t RegionHeights::heights_copied() { return g_heights_copied.load(std::memory_order_relaxed); }

RegionSequence region_single(Size size, Axes<bool> expand) {
  return RegionSequence{size, size.y, {}, std::nullopt, expand};
}

// Without a backlog, moving on helps only if the repeating height differs from what is left: 40
// left with a last height of 100 can advance, an untouched 100 cannot.
bool regions_can_advance(const RegionSequence& r) {
  return !r.backlog.empty() || (r.last && r.last->v != r.size.y.v);
}

// A used-up region counts as full only if another can follow; otherwise content has no other place
// to go.
bool regions_current_full(const RegionSequence& r) {
  return r.size.y.v <= kLengthTolerance && regions_can_advance(r);
}

// `at_` is 0 for the current region and i + 1 for backlog entry i. Height 50, backlog {80, 90} and
// last 70 give 50, 80, 90, 70, 70 and so on: `at_` stops past the backlog, so the last height, or
// the empty result, repeats.
std::optional<Size> RegionSizes::next() {
  std::size_t i = at_;
  if (i == 0) {
    at_ = 1;
    return r_->size;
  }
  if (i - 1 < r_->backlog.size()) {
    ++at_;
    return Size{r_->size.x, r_->backlog[i - 1]};
  }
  if (r_->last) return Size{r_->size.x, *r_->last};
  return std::nullopt;
}

}  // namespace setmark
