/*
 * Checks the utility layer with GoogleTest: copy-on-write strings and lists, hashing, interned
 * names, rounding, bit sets, UTF-8, spans, results, the stable list and the timing record. The
 * expected values pin exact encodings, such as handle numbers, digests and hash feed order, so a
 * change of format fails here even if the code still agrees with itself. The timing tests share
 * one process-wide switch and log, so they clear the log before recording and turn the switch off
 * before reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "utils/stable_list.hpp"
#include "utils/timing.hpp"
#include "utils/utils.hpp"

using namespace setmark;

namespace {

// The lowest byte comes first: a value of 1 gives "01" followed by thirty zeros.
std::string hex128(u128 v) {
  // Little-endian byte order, as the reference vectors are written.
  std::string out;
  for (int i = 0; i < 16; ++i) out += fmt::format("{:02x}", unsigned((v >> (8 * i)) & 0xFF));
  return out;
}

TEST(Utils, CowStringInlineAndShared) {
  CowString empty;
  EXPECT_TRUE(empty.is_inline());
  EXPECT_EQ(empty.size(), 0u);
  // Fifteen bytes is the longest text stored inline; the sixteenth moves it to storage that copies
  // can share.
  CowString fifteen("abcdefghijklmno");
  EXPECT_TRUE(fifteen.is_inline());
  CowString sixteen("abcdefghijklmnop");
  EXPECT_FALSE(sixteen.is_inline());
  CowString copy = sixteen;
  EXPECT_TRUE(copy.shares_with(sixteen));
  // Writing to a shared string must detach it first, so the original keeps its sixteen bytes.
  copy.append("q");
  EXPECT_FALSE(copy.shares_with(sixteen));
  EXPECT_EQ(sixteen.view(), "abcdefghijklmnop");
  EXPECT_EQ(copy.view(), "abcdefghijklmnopq");
  CowString grow("abc");
  for (int i = 0; i < 20; ++i) grow.append("xy");
  // 3 + 20 * 2 = 43 bytes; the seventh append reaches 17 and so crosses from inline to heap
  // storage on the way.
  EXPECT_EQ(grow.size(), 43u);
  EXPECT_EQ(grow.view().substr(0, 5), "abcxy");
  CowString u;
  // push_char encodes to UTF-8: two bytes for the first character and four for the second.
  u.push_char(U'é');
  u.push_char(U'😀');
  EXPECT_EQ(u.view(), "é😀");
}

TEST(Utils, CowVecCopyOnWrite) {
  CowVec<std::string> v;
  EXPECT_EQ(v.capacity(), 0u);
  v.push_back("a");
  v.push_back("b");
  CowVec<std::string> w = v;
  EXPECT_TRUE(w.shares_with(v));
  // at_mut counts as a write even before the assignment, so w takes its own copy here and v still
  // reads "a", "b".
  w.at_mut(0) = "z";
  EXPECT_EQ(v[0], "a");
  EXPECT_EQ(w[0], "z");
  // From here w goes z,b to z,m,b to m,b to m, while v keeps its two items.
  w.insert(1, "m");
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[1], "m");
  EXPECT_EQ(w[2], "b");
  w.erase(0);
  EXPECT_EQ(w[0], "m");
  w.truncate(1);
  EXPECT_EQ(w.size(), 1u);
  EXPECT_EQ(v.size(), 2u);
}

TEST(Utils, CowVecAppendMakesEachItemInOrder) {
  // Onto nothing, onto an owned list, and through a shared copy (which leaves the other as it was).
  CowVec<std::string> v;
  // A count of zero adds nothing, even to a list that has no storage yet.
  v.append(0, [](std::size_t) { return std::string("never"); });
  EXPECT_TRUE(v.empty());
  v.append(3, [](std::size_t k) { return std::string(1, char('a' + k)); });
  v.push_back("d");
  // The index passed to the callback restarts at 0 for each append, so k = 0 yields "e" although
  // the list already holds four items.
  v.append(2, [](std::size_t k) { return std::string(1, char('e' + k)); });
  CowVec<std::string> w = v;
  // w still shares its storage with v, so this append must copy the six items before adding the
  // seventh.
  w.append(1, [](std::size_t) { return std::string("g"); });
  ASSERT_EQ(v.size(), 6u);
  ASSERT_EQ(w.size(), 7u);
  std::string all;
  for (const std::string& s : w) all += s;
  EXPECT_EQ(all, "abcdefg");
  EXPECT_EQ(v[5], "f");
}

TEST(Utils, CowVecPushThroughSharedCopiesDoesNotCompound) {
  // Each round shares the list, then pushes through the copy: the capacity follows the
  // length instead of doubling every round.
  CowVec<int> v;
  for (int i = 0; i < 200; ++i) {
    CowVec<int> w = v;
    w.push_back(i);
    v = w;
  }
  EXPECT_EQ(v.size(), 200u);
  // Twice the length leaves room for one ordinary doubling. Doubling in every round, starting from
  // 1, would pass 400 by the ninth.
  EXPECT_LE(v.capacity(), 400u);
  EXPECT_EQ(v[199], 199);
}

TEST(Utils, SipHashReferenceVectors) {
  // SipHash-2-4 with 128-bit output, key 00..0f: reference digests for the messages
  // 00 .. (n-1), n = 0 and n = 1.
  std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  // The key bytes are read little-endian: 00 to 07 form k0 and 08 to 0f form k1.
  SipHasher128<2, 4> h0(k0, k1);
  EXPECT_EQ(hex128(h0.finish()), "a3817f04ba25a8e66df67214c7550293");
  SipHasher128<2, 4> h1(k0, k1);
  unsigned char b = 0;
  h1.write(&b, 1);
  EXPECT_EQ(hex128(h1.finish()), "da87c1d86b99af44347659119b22fc45");
}

TEST(Utils, HasherSplitWritesAgree) {
  std::string text = "the quick brown fox jumps over the lazy dog";
  Hasher128 a;
  a.write_bytes(text.data(), text.size());
  Hasher128 b;
  // Bytes fed one at a time must give the digest of one large write, so buffering inside the
  // hasher may not show in the result.
  for (char c : text) b.write_u8(static_cast<std::uint8_t>(c));
  EXPECT_EQ(a.finish(), b.finish());
  Hasher128 c;
  c.write_str("ab");
  // c is fed 'a', 'b', 0xFF and d is fed 'a', 0xFF, 'b': the same letters, but a different string
  // boundary.
  Hasher128 d;
  d.write_str("a");
  d.write_u8('b');
  EXPECT_NE(c.finish(), d.finish());  // the 0xFF terminator separates strings
  // The two zeros compare equal as doubles, yet the hash tells them apart by their sign bit.
  Hasher128 z1, z2;
  z1.write_f64(0.0);
  z2.write_f64(-0.0);
  EXPECT_NE(z1.finish(), z2.finish());
  Hasher128 e, f;
  // The wrapper writes through to f, so finishing f directly must match the hasher that was called
  // without it.
  Hasher128Ops ops(f);
  e.write_str("x");
  e.write_kind(3);
  ops.write_str("x");
  ops.write_kind(3);
  EXPECT_EQ(e.finish(), f.finish());
}

TEST(Utils, HashCellComputesOnce) {
  HashCell cell;
  int calls = 0;
  auto compute = [&] {
    ++calls;
    return u128(42);
  };
  EXPECT_EQ(cell.get_or_compute(compute), u128(42));
  EXPECT_EQ(cell.get_or_compute(compute), u128(42));
  EXPECT_EQ(calls, 1);
  // A copied cell brings the computed hash along, so the copy needs no new computation.
  HashCell copy = cell;
  EXPECT_EQ(copy.load(), u128(42));
  // Zero is what an empty cell loads, so after a reset it reads as not computed.
  cell.reset();
  EXPECT_EQ(cell.load(), u128(0));
}

TEST(Utils, PicoInlineFixedAndTable) {
  // Bit 63 marks a handle that holds its text inline, five bits per character with the first
  // character lowest: "ab" is 1 + 2 * 32 = 65 below the mark, and "h1" is 8 + 28 * 32 = 904. Small
  // handles without the mark, such as 3 for "h5", are fixed table entries.
  const std::uint64_t b63 = std::uint64_t(1) << 63;
  struct Case {
    const char* text;
    std::uint64_t handle;
  };
  for (Case c : {Case{"a", b63 + 1}, Case{"ab", b63 + 1 + 2 * 32}, Case{"-", b63 + 27},
                 Case{"h1", b63 + 8 + 28 * 32}, Case{"", b63}, Case{"h5", 3}, Case{"h6", 4},
                 Case{"number-margin", 7}, Case{"cjk-latin-spacing", 1},
                 Case{"transparentize", 11}}) {
    EXPECT_EQ(pico_str_intern(c.text), c.handle) << c.text;
    EXPECT_EQ(pico_str_resolve(c.handle).view(), c.text);
  }
  // Twelve characters take 60 bits and still fit below bit 63; a thirteenth would need 65.
  EXPECT_TRUE(pico_str_intern("abcdefghijkl") & b63);
  // One name is too long and the others use characters with no inline code, so they are interned
  // at run time, with handles from 12 up, clear of the fixed entries.
  for (const char* t : {"abcdefghijklm", "h7", "Heading", "x_y", "ünïcode"}) {
    InternedName h = pico_str_intern(t);
    EXPECT_GE(h, 12u) << t;
    EXPECT_FALSE(h & b63) << t;
    EXPECT_EQ(pico_str_intern(t), h);
    EXPECT_EQ(pico_str_resolve(h).view(), t);
  }
  // A prefix sorts before the longer text.
  EXPECT_EQ(resolved_pico_str_cmp(pico_str_resolve(pico_str_intern("ab")),
                                  pico_str_resolve(pico_str_intern("abc"))),
            -1);
  EXPECT_FALSE(resolved_pico_str_eq(pico_str_resolve(pico_str_intern("ab")),
                                    pico_str_resolve(pico_str_intern("abc"))));
  // The handle formats as a quoted, escaped literal, while the resolved string follows an ordinary
  // format spec such as a width.
  EXPECT_EQ(pico_str_fmt(pico_str_intern("A\"b")), "\"A\\\"b\"");
  EXPECT_EQ(resolved_pico_str_fmt(pico_str_resolve(pico_str_intern("ab")), ">4"), "  ab");
}

TEST(Utils, PicoConcurrentInterning) {
  // The slots exist before the threads start and each thread writes its own, so the test itself
  // adds no race; they are read after the joins.
  std::vector<InternedName> got(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { got[i] = pico_str_intern("Shared-Name-For-Threads"); });
  for (auto& t : threads) t.join();
  for (auto h : got) EXPECT_EQ(h, got[0]);
}

TEST(Utils, RoundToDigits) {
  struct Case {
    double x;
    int digits;
    double want;
  };
  // Ties go away from zero: 2.5 gives 3 and -2.5 gives -3. Negative digits round left of the
  // point, so 1250 at -2 is 12.5 hundreds and becomes 1300. The last value lies above 2^53, where
  // a double has no fraction left to round, and must come back unchanged.
  for (Case c : {Case{1.2345, 2, 1.23}, Case{2.5, 0, 3.0}, Case{-2.5, 0, -3.0},
                 Case{1234.5, -2, 1200.0}, Case{1250.0, -2, 1300.0}, Case{1.5, 15, 1.5},
                 Case{9007199254740994.0, 1, 9007199254740994.0}}) {
    EXPECT_EQ(round_to_digits(c.x, std::int16_t(c.digits)), c.want) << c.x << " " << c.digits;
  }
  // A power of ten this large is beyond a double's range; the result must still keep the sign of
  // the input, which a plain comparison with zero would not reveal.
  EXPECT_TRUE(std::signbit(round_to_digits(-5.0, -400)));
  EXPECT_FALSE(std::signbit(round_to_digits(5.0, -400)));
  EXPECT_TRUE(std::isnan(round_to_digits(NAN, 2)));
  EXPECT_EQ(round_to_digits(INFINITY, 2), INFINITY);
}

TEST(Utils, RoundIntToDigits) {
  struct Case {
    std::int64_t v;
    int digits;
    std::optional<std::int64_t> want;
  };
  // Ties again go away from zero, and positive digits leave an integer as it is. The largest int64
  // ends in 7, so rounding to tens would go up past the range and yields nullopt. At -20 the unit
  // itself exceeds int64, and the result is 0.
  for (Case c : {Case{1234, -2, 1200}, Case{1250, -2, 1300}, Case{-1250, -2, -1300},
                 Case{49, -2, 0}, Case{5, -1, 10}, Case{1234, 3, 1234},
                 Case{std::numeric_limits<std::int64_t>::max(), -1, std::nullopt},
                 Case{123456, -20, 0}}) {
    EXPECT_EQ(round_int_to_digits(c.v, std::int16_t(c.digits)), c.want) << c.v;
  }
}

TEST(Utils, ScalarsAndNaN) {
  EXPECT_EQ(scalar_cmp(1.0, 2.0), -1);
  EXPECT_EQ(scalar_cmp(2.0, 2.0), 0);
  EXPECT_EQ(scalar_cmp(3.0, 2.0), 1);
  EXPECT_TRUE(scalar_eq(0.0, -0.0));
  // The constructor turns NaN into 0. Assigning the field directly gets round that, and the
  // comparison then throws instead of returning an arbitrary order.
  Scalar from_nan(NAN);
  EXPECT_EQ(from_nan.v, 0.0);
  Scalar raw;
  raw.v = NAN;
  EXPECT_THROW(scalar_cmp(raw, 1.0), FatalError);
}

TEST(Utils, SmallBitSet) {
  SmallBitSet s = small_bitset_new();
  EXPECT_FALSE(small_bitset_contains(s, 0));
  small_bitset_insert(s, 3);
  small_bitset_insert(s, 200);
  EXPECT_TRUE(small_bitset_contains(s, 3));
  EXPECT_TRUE(small_bitset_contains(s, 200));
  EXPECT_FALSE(small_bitset_contains(s, 64));
  EXPECT_FALSE(small_bitset_contains(s, 199));
  // Three words hold 192 bits, so bit 200 fits only because the lowest 64 are kept outside the
  // heap: (200 - 64) / 64 = 2, the third word.
  EXPECT_EQ(s.heap.word_count(), 3u);
  // A lookup beyond the stored words answers false and must not grow the set, as the unchanged
  // word count shows.
  EXPECT_FALSE(small_bitset_contains(s, 10000));
  EXPECT_EQ(s.heap.word_count(), 3u);
}

TEST(Utils, MathClass) {
  EXPECT_EQ(math_class_of_char('.'), MathClass::Normal);
  EXPECT_EQ(math_class_of_char('/'), MathClass::Normal);
  EXPECT_EQ(math_class_of_char(':'), MathClass::Relation);
  EXPECT_EQ(math_class_of_char('+'), MathClass::Binary);
  EXPECT_EQ(math_class_of_char('('), MathClass::Opening);
  EXPECT_EQ(math_class_of_char(')'), MathClass::Closing);
  EXPECT_EQ(math_class_of_char('x'), MathClass::Alphabetic);
  EXPECT_EQ(math_class_of_char(U'α'), MathClass::Alphabetic);
  EXPECT_EQ(math_class_of_char(U'⟨'), MathClass::Opening);
  EXPECT_EQ(math_class_of_char(U'⌋'), MathClass::Closing);
  EXPECT_EQ(math_class_of_char('|'), MathClass::Fence);
  EXPECT_EQ(math_class_of_char(U'∑'), MathClass::Large);
  EXPECT_EQ(math_class_of_char(U'⋮'), MathClass::Normal);
  EXPECT_EQ(math_class_of_char(U'𝐀'), MathClass::Alphabetic);
  // A character without a math class gives nullopt, which callers must tell apart from Normal.
  EXPECT_EQ(math_class_of_char(U'日'), std::nullopt);
}

TEST(Utils, Utf8ToleratesMalformedInput) {
  // Byte offsets: "a" at 0, a two-byte character at 1 and 2, a stray 0xFF at 3, and the first two
  // bytes of a three-byte sequence at 4 and 5.
  std::string s = "a\xC3\xA9\xFF\xE2\x82";
  EXPECT_EQ(utf8::decode(s, 1).len, 2u);
  EXPECT_EQ(utf8::decode(s, 3).ch, utf8::kReplacement);
  EXPECT_EQ(utf8::decode(s, 3).len, 1u);
  EXPECT_EQ(utf8::decode(s, 4).len, 1u);  // truncated sequence
  EXPECT_EQ(utf8::decode_prev(s, 3).ch, U'é');
  // Offset 2 is a continuation byte whose character starts at 1, so it moves back. Offset 5 is one
  // too, but the sequence at 4 is cut short and decodes with length 1, so 5 is a boundary of its
  // own.
  EXPECT_EQ(utf8::floor_boundary(s, 2), 1u);
  EXPECT_EQ(utf8::floor_boundary(s, 5), 5u);
}

TEST(Utils, SpanEncoding) {
  Span d = Span::detached();
  EXPECT_EQ(d.raw(), 1u);
  EXPECT_TRUE(d.is_detached());
  // Built by hand to pin the layout: bit 47 marks a range, the start 5 sits above the low 23 bits,
  // and the end 9 fills them.
  Span r = Span::from_number(1, (std::uint64_t(1) << 47) + 5 * (std::uint64_t(1) << 23) + 9);
  ASSERT_TRUE(r.range());
  EXPECT_EQ(r.range()->first, 5u);
  EXPECT_EQ(r.range()->second, 9u);
  EXPECT_EQ(Span::from_range(1, 5, 9), r);
  EXPECT_EQ(r.id(), FileId(1));
}

TEST(Utils, ResultCarriesDiagnostics) {
  auto f = [](bool ok) -> Result<int> {
    // A failure converts to the error side as a list holding one diagnostic, while fatal leaves by
    // an exception.
    if (!ok) return fail(Span::detached(), "it broke");
    return 7;
  };
  EXPECT_EQ(f(true).value(), 7);
  auto r = f(false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().size(), 1u);
  EXPECT_EQ(r.error()[0].message.view(), "it broke");
  EXPECT_THROW(fatal("boom"), FatalError);
}

}  // namespace

namespace {

TEST(Utils, FeedRules) {
  // A sequence writes its count, then its elements.
  CowVec<std::uint16_t> v{7, 9};
  // Fed by hand, so the test fixes the exact order and width of the writes: a 64-bit count, then
  // the 16-bit elements.
  Hasher128 manual;
  manual.write_u64(2);
  manual.write_u16(7);
  manual.write_u16(9);
  EXPECT_EQ(hash128(v), manual.finish());
  // An optional writes a presence word.
  Hasher128 absent;
  absent.write_u64(0);
  EXPECT_EQ(hash128(std::optional<std::uint32_t>()), absent.finish());
  Hasher128 present;
  present.write_u64(1);
  present.write_u32(5);
  EXPECT_EQ(hash128(std::optional<std::uint32_t>(5)), present.finish());
  // Widths matter: the same number at another width hashes differently.
  EXPECT_NE(hash128(std::uint16_t(1)), hash128(std::uint32_t(1)));
  // Text hashes by content, whichever string type holds it.
  EXPECT_EQ(hash128(CowString("abc")), hash128(std::string_view("abc")));
  enum class Small { A, B };
  Hasher128 kind;
  // An enum is fed as its value in 64 bits; Small::B is 1.
  kind.write_i64(1);
  EXPECT_EQ(hash128(Small::B), kind.finish());

  HashCell cell;
  int calls = 0;
  auto fields = [&](Hasher128& h) {
    ++calls;
    feed(h, std::string_view("x"));
  };
  u128 first = cached_hash128(cell, 42, fields);
  // The filled cell answers without running fields again, so calls stays at 1.
  EXPECT_EQ(cached_hash128(cell, 42, fields), first);
  EXPECT_EQ(calls, 1);
  // A fresh cell is needed here, since the filled one would return its stored hash whatever
  // identity is passed.
  HashCell other;
  EXPECT_NE(cached_hash128(other, 43, fields), first);  // the type identity is fed
}

// A list that never moves what it holds: addresses taken early stay valid through the
// pushes that follow and a move of the list, and the items come back in order.
TEST(StableList, KeepsAddressesAndOrder) {
  StableList<std::string> list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  std::vector<const std::string*> at;
  // A thousand items cross several chunks: the sizes 2, 4, up to 256 hold 510 together, a second
  // 256 reaches 766, and the last chunk takes the other 234. When the outer vector grows it moves
  // the chunks' buffers along, so item addresses stay as they are.
  for (int i = 0; i < 1000; ++i) {
    at.push_back(&list.emplace_back(std::to_string(i)));
    EXPECT_EQ(&list.back(), at.back());
  }
  StableList<std::string> moved = std::move(list);
  ASSERT_EQ(moved.size(), 1000u);
  int i = 0;
  for (const std::string& s : moved) {
    EXPECT_EQ(&s, at[i]) << i;
    EXPECT_EQ(s, std::to_string(i));
    ++i;
  }
  EXPECT_EQ(i, 1000);
  // The last chunk still has room, so the moved list goes on filling it and the address of item
  // 999 stays valid.
  moved.push_back("last");
  EXPECT_EQ(*at[999], "999");
  EXPECT_EQ(moved.back(), "last");
}

}  // namespace

// A long timing record, written from several threads, comes back whole: each thread's
// scopes nested and in the order opened, and nothing is kept after a clear or while off.
TEST(Timing, LongRecordFromThreadsStaysWholeAndOrdered) {
  timing_clear();
  set_timing_enabled(true);
  constexpr int kThreads = 3, kScopes = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kScopes; ++i) {
        // Locals are destroyed in reverse order, so inner ends before outer and each pass records
        // start, start, end, end.
        TimedScope outer("outer", Span::from_number(1, std::uint64_t(i)));
        TimedScope inner("inner");
      }
    });
  // The logs outlive their threads, so the events can still be read after the joins.
  for (std::thread& t : threads) t.join();
  set_timing_enabled(false);
  { TimedScope off("off"); }
  std::vector<TimingEvent> events = timing_events();
  // 3 threads * 2000 passes * 4 events = 24000.
  ASSERT_EQ(events.size(), std::size_t(kThreads * kScopes * 4));
  // The threads' records are read together in time order.
  for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].time, events[i].time);
  // The pointers refer into events, which must not change while this map is in use.
  std::map<std::uint64_t, std::vector<const TimingEvent*>> by_thread;
  for (const TimingEvent& e : events) by_thread[e.thread].push_back(&e);
  ASSERT_EQ(by_thread.size(), std::size_t(kThreads));
  const std::pair<TimingEvent::Phase, std::string_view> cycle[] = {{TimingEvent::Phase::Start, "outer"},
                                                                   {TimingEvent::Phase::Start, "inner"},
                                                                   {TimingEvent::Phase::End, "inner"},
                                                                   {TimingEvent::Phase::End, "outer"}};
  for (const auto& [thread, list] : by_thread)
    for (std::size_t k = 0; k < list.size(); ++k) {
      ASSERT_EQ(list[k]->phase, cycle[k % 4].first) << k;
      ASSERT_EQ(list[k]->name, cycle[k % 4].second) << k;
      // Every fourth event starts an outer scope, whose span number is the pass: event 8 belongs
      // to pass 2.
      if (k % 4 == 0) {
        ASSERT_TRUE(list[k]->span);
        EXPECT_EQ(list[k]->span->number(), k / 4);
      }
      if (k) EXPECT_LE(list[k - 1]->time, list[k]->time);
    }
  timing_clear();
  EXPECT_TRUE(timing_events().empty());
}

// A record of the stages keeps the stage scopes and drops the small ones that only a full
// record keeps; a full record keeps both, and an off one neither.
TEST(Timing, DetailDecidesWhichScopesAreKept) {
  struct Case {
    bool on;
    TimingDetail record;
    std::vector<std::string_view> kept;
  };
  const Case cases[] = {
      {true, TimingDetail::Full, {"stage", "call", "call", "stage"}},
      {true, TimingDetail::Stages, {"stage", "stage"}},
      {false, TimingDetail::Full, {}},
  };
  for (const Case& c : cases) {
    timing_clear();
    // The level becomes 2 for Full, 1 for Stages and 0 when off, whatever detail is passed. A
    // scope is kept if the level is at least its own detail, so "call" needs 2 and "stage" needs
    // 1.
    set_timing_enabled(c.on, c.record);
    {
      TimedScope stage("stage");
      TimedScope call("call", std::nullopt, TimingDetail::Full);
    }
    set_timing_enabled(false);
    std::vector<std::string_view> names;
    // The names are views of string literals, so they stay valid after the returned events are
    // gone.
    for (const TimingEvent& e : timing_events()) names.push_back(e.name);
    EXPECT_EQ(names, c.kept) << "on " << c.on << ", detail " << int(c.record);
  }
  timing_clear();
}
