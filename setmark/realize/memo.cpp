/*
 * Records what a memoized call asked of its surroundings and what it reported, so that a later
 * call can tell whether the stored result still holds. While a call runs, `TrackedEnv` and
 * `TrackedSink` stand before the real environment and sink and push each question, with the hash
 * of its answer, or each report into a `MemoRecord`. `finish_running` then turns the record into
 * its stored form. On a later lookup `memo_validate` asks the questions again and `memo_replay`
 * repeats the reports. The rest ages the caches and counts hits and misses.
 */
#include "realize/memo.hpp"

#include <algorithm>

#include "library/foundations/aged_cache.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

namespace {

// The exact identity of a question to the route: its kind and arguments, packed.
u128 route_question_key(MemoCall::Kind kind, FileId id, std::uint32_t a, std::uint32_t b) {
  // The fields do not overlap: `b` has bits 0 to 31, `a` bits 32 to 63, the file id the 16 bits
  // from 64 and the kind those from 80. File 3 with `a` 2 and `b` 7 gives (3 << 64) | (2 << 32) |
  // 7 below the kind. A wider file id would run into the kind.
  return (u128(std::uint8_t(kind)) << 80) | (u128(id) << 64) | (u128(a) << 32) | u128(b);
}
bool is_route_question(MemoCall::Kind kind) {
  return kind == MemoCall::Kind::RouteContains || kind == MemoCall::Kind::RouteDepthOk;
}

// The exact identity of a question to the host or the route: its kind and arguments, packed
// (a question to the host has at most one of a file, a date offset and a font index).
std::optional<u128> question_key(const MemoCall& c) {
  // Reports to the sink are not questions and have no key. The test relies on their kinds being
  // declared last, from `SinkDelay` on.
  if (c.kind >= MemoCall::Kind::SinkDelay) return std::nullopt;
  if (is_route_question(c.kind)) return route_question_key(c.kind, c.id, c.a, c.b);
  // The offset flag has a bit of its own, so a date asked for without an offset and one asked for
  // with offset 0 are different questions.
  return (u128(std::uint8_t(c.kind)) << 120) | (u128(c.has_offset ? 1 : 0) << 112) | (u128(c.id) << 64) |
         u128(c.word());
}

// A span in another file counts as no answer. A result that only asked about file 3 therefore
// stays valid while the traced span moves about in file 5.
std::optional<Span> traced_in(Span traced, FileId id) {
  if (traced.is_detached() || traced.id() != id) return std::nullopt;
  return traced;
}
u128 hash_traced_answer(const std::optional<Span>& span) {
  static const u128 absent = [] {
    Hasher128 h;
    h.write_presence(false);
    return h.finish();
  }();
  if (!span) return absent;
  Hasher128 h;
  h.write_presence(span.has_value());
  if (span) h.write_u64(span->raw());
  return h.finish();
}
u128 untraced_answer() { return hash_traced_answer(std::nullopt); }

}  // namespace

void MemoRecord::push(MemoCall call) {
  assert_running();
  // Handed on before the lock is taken, because `push_route_question` takes the same lock itself
  // and the mutex is not recursive.
  if (is_route_question(call.kind)) {
    push_route_question(call.kind, call.id, call.a, call.b, call.answer);
    return;
  }
  auto key = question_key(call);
  std::unique_lock guard(lock());
  if (call.kind == MemoCall::Kind::EnvTraced) {
    // Asked again of the file kept apart: the first answer stands.
    if (untraced_ != 0 && call.id == untraced_) return;
    // One file with an absent answer is kept as a bare id instead of a full call; 0 means the slot
    // is free. The slot is not used if the question is already in the map, where its first answer
    // stands. Further files go the ordinary way below.
    if (untraced_ == 0 && call.answer == untraced_answer() && !(running_ && running_->questions.contains(*key))) {
      untraced_ = call.id;
      return;
    }
  }
  // A repeated question is dropped and the first answer kept, so the list holds each keyed
  // question once, in the order of first asking.
  if (key && !running().questions.try_emplace(*key, call.answer).second) return;
  // A warning equal to one recorded before (the same diagnostic: its hash covers severity,
  // span, message, trace and hints) is dropped: every sink keeps an equal warning once, so
  // replaying it again changes nothing, while keeping it made a record grow with every hit
  // of a nested entry that warns.
  if (call.kind == MemoCall::Kind::SinkWarn && !running().warnings.insert(call.answer).second) return;
  running().calls.push_back(std::move(call));
}

std::optional<u128> MemoRecord::answer_to(const MemoCall& call) const {
  auto key = question_key(call);
  if (!key) return std::nullopt;
  auto guard = read_lock();
  // The map of questions exists only while the call runs; a stored record answers nothing here,
  // and its callers then ask the environment itself.
  if (stored_.load(std::memory_order_relaxed)) return std::nullopt;
  if (call.kind == MemoCall::Kind::EnvTraced && untraced_ != 0 && call.id == untraced_) return untraced_answer();
  if (!running_) return std::nullopt;
  auto it = running_->questions.find(*key);
  if (it == running_->questions.end()) return std::nullopt;
  return it->second;
}

namespace {

// The stored call lists, for records whose lists are equal to share one.
InternTable<std::vector<MemoCall>>& call_lists() {
  // Allocated and never destroyed, so that no order of destruction at process exit can leave a
  // user with a dead table.
  static auto* table = new InternTable<std::vector<MemoCall>>();
  return *table;
}
bool same_call(const MemoCall& a, const MemoCall& b) {
  return a.kind == b.kind && a.has_offset == b.has_offset && a.id == b.id && a.a == b.a && a.b == b.b &&
         a.answer == b.answer && a.change == b.change;
}

// The list as a stored record keeps it: shared with an equal list when it holds questions
// alone (a sink change is its record's own).
std::shared_ptr<const std::vector<MemoCall>> shared_calls(std::vector<MemoCall> calls) {
  // A list that carries reports is kept unshared. The hash further down covers no `change`, and on
  // that path there is none to cover.
  const bool questions_only =
      std::none_of(calls.begin(), calls.end(), [](const MemoCall& c) { return c.change != nullptr; });
  if (!questions_only) {
    calls.shrink_to_fit();
    return std::make_shared<const std::vector<MemoCall>>(std::move(calls));
  }
  Hasher128 h;
  for (const MemoCall& c : calls) {
    h.write_u64((std::uint64_t(c.kind) << 32) | (std::uint64_t(c.has_offset) << 16) | c.id);
    h.write_u64(c.word());
    h.write_u128(c.answer);
  }
  calls.shrink_to_fit();
  return call_lists().intern(h.finish(), std::move(calls), [](const auto& a, const auto& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_call);
  });
}

u128 merged_key(const MemoRecord* entry, std::size_t depth) {
  return (u128(reinterpret_cast<std::uintptr_t>(entry)) << 64) | u128(depth);
}
}  // namespace

bool MemoRecord::merged(const MemoRecord* entry, std::size_t depth) const {
  std::shared_lock guard(lock());
  return running_ && running_->merged.contains(merged_key(entry, depth));
}

// The key holds the entry's address, so the map holds the entry too: if it were freed, a new
// record could get the same address and wrongly count as merged. The depth is part of the key, so
// one entry merged at depths 1 and 2 is noted twice.
void MemoRecord::note_merged(std::shared_ptr<const MemoRecord> entry, std::size_t depth) {
  assert_running();
  const u128 key = merged_key(entry.get(), depth);
  std::unique_lock guard(lock());
  running().merged.try_emplace(key, std::move(entry));
}

void MemoRecord::finish_running() {
  std::unique_lock guard(lock());
  // With no calls `calls_` stays null, so readers must treat null as an empty list.
  if (running_ && !running_->calls.empty()) calls_ = shared_calls(std::move(running_->calls));
  running_.reset();
  introspector_ = nullptr;
  nested_.shrink_to_fit();
  // Comes last, with release order: a thread that reads the flag with acquire order and sees true
  // also sees the finished lists written above.
  stored_.store(true, std::memory_order_release);
}

// True only the first time this object is handed over during the running call. The map keeps a
// reference to it, so its address cannot be reused for another object meanwhile.
bool MemoRecord::first_handover(std::shared_ptr<const void> questions) {
  assert_running();
  std::unique_lock guard(lock());
  return running().handed.try_emplace(questions.get(), questions).second;
}

void MemoRecord::push_route_question(MemoCall::Kind kind, FileId id, std::uint32_t a, std::uint32_t b,
                                     u128 answer) {
  assert_running();
  if (kind == MemoCall::Kind::RouteDepthOk) {
    std::unique_lock guard(lock());
    // Depth questions are not listed one by one but folded into one pair of bounds for each limit,
    // so a call that asks at many depths keeps a record of constant size per limit.
    depth_bounds(b, true)->widen(a, answer != 0);
    return;
  }
  const u128 key = route_question_key(kind, id, a, b);
  if (kind == MemoCall::Kind::RouteContains) asks_route_files_.store(true, std::memory_order_relaxed);
  std::unique_lock guard(lock());
  if (!running().route_questions.insert(key).second) return;
  MemoCall& c = running().calls.emplace_back(kind);
  c.id = id;
  c.a = a;
  c.b = b;
  c.answer = answer;
}

// Gives back the full list of calls, with those kept in compact form written out again at the end:
// the untraced file, then the depth bounds. If increments 1 and 3 were within a limit and 8 was
// not, the bounds yield two calls, 3 with yes and 8 with no. Their order among the other calls is
// not kept.
std::vector<MemoCall> MemoRecord::calls() const {
  auto guard = read_lock();
  std::vector<MemoCall> out;
  if (calls_) out = *calls_;
  else if (running_) out = running_->calls;
  if (untraced_ != 0) {
    MemoCall& c = out.emplace_back(MemoCall::Kind::EnvTraced);
    c.id = untraced_;
    c.answer = untraced_answer();
  }
  auto depth = [&](std::uint32_t a, std::uint32_t limit, bool answer) {
    MemoCall& c = out.emplace_back(MemoCall::Kind::RouteDepthOk);
    c.a = a;
    c.b = limit;
    c.answer = answer ? 1 : 0;
  };
  for (const DepthBounds& d : depth_questions()) {
    if (d.largest_yes != DepthBounds::kNone) depth(d.largest_yes, d.limit, true);
    if (d.smallest_no != DepthBounds::kNone) depth(d.smallest_no, d.limit, false);
  }
  return out;
}

// The first limit lives in the record itself and only further ones allocate a vector. A pointer
// into that vector is good only until another limit is added, so callers use it at once, under the
// lock. Without `make`, an unknown limit gives null.
DepthBounds* MemoRecord::depth_bounds(std::uint32_t limit, bool make) {
  if (depth_.used() && depth_.limit == limit) return &depth_;
  if (more_depths_)
    for (DepthBounds& d : *more_depths_)
      if (d.limit == limit) return &d;
  if (!make) return nullptr;
  if (!depth_.used()) {
    depth_.limit = limit;
    return &depth_;
  }
  if (!more_depths_) more_depths_ = std::make_unique<std::vector<DepthBounds>>();
  DepthBounds& d = more_depths_->emplace_back();
  d.limit = limit;
  return &d;
}

std::vector<DepthBounds> MemoRecord::depth_questions() const {
  auto guard = read_lock();
  std::vector<DepthBounds> out;
  if (depth_.used()) out.push_back(depth_);
  if (more_depths_) out.insert(out.end(), more_depths_->begin(), more_depths_->end());
  return out;
}

std::shared_mutex& MemoRecord::lock() const {
  struct alignas(64) Stripe {
    std::shared_mutex lock;
  };
  static Stripe stripes[64];
  // Dropping the low 4 address bits, multiplying and keeping the top 6 of 64 bits gives a stripe
  // from 0 to 63. Different records can share a stripe, so a thread that holds one record's lock
  // exclusively must not lock another record: it could wait for itself.
  return stripes[((reinterpret_cast<std::uintptr_t>(this) >> 4) * 0x9E3779B97F4A7C15ull) >> 58].lock;
}

// The set holds bare pointers for the duplicate test, while `nested_` holds the references that
// keep those addresses valid. Adopting a record twice changes nothing.
void MemoRecord::adopt(std::shared_ptr<const MemoRecord> record) {
  assert_running();
  std::unique_lock guard(lock());
  if (!running().nested_records.insert(record.get()).second) return;
  nested_.push_back(std::move(record));
}

namespace {
std::atomic<std::uint64_t> g_ageing_round{0};
}  // namespace

std::uint64_t memo_ageing_round() { return g_ageing_round.load(std::memory_order_acquire); }
void memo_ageing_round_done() { g_ageing_round.fetch_add(1, std::memory_order_acq_rel); }

void MemoRecord::refresh_nested() const {
  // A nested entry can be shared by several calls (a library imported by every
  // chapter), so each record is visited once; the walk needs no recursion. A record
  // walked in this ageing round has marked its entries already, and so have its nested
  // records: the ages only grow when the round ends.
  const std::uint32_t round = std::uint32_t(memo_ageing_round());
  if (refreshed_.load(std::memory_order_relaxed) == round) return;
  // An explicit stack replaces recursion, so deep nesting cannot exhaust the call stack. `seen`
  // keeps a record that is reached by two ways from being queued twice.
  std::vector<const MemoRecord*> pending{this};
  std::unordered_set<const MemoRecord*> seen{this};
  while (!pending.empty()) {
    const MemoRecord* r = pending.back();
    pending.pop_back();
    {
      auto guard = r->read_lock();
      for (const auto& nested : r->nested_) {
        nested->mark_used();
        if (nested->refreshed_.load(std::memory_order_relaxed) != round && seen.insert(nested.get()).second)
          pending.push_back(nested.get());
      }
    }
    r->refreshed_.store(round, std::memory_order_relaxed);
    note_memo_walk();
  }
}

// The record of the call around this lookup, if there is one. With an environment that is not a
// `TrackedEnv`, as at the top of a compile, the result is null.
MemoRecord* memo_enclosing_record(const MemoInputs& inputs) {
  const auto* tracked = dynamic_cast<const TrackedEnv*>(inputs.env);
  return tracked ? tracked->record() : nullptr;
}

void note_memo_validated();

namespace {

// A failure is an answer like any other. A result computed while a file was missing stops being
// valid once the file loads, because the error's hash gives way to the source's.
u128 hash_source_answer(const std::expected<Source, FileError>& r) {
  return r ? hash_source(*r) : hash_file_error(r.error());
}
u128 hash_bytes_answer(const std::expected<Bytes, FileError>& r) {
  return r ? r->content_hash() : hash_file_error(r.error());
}
u128 hash_date_answer(const std::optional<Datetime>& d) {
  return d ? script_value_hash(ScriptValue(*d)) : u128(1);
}
u128 hash_font_answer(const std::optional<Font>& font) {
  Hasher128 h;
  h.write_presence(font.has_value());
  if (font) h.write_u128(font->hash128());
  return h.finish();
}
u128 hash_catalog_answer(const FontCatalog* catalog) {
  Hasher128 h;
  h.write_presence(catalog != nullptr);
  if (catalog) h.write_u128(world_font_catalog_hash(*catalog));
  return h.finish();
}

// Records the question in the record of every tracked layer of `env`, innermost first. A
// record that holds it already was running inside the outer ones when it was asked, and they
// took it then: the walk stops there.
void note_traced(const CompileEnvironment* env, FileId id, u128 answer) {
  MemoCall c(MemoCall::Kind::EnvTraced);
  c.id = id;
  c.answer = answer;
  for (auto* t = dynamic_cast<const TrackedEnv*>(env); t; t = dynamic_cast<const TrackedEnv*>(t->inner())) {
    if (!t->record()) continue;
    if (t->record()->answer_to(c)) return;
    t->record()->push(c);
  }
}

}  // namespace

// An absent answer is recorded as well: without it a stored result would seem independent of
// tracing and would be reused when the span later falls into this file.
std::optional<Span> traced_span_for(const CompileEnvironment* env, Span traced, FileId id) {
  std::optional<Span> answer = traced_in(traced, id);
  note_traced(env, id, hash_traced_answer(answer));
  return answer;
}

void TrackedEnv::note(MemoCall call) const {
  if (record_) record_->push(std::move(call));
}

LibraryScopes TrackedEnv::standard_library() const {
  MemoCall c(MemoCall::Kind::EnvLibrary);
  // The hash stands for the whole library in the record, so checking the answer later does not
  // compare scopes.
  c.answer = inner_->standard_library_hash();
  note(std::move(c));
  return inner_->standard_library();
}

FileId TrackedEnv::main_file() const {
  FileId id = inner_->main_file();
  MemoCall c(MemoCall::Kind::EnvMainFile);
  c.answer = id;
  note(std::move(c));
  return id;
}

std::expected<Source, FileError> TrackedEnv::source_file(FileId id) const {
  // The question goes through `inner_`, not straight to the host. When that is itself a tracked
  // layer it records the question in its own record, so an enclosing call also depends on what its
  // nested calls read.
  auto r = inner_->source_file(id);
  MemoCall c(MemoCall::Kind::EnvSource);
  c.id = id;
  c.answer = hash_source_answer(r);
  note(std::move(c));
  return r;
}

std::expected<Bytes, FileError> TrackedEnv::file_bytes(FileId id) const {
  auto r = inner_->file_bytes(id);
  MemoCall c(MemoCall::Kind::EnvBytes);
  c.id = id;
  c.answer = hash_bytes_answer(r);
  note(std::move(c));
  return r;
}

std::optional<Datetime> TrackedEnv::current_date(std::optional<std::int64_t> offset) const {
  auto d = inner_->current_date(offset);
  MemoCall c(MemoCall::Kind::EnvDate);
  c.set_offset(offset);
  c.answer = hash_date_answer(d);
  note(std::move(c));
  return d;
}

TrackedEnv::TrackedEnv(const CompileEnvironment& inner, MemoRecord* record)
    : inner_(&inner), host_(&inner), record_(record) {
  // Takes the host of the layer below, so `host_` is the real environment at any nesting depth and
  // can be asked without passing through the layers between.
  if (const auto* tracked = dynamic_cast<const TrackedEnv*>(&inner)) host_ = tracked->host_;
}

// Fonts are asked for again and again (each text run): a question this call recorded
// before is in the records of the calls around it as well, so the host answers it directly.
std::optional<Font> TrackedEnv::font_by_index(std::size_t index) const {
  MemoCall c(MemoCall::Kind::EnvFont);
  c.set_index(index);
  if (record_ && record_->answer_to(c)) return host_->font_by_index(index);
  auto font = inner_->font_by_index(index);
  c.answer = hash_font_answer(font);
  note(std::move(c));
  return font;
}

const FontCatalog* TrackedEnv::font_catalog() const {
  MemoCall c(MemoCall::Kind::EnvFontCatalog);
  if (record_ && record_->answer_to(c)) return host_->font_catalog();
  const FontCatalog* catalog = inner_->font_catalog();
  c.answer = hash_catalog_answer(catalog);
  note(std::move(c));
  return catalog;
}

void TrackedSink::add_warning(SourceDiagnostic warning) {
  if (record_) {
    MemoCall c(MemoCall::Kind::SinkWarn);
    // The hash serves as the identity of the warning: `push` uses it to drop an equal one from the
    // record. The warning is still passed on to the inner sink below.
    c.answer = hash_diagnostic(warning);
    auto change = std::make_shared<MemoSinkChange>();
    change->diag = warning;
    c.change = std::move(change);
    record_->push(std::move(c));
  }
  inner_->add_warning(std::move(warning));
}

void TrackedSink::delay(DiagnosticList errors) {
  if (record_) {
    MemoCall c(MemoCall::Kind::SinkDelay);
    auto change = std::make_shared<MemoSinkChange>();
    // Copied, because the errors themselves are moved on to the inner sink and the record must be
    // able to report them again at each hit.
    change->errors = errors;
    c.change = std::move(change);
    record_->push(std::move(c));
  }
  inner_->delay(std::move(errors));
}

void TrackedSink::push_value(ScriptValue value, std::optional<Styles> styles) {
  if (record_) {
    MemoCall c(MemoCall::Kind::SinkValue);
    auto change = std::make_shared<MemoSinkChange>();
    change->value = value;
    change->styles = styles;
    c.change = std::move(change);
    record_->push(std::move(c));
  }
  inner_->push_value(std::move(value), std::move(styles));
}

// Tells whether a stored result would come out the same under `in`, stopping at the first answer
// that differs. The questions go to `in.env`, so if that is a tracked layer the enclosing call's
// record takes them over, as though the call had really run. Depth bounds and the untraced file
// come first and need no file or font.
bool memo_validate(const MemoRecord& record, const MemoInputs& in) {
  note_memo_validated();
  if (!record.visit_depth_questions([&](std::uint32_t increment, std::uint32_t limit, bool answer) {
        return route_depth_ok(*in.route, increment, limit) == answer;
      }))
    return false;
  // 0 means that no file was kept apart. Otherwise the result holds only while the traced span
  // still lies outside that file.
  if (const FileId untraced = record.untraced_file()) {
    if (traced_in(in.traced, untraced)) return false;
    note_traced(in.env, untraced, untraced_answer());
  }
  // A question the enclosing call has asked already in this compile got the answer the host
  // gives now, and asking it again would record nothing new: its recorded answer decides.
  const MemoRecord* outer = memo_enclosing_record(in);
  return record.visit_calls([&](const MemoCall& c) {
    // Leaves out route questions and sink reports, which relies on the environment's kinds being
    // declared before `RouteContains`.
    if (c.kind < MemoCall::Kind::RouteContains && outer)
      if (std::optional<u128> answer = outer->answer_to(c)) return *answer == c.answer;
    switch (c.kind) {
      case MemoCall::Kind::EnvLibrary:
        // Called only for its effect: a tracked environment records the library question here. The
        // comparison uses the hash in the next line.
        in.env->standard_library();
        if (in.env->standard_library_hash() != c.answer) return false;
        break;
      case MemoCall::Kind::EnvMainFile:
        if (in.env->main_file() != c.answer) return false;
        break;
      case MemoCall::Kind::EnvSource:
        if (hash_source_answer(in.env->source_file(c.id)) != c.answer) return false;
        break;
      case MemoCall::Kind::EnvBytes:
        if (hash_bytes_answer(in.env->file_bytes(c.id)) != c.answer) return false;
        break;
      case MemoCall::Kind::EnvDate:
        if (hash_date_answer(in.env->current_date(c.offset())) != c.answer) return false;
        break;
      case MemoCall::Kind::EnvFontCatalog:
        if (hash_catalog_answer(in.env->font_catalog()) != c.answer) return false;
        break;
      case MemoCall::Kind::EnvFont:
        if (hash_font_answer(in.env->font_by_index(c.index())) != c.answer) return false;
        break;
      case MemoCall::Kind::EnvTraced:
        if (hash_traced_answer(traced_in(in.traced, c.id)) != c.answer) return false;
        // The answer was computed from `in.traced`, past the environment, so it has to be entered
        // in the enclosing records by hand.
        note_traced(in.env, c.id, c.answer);
        break;
      case MemoCall::Kind::RouteContains:
        if (u128(route_contains(*in.route, c.id) ? 1 : 0) != c.answer) return false;
        break;
      case MemoCall::Kind::RouteDepthOk:
        if (u128(route_depth_ok(*in.route, c.a, c.b) ? 1 : 0) != c.answer) return false;
        break;
      // Reports cannot differ from the surroundings, so they do not affect validity; `memo_replay`
      // deals with them.
      case MemoCall::Kind::SinkDelay:
      case MemoCall::Kind::SinkWarn:
      case MemoCall::Kind::SinkValue:
        break;
    }
    return true;
  });
}

// Repeats the reports of a stored call in their recorded order and skips its questions. The
// changes are read, not moved out, so one entry can be replayed many times. When `in.sink` is a
// `TrackedSink`, the enclosing record receives the reports too and can replay them in turn.
void memo_replay(const MemoRecord& record, const MemoInputs& in) {
  record.visit_calls([&](const MemoCall& c) {
    switch (c.kind) {
      case MemoCall::Kind::SinkDelay: in.sink->delay(c.change->errors); break;
      case MemoCall::Kind::SinkWarn: in.sink->add_warning(c.change->diag); break;
      case MemoCall::Kind::SinkValue: in.sink->push_value(c.change->value, c.change->styles); break;
      default: break;
    }
    return true;
  });
}

namespace {
std::atomic<std::uint64_t> g_hits{0}, g_misses{0}, g_walked{0}, g_validated{0}, g_checked{0}, g_handed{0};
std::atomic<std::uint64_t> g_missed[3] = {0, 0, 0};  // by `MemoMiss`
// The mutex and the list are local statics, made at first use, because a global cache in another
// source file may register before this file's globals exist. Being completed inside that cache's
// constructor, they are also destroyed after it.
std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}
std::vector<MemoCacheBase*>& registry() {
  static std::vector<MemoCacheBase*> r;
  return r;
}
}  // namespace

// The counters are read one after another, so figures taken while other threads work need not add
// up.
MemoStats memo_stats() {
  MemoStats s;
  s.hits = g_hits.load();
  s.misses = g_misses.load();
  s.missed_unkeyed = g_missed[std::size_t(MemoMiss::Unkeyed)].load();
  s.missed_calls = g_missed[std::size_t(MemoMiss::Calls)].load();
  s.missed_refused = g_missed[std::size_t(MemoMiss::Refused)].load();
  s.walked = g_walked.load();
  s.validated = g_validated.load();
  s.checked = g_checked.load();
  s.handed = g_handed.load();
  return s;
}
void note_memo_miss_reason(MemoMiss why) { g_missed[std::size_t(why)].fetch_add(1, std::memory_order_relaxed); }
void note_memo_validated() { g_validated.fetch_add(1, std::memory_order_relaxed); }
void note_memo_checked() { g_checked.fetch_add(1, std::memory_order_relaxed); }
void note_memo_handed() { g_handed.fetch_add(1, std::memory_order_relaxed); }
void note_memo_hit() { g_hits.fetch_add(1, std::memory_order_relaxed); }
void note_memo_miss() { g_misses.fetch_add(1, std::memory_order_relaxed); }
void note_memo_walk() { g_walked.fetch_add(1, std::memory_order_relaxed); }

MemoCacheBase::MemoCacheBase() {
  std::lock_guard g(registry_lock());
  registry().push_back(this);
}
MemoCacheBase::~MemoCacheBase() {
  std::lock_guard g(registry_lock());
  std::erase(registry(), this);
}

void memo_evict(std::size_t max_age) {
  {
    // The lock is held while every cache evicts, so an eviction must not create or destroy a
    // cache: registering it would wait for this same lock.
    std::lock_guard g(registry_lock());
    for (MemoCacheBase* c : registry()) c->evict(max_age);
  }
  // Follows the eviction, since a shared call list is free to go only when the records that held
  // it are gone.
  call_lists().sweep();
  aged_caches_evict(max_age);
}

namespace {
std::atomic<bool> g_last_compile{false};
std::atomic<std::uint64_t> g_last_compile_pass{0};
}  // namespace

// Sets the flag and remembers the earlier value, which the destructor restores. The flag is shared
// by the whole process, not kept per thread.
MemoLastCompileScope::MemoLastCompileScope(bool last) : before_(g_last_compile.exchange(last)) {}
MemoLastCompileScope::~MemoLastCompileScope() {
  g_last_compile.store(before_);
  g_last_compile_pass.store(0);
}
// Outside a last compile the value is 0 whatever is passed. In one it is the identity of the
// introspector that the starting pass asks, again 0 for the first pass, so 0 means that no pass is
// marked.
void MemoLastCompileScope::pass_begins(std::uint64_t introspector) {
  g_last_compile_pass.store(g_last_compile.load() ? introspector : 0);
}
std::uint64_t memo_last_compile_pass() { return g_last_compile_pass.load(std::memory_order_relaxed); }

MemoCallLists memo_call_lists() { return {call_lists().size(), call_lists().holders()}; }

// Counts the entries of the registered caches together with those of the aged caches, the same two
// groups that `memo_evict` ages.
std::size_t memo_entry_count() {
  std::lock_guard g(registry_lock());
  std::size_t n = aged_cache_entry_count();
  for (const MemoCacheBase* c : registry()) n += c->size();
  return n;
}

}  // namespace setmark
