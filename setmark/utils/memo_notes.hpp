// Notes that the body of a memoised call leaves about what its result depends on beyond its
// key: each call collects the notes of the code run inside it on a stack of its thread, keeps
// them in its entry and hands them on to the calls around it, on a miss and on a hit alike.
#pragma once
#include <cstdint>
#include <vector>

#include "utils/siphash.hpp"

namespace setmark {

enum class MemoNote : std::uint8_t {
  // Read the heights of regions past the one it was in (see `realize/memo_call.hpp`).
  ReadsLaterRegions = 1,
  // Drew a location from its locator, so its result holds the locator's values.
  DrawsLocation = 2,
  // Read the height of a later region other than the last one, which a sequence repeats
  // (noted with `ReadsLaterRegions`).
  ReadsBacklog = 4,
  // Read the tallest of the regions from the one it was in on (noted with `ReadsLaterRegions`
  // and `ReadsBacklog`).
  ReadsTallest = 8,
  // Read the height of a later region other than the last one for another reason (noted
  // with `ReadsLaterRegions` and `ReadsBacklog`).
  ReadsOtherRegions = 16,
  // Read the height of the region right after one it was in, and of none further for that
  // (noted with `ReadsLaterRegions` and `ReadsBacklog`).
  ReadsNextRegion = 32,
  // Read as far as the second region after one it was in (noted with `ReadsNextRegion`).
  ReadsSecondRegion = 64,
};

namespace memo_detail {
inline thread_local std::vector<std::uint8_t> t_notes;
}

// Notes `bits` for the innermost collecting call, if any.
inline void memo_note_bits(std::uint8_t bits) {
  if (bits && !memo_detail::t_notes.empty()) memo_detail::t_notes.back() |= bits;
}
inline void memo_note(MemoNote note) { memo_note_bits(std::uint8_t(note)); }

// While alive, collects the notes of the code run inside it; hands those of `handed_on` on
// when it ends.
class MemoNotes {
 public:
  explicit MemoNotes(std::uint8_t handed_on = 0xFF) : handed_on_(handed_on) { memo_detail::t_notes.push_back(0); }
  ~MemoNotes() {
    const std::uint8_t bits = memo_detail::t_notes.back();
    memo_detail::t_notes.pop_back();
    memo_note_bits(bits & handed_on_);
  }
  std::uint8_t bits() const { return memo_detail::t_notes.back(); }
  bool has(MemoNote note) const { return (bits() & std::uint8_t(note)) != 0; }
  MemoNotes(const MemoNotes&) = delete;
  MemoNotes& operator=(const MemoNotes&) = delete;

 private:
  std::uint8_t handed_on_;
};

// The keys of one layout: of its inputs but the locator, and of them with the locator; the
// layout is kept under the second only when it noted `MemoNote::DrawsLocation`.
struct LocatorKeys {
  u128 free = 0, located = 0;
  u128 pick(bool drew) const { return drew ? located : free; }
};

}  // namespace setmark
