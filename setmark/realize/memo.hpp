// Memoisation with tracked inputs. A memoised call hashes some of its inputs into a key
// and reaches the others only through tracked wrappers, which record every question with
// the hash of its answer in the call's `MemoRecord`, together with every change the call
// made to the diagnostics sink. A stored result is reused when every recorded question
// gives the same answer again; its sink changes are then replayed. Questions asked inside
// a nested memoised call are also recorded by the enclosing one (the wrappers chain).
#pragma once
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "library/foundations/data_source.hpp"
#include "realize/environment.hpp"
#include "library/foundations/context.hpp"
#include "realize/route.hpp"
#include "realize/sink.hpp"
#include "utils/siphash.hpp"

namespace setmark {

// What a sink change carries, apart from the call: most calls are questions and carry none,
// and a record keeps a call for every question of every memoised layout.
struct MemoSinkChange {
  SourceDiagnostic diag;         // SinkWarn
  DiagnosticList errors;         // SinkDelay
  ScriptValue value;             // SinkValue
  std::optional<Styles> styles;  // SinkValue
};

// One recorded question or sink change.
struct MemoCall {
  enum class Kind : std::uint8_t {
    EnvLibrary, EnvMainFile, EnvSource, EnvBytes, EnvDate, EnvFontCatalog, EnvFont, EnvTraced,
    RouteContains, RouteDepthOk,
    SinkDelay, SinkWarn, SinkValue,
  };
  explicit MemoCall(Kind k) : kind(k) {}
  Kind kind;
  bool has_offset = false;              // EnvDate: an offset was given
  FileId id = 0;                        // Env*, RouteContains
  // RouteDepthOk: increment, limit; EnvDate's offset and EnvFont's index are held in the two
  // as one word, so that a call takes 48 bytes.
  std::uint32_t a = 0, b = 0;
  u128 answer = 0;
  std::shared_ptr<const MemoSinkChange> change;  // Sink*

  std::uint64_t word() const { return (std::uint64_t(b) << 32) | a; }
  void set_word(std::uint64_t w) {
    a = std::uint32_t(w);
    b = std::uint32_t(w >> 32);
  }
  std::optional<std::int64_t> offset() const {
    return has_offset ? std::optional<std::int64_t>(std::int64_t(word())) : std::nullopt;
  }
  void set_offset(std::optional<std::int64_t> o) {
    has_offset = o.has_value();
    set_word(o ? std::uint64_t(*o) : 0);
  }
  std::size_t index() const { return std::size_t(word()); }
  void set_index(std::size_t i) { set_word(std::uint64_t(i)); }
};
static_assert(sizeof(MemoCall) == 48);

// The questions whether the route depth plus an increment stays within `limit`, as two
// bounds: the largest increment answered yes and the smallest answered no (`kNone`: none yet).
// The answer grows no with the increment, so a route answers every question taken in alike
// exactly when it answers these two alike.
struct DepthBounds {
  static constexpr std::uint32_t kNone = ~std::uint32_t(0);
  std::uint32_t limit = 0;
  std::uint32_t largest_yes = kNone, smallest_no = kNone;
  bool used() const { return largest_yes != kNone || smallest_no != kNone; }
  // Whether the bounds imply the answer for `increment` already.
  bool holds(std::uint32_t increment, bool answer) const {
    const std::uint32_t bound = answer ? largest_yes : smallest_no;
    return bound != kNone && (answer ? bound >= increment : bound <= increment);
  }
  // Takes in one answer; true when the bounds moved.
  bool widen(std::uint32_t increment, bool answer) {
    if (holds(increment, answer)) return false;
    (answer ? largest_yes : smallest_no) = increment;
    return true;
  }
};

// The age of a cache entry in compiles without use, shared with whoever marks it used.
using MemoAge = std::shared_ptr<std::atomic<std::size_t>>;

class MemoRecord {
 public:
  // Records the call; a question asked before (same kind and arguments) keeps only its
  // first answer, while every sink change is kept.
  void push(MemoCall call);
  // Records a question to the route (`RouteContains`, `RouteDepthOk`) unless it was asked
  // before; the call is only built when it is new. The same as `push` of that call.
  void push_route_question(MemoCall::Kind kind, FileId id, std::uint32_t a, std::uint32_t b, u128 answer);
  // The answer recorded for a question like `call` (same kind and arguments), if it was asked
  // already (asked of a running record: a stored one keeps its calls but not their index).
  std::optional<u128> answer_to(const MemoCall& call) const;
  std::vector<MemoCall> calls() const;
  // Visits the calls in order until `f` returns false; gives false then. A stored record
  // no longer changes, so its calls are read in place rather than copied.
  template <class F>
  bool visit_calls(F&& f) const {
    if (!stored_.load(std::memory_order_acquire)) {
      for (const MemoCall& c : calls())
        if (!f(c)) return false;
      return true;
    }
    if (calls_)
      for (const MemoCall& c : *calls_)
        if (!f(c)) return false;
    return true;
  }
  // Notes a nested cache entry that this call used (found or stored), by its record.
  void adopt(std::shared_ptr<const MemoRecord> record);
  // A hit on this call stands for its nested entries too: they are marked used again,
  // so they do not age out while the enclosing entry keeps hitting. A record walked since
  // the last ageing is not walked again: its entries are still marked.
  void refresh_nested() const;

  // What a running call has taken in from stored entries, so that taking the same entry in
  // again (hit after hit of one cell in one grid layout) costs nothing it did before:
  // - whether the stored entry `entry` was validated and merged in at route depth `depth`
  //   while this call was the innermost running one on its thread (`merged` asks, `note_merged`
  //   notes). Asking its questions again would give the same answers and record nothing new:
  //   the environment does not change within a compile, the route questions depend on the
  //   depth alone for a record without file questions, and the calls enclosing this one are
  //   the same while it runs.
  bool merged(const MemoRecord* entry, std::size_t depth) const;
  void note_merged(std::shared_ptr<const MemoRecord> entry, std::size_t depth);
  // - whether the introspector questions `questions` were handed on to this call's own
  //   recorder already; true the first time (the caller then hands them on).
  bool first_handover(std::shared_ptr<const void> questions);
  // Forgets what the call took in while running: called when its entry is stored. The
  // record no longer changes after it.
  void finish_running();
  // The introspector through which this call records its questions.
  void set_introspector(const void* introspector) { introspector_ = introspector; }
  const void* introspector() const { return introspector_; }
  // Whether the call asked the route for a file (its answer depends on more than the depth).
  bool asks_route_files() const { return asks_route_files_.load(std::memory_order_relaxed); }
  // The file whose traced-span question this call asked with the answer "none", kept apart
  // from the other calls (0: none): the one question of nearly every closure call.
  FileId untraced_file() const { return untraced_; }
  // The age of the cache entry this record is stored with, in compiles without use.
  void mark_used() const { age_.store(0, std::memory_order_relaxed); }
  std::size_t grow_older() const { return age_.fetch_add(1, std::memory_order_relaxed) + 1; }

 private:
  // The lock of a running record, one of a fixed set shared by address (a compile keeps a
  // record for every memoised layout, and only the few running ones are ever locked). No
  // code holds it while it asks anything of another record.
  std::shared_mutex& lock() const;
  // A shared lock for reading a running record; none for a stored one, which no longer
  // changes (it is read by every hit, from any thread).
  std::shared_lock<std::shared_mutex> read_lock() const {
    if (stored_.load(std::memory_order_acquire)) return {};
    return std::shared_lock(lock());
  }
  void assert_running() const { assert(!stored_.load(std::memory_order_relaxed)); }
  // The depth bounds of `limit`, made when `make` and missing; null otherwise.
  DepthBounds* depth_bounds(std::uint32_t limit, bool make);
  // The calls of a stored record; a list equal to another stored one's is shared with it (the
  // font questions of the layouts of one text are the same for each). Null when there are none.
  std::shared_ptr<const std::vector<MemoCall>> calls_;
  std::vector<std::shared_ptr<const MemoRecord>> nested_;
  // The depth questions, by limit: the first limit's held in place (nearly every layout asks
  // one), the others beside it.
  DepthBounds depth_;
  FileId untraced_ = 0;
  std::atomic<bool> stored_{false};
  std::atomic<bool> asks_route_files_{false};
  std::unique_ptr<std::vector<DepthBounds>> more_depths_;
  // What only a running record needs, dropped when it is stored (a compile keeps a record
  // for every memoised layout): the sets that keep it from taking a question, route
  // question, warning or nested entry in twice, and what it took in (entries merged, kept
  // alive here as a cache may drop one meanwhile, by entry and depth; question lists handed on).
  // Made when first needed: most closure calls ask nothing that needs it.
  struct Running {
    std::vector<MemoCall> calls;
    std::unordered_map<u128, u128, U128Hash> questions;  // question to its answer
    std::unordered_set<u128, U128Hash> route_questions;  // exact keys of the route questions
    std::unordered_set<u128, U128Hash> warnings;         // hashes of the warnings recorded
    std::unordered_set<const void*> nested_records;      // the records in `nested_`, for adopting once
    std::unordered_map<u128, std::shared_ptr<const MemoRecord>, U128Hash> merged;
    std::unordered_map<const void*, std::shared_ptr<const void>> handed;
  };
  // The running part, made on first use; the caller holds the write lock.
  Running& running() {
    if (!running_) running_ = std::make_unique<Running>();
    return *running_;
  }
  std::unique_ptr<Running> running_;

 public:
  // Visits the depth questions that stand for all recorded ones: (increment, limit, answer).
  template <class F>
  bool visit_depth_questions(F&& f) const {
    auto each = [&](const DepthBounds& d) {
      return (d.largest_yes == DepthBounds::kNone || f(d.largest_yes, d.limit, true)) &&
             (d.smallest_no == DepthBounds::kNone || f(d.smallest_no, d.limit, false));
    };
    if (!stored_.load(std::memory_order_acquire)) {
      for (const DepthBounds& d : depth_questions())
        if (!each(d)) return false;
      return true;
    }
    if (depth_.used() && !each(depth_)) return false;
    if (more_depths_)
      for (const DepthBounds& d : *more_depths_)
        if (!each(d)) return false;
    return true;
  }

 private:
  // The bounds of every limit asked (a copy, read under the lock of a running record).
  std::vector<DepthBounds> depth_questions() const;
  const void* introspector_ = nullptr;
  mutable std::atomic<std::uint32_t> refreshed_{~std::uint32_t(0)};  // the ageing round of its last walk (low bits)
  mutable std::atomic<std::uint32_t> age_{0};
};
// A compile keeps one for every memoised layout: kept small.
static_assert(sizeof(MemoRecord) <= 88);

// The record of the innermost running memoised call on this thread (route.cpp), or null.
MemoRecord* route_innermost_record();

// The compile environment as a memoised evaluation sees it: every answer is recorded
// in `record`; the inner environment may itself be tracked by an enclosing call.
class TrackedEnv final : public CompileEnvironment {
 public:
  TrackedEnv(const CompileEnvironment& inner, MemoRecord* record);

  LibraryScopes standard_library() const override;
  u128 standard_library_hash() const override { return inner_->standard_library_hash(); }
  FileId main_file() const override;
  std::expected<Source, FileError> source_file(FileId id) const override;
  std::expected<Bytes, FileError> file_bytes(FileId id) const override;
  std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const override;
  // The fonts are fixed for a compilation but not for the caches, which outlive it: the
  // catalogue and each font taken are recorded like files. The count alone decides nothing.
  std::size_t font_count() const override { return inner_->font_count(); }
  std::optional<Font> font_by_index(std::size_t index) const override;
  const FontCatalog* font_catalog() const override;
  MemoRecord* record() const { return record_; }
  const CompileEnvironment* inner() const { return inner_; }

 private:
  void note(MemoCall call) const;
  const CompileEnvironment* inner_;
  const CompileEnvironment* host_;  // the environment under every tracking layer
  MemoRecord* record_;
};

// The sink as a memoised evaluation sees it: every change is recorded in `record` and
// handed on to the inner sink.
class TrackedSink final : public EngineSink {
 public:
  TrackedSink(EngineSink& inner, MemoRecord* record) : inner_(&inner), record_(record) {}
  void add_warning(SourceDiagnostic warning) override;
  void delay(DiagnosticList errors) override;
  void push_value(ScriptValue value, std::optional<Styles> styles) override;

 private:
  EngineSink* inner_;
  MemoRecord* record_;
};

// A library sink that only takes warnings, seen as an engine sink.
class WarningOnlySink final : public EngineSink {
 public:
  explicit WarningOnlySink(WarningSink& inner) : inner_(&inner) {}
  void add_warning(SourceDiagnostic warning) override { inner_->add_warning(std::move(warning)); }
  void delay(DiagnosticList) override {}
  void push_value(ScriptValue, std::optional<Styles>) override {}

 private:
  WarningSink* inner_;
};

// The current values of the tracked inputs of one call, for validating a stored entry
// and for replaying its sink changes.
struct MemoInputs {
  const CompileEnvironment* env = nullptr;
  const Route* route = nullptr;
  EngineSink* sink = nullptr;
  Span traced = Span::detached();
};

// The traced span as the code of file `id` sees it: present only when it lies in that file.
// Asked through `env`, the question is recorded by every memoised call running around it
// (the traced span is a tracked input, never part of a key).
std::optional<Span> traced_span_for(const CompileEnvironment* env, Span traced, FileId id);

// True when every recorded question gives its recorded answer for `inputs`. The
// questions are asked again through the caller's wrappers, so an enclosing memoised
// call records them too.
bool memo_validate(const MemoRecord& record, const MemoInputs& inputs);
// Repeats the sink changes of a stored call into the current sink.
void memo_replay(const MemoRecord& record, const MemoInputs& inputs);
// The record of the memoised call that encloses a call with these inputs, if any.
MemoRecord* memo_enclosing_record(const MemoInputs& inputs);

// Why a lookup found no stored result, weakest first: nothing under the key, entries whose
// recorded calls answer differently now, or entries whose calls hold but that the cache's own
// check refused (a layout's introspector questions that answer differently).
enum class MemoMiss : std::uint8_t { Unkeyed, Calls, Refused };

// Statistics of all caches, for tests and benchmarks.
struct MemoStats {
  std::uint64_t hits = 0, misses = 0;
  // The misses of memoised calls (`realize/memo_call.hpp`) by why they missed.
  std::uint64_t missed_unkeyed = 0, missed_calls = 0, missed_refused = 0;
  std::uint64_t walked = 0;  // records walked by hits to mark their nested entries used
  std::uint64_t validated = 0;  // records whose calls a lookup asked again
  std::uint64_t checked = 0;    // introspector question lists a lookup asked again
  std::uint64_t handed = 0;     // introspector question lists handed on to a caller's record
};
MemoStats memo_stats();

class MemoCacheBase {
 public:
  MemoCacheBase();
  virtual ~MemoCacheBase();
  // Ages every entry by one and drops those older than `max_age`.
  virtual void evict(std::size_t max_age) = 0;
  virtual std::size_t size() const = 0;
};
// Evicts every cache by age; `compile` (compile.hpp) runs it after each compile.
void memo_evict(std::size_t max_age);
// While a compile that no later one follows runs (`CompileSettings::last_compile`): a layout's
// entry whose introspector questions the pass's own introspector answers otherwise is dropped
// when a lookup finds so, as it could serve only the first pass of a later compile.
class MemoLastCompileScope {
 public:
  explicit MemoLastCompileScope(bool last);
  ~MemoLastCompileScope();
  MemoLastCompileScope(const MemoLastCompileScope&) = delete;
  MemoLastCompileScope& operator=(const MemoLastCompileScope&) = delete;
  // The identity of the introspector the pass that begins asks (`IntrospectorQueries`).
  static void pass_begins(std::uint64_t introspector);

 private:
  bool before_;
};
// The identity of the pass's introspector while such a compile runs, else 0.
std::uint64_t memo_last_compile_pass();
// The number of stored entries of all caches.
std::size_t memo_entry_count();
// The distinct call lists that stored records share, and the records that hold them (for tests).
struct MemoCallLists {
  std::size_t lists = 0, records = 0;
};
MemoCallLists memo_call_lists();
void note_memo_hit();
void note_memo_miss();
void note_memo_miss_reason(MemoMiss why);
void note_memo_walk();
void note_memo_checked();
void note_memo_handed();

// The ageing rounds of the entries that records adopt: one more after every round.
std::uint64_t memo_ageing_round();
void memo_ageing_round_done();

// A process-wide cache of results of one memoised function. The entries of a key are kept
// apart by an answer that a lookup works out before it asks anything else (a layout's
// locator, a closure call's context): those that asked no such question, and those that did
// under the hash of their answer, with the sets of such questions that were asked, one bit
// each, for the caller to work out the current answers of. A lookup then takes the few entries
// of its own answers instead of walking those of every place a key was used at.
template <class R>
class MemoCache final : public MemoCacheBase {
 public:
  // Looks the key up; on a hit replays the entry and gives a copy of its result. `accept`
  // may still refuse an entry whose recorded calls hold, for inputs the record does not track;
  // `prefer` may refuse one before its calls are asked (a cheap test of such inputs).
  // `answers` are the current answers of the sets of questions asked under the key; the
  // entries stored under them are looked at before those that asked none.
  // On a miss `*why`, if given, rises to the strongest reason an entry under the key gave.
  template <class Accept = bool (*)(const R&), class Prefer = bool (*)(const R&)>
  std::optional<R> lookup(u128 key, const MemoInputs& inputs, Accept&& accept = [](const R&) { return true; },
                          MemoMiss* why = nullptr, Prefer&& prefer = [](const R&) { return true; },
                          std::span<const u128> answers = {}) {
    std::shared_lock guard(lock_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    auto missed = [&](MemoMiss reason) {
      if (why && *why < reason) *why = reason;
    };
    MemoRecord* outer = memo_enclosing_record(inputs);
    // The enclosing call is the innermost running one on this thread: an entry it took in
    // before at this depth is valid again and already merged into it and the calls around it.
    const bool innermost = outer && inputs.route && route_innermost_record() == outer;
    // The entries stored under `answer` (or under none), the latest first.
    auto take = [&](std::span<const Entry> entries, u128 answer) -> std::optional<R> {
      for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        if (e->answer != answer) continue;
        if (!prefer(e->result)) {
          missed(MemoMiss::Refused);
          continue;
        }
        const bool known =
            innermost && !e->record->asks_route_files() && outer->merged(e->record.get(), inputs.route->len);
        if (!known && !memo_validate(*e->record, inputs)) {
          missed(MemoMiss::Calls);
          continue;
        }
        if (!accept(e->result)) {
          missed(MemoMiss::Refused);
          continue;
        }
        e->record->mark_used();
        e->record->refresh_nested();
        if (outer && !known) {
          outer->adopt(e->record);
          if (innermost && !e->record->asks_route_files()) outer->note_merged(e->record, inputs.route->len);
        }
        memo_replay(*e->record, inputs);
        note_memo_hit();
        return e->result;
      }
      return std::nullopt;
    };
    const Slot& slot = it->second;
    // Through the index, only the entries of the answer are looked at.
    auto take_under = [&](u128 answer) -> std::optional<R> {
      if (!slot.index) return take(slot.entries, answer);
      auto at = slot.index->find(answer);
      if (at == slot.index->end()) return std::nullopt;
      for (auto k = at->second.rbegin(); k != at->second.rend(); ++k)
        if (auto hit = take(std::span<const Entry>(&slot.entries[*k], 1), answer)) return hit;
      return std::nullopt;
    };
    for (u128 answer : answers)
      if (auto hit = take_under(stored_answer(answer))) return hit;
    return take_under(kNoAnswer);
  }
  // The sets of questions that entries under the key were stored by the answers of (one bit
  // each, as `insert` was given them).
  std::uint16_t answer_sets(u128 key) const {
    std::shared_lock guard(lock_);
    auto it = map_.find(key);
    return it != map_.end() ? it->second.sets : 0;
  }
  // Stores a result; `inputs` are the call's, so that an enclosing call notes the entry. A
  // result that asked a question of the set `set` (a bit) is stored under its `answer`.
  void insert(u128 key, std::shared_ptr<MemoRecord> record, R result, const MemoInputs& inputs,
              std::optional<u128> answer = std::nullopt, std::uint16_t set = 0) {
    record->finish_running();
    Entry entry(std::move(record), std::move(result));
    if (MemoRecord* outer = memo_enclosing_record(inputs)) outer->adopt(entry.record);
    if (answer) entry.answer = stored_answer(*answer);
    std::unique_lock guard(lock_);
    Slot& slot = map_[key];
    if (answer) slot.sets |= set;
    slot.entries.push_back(std::move(entry));
    if (slot.index) {
      (*slot.index)[slot.entries.back().answer].push_back(std::uint32_t(slot.entries.size() - 1));
    } else if (slot.entries.size() > kIndexedFrom) {
      index_answers(slot);
    }
  }
  // Drops every entry stored under the key.
  void erase(u128 key) {
    std::unique_lock guard(lock_);
    map_.erase(key);
  }
  // Drops the entries stored under the key for which `drop(record, result)` holds.
  template <class Drop>
  void erase_where(u128 key, Drop&& drop) {
    std::unique_lock guard(lock_);
    erase_in(key, [&](const Entry& e) { return drop(*e.record, e.result); }, false);
  }
  // The same for a key whose entries are few enough not to be indexed (dropping from many
  // would index them all again, each time).
  template <class Drop>
  void erase_where_unindexed(u128 key, Drop&& drop) {
    std::unique_lock guard(lock_);
    erase_in(key, [&](const Entry& e) { return drop(*e.record, e.result); }, true);
  }
  void evict(std::size_t max_age) override {
    std::unique_lock guard(lock_);
    auto old = [&](const Entry& e) { return e.record->grow_older() > max_age; };
    for (auto it = map_.begin(); it != map_.end();) {
      Slot& slot = it->second;
      if (std::erase_if(slot.entries, old) > 0) entries_dropped(slot);
      if (slot.entries.empty()) it = map_.erase(it);
      else ++it;
    }
    memo_ageing_round_done();
  }
  std::size_t size() const override {
    std::shared_lock guard(lock_);
    std::size_t n = 0;
    for (const auto& [key, slot] : map_) n += slot.entries.size();
    return n;
  }

 private:
  struct Entry {
    std::shared_ptr<MemoRecord> record;  // its calls and the entry's age
    R result;
    u128 answer = kNoAnswer;  // the answer it is stored under (`stored_answer`)
    Entry(std::shared_ptr<MemoRecord> r, R res) : record(std::move(r)), result(std::move(res)) {}
  };
  // One list of a key's entries in the order they were stored, those stored under an answer
  // beside those under none: nearly every key holds one or two.
  // Where the entries of each answer (and those of none) are in the list, made for a key of
  // many entries (one used at many places, each its own answer).
  using AnswerIndex = std::unordered_map<u128, std::vector<std::uint32_t>, U128Hash>;
  struct Slot {
    std::vector<Entry> entries;
    std::uint16_t sets = 0;  // of the questions the answered entries were stored by
    std::unique_ptr<AnswerIndex> index;
  };
  static constexpr std::size_t kIndexedFrom = 16;
  // An answer is a 128-bit hash; 0 stands for none, and an answer of 0 is kept as 1 (a lookup
  // under it takes what its record and the caller accept, as under any equal hash).
  static constexpr u128 kNoAnswer = 0;
  static u128 stored_answer(u128 answer) { return answer == kNoAnswer ? 1 : answer; }
  static void index_answers(Slot& slot) {
    slot.index = std::make_unique<AnswerIndex>();
    for (std::size_t k = 0; k < slot.entries.size(); ++k)
      (*slot.index)[slot.entries[k].answer].push_back(std::uint32_t(k));
  }
  // After entries were dropped from `slot`: its sets and index as its entries now give them.
  static void entries_dropped(Slot& slot) {
    if (slot.sets && std::none_of(slot.entries.begin(), slot.entries.end(), [](const Entry& e) { return e.answer != kNoAnswer; }))
      slot.sets = 0;
    slot.index.reset();
    if (slot.entries.size() > kIndexedFrom) index_answers(slot);
  }
  // With the lock held.
  template <class Drop>
  void erase_in(u128 key, Drop&& drop, bool unindexed_only) {
    auto it = map_.find(key);
    if (it == map_.end() || (unindexed_only && it->second.index)) return;
    if (std::erase_if(it->second.entries, drop) > 0)
      entries_dropped(it->second);
    if (it->second.entries.empty()) map_.erase(it);
  }
  mutable std::shared_mutex lock_;
  std::unordered_map<u128, Slot, U128Hash> map_;
};

// A process-wide cache of values that depend on nothing but their 128-bit key (no tracked
// inputs). Entries age like those of the memo caches: a hit makes an entry young again,
// and an eviction pass drops the entries unused for longer than its limit.
template <class R>
class KeyedMemoCache final : public MemoCacheBase {
 public:
  std::optional<R> lookup(u128 key) {
    std::shared_lock guard(lock_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    it->second.age.store(0, std::memory_order_relaxed);
    note_memo_hit();
    return it->second.value;
  }
  // Stores the value unless the key holds one already; gives the value the cache keeps.
  R insert(u128 key, R value) {
    std::unique_lock guard(lock_);
    auto [it, fresh] = map_.try_emplace(key, std::move(value));
    if (fresh) note_memo_miss();
    return it->second.value;
  }
  void evict(std::size_t max_age) override {
    std::unique_lock guard(lock_);
    std::erase_if(map_, [&](auto& kv) { return kv.second.age.fetch_add(1, std::memory_order_relaxed) + 1 > max_age; });
  }
  std::size_t size() const override {
    std::shared_lock guard(lock_);
    return map_.size();
  }

 private:
  // Made in place in its node, which never moves.
  struct Entry {
    explicit Entry(R v) : value(std::move(v)) {}
    R value;
    mutable std::atomic<std::size_t> age{0};
  };
  mutable std::shared_mutex lock_;
  std::unordered_map<u128, Entry, U128Hash> map_;
};

}  // namespace setmark
