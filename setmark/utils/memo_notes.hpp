// Notes that the body of a memoised call leaves about what its result depends on beyond its
// key: each call collects the notes of the code run inside it on a stack of its thread, keeps
// them in its entry and hands them on to the calls around it, on a miss and on a hit alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/siphash.hpp"

namespace setmark {

using MemoNoteBits = std::uint16_t;

enum class MemoNote : MemoNoteBits {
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
  // Read the heights of regions right after one it was in, and of none further for that
  // (noted with `ReadsLaterRegions` and `ReadsBacklog`): of the next one alone; each bit
  // above this one, up to `kMostRegionsAhead` of them in all, stands for one region more,
  // and the highest noted tells how far.
  ReadsNextRegion = 32,
  // Read the height of the region it was in other than through what it laid out in it, which
  // notes its own reads (lines: an inline box or an inline routine sized in it, text alone
  // sets alike in every height; a flow: a float, a break or a share of its room; a block:
  // a height relative to the region's, a body laid out by a routine other than a list's).
  ReadsRegionHeight = 8192,
  // Read the height of the region it was in only to place content laid out apart from the
  // flow (a placement that does not float, aligned or moved by the height): a layout reads it
  // as `ReadsRegionHeight`, a measurement of widths and horizontal reach does not.
  PlacesByRegionHeight = 16384,
  // Holds a nested list given its columns alone, without its rows: no call keeps it but the
  // measurement of widths that asked for it (`grid_measure_cell_frames`).
  HoldsColumnsAlone = 32768,
};
// How many regions after one it was in a layout can note it read as `MemoNote::ReadsNextRegion`.
inline constexpr std::size_t kMostRegionsAhead = 8;
// The note of a read of `ahead` regions after one it was in (1 to `kMostRegionsAhead`).
constexpr MemoNoteBits memo_regions_ahead_bit(std::size_t ahead) {
  return MemoNoteBits(MemoNoteBits(MemoNote::ReadsNextRegion) << (ahead - 1));
}
// The notes of reads of the regions after one it was in, as far as any.
inline constexpr MemoNoteBits kRegionsAheadBits =
    MemoNoteBits((memo_regions_ahead_bit(kMostRegionsAhead) << 1) - MemoNoteBits(MemoNote::ReadsNextRegion));
static_assert((kRegionsAheadBits & MemoNoteBits(MemoNote::ReadsRegionHeight)) == 0);
// The notes of a read of the height of the region it was in, for a layout.
inline constexpr MemoNoteBits kRegionHeightBits =
    MemoNoteBits(MemoNote::ReadsRegionHeight) | MemoNoteBits(MemoNote::PlacesByRegionHeight);

namespace memo_detail {
inline thread_local std::vector<MemoNoteBits> t_notes;
inline thread_local std::uint64_t t_height_reads = 0;
inline void hand_on(MemoNoteBits bits) {
  if (bits && !t_notes.empty()) t_notes.back() |= bits;
}
}  // namespace memo_detail

// Notes `bits` for the innermost collecting call, if any.
inline void memo_note_bits(MemoNoteBits bits) {
  if (bits & MemoNoteBits(MemoNote::ReadsRegionHeight)) ++memo_detail::t_height_reads;
  memo_detail::hand_on(bits);
}
// How many reads of a region's height this thread noted, calls found again included (those
// handed on by a call around them are not counted again).
inline std::uint64_t memo_height_reads() { return memo_detail::t_height_reads; }
inline void memo_note(MemoNote note) { memo_note_bits(MemoNoteBits(note)); }

// While alive, collects the notes of the code run inside it; hands those of `handed_on` on
// when it ends.
class MemoNotes {
 public:
  explicit MemoNotes(MemoNoteBits handed_on = MemoNoteBits(~0u)) : handed_on_(handed_on) { memo_detail::t_notes.push_back(0); }
  ~MemoNotes() {
    const MemoNoteBits bits = memo_detail::t_notes.back();
    memo_detail::t_notes.pop_back();
    memo_detail::hand_on(bits & handed_on_);
  }
  MemoNoteBits bits() const { return memo_detail::t_notes.back(); }
  bool has(MemoNote note) const { return (bits() & MemoNoteBits(note)) != 0; }
  MemoNotes(const MemoNotes&) = delete;
  MemoNotes& operator=(const MemoNotes&) = delete;

 private:
  MemoNoteBits handed_on_;
};

// The keys of one layout: `free`, of its inputs but the locator, under which a memoised layout
// is kept; the locator's resolution, `locator`, a question that a layout which noted
// `MemoNote::DrawsLocation` keeps with its entry (the locator is a tracked input, never in the
// key).
struct LocatorKeys {
  u128 free = 0, locator = 0;
};

}  // namespace setmark
