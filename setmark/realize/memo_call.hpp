// The memoised calls of the engine: a body run through a cache of its own under a key of its
// plain inputs. Its calls on the environment, the sink and the route are recorded in a
// `MemoRecord`, its questions to the introspector beside it; an entry is reused only while
// every recorded call gets the same answer from the current inputs. A hit replays the
// entry's sink changes and hands its questions on to the caller's introspector record, so
// that an enclosing memoised call and the pass check them too. Used by layout (flows,
// paragraphs, blocks, pages) and by realization (context functions). Safe to call from the
// work pool's threads.
#pragma once
#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "library/foundations/context.hpp"
#include "library/introspection/tracked.hpp"
#include "realize/memo.hpp"
#include "realize/route.hpp"
#include "realize/sink.hpp"
#include "utils/memo_notes.hpp"
#include "utils/siphash.hpp"

namespace setmark {

// Whether a layout read the heights of regions past the one it was in for reasons other than
// moving on to them (the tallest region of a grid, a rowspan's simulation of the regions to
// come, a line looking whether the next region holds it): such a layout can depend on later
// regions even when it fits its first one. A memoised call keeps the note in its entry and
// hands it on to the calls around it, as it does every `MemoNote`.
inline void memo_note_reads_later_regions() {
  memo_note_bits(MemoNoteBits(MemoNote::ReadsLaterRegions) | MemoNoteBits(MemoNote::ReadsBacklog) |
                 MemoNoteBits(MemoNote::ReadsOtherRegions));
}
// A read of the tallest of the regions from the current one on (a grid's), noted as a read
// of later regions that a resumable layout can tell apart from the others.
inline void memo_note_reads_tallest_region() {
  memo_note_bits(MemoNoteBits(MemoNote::ReadsLaterRegions) | MemoNoteBits(MemoNote::ReadsBacklog) |
                 MemoNoteBits(MemoNote::ReadsTallest));
}
// A read of the heights of the regions right after the current one alone, `ahead` of them: a
// layout of n regions that noted it read at most its (n+ahead)-th. Further than
// `kMostRegionsAhead` it is noted as a read of other regions.
inline void memo_note_reads_next_region(std::size_t ahead = 1) {
  if (ahead == 0) return;
  if (ahead > kMostRegionsAhead) return memo_note_reads_later_regions();
  memo_note_bits(MemoNoteBits(MemoNote::ReadsLaterRegions) | MemoNoteBits(MemoNote::ReadsBacklog) |
                 memo_regions_ahead_bit(ahead));
}
// A read of the last height alone, the one a sequence repeats: a layout that goes on over
// other regions only where their last height is the same needs no more.
inline void memo_note_reads_last_region() { memo_note(MemoNote::ReadsLaterRegions); }
// While alive, notes of the code run inside it are collected for one memoised call.
class LaterRegionReads {
 public:
  bool read() const { return notes_.has(MemoNote::ReadsLaterRegions); }
  // Whether a later region but the last was read.
  bool read_backlog() const { return notes_.has(MemoNote::ReadsBacklog); }
  // Whether the tallest of the later regions was read, and whether another one but the last.
  bool read_tallest() const { return notes_.has(MemoNote::ReadsTallest); }
  bool read_other() const { return notes_.has(MemoNote::ReadsOtherRegions); }
  // Whether a location was drawn from the locator.
  bool drew_location() const { return notes_.has(MemoNote::DrawsLocation); }
  // How many regions after one it was in were read, of those noted so (0 to `kMostRegionsAhead`).
  std::size_t read_next() const {
    for (std::size_t ahead = kMostRegionsAhead; ahead > 0; --ahead)
      if (notes_.bits() & memo_regions_ahead_bit(ahead)) return ahead;
    return 0;
  }
  // The notes of what was read, to be noted again where the result is used again.
  MemoNoteBits bits() const {
    return notes_.bits() & (MemoNoteBits(MemoNote::ReadsLaterRegions) | MemoNoteBits(MemoNote::ReadsBacklog) |
                            MemoNoteBits(MemoNote::ReadsTallest) | MemoNoteBits(MemoNote::ReadsOtherRegions) |
                            kRegionsAheadBits | kRegionHeightBits);
  }

 private:
  MemoNotes notes_;
};

// While alive, keeps what the code run inside it notes of later regions from the calls
// around it (what else it notes goes on): for a layout in regions that those calls know in
// full from what they read themselves, such as a grid cell in the heights its row was
// measured in.
class OwnRegionReads {
 public:
  OwnRegionReads()
      : notes_(MemoNoteBits(MemoNote::DrawsLocation) | kRegionHeightBits | MemoNoteBits(MemoNote::HoldsColumnsAlone)) {}

 private:
  MemoNotes notes_;
};

// Takes every stored result whose recorded calls hold.
struct AcceptAnyResult {
  template <class R>
  bool operator()(const R&) const {
    return true;
  }
};

// The depth of `MemoResultsUnkept` scopes on this thread.
inline thread_local std::size_t t_memo_results_unkept = 0;

// A memo cache of engine results (layouts, shown content): the entries of a `MemoCache` carry the introspector
// questions of their call beside the result, and are reused only while those get the same
// answers too. An entry that asked questions needs a caller with an introspector.
template <class R>
class LayoutMemoCache {
 public:
  // `accept` may refuse a result for inputs that neither the record nor the questions track.
  // `locator`, if given, is the resolution of the caller's locator: an entry whose layout drew
  // a location is taken only for the same resolution. `answers` are those the cache keeps the
  // entries of a key apart by (`MemoCache`).
  template <class Accept = AcceptAnyResult>
  std::optional<R> lookup(u128 key, const MemoInputs& inputs, TrackedIntrospector* introspector,
                          MemoMiss* why = nullptr, Accept&& accept = {}, const u128* locator = nullptr,
                          std::span<const u128> answers = {}) {
    auto accepted = [&](const Entry& e) {
      // An entry that drew a location is looked at only under the answer it was stored by,
      // the resolution of its locator (`answers`); of the two that share one stored answer,
      // 0 and 1, it keeps which.
      return (!e.has_locator || (locator && (e.small_locator == 0 || *locator == u128(e.small_locator - 1)))) &&
             accept(e.result);
    };
    // Entries whose questions answer otherwise, to drop in a compile no later one follows.
    std::vector<const QueryQuestions*> stale;
    const bool last = introspector && memo_last_compile_pass() == introspector->inner().identity();
    auto questions_hold = [&](const Entry& e) {
      if (!e.questions) return true;
      if (!introspector) return false;
      // An introspector answers alike while it lives: questions checked against it once
      // hold for every later hit with it (each pass has its own introspector).
      if (e.questions->checked.load(std::memory_order_relaxed) == introspector->inner().identity()) return true;
      note_memo_checked();
      const bool hold = setmark::questions_hold(*e.questions, introspector->inner());
      if (!hold && last) stale.push_back(e.questions.get());
      return hold;
    };
    auto hit = cache_.lookup(key, inputs, questions_hold, why, accepted, answers);
    if (!stale.empty())
      cache_.erase_where_unindexed(key, [&](const MemoRecord&, const Entry& e) {
        return std::find(stale.begin(), stale.end(), e.questions.get()) != stale.end();
      });
    if (!hit) return std::nullopt;
    memo_note_bits(hit->notes);
    if (introspector && hit->questions) {
      // Questions handed on to the enclosing call's recorder once are there still: dropping
      // the repeat is what the call's deduplication at its end would do.
      MemoRecord* outer = memo_enclosing_record(inputs);
      if (!(outer && outer->introspector() == introspector && !outer->first_handover(hit->questions))) {
        note_memo_handed();
        introspector->replay(hit->questions);
      }
    }
    return std::move(hit->result);
  }
  // A layout that drew a location is stored under its `locator`'s resolution; a result that
  // asked another question the cache keeps entries apart by, under `answer` (of the set `set`).
  void insert(u128 key, std::shared_ptr<MemoRecord> record, SharedQuestions questions, R result,
              const MemoInputs& inputs, MemoNoteBits notes = 0, std::optional<u128> locator = std::nullopt,
              std::optional<u128> answer = std::nullopt, std::uint16_t set = 0) {
    cache_.insert(key, std::move(record),
                  Entry{std::move(questions), std::move(result), notes, locator.has_value(),
                        std::uint8_t(locator && *locator <= 1 ? *locator + 1 : 0)},
                  inputs,
                  locator ? locator : answer, locator ? std::uint16_t(1) : set);
  }
  std::uint16_t answer_sets(u128 key) const { return cache_.answer_sets(key); }
  void erase(u128 key) { cache_.erase(key); }
  void erase_record(u128 key, const MemoRecord* record) {
    cache_.erase_where(key, [&](const MemoRecord& r, const Entry&) { return &r == record; });
  }
  std::size_t size() const { return cache_.size(); }

 private:
  struct Entry {
    SharedQuestions questions;  // null when none were asked
    R result;
    MemoNoteBits notes = 0;  // the call's `MemoNote`s
    // The layout drew a location: it is stored under its locator's resolution (the entry's
    // answer in the cache), and `small_locator` is 1 + that resolution when it is 0 or 1.
    bool has_locator = false;
    std::uint8_t small_locator = 0;
  };
  MemoCache<Entry> cache_;
};

// The engine sink as the memo records it, when it is one.
inline EngineSink* engine_sink(EngineContext& engine) { return as_engine_sink(engine.sink); }

// Without an environment or an engine sink there is nothing to track.
inline bool memo_usable(EngineContext& engine) { return engine.world && engine_sink(engine) != nullptr; }

// While alive, the memoised calls made on this thread store no result: the caller keeps what
// it needs of them itself (a measurement keeps its sizes, not the layouts it measured). Stored
// results are still taken.
class MemoResultsUnkept {
 public:
  MemoResultsUnkept() { ++t_memo_results_unkept; }
  ~MemoResultsUnkept() { --t_memo_results_unkept; }
  MemoResultsUnkept(const MemoResultsUnkept&) = delete;
  MemoResultsUnkept& operator=(const MemoResultsUnkept&) = delete;
};
// While alive, memoised calls store their results again (a measurement inside a measurement
// keeps its sizes).
class MemoResultsKept {
 public:
  MemoResultsKept() : saved_(std::exchange(t_memo_results_unkept, 0)) {}
  ~MemoResultsKept() { t_memo_results_unkept = saved_; }
  MemoResultsKept(const MemoResultsKept&) = delete;
  MemoResultsKept& operator=(const MemoResultsKept&) = delete;

 private:
  std::size_t saved_;
};

// While alive, the next memoised call made on this thread stores no result of its own (the
// calls inside it still do): its caller's entry holds the same layout.
inline thread_local bool t_memo_next_unkept = false;
// While alive, a thread's flag of the memo is set.
class MemoFlagSet {
 public:
  explicit MemoFlagSet(bool& flag) : flag_(flag) { flag_ = true; }
  ~MemoFlagSet() { flag_ = false; }
  MemoFlagSet(const MemoFlagSet&) = delete;
  MemoFlagSet& operator=(const MemoFlagSet&) = delete;

 private:
  bool& flag_;
};
class MemoNextResultUnkept : MemoFlagSet {
 public:
  MemoNextResultUnkept() : MemoFlagSet(t_memo_next_unkept) {}
};

// While alive (around a measurement under `MemoResultsUnkept`), a memoised call inside it
// that asked the introspector nothing stores its result after all, until `settle(keep)`: kept
// where the measurement asked the introspector something (it is made again once the answers
// change, in the next pass, and finds those layouts), dropped otherwise (the measurement's own
// entry holds what is read of them). Unsettled results are dropped. Each memoised call inside
// has a scope of its own, handed up to the one around it when the call ends: a result laid out
// from all the content the call realized (a flow's lines) is dropped there if the call asked
// the introspector something, that content holding its answers (a note's number).
class MemoProvisional {
 public:
  MemoProvisional() : outer_(std::exchange(t_current, this)) {}
  ~MemoProvisional() {
    settle(false);
    t_current = outer_;
  }
  MemoProvisional(const MemoProvisional&) = delete;
  MemoProvisional& operator=(const MemoProvisional&) = delete;
  static MemoProvisional* current() { return t_current; }
  // `settle` runs when the measurement settles, told whether the result is kept.
  void add(bool from_realized, std::function<void(bool keep)> settle) {
    pending_.push_back({from_realized, std::move(settle)});
  }
  void settle(bool keep) {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& p : pending) p.settle(keep);
  }
  // Hands the results on to the scope around, at the end of the call this scope is of: those
  // laid out from what the call realized are dropped if it `asked` the introspector; what goes
  // on is the call's own, not laid out from what the call around realized.
  void hand_up(bool asked) {
    for (auto& p : pending_) {
      if (p.from_realized && asked) p.settle(false);
      else outer_->pending_.push_back({false, std::move(p.settle)});
    }
    pending_.clear();
  }

 private:
  struct Pending {
    bool from_realized;
    std::function<void(bool)> settle;
  };
  inline static thread_local MemoProvisional* t_current = nullptr;
  MemoProvisional* outer_;
  std::vector<Pending> pending_;
};
// Whether the last memoised call on this thread that ran its body stored its result
// provisionally (read by its caller right after it).
inline thread_local bool t_memo_last_provisional = false;
// While alive, the next memoised call made on this thread lays out content its caller realized
// and nothing else of it (the lines of a flow's inline content alone).
inline thread_local bool t_memo_next_from_realized = false;
class MemoNextFromRealized : MemoFlagSet {
 public:
  MemoNextFromRealized() : MemoFlagSet(t_memo_next_from_realized) {}
};

// The locator as a tracked input of a memoised layout: its resolution, asked only by an entry
// whose body drew a location from it (`drew`, set by the body).
struct LocatorQuestion {
  u128 resolution = 0;
  bool drew = false;
};

// Questions other than the locator that a lookup answers before anything else, by which the
// cache keeps the entries of a key apart: the current answers of each set of them asked under
// the key, and `stored_under(result)`, the answer and set a result is stored under when it
// asked any (a closure call's context).
struct NoPartition {
  template <class R>
  std::optional<std::pair<u128, std::uint16_t>> operator()(const R&) const {
    return std::nullopt;
  }
};
template <class StoredUnder = NoPartition>
struct MemoPartition {
  std::span<const u128> answers;
  StoredUnder stored_under;
};

// `body(engine)` through the cache, or directly when the engine cannot be memoised: a stored
// result is looked for under each of `keys` in turn; on a miss the result is stored under the key
// `key_of(result, reads_later_regions)` gives, if any (a key chosen by what the body used).
// `accept` may refuse a stored result for inputs that only the result's own record tracks.
// `*found`, if given, is set to the key a stored result was found under.
template <class R, class Body, class KeyOf, class Accept = AcceptAnyResult, class StoredUnder = NoPartition>
R memo_call_rekeyed(LayoutMemoCache<R>& cache, EngineContext& engine, std::span<const u128> keys, Body&& body,
                    KeyOf&& key_of, Accept&& accept = {}, LocatorQuestion* locator = nullptr,
                    MemoPartition<StoredUnder> partition = {}, std::optional<u128>* found = nullptr) {
  const bool unkept = std::exchange(t_memo_next_unkept, false);
  const bool from_realized = std::exchange(t_memo_next_from_realized, false);
  EngineSink* const outer_sink = engine.world ? engine_sink(engine) : nullptr;
  if (!outer_sink) {
    R result = body(engine);
    t_memo_last_provisional = false;
    return result;
  }
  MemoInputs inputs{engine.world, &engine.route, outer_sink, engine.traced};
  MemoMiss why = MemoMiss::Unkeyed;
  const std::span<const u128> answers = locator ? std::span<const u128>(&locator->resolution, 1) : partition.answers;
  for (u128 key : keys)
    if (auto hit = cache.lookup(key, inputs, engine.introspector, &why, accept,
                                locator ? &locator->resolution : nullptr, answers)) {
      t_memo_last_provisional = false;
      if (found) *found = key;
      return std::move(*hit);
    }
  note_memo_miss();
  note_memo_miss_reason(why);
  auto record = std::make_shared<MemoRecord>();
  TrackedEnv env(*engine.world, record.get());
  TrackedSink sink(*outer_sink, record.get());
  std::vector<IntrospectorCall> questions;
  std::vector<SharedQuestions> taken;  // the question lists of the stored entries taken in
  std::optional<TrackedIntrospector> introspector;
  EngineContext tracked = engine;
  tracked.world = &env;
  tracked.sink = &sink;
  if (engine.introspector) {
    tracked.introspector = &introspector.emplace(engine.introspector->inner(), &questions, &taken);
    record->set_introspector(&*introspector);
  }
  RouteBoundary boundary(&tracked.route, record.get());
  MemoNotes notes;
  MemoProvisional* const around = t_memo_results_unkept > 0 ? MemoProvisional::current() : nullptr;
  std::optional<MemoProvisional> within;
  if (around) within.emplace();
  R result = body(tracked);
  SharedQuestions asked = share_questions(std::move(questions), std::move(taken));
  if (within) {
    within->hand_up(asked != nullptr);
    within.reset();
  }
  if (engine.introspector) engine.introspector->replay(asked);
  std::optional<u128> key;
  if (!notes.has(MemoNote::HoldsColumnsAlone)) key = key_of(result, notes.has(MemoNote::ReadsLaterRegions));
  MemoProvisional* const provisional = key && !unkept && !asked ? around : nullptr;
  if (key && !unkept && (t_memo_results_unkept == 0 || provisional)) {
    const auto under = partition.stored_under(result);
    cache.insert(*key, record, std::move(asked), result, inputs, notes.bits(),
                 locator && locator->drew ? std::optional<u128>(locator->resolution) : std::nullopt,
                 under ? std::optional<u128>(under->first) : std::nullopt, under ? under->second : 0);
    if (provisional)
      provisional->add(from_realized, [&cache, stored = *key, record](bool keep) {
        if (!keep) cache.erase_record(stored, record.get());
      });
  }
  t_memo_last_provisional = provisional != nullptr;
  return result;
}

// `body(engine)` through the cache under `key`; the result is stored when
// `keep(result, reads_later_regions)` says so.
template <class R, class Body, class Keep, class Accept = AcceptAnyResult>
R memo_call_kept(LayoutMemoCache<R>& cache, EngineContext& engine, u128 key, Body&& body, Keep&& keep,
                 Accept&& accept = {}) {
  return memo_call_rekeyed(
      cache, engine, std::span<const u128>(&key, 1), std::forward<Body>(body),
      [&](const R& result, bool reads_later_regions) -> std::optional<u128> {
        if (keep(result, reads_later_regions)) return key;
        return std::nullopt;
      },
      std::forward<Accept>(accept));
}

template <class R, class Body>
R memo_call(LayoutMemoCache<R>& cache, EngineContext& engine, u128 key, Body&& body) {
  return memo_call_kept(cache, engine, key, std::forward<Body>(body), [](const R&, bool) { return true; });
}

// `body(engine)` through the cache under `keys.free`, with the locator a tracked input: a
// layout that drew no location from it (`MemoNote::DrawsLocation`) holds nothing of the locator
// and serves every one (a running head on every page); one that drew a location keeps the
// locator's resolution, `keys.locator`, and serves only a locator that resolves alike. `*drew`,
// if given, tells whether the result drew one.
template <class R, class Body>
R memo_call_located(LayoutMemoCache<R>& cache, EngineContext& engine, LocatorKeys keys, Body&& body,
                    bool* drew = nullptr) {
  MemoNotes notes;
  LocatorQuestion locator{keys.locator, false};
  R result = memo_call_rekeyed(
      cache, engine, std::span<const u128>(&keys.free, 1),
      [&](EngineContext& e) -> R {
        MemoNotes inner;
        R r = body(e);
        locator.drew = inner.has(MemoNote::DrawsLocation);
        return r;
      },
      [&](const R&, bool) -> std::optional<u128> { return keys.free; }, AcceptAnyResult{}, &locator);
  if (drew) *drew = notes.has(MemoNote::DrawsLocation);
  return result;
}

}  // namespace setmark
